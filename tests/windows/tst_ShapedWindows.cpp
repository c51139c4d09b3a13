// SPDX-License-Identifier: GPL-3.0-or-later
#include "allnotes/AllNotesPanel.h"
#include "allnotes/PanelLayout.h"
#include "platform/Glass.h"
#include "platform/WindowShape.h"
#include "views/FormatBar.h"
#include "views/GlassMenu.h"
#include "views/NoteColorPicker.h"
#include "windows/FormatPanel.h"

#include <QTest>

#include <functional>
#include <memory>

namespace {

// A rounded window of ours, shown, with its glass card (window coordinates)
// and the card's corner radius.
struct Shaped
{
    // Owns the window, so it is destroyed when the test function returns, including by an early
    // return or a failed check.
    std::unique_ptr<QWidget> window;
    QRectF card;
    double radius = 0;
};

using Make = std::function<Shaped()>;

} // namespace

// The column carries a function rather than a window, so that nothing is built until the row runs
// and has chosen its mode.
Q_DECLARE_METATYPE(Make)
Q_DECLARE_METATYPE(QPainterPath)

class ShapedWindowsTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after every row. It removes the forced mode, which would otherwise carry
    // over into the tests that follow.
    void cleanup() { windowshape::setTranslucentShown(std::nullopt); }

    void maskFor_data();
    void maskFor();
    void shapeWhereNothingShowsThrough_data();
    void shapeWhereNothingShowsThrough();
};

void ShapedWindowsTest::maskFor_data()
{
    QTest::addColumn<QPainterPath>("shape");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<bool>("inside");

    // The capsule covers x 11..149 and y 2..38 of a 160 x 40 window, so its ends have a radius of
    // 18 and there is spare room on every side.
    const QPainterPath capsule = Glass::capsulePath(QRectF(11, 2, 138, 36));
    QTest::newRow("capsule: centre") << capsule << QSize(160, 40) << QPoint(80, 20) << true;
    QTest::newRow("capsule: shadow room left of it") << capsule << QSize(160, 40) << QPoint(5, 20) << false;
    QTest::newRow("capsule: above it") << capsule << QSize(160, 40) << QPoint(80, 1) << false;
    QTest::newRow("capsule: its top edge") << capsule << QSize(160, 40) << QPoint(80, 2) << true;
    // The round end is centred at (29, 20). This pixel is about 23 away, beyond the radius of 18,
    // though inside the capsule's bounding box.
    QTest::newRow("capsule: the corner of its box") << capsule << QSize(160, 40) << QPoint(12, 3) << false;
    QTest::newRow("capsule: the middle of its round end") << capsule << QSize(160, 40) << QPoint(11, 20) << true;
    const QPainterPath card = Glass::roundedRectPath(QRectF(0, 0, 100, 60), 12);
    QTest::newRow("card: top-left pixel") << card << QSize(100, 60) << QPoint(0, 0) << false;
    QTest::newRow("card: bottom-right pixel") << card << QSize(100, 60) << QPoint(99, 59) << false;
    QTest::newRow("card: left edge mid-height") << card << QSize(100, 60) << QPoint(0, 30) << true;
    // The arc's centre is (12, 12); the middle of this pixel is about 10.6 away, within the radius
    // of 12, while the pixel at (0, 0) is about 16 away.
    QTest::newRow("card: inside the arc") << card << QSize(100, 60) << QPoint(4, 4) << true;
}

void ShapedWindowsTest::maskFor()
{
    QFETCH(QPainterPath, shape);
    QFETCH(QSize, size);
    QFETCH(QPoint, pixel);
    QFETCH(bool, inside);
    QCOMPARE(windowshape::maskFor(shape, size).contains(pixel), inside);
}

