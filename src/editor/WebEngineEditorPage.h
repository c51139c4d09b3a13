// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/EditorPage.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <memory>

class PageHostObject;
class QWebChannel;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class QWidget;

// The editor page in a QWebEngineView. Every instance shares one off-the-record
// profile (and so, with the flags from prepareEngine(), one renderer process).
// The page may load only its own files (and Qt's web channel script) and never
// navigates away. It connects to its host object (PageHostObject) over the
// web channel itself; its calls there arrive as this page's report signals.
class WebEngineEditorPage : public EditorPage
{
    Q_OBJECT
public:
    // The view is made at once, as a child of parentWidget (or top-level).
    explicit WebEngineEditorPage(QWidget *parentWidget = nullptr, QObject *parent = nullptr);
    ~WebEngineEditorPage() override;

    void runJavaScript(const QString &script) override;
    void afterScripts(std::function<void()> done) override;
    void load() override;
    QWidget *widget() override;

    QWebEngineView *view() const;
    // The file URL of the page that load() opens.
    QUrl pageUrl() const { return m_pageUrl; }

    // A page that has loaded but not said "ready" for this long cannot reach
    // us: it is loaded again, at most twice in a row. Its "ready" resets both.
    static constexpr int kReadyTimeoutMs = 5000;
    void setReadyTimeout(int ms) { m_readyTimer.setInterval(ms); }
    bool isReady() const { return m_isReady; }
    // Whether a loaded page's "ready" is still awaited (a reload may follow).
    bool isAwaitingReady() const { return m_readyTimer.isActive(); }

    // The one script the page may load from outside its folder.
    static QUrl channelScriptUrl();

    // Call before QApplication is made. Sets our Chromium flags in
    // QTWEBENGINE_CHROMIUM_FLAGS and Qt Quick's software renderer in
    // QT_QUICK_BACKEND, each unless the user set their own; with the software
    // renderer also QT_XCB_GL_INTEGRATION=none (no GL driver loaded), unless
    // set; and lets a screen reader read the pages
    // (QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY). The sandbox stays on.
    static void prepareEngine();
    // The flags prepareEngine() uses when the user set none.
    static QString defaultChromiumFlags();
    // The profile every editor page uses, made on first use.
    static QWebEngineProfile *sharedProfile();
    // Deletes every editor view and then the profile (Qt wants views gone
    // first). Runs by itself when the application quits.
    static void releaseEngine();

signals:
    // A console message of the page (for tests and diagnostics; the app logs nothing).
    void consoleMessage(int level, const QString &message, int line, const QString &sourceId);
    // The page tried to leave the editor page (or open a window); refused.
    void navigationBlocked(const QUrl &url);
    // The renderer of this page went away; the page is being reloaded.
    void rendererTerminated(bool abnormal);
    // The page loaded but never said it was ready; it is being loaded again.
    void silentPageReloaded();

private:
    QPointer<QWebEngineView> m_view;
    QPointer<QWebEnginePage> m_page;
    QWebChannel *m_channel = nullptr;
    PageHostObject *m_host = nullptr;
    QUrl m_pageUrl;
    int m_crashReloads = 0;
    QTimer m_readyTimer;
    bool m_isReady = false;
    int m_silentReloads = 0;
    // False from the start of our destruction: the engine may answer pending
    // scripts while it goes, and nobody may be called back then.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
