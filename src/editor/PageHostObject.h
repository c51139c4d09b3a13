// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QVariant>

// The object the editor page calls over the web channel, registered there
// as "veltropHost"; web/editor/src/hostProtocol.js is the page's side. Each
// call is announced by the signal of the same meaning. The page is not
// trusted to send what it should: arguments are handed on as they came and
// checked by whoever acts on them.
class PageHostObject : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The name the page looks the object up by.
    static constexpr const char *kChannelName = "veltropHost";

    // The text as the page holds it (null when only the height or the length
    // changed), the height of the text in CSS pixels, and its visible length
    // in characters.
    Q_INVOKABLE void reportContent(const QVariant &text, const QVariant &height, const QVariant &length);
    // The formatting at the selection: a map of "visible", "bold", "italic",
    // "underline", "strike", "bulletList", "orderedList", "taskList", "code",
    // "codeBlock", "blockquote" (booleans), "heading" (0 to 6) and "rect"
    // ({x, y, w, h}: the selection's box in the page).
    Q_INVOKABLE void reportFormat(const QVariant &state);
    // How far the text is scrolled past its top and its bottom, in pixels.
    Q_INVOKABLE void reportScroll(const QVariant &top, const QVariant &bottom);
    // A Ctrl+click on a link: its address, as written.
    Q_INVOKABLE void openLink(const QVariant &url);
    // The page (after each load) has its API in place and takes text.
    Q_INVOKABLE void ready();

signals:
    void contentReported(const QVariant &text, const QVariant &height, const QVariant &length);
    void formatReported(const QVariant &state);
    void scrollReported(const QVariant &top, const QVariant &bottom);
    void linkOpenRequested(const QVariant &url);
    void readyReported();
};