void ShapedWindowsTest::shapeWhereNothingShowsThrough_data()
{
    QTest::addColumn<Make>("make");
    QTest::addColumn<bool>("translucent");

    const Make formatPanel = [] {
        Shaped s;
        auto *panel = new FormatPanel(nullptr, nullptr);
        s.window.reset(panel);
        auto *bar = static_cast<FormatBar *>(panel->bar());
        // capsuleRect() is relative to the bar, so it is shifted by the bar's position to give
        // window coordinates. Half its height is the radius of its round ends.
        s.card = bar->capsuleRect().translated(bar->pos());
        s.radius = s.card.height() / 2;
        panel->show();
        return s;
    };
    const Make menu = [] {
        Shaped s;
        auto *m = new GlassMenu;
        s.window.reset(m);
        // The actions go in before the menu opens, and the card is read afterwards, so its
        // rectangle belongs to the filled menu.
        m->addAction(QStringLiteral("Bold"));
        m->addAction(QStringLiteral("Italic"));
        m->popup(QPoint(100, 100));
        s.card = m->cardRect();
        s.radius = GlassMenu::kRadius;
        return s;
    };
    const Make grid = [] {
        Shaped s;
        auto *g = new ColorSwatchGrid;
        s.window.reset(g);
        g->placeAbove(QRectF(300, 300, 18, 18));
        g->setOpen(true, NoteColorPicker::kToggleSpring);
        // The opening animation is brought to its end before the card is read, so that the test
        // does not measure a grid still on its way.
        g->finishAnimation();
        s.card = g->cardRect();
        s.radius = ColorSwatchGrid::kRadius;
        return s;
    };
    const Make allNotes = [] {
        Shaped s;
        auto *p = new AllNotesPanel;
        s.window.reset(p);
        p->show();
        // This card fills the whole window with no room around it, so only the rounded corners are
        // left to cut away.
        s.card = QRectF(p->rect());
        s.radius = allnotes::kCornerRadius;
        return s;
    };
    const QList<std::pair<const char *, Make>> windows{
        {"format bar", formatPanel}, {"format menu", menu}, {"colour grid", grid}, {"all-notes panel", allNotes}};
    // Each window gets two rows, one per mode, built by the same function.
    for (const auto &[name, make] : windows) {
        QTest::addRow("%s, composited", name) << make << true;
        QTest::addRow("%s, no compositor", name) << make << false;
    }
}

void ShapedWindowsTest::shapeWhereNothingShowsThrough()
{
    QFETCH(Make, make);
    QFETCH(bool, translucent);
    // Set before make(), so that the window is created and shown under the mode being tested.
    windowshape::setTranslucentShown(translucent);
    const Shaped s = make();
    QWidget *w = s.window.get();
    QTRY_VERIFY(w->isVisible());

    QCOMPARE(w->testAttribute(Qt::WA_TranslucentBackground), translucent);
    if (translucent) {
        // An empty region means that no mask is set: with translucency the pixels around the card
        // can be transparent by themselves.
        QVERIFY(w->mask().isEmpty());
        return;
    }
    const QRegion mask = w->mask();
    QVERIFY(!mask.isEmpty());
    // All of the card shows; nothing of the window's corners or of the room
    // around the card (black without a compositor) does.
    const QRect card = s.card.toAlignedRect();
    // The right edge is probed this far above the bottom, where the corner's arc has ended and the
    // side is straight. For the format bar that is about mid-height.
    const int r = int(s.radius);
    QVERIFY(mask.contains(card.center()));
    QVERIFY(mask.contains(QPoint(card.center().x(), card.top() + 1)));
    QVERIFY(mask.contains(QPoint(card.left() + 1, card.center().y())));
    QVERIFY(mask.contains(QPoint(card.right() - 1, card.bottom() - r)));
    // The window's corners and the card's own are both tested: where there is room around the card
    // they are different points, and rounding must cut the card's corners too.
    for (const QPoint corner : {w->rect().topLeft(), w->rect().topRight(), w->rect().bottomLeft(),
                                w->rect().bottomRight(), card.topLeft(), card.bottomRight()})
        QVERIFY2(!mask.contains(corner), qPrintable(QStringLiteral("%1,%2").arg(corner.x()).arg(corner.y())));
    // The probes are single points; this rules out any masked-in area beyond the card on all four
    // sides.
    QVERIFY(card.contains(mask.boundingRect()));
}

QTEST_MAIN(ShapedWindowsTest)
#include "tst_ShapedWindows.moc"
