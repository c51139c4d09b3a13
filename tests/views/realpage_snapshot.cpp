// SPDX-License-Identifier: GPL-3.0-or-later
// Shows a note view with the real editor page in a translucent window and
// saves what the screen shows, for checking the look by eye under a real X
// server (Xvfb with a compositor).
//   VELTROP_RESOURCE_DIR=<page folder> views_realpage_snapshot <out.png> [hovered] [picker] [scrolled]
#include "ViewTestUtil.h"
#include "editor/PageEditor.h"

#include "editor/PageScripts.h"
#include "editor/WebEngineEditorPage.h"
#include "platform/Appearance.h"
#include "views/FormatBar.h"

#include <QMenu>
#include <QTest>

#include <QApplication>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

namespace {

// Shows a note view holding the real editor page over a painted gradient, applies the options
// named on the command line, and saves a grab of the screen. The page loads, lays itself out and
// answers asynchronously, so main keeps the event loop turning between steps, by polling a value
// or for a fixed time. Options act through the bridge, the view, a script or key events, and their
// effect is logged from the bridge's state and the stored note. The gradient window lies under the
// translucent note window, so the grab shows how the two blend.
class Backdrop : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, QColor(150, 180, 220));
        g.setColorAt(0.5, QColor(60, 70, 110));
        g.setColorAt(1, QColor(220, 190, 160));
        p.fillRect(rect(), g);
    }
};

// Handles events for at least ms milliseconds, so timers and the page's answers arrive meanwhile;
// a plain sleep would hold them up.
void wait(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

int main(int argc, char **argv)
{
    // Comes before the application object, because Qt WebEngine needs parts of its process-wide
    // set-up made before that exists.
    WebEngineEditorPage::prepareEngine();
    QApplication app(argc, argv);
    applyDarkAppearance(app);
    const QStringList args = app.arguments();
    // The output path has to be the first argument; the options are looked up by word in the whole
    // list, so their order is free.
    const QString out = args.value(1, QStringLiteral("/tmp/veltrop-views/real.png"));

    Backdrop backdrop;
    backdrop.setGeometry(0, 0, 480, 420);
    backdrop.show();

    const QString text =
        QStringLiteral("# Groceries\n\nMilk, eggs and **good bread**.\n\n- apples\n- coffee beans\n- olive oil\n\n"
                       "Call the bakery before noon about the order for Saturday.\n\nMore lines so the text runs past "
                       "the window.\n\nAnd more.\n\nAnd more still.\n\nAnd the end.");
    ViewFixture f(text, args.contains(QStringLiteral("yellow")) ? NoteColor::Yellow : NoteColor::Default);
    // Kept in a local pointer because the fixture's page member holds a FakeEditorPage, which this
    // is not.
    auto *page = new WebEngineEditorPage;
    QObject::connect(page, &WebEngineEditorPage::consoleMessage,
                     [](int, const QString &m, int line, const QString &src) {
                         qInfo("page: %s (%s:%d)", qPrintable(m), qPrintable(src), line);
                     });
    QObject::connect(page, &EditorPage::loadFinished, [](bool ok) { qInfo("page loaded: %d", ok); });
    QWidget window;
    window.setWindowFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint);
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.setGeometry(80, 60, 320, 300);
    f.view = std::make_unique<NoteView>(f.session(), &f.bridge, page, &window);
    f.view->setGeometry(window.rect());
    window.show();

    QElapsedTimer t;
    t.start();
    // An editor height above 56 is taken as the sign that the page has laid out its text. After 15
    // seconds the run goes on regardless, so an image is still attempted.
    while (f.view->editorHeight() <= 56 && t.elapsed() < 15000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (args.contains(QStringLiteral("hovered")))
        f.bridge.setWindowHovered(true);
    if (args.contains(QStringLiteral("picker")))
        f.view->setColorPickerOpen(true);
    if (args.contains(QStringLiteral("scrolled")))
        page->runJavaScript(QStringLiteral("window.scrollTo(0, 60)"));
    if (args.contains(QStringLiteral("format"))) {
        // Select the first paragraph's text in the page, then use the format
        // bar's menu as a user would: the page must keep its selection.
        window.activateWindow();
        page->widget()->setFocus();
        f.bridge.focusEditor();
        wait(300);
        // A web view takes its keyboard input in an inner widget that it names as its focus proxy,
        // so keys are sent there when there is one.
        QWidget *keys = page->widget()->focusProxy() ? page->widget()->focusProxy() : page->widget();
        QTest::keyClick(keys, Qt::Key_A, Qt::ControlModifier);
        wait(800);
        qInfo("selection reported: visible=%d", f.bridge.state().visible);
        if (args.contains(QStringLiteral("direct"))) {
            qobject_cast<PageEditor *>(f.bridge.editor())->toggle(pagescripts::Toggle::Bold);
            wait(800);
            // Sections count from 0, so 2 is the note's third line: after "# Groceries" and an
            // empty line comes "Milk, eggs and **good bread**."
            qInfo("stored after direct Bold: %s",
                  qPrintable(f.store->note(f.id)->content.section(QLatin1Char('\n'), 2, 2)));
        }
        FormatBar bar(&f.bridge);
        // The bar must not take the focus from the note window, or the page could lose the
        // selection that the menu is to act on.
        bar.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        bar.setAttribute(Qt::WA_ShowWithoutActivating);
        bar.move(120, 30);
        bar.show();
        wait(300);
        QTest::mousePress(bar.button(0), Qt::LeftButton, {}, QPoint(16, 16));
        wait(500);
        qInfo("menu open: %d", bar.menu(0)->isVisible());
        // Triggering an action from code does not close its menu, so the menu is closed by hand.
        bar.menu(0)->actions().at(0)->trigger();
        bar.menu(0)->close();
        wait(1000);
        qInfo("selection after menu: visible=%d", f.bridge.state().visible);
        qInfo("stored after Bold: %s", qPrintable(f.store->note(f.id)->content.section(QLatin1Char('\n'), 2, 2)));
    }
    wait(1500);
    f.view->finishAnimations();
    wait(300);
    QScreen *screen = QGuiApplication::primaryScreen();
    // Grabs the screen, not the widget, to include the compositor's blending. The area is the
    // window with 24 pixels around it: 80 - 24 = 56, 60 - 24 = 36, 320 + 48 = 368 and 300 + 48 =
    // 348.
    screen->grabWindow(0, 56, 36, 368, 348).save(out);
    qInfo("%s editorHeight=%g fades top=%d bottom=%d", qPrintable(out), f.view->editorHeight(),
          f.view->currentEdgeFades().top, f.view->currentEdgeFades().bottom);
    // The window is the view's parent and is destroyed before f, being declared after it. Left
    // alone, it would delete the view and f.view would then delete it again.
    f.view.reset();
    return 0;
}
