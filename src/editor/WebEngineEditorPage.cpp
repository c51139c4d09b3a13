// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/WebEngineEditorPage.h"

#include "editor/PageCursor.h"
#include "editor/PageHostObject.h"
#include "platform/Resources.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMenu>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <vector>

namespace {

// Lets the editor page reach nothing but the files in its own folder and Qt's
// web channel script: every other scheme, every other Qt resource and every
// file elsewhere is refused before Chromium loads it.
class LocalOnlyInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QUrl url = info.requestUrl();
        const QString scheme = url.scheme();
        if (scheme == QLatin1String("data"))
            return;
        if (url == WebEngineEditorPage::channelScriptUrl())
            return;
        if (scheme == QLatin1String("file")) {
            const QString dir = QFileInfo(resourceDir()).canonicalFilePath() + QLatin1Char('/');
            const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
            if (!path.isEmpty() && path.startsWith(dir))
                return;
        }
        info.block(true);
    }
};

// Refuses every navigation but the load of the editor page itself, and every
// new window: links go to the user's browser through the host instead.
class GuardedPage : public QWebEnginePage
{
public:
    GuardedPage(QWebEngineProfile *profile, WebEngineEditorPage *owner, QObject *parent)
        : QWebEnginePage(profile, parent)
        , m_owner(owner)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        const bool allowed =
            isMainFrame && url.adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery) == m_owner->pageUrl();
        if (!allowed)
            emit m_owner->navigationBlocked(url);
        return allowed;
    }

    QWebEnginePage *createWindow(WebWindowType) override
    {
        emit m_owner->navigationBlocked(QUrl());
        return nullptr;
    }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber,
                                  const QString &sourceID) override
    {
        emit m_owner->consoleMessage(int(level), message, lineNumber, sourceID);
    }

private:
    WebEngineEditorPage *m_owner;
};

// Live editor pages, so their views can be released before the profile.
std::vector<WebEngineEditorPage *> &livePages()
{
    static std::vector<WebEngineEditorPage *> pages;
    return pages;
}

QPointer<QWebEngineProfile> &profileSlot()
{
    static QPointer<QWebEngineProfile> profile;
    return profile;
}

} // namespace

