// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/PageScripts.h"

#include <QObject>
#include <QVariant>

#include <functional>

class QWidget;

// What the editor host needs of a web page: run a script, hear its reports,
// its load completions and its word that it is ready. The real one is a
// QWebEngineView; tests use a fake.
class EditorPage : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~EditorPage() override = default;

    // Runs a script; results and errors are ignored.
    virtual void runJavaScript(const QString &script) = 0;
    // Runs one of the app's calls on the page, as its script (a refused
    // accent runs nothing).
    virtual void call(const pagescripts::Call &pageCall)
    {
        if (const QString script = pagescripts::script(pageCall); !script.isEmpty())
            runJavaScript(script);
    }
    // Calls done once every script run before has run in the page; never
    // when the page dropped them (it went away or started anew).
    virtual void afterScripts(std::function<void()> done) = 0;
    // Starts loading the editor page (the resource "editor.html").
    virtual void load() = 0;
    // The widget to lay out, or nullptr for pages without one.
    virtual QWidget *widget() { return nullptr; }

signals:
    // The page's reports, one signal for each call of the page on the host
    // (PageHostObject.h). Arguments come as the page sent them, decoded from
    // JSON (a QVariantMap for objects): the host checks each one.
    void contentReported(const QVariant &text, const QVariant &height, const QVariant &length);
    void formatReported(const QVariant &state);
    void scrollReported(const QVariant &top, const QVariant &bottom);
    void linkOpenRequested(const QVariant &url);
    // A navigation completed (also after a reload).
    void loadFinished(bool ok);
    // The page (after each load) has its channel to us and its API in place:
    // from now on it takes text and commands. The host sends nothing before.
    void ready();
};
