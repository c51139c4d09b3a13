// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/EditorPage.h"
#include "editor/PageScripts.h"
#include "models/NoteMetrics.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QVariantMap>

class EditorBridge;
class PendingKeys;

// The host side of one note's editor page: keeps the note view's text and
// the page's document in step without echo loops, forwards what the page
// reports (height to the owner; formatting, scroll, length to the bridge),
// and is the one way to command the page.
class PageEditor : public QObject
{
    Q_OBJECT
public:
    // Takes ownership of page and starts loading it.
    PageEditor(EditorPage *page, EditorBridge *bridge, QObject *parent = nullptr);
    // Over a page it does not own, loaded or loading already (a pooled page
    // lent to this note): it is not loaded again. `pageReady`: the page has
    // said it is ready, so it is sent `text` at once.
    PageEditor(EditorPage *page, EditorBridge *bridge, const QString &text, bool pageReady, QObject *parent = nullptr);
    ~PageEditor() override;

    EditorPage *page() const { return m_page; }

    // The bound text. setText is a change made on the native side: it is
    // pushed to the page unless it equals the last synchronised text.
    QString text() const { return m_text; }
    void setText(const QString &text);

    // The bound height (points); starts at 56.
    double editorHeight() const { return m_editorHeight; }

    // The page has said it is ready (after its first load); it is sent the
    // text then, and again after every later load.
    bool isLoaded() const { return m_isLoaded; }
    bool isUpdatingFromJS() const { return m_isUpdatingFromJS; }
    QString lastSyncedText() const { return m_lastSyncedText; }
    bool expectingInitEcho() const { return m_expectingInitEcho; }
    // Commands to the page; each does nothing without a page.
    void toggle(pagescripts::Toggle format);
    // 0 is a paragraph, 1 to 3 a heading of that level.
    void setHeading(int level);
    // Focus, also before the page has set up its API; focusAtEnd() puts the
    // caret at the end of the text.
    void focus();
    void focusAtEnd();
    void blur();
    // Puts the caret at the text position nearest a point of the page (CSS
    // pixels from its top-left), as the page's own press outside the text does.
    void placeCaretAt(QPointF point);
    // A Ctrl+click at a point of the page, as the user's own (it opens a link there).
    void ctrlClickAt(QPointF point);
    // The page's accent colour; one that is not a plain colour is not sent.
    void setAccent(const QString &accent);
    // The heights of the page's top and bottom edge fades, in pixels.
    void setEdgeFades(int topHeight, int bottomHeight);
    // Empties the page, so that the next note lent it never sees this one's text.
    void clearPage();

    // Keys typed into the page's widget are held from the start until the
    // page shows the text and has run what the textShown() listeners sent
    // it (the caret); then they reach the page in the order they came.
    bool isHoldingKeys() const;

signals:
    // The page changed the text (the binding was written from the page).
    void textChanged(const QString &text);
    void editorHeightChanged(double height);
    // A link in the page was activated (http, https and mailto only).
    void linkActivated(const QString &url);
    // After a (re)load, the page's first content report: it now shows the text.
    void textShown();

private:
    void call(const pagescripts::Call &pageCall);
    void pushContent(const QString &text);
    void onPageReady();
    void onContentReported(const QVariant &text, const QVariant &height, const QVariant &length);
    void onFormatReported(const QVariant &state);
    void onScrollReported(const QVariant &top, const QVariant &bottom);
    void handleLink(const QVariant &value);
    void releaseKeysAfterScripts();
    bool equalsLastSynced(const QString &text) const;
    static void applyToolbar(QPointer<EditorBridge> bridge, const QVariantMap &toolbar);
    static void applyScroll(QPointer<EditorBridge> bridge, double top, double bottom);

    void connectPage(EditorPage *page);

    QPointer<EditorPage> m_page;
    bool m_ownsPage = true;
    QPointer<EditorBridge> m_bridge;
    QString m_text;
    double m_editorHeight = notemetrics::kMinEditorHeight;
    bool m_isLoaded = false;
    bool m_isUpdatingFromJS = false;
    QString m_lastSyncedText;
    QString m_lastSyncedCanonical; // NFC form of m_lastSyncedText
    bool m_expectingInitEcho = false;
    bool m_awaitingTextShown = false;
    PendingKeys *m_pendingKeys = nullptr;
};
