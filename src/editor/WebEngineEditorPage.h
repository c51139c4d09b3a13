#pragma once

#include "editor/EditorPage.h"

#include <QPointer>
#include <QTimer>
#include <QString>
#include <QUrl>

class QWebChannel;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class QWidget;
class WebEngineMessagePort;

// The editor page in a QWebEngineView. Every instance shares one off-the-record
// profile (and so, with the flags from prepareEngine(), one renderer process).
// The page may load only its own files and never navigates away; what it posts
// to window.webkit.messageHandlers.update arrives as messageReceived().
class WebEngineEditorPage : public EditorPage
{
    Q_OBJECT
public:
    // The view is made at once, as a child of parentWidget (or top-level).
    explicit WebEngineEditorPage(QWidget *parentWidget = nullptr, QObject *parent = nullptr);
    ~WebEngineEditorPage() override;

    void runJavaScript(const QString &script) override;
    void load() override;
    QWidget *widget() override;

    QWebEngineView *view() const;
    // The file URL of the page that load() opens.
    QUrl pageUrl() const { return m_pageUrl; }

    // A page that has loaded but said nothing for this long has lost its
    // channel to us: as a last resort it is loaded again, at most twice in a
    // row. Anything it says resets both.
    static constexpr int kSilentPageMs = 5000;
    void setSilentPageTimeout(int ms) { m_silenceTimer.setInterval(ms); }

    // Call before QApplication is made. Sets our Chromium flags in
    // QTWEBENGINE_CHROMIUM_FLAGS and Qt Quick's software renderer in
    // QT_QUICK_BACKEND, each unless the user set their own; with the software
    // renderer also QT_XCB_GL_INTEGRATION=none (no GL driver loaded), unless
    // set. The sandbox stays on.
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
    // The page loaded but never spoke; it is being loaded again.
    void silentPageReloaded();

private:
    friend class WebEngineMessagePort;
    void deliver(const QString &json);
    void installScripts();

    QPointer<QWebEngineView> m_view;
    QPointer<QWebEnginePage> m_page;
    QWebChannel *m_channel = nullptr;
    WebEngineMessagePort *m_port = nullptr;
    QUrl m_pageUrl;
    int m_crashReloads = 0;
    QTimer m_silenceTimer;
    bool m_heardSinceLoad = false;
    int m_silentReloads = 0;
};