void WebEngineEditorPage::prepareEngine()
{
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", defaultChromiumFlags().toUtf8());
    // The views draw through Qt Quick; its software renderer looks the same
    // for our pages, starts them faster and saves the GL memory each view
    // would hold. A user's own choice wins.
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    // With that renderer nothing in the app draws with OpenGL (Chromium then
    // composites in software too), yet Qt would still load the GL driver for
    // its shared context: tens of MB (all of LLVM for Mesa's llvmpipe) kept
    // for nothing. Leave X's GL integration out unless the user chose.
    if (qgetenv("QT_QUICK_BACKEND") == "software" && !qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    // Without it QtWebEngine keeps a page's content from a screen reader on
    // Linux; with it the content is read once an assistive technology asks
    // (nothing is built for it before).
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
    // QtWebEngine needs shared GL contexts; only settable before QApplication.
    if (!QCoreApplication::instance())
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

QString WebEngineEditorPage::defaultChromiumFlags()
{
    // All editor pages are file:// pages of one folder: one renderer serves
    // them all, which keeps memory per note low and start-up fast.
    // The pages allocate little at a time: a 1 MB young generation serves them
    // as fast as the default 16 MB and keeps about 12 MB less with 20 notes.
    // (V8's lite mode would save some more but slows every page's start by
    // a fifth.)
    return QStringLiteral("--process-per-site --js-flags=--max-semi-space-size=1");
}

QWebEngineProfile *WebEngineEditorPage::sharedProfile()
{
    QPointer<QWebEngineProfile> &slot = profileSlot();
    if (slot)
        return slot;
    auto *profile = new QWebEngineProfile(); // no storage name: off the record
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setSpellCheckEnabled(false);
    profile->setUrlRequestInterceptor(new LocalOnlyInterceptor(profile));

    QWebEngineSettings *s = profile->settings();
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    s->setAttribute(QWebEngineSettings::ScrollAnimatorEnabled, false);
    s->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    s->setAttribute(QWebEngineSettings::WebGLEnabled, false);

    slot = profile;
    if (QCoreApplication *app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, profile, &WebEngineEditorPage::releaseEngine);
    return profile;
}

void WebEngineEditorPage::releaseEngine()
{
    // copy: deleting a view does not unregister its page, but be safe anyway
    const std::vector<WebEngineEditorPage *> pages = livePages();
    for (WebEngineEditorPage *page : pages) {
        delete page->m_page.data();
        delete page->m_view.data();
    }
    delete profileSlot().data();
}

WebEngineEditorPage::WebEngineEditorPage(QWidget *parentWidget, QObject *parent)
    : EditorPage(parent)
{
    livePages().push_back(this);
    m_view = new QWebEngineView(parentWidget);
    m_view->setAutoFillBackground(false);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    keepPageCursor(m_view);

    auto *page = new GuardedPage(sharedProfile(), this, m_view);
    page->setBackgroundColor(Qt::transparent);
    m_page = page;

    // The page loads Qt's channel script itself and connects to this
    // object; we inject nothing into it.
    m_host = new PageHostObject(this);
    connect(m_host, &PageHostObject::contentReported, this, &EditorPage::contentReported);
    connect(m_host, &PageHostObject::formatReported, this, &EditorPage::formatReported);
    connect(m_host, &PageHostObject::scrollReported, this, &EditorPage::scrollReported);
    connect(m_host, &PageHostObject::linkOpenRequested, this, &EditorPage::linkOpenRequested);
    connect(m_host, &PageHostObject::readyReported, this, [this] {
        m_isReady = true;
        m_silentReloads = 0;
        m_readyTimer.stop();
        emit ready();
    });
    m_channel = new QWebChannel(this);
    m_channel->registerObject(QString::fromLatin1(PageHostObject::kChannelName), m_host);
    page->setWebChannel(m_channel, QWebEngineScript::MainWorld);
    m_view->setPage(page);

    // The one watchdog: a page that loaded but never said "ready" cannot
    // reach us, and whatever is typed into it would be lost. Load it again
    // (the host sends the text once it is ready), at most twice in a row.
    m_readyTimer.setSingleShot(true);
    m_readyTimer.setInterval(kReadyTimeoutMs);
    connect(&m_readyTimer, &QTimer::timeout, this, [this] {
        if (m_isReady || m_silentReloads >= 2 || !m_page || m_pageUrl.isEmpty())
            return;
        ++m_silentReloads;
        emit silentPageReloaded();
        m_page->load(m_pageUrl);
    });
    connect(page, &QWebEnginePage::loadStarted, this, [this] {
        m_isReady = false;
        m_readyTimer.stop();
    });
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (ok) {
            if (m_crashReloads > 0) {
                // A renderer started anew paints on an opaque background,
                // and the page skips a colour it already holds: set it afresh.
                m_page->setBackgroundColor(QColor(0, 0, 0, 1));
                m_page->setBackgroundColor(Qt::transparent);
            }
            m_crashReloads = 0;
        }
        if (ok && !m_isReady)
            m_readyTimer.start();
        emit loadFinished(ok);
    });
    // A renderer that died takes the note's editor with it: load it again (the
    // host then sends the text anew), but not endlessly.
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                const bool abnormal = status != QWebEnginePage::NormalTerminationStatus;
                emit rendererTerminated(abnormal);
                if (abnormal && m_crashReloads < 3 && m_page && !m_pageUrl.isEmpty()) {
                    ++m_crashReloads;
                    m_page->load(m_pageUrl);
                }
            });

    // Only editing actions: no navigation, no "view source".
    connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (!m_view || !m_page)
            return;
        QMenu menu(m_view);
        for (QWebEnginePage::WebAction action :
             {QWebEnginePage::Undo, QWebEnginePage::Redo, QWebEnginePage::Cut, QWebEnginePage::Copy,
              QWebEnginePage::Paste, QWebEnginePage::SelectAll}) {
            if (action == QWebEnginePage::Cut || action == QWebEnginePage::SelectAll)
                menu.addSeparator();
            menu.addAction(m_page->action(action));
        }
        menu.exec(m_view->mapToGlobal(pos));
    });
}

WebEngineEditorPage::~WebEngineEditorPage()
{
    *m_alive = false;
    auto &pages = livePages();
    std::erase(pages, this);
    delete m_page.data();
    delete m_view.data();
}

QUrl WebEngineEditorPage::channelScriptUrl()
{
    return QUrl(QStringLiteral("qrc:///qtwebchannel/qwebchannel.js"));
}

void WebEngineEditorPage::runJavaScript(const QString &script)
{
    if (m_page)
        m_page->runJavaScript(script);
}

void WebEngineEditorPage::afterScripts(std::function<void()> done)
{
    if (!m_page)
        return;
    // The page runs scripts in the order they were sent, so this one's result
    // comes back after all before it ran. A dropped script answers with no
    // value.
    m_page->runJavaScript(QStringLiteral("0"), [alive = m_alive, done = std::move(done)](const QVariant &result) {
        if (*alive && result.isValid())
            done();
    });
}

void WebEngineEditorPage::load()
{
    const QString path = resourcePath(QStringLiteral("editor.html"));
    if (!QFileInfo(path).isFile())
        return; // no page: the view stays empty
    m_pageUrl = QUrl::fromLocalFile(QFileInfo(path).canonicalFilePath());
    if (m_page)
        m_page->load(m_pageUrl);
}

QWebEngineView *WebEngineEditorPage::view() const
{
    return m_view.data();
}

QWidget *WebEngineEditorPage::widget()
{
    return m_view.data();
}
