// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/GrowthReturn.h"
#include "windows/Placement.h"

#include <QTest>

#include <optional>

namespace {

// One step of a note's life: its text needs a new height (the window fits
// it, its top edge held), or something else moves the window.
struct Step
{
    double height = 0;                // fitting to this height, unless moved
    std::optional<geo::Rect> movedTo; // moved here instead
    double expectedTop = 0;           // the window's top edge afterwards
};

} // namespace

Q_DECLARE_METATYPE(geo::Rect)
Q_DECLARE_METATYPE(QList<Step>)

class GrowthReturnTest : public QObject
{
    Q_OBJECT
private slots:
    void settle_data();
    void settle();
};

void GrowthReturnTest::settle_data()
{
    QTest::addColumn<geo::Rect>("visible");
    QTest::addColumn<geo::Rect>("start");
    QTest::addColumn<QList<Step>>("steps");

    const geo::Rect screen{0, 0, 1440, 900};
    // Top edge at 380, 520 from the top of the screen.
    const geo::Rect low{100, 200, 320, 180};
    QTest::newRow("full height and back") << screen << low << QList<Step>{{900, {}, 900}, {180, {}, 380}};
    QTest::newRow("shrinking part way: as far down as it stays whole")
        << screen << low << QList<Step>{{900, {}, 900}, {600, {}, 600}, {300, {}, 380}};
    QTest::newRow("grown in steps: back to where the first push began")
        << screen << low << QList<Step>{{500, {}, 500}, {900, {}, 900}, {180, {}, 380}};
    QTest::newRow("growing again after coming back part way")
        << screen << low << QList<Step>{{900, {}, 900}, {600, {}, 600}, {800, {}, 800}, {200, {}, 380}};
    // Bottom panel of 40: whole means above it.
    QTest::newRow("a panel at the bottom")
        << geo::Rect{0, 40, 1440, 860} << low << QList<Step>{{860, {}, 900}, {400, {}, 440}, {180, {}, 380}};
    QTest::newRow("growth that stays on screen never moves it")
        << screen << geo::Rect{100, 600, 320, 180} << QList<Step>{{400, {}, 780}, {180, {}, 780}};
    QTest::newRow("moved by the user after growing: stays where put")
        << screen << low << QList<Step>{{900, {}, 900}, {0, geo::Rect{100, -100, 320, 900}, 800}, {180, {}, 800}};
    QTest::newRow("home reached: a later user move up is kept")
        << screen << low
        << QList<Step>{{900, {}, 900}, {180, {}, 380}, {0, geo::Rect{100, 500, 320, 180}, 680}, {200, {}, 680}};
}

void GrowthReturnTest::settle()
{
    QFETCH(geo::Rect, visible);
    QFETCH(geo::Rect, start);
    QFETCH(QList<Step>, steps);

    GrowthReturn growth;
    geo::Rect frame = start;
    int i = 0;
    for (const Step &step : steps) {
        if (step.movedTo) {
            frame = *step.movedTo;
        } else {
            // As the window does: top edge held, kept whole while growing.
            const geo::Rect fitted{frame.x, frame.maxY() - step.height, frame.width, step.height};
            const geo::Rect kept = placement::keepWholeWhileGrowing(frame, fitted, visible);
            frame = growth.settle(frame, kept, visible);
            growth.took(frame);
            QCOMPARE(frame.height, step.height);
            QVERIFY2(frame.minY() >= visible.minY() - 0.01 || frame.maxY() >= visible.maxY() - 0.01,
                     "left the visible area's bottom");
        }
        QVERIFY2(
            qAbs(frame.maxY() - step.expectedTop) < 0.01,
            qPrintable(QStringLiteral("step %1: top %2, expected %3").arg(i).arg(frame.maxY()).arg(step.expectedTop)));
        QCOMPARE(frame.x, start.x);
        ++i;
    }
}

QTEST_GUILESS_MAIN(GrowthReturnTest)
#include "tst_GrowthReturn.moc"
