// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the note view in its states and the format bar to PNG files, over
// a desktop-like backdrop, for checking the look by eye.
//   views_snapshots <folder>
#include "ViewTestUtil.h"

#include "platform/Appearance.h"
#include "views/FormatBar.h"
#include "views/NoteColorPicker.h"
#include "views/NoteToolbar.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

namespace {

// A page whose widget shows a few lines of text, standing in for the editor.
class TextPage : public FakeEditorPage
{
public:
    explicit TextPage(const QString &html)
        : m_label(new QLabel(html))
    {
        m_label->setAttribute(Qt::WA_TranslucentBackground);
        m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_label->setWordWrap(true);
        m_label->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.92); font-size: 14px;"));
    }
    // A parent widget may have deleted the label already; the QPointer is then null and the delete
    // does nothing.
    ~TextPage() override { delete m_label.data(); }
    QWidget *widget() override { return m_label; }

private:
    QPointer<QLabel> m_label;
};

// Takes a size in logical pixels and makes an image dpr times as large each way. Setting the ratio
// on the image lets the painter go on in logical units: 368 x 308 at 2 gives 736 x 616 real
// pixels.
QImage backdrop(QSize size, qreal dpr, bool light)
{
    QImage img(size * dpr, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    QPainter p(&img);
    QLinearGradient g(0, 0, size.width(), size.height());
    if (light) {
        g.setColorAt(0, QColor(170, 190, 220));
        g.setColorAt(1, QColor(220, 200, 180));
    } else {
        g.setColorAt(0, QColor(30, 40, 70));
        g.setColorAt(1, QColor(70, 40, 60));
    }
    p.fillRect(QRect(QPoint(0, 0), size), g);
    return img;
}

// Draws the widget onto a fresh backdrop with 24 logical pixels around it, so a 320 x 260 view
// gives a 368 x 308 picture before scaling. Only DrawChildren is passed: without the window
// background flag, the backdrop shows through wherever the widget paints nothing.
void save(QWidget &w, const QString &path, bool light = false)
{
    const qreal dpr = 2;
    const QSize margin(24, 24);
    QImage img = backdrop(w.size() + 2 * margin, dpr, light);
    QPainter p(&img);
    w.render(&p, QPoint(margin.width(), margin.height()), QRegion(), QWidget::DrawChildren);
    // The colour grid floats in a window of its own: put it where it shows.
    if (auto *view = qobject_cast<NoteView *>(&w); view && gridOf(*view)->isVisible()) {
        QWidget *grid = gridOf(*view);
        // A window's geometry is in screen coordinates, so the view's own screen position is taken
        // off. With the view at (100, 100) and the grid at (110, 140), the grid lies at (10, 40)
        // in the view and is drawn at (34, 64) with the margin.
        const QPoint at = grid->geometry().topLeft() - view->mapToGlobal(QPoint(0, 0));
        grid->render(&p, at + QPoint(margin.width(), margin.height()), QRegion(), QWidget::DrawChildren);
    }
    // Painting has to end before the image is written out.
    p.end();
    img.save(path);
    qInfo("%s", qPrintable(path));
}

const QString kText =
    QStringLiteral("<h3 style='margin:0'>Groceries</h3><p>Milk, eggs and <b>good bread</b>.</p>"
                   "<ul><li>apples</li><li>coffee beans</li><li>olive oil</li></ul>"
                   "<p>Call the bakery before noon about the order for Saturday.</p>"
                   "<p>More lines so the text runs past the window.</p><p>And more.</p><p>And the end.</p>");

} // namespace

int main(int argc, char **argv)
{
    // Qt reads this when the application object is made, so it must be set earlier. It matches the
    // ratio of 2 that save() draws at.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    applyDarkAppearance(app);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/veltrop-views");
    QDir().mkpath(dir);

    // Does the work of the fixture's makeView() with a TextPage, then plays the page's start:
    // load, ready, and a report with no text, a height of 300 and a length of 187. That height is
    // more than the 260 the views below get, so the content counts as longer than the view.
    // Animations are finished last, so a picture can be taken straight after.
    const auto makeView = [](ViewFixture &f, QSize size) {
        auto *page = new TextPage(kText);
        f.page = page;
        f.view = std::make_unique<NoteView>(f.session(), &f.bridge, page);
        f.view->resize(size);
        f.view->setAttribute(Qt::WA_TranslucentBackground);
        f.view->show();
        f.page->finishLoad();
        f.page->reportContent(FakeEditorPage::null(), 300.0, 187);
        f.view->finishAnimations();
    };

    {
        ViewFixture f(QStringLiteral("# Groceries\nMilk"));
        makeView(f, QSize(320, 260));
        save(*f.view, dir + QStringLiteral("/note-unhovered.png"));
        save(*f.view, dir + QStringLiteral("/note-unhovered-light.png"), true);
        f.bridge.setWindowHovered(true);
        f.view->finishAnimations();
        save(*f.view, dir + QStringLiteral("/note-hovered.png"));
        f.bridge.setPinned(true);
        // The pin's label animation is waited out in real time, with no time limit, so that the
        // picture does not catch it half way.
        while (toolbarOf(*f.view)->pinButton()->isLabelAnimating())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        f.view->setColorPickerOpen(true);
        f.view->finishAnimations();
        save(*f.view, dir + QStringLiteral("/note-picker-open.png"));
        save(*f.view, dir + QStringLiteral("/note-picker-open-light.png"), true);
    }
    {
        ViewFixture f(QStringLiteral("# Groceries\nMilk"), NoteColor::Yellow);
        makeView(f, QSize(320, 260));
        // The label cannot scroll, so the distances are put on the bridge directly: 40 at the top
        // and 60 at the bottom.
        f.bridge.setScrollTop(40);
        f.bridge.setScrollBottom(60);
        f.view->finishAnimations();
        save(*f.view, dir + QStringLiteral("/note-yellow-scrolled.png"));
        // The colour change takes the route it has in the app: the store signals it, and the
        // connection made in session() passes it to the note's session.
        f.store->update(f.id, NoteColor::Blue);
        f.view->finishAnimations();
        f.bridge.setWindowHovered(true);
        f.view->finishAnimations();
        save(*f.view, dir + QStringLiteral("/note-blue-hovered.png"));
    }
    {
        // The bar needs only a bridge, not a note. The bridge is declared first so that it
        // outlives the bar that points to it.
        EditorBridge bridge;
        FormatBar bar(&bridge);
        bar.setAttribute(Qt::WA_TranslucentBackground);
        bar.show();
        // Stands in for the pointer entering the second button, which starts its highlight.
        bar.buttonEntered(1);
        QApplication::processEvents();
        // Let the 0.12 s highlight settle.
        QElapsedTimer t;
        t.start();
        // Stops at full highlight or after 2 seconds, whichever comes first; the pictures are
        // taken either way.
        while (bar.highlight(1) < 1 && t.elapsed() < 2000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        save(bar, dir + QStringLiteral("/format-bar.png"));
        save(bar, dir + QStringLiteral("/format-bar-light.png"), true);
    }
    return 0;
}
