// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Spring.h"

#include <QColor>
#include <QPointF>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <numbers>

namespace {

// Checks Spring, a curve from 0 to 1 with a response time and a damping ratio, and
// SpringAnimation, which plays it between two values. maxValue and settledAt sample the curve in
// small steps, so the tests can hold it against the known formulas for a damped oscillator and
// against its own settleTime. The animation tests mostly move the clock by hand with
// setCurrentTime, which makes them exact and quick; just the last one runs in real time. Times are
// in seconds for Spring and in milliseconds for the animation.
double maxValue(const Spring &s, double until, double *atTime = nullptr)
{
    double best = 0;
    for (double t = 0; t <= until; t += 0.0001) {
        const double v = s.value(t);
        // A strict comparison keeps the time of the first sample that reaches the highest value.
        if (v > best) {
            best = v;
            if (atTime)
                *atTime = t;
        }
    }
    return best;
}

bool settledAt(const Spring &s, double t)
{
    // Dividing the speed by the natural frequency puts it on the same scale as the distance: for a
    // response of 0.32 the frequency is about 19.6, so the speed must be below about 0.0196 per
    // second. Both limits are needed, since an overshooting spring passes through 1 at full speed
    // without being at rest.
    const double w0 = 2 * std::numbers::pi / s.response;
    return std::abs(1 - s.value(t)) < 0.001 && std::abs(s.velocity(t)) / w0 < 0.001;
}

} // namespace

class TestSpring : public QObject
{
    Q_OBJECT
private slots:
    void startsAtRestAndSettlesOnOne_data();
    void startsAtRestAndSettlesOnOne();
    // Shares the rows of the test above; its two settle limits are simply not fetched.
    void settleTimeIsTheFirstInstantOfRest_data() { startsAtRestAndSettlesOnOne_data(); }
    void settleTimeIsTheFirstInstantOfRest();

    void overshoot_data();
    void overshoot();

    void velocityMatchesValue_data();
    void velocityMatchesValue();

    void degenerateSprings_data();
    void degenerateSprings();

    void animationFollowsTheSpring();
    void animationEndsExactlyOnTheEndValue_data();
    void animationEndsExactlyOnTheEndValue();
    void colourNeverLeavesItsRange();
    void animationRunsToTheEndInRealTime();
};

void TestSpring::startsAtRestAndSettlesOnOne_data()
{
    QTest::addColumn<double>("response");
    QTest::addColumn<double>("damping");
    // Wide limits in seconds that catch a settle time of the wrong order; how tight it is gets
    // checked in settleTimeIsTheFirstInstantOfRest.
    QTest::addColumn<double>("minSettle");
    QTest::addColumn<double>("maxSettle");
    QTest::newRow("hover 0.32/0.82") << 0.32 << 0.82 << 0.3 << 1.5;
    QTest::newRow("picker dot 0.28/0.72") << 0.28 << 0.72 << 0.25 << 1.5;
    QTest::newRow("picker 0.28/0.75") << 0.28 << 0.75 << 0.25 << 1.5;
    QTest::newRow("swatch 0.2/0.825") << 0.2 << 0.825 << 0.15 << 1.0;
    QTest::newRow("swatch choice 0.25/0.78") << 0.25 << 0.78 << 0.2 << 1.2;
    // Damping of 1 and damping above 1 follow other formulas than the oscillating rows before
    // them, so each needs a row.
    QTest::newRow("critically damped") << 0.4 << 1.0 << 0.3 << 2.0;
    QTest::newRow("overdamped") << 0.3 << 1.6 << 0.3 << 3.0;
}

void TestSpring::startsAtRestAndSettlesOnOne()
{
    QFETCH(double, response);
    QFETCH(double, damping);
    QFETCH(double, minSettle);
    QFETCH(double, maxSettle);
    const Spring s{response, damping};

    // QCOMPARE's tolerance for doubles shrinks to nothing at 0, so both values must be exactly
    // zero.
    QCOMPARE(s.value(0), 0.0);
    QCOMPARE(s.velocity(0), 0.0);
    QVERIFY(s.value(0.005) > 0);
    // From rest the curve begins as half the square of frequency times t. For the quickest row,
    // response 0.2, that is 0.157 squared over 2, about 0.012.
    QVERIFY(s.value(0.005) < 0.05); // starts from rest, no jump

    const double settle = s.settleTime();
    QVERIFY2(settle >= minSettle && settle <= maxSettle, qPrintable(QString::number(settle)));
    // Once settled it stays settled.
    for (double t = settle; t < settle + 3; t += 0.0005)
        QVERIFY2(settledAt(s, t), qPrintable(QStringLiteral("unsettled again at %1").arg(t)));
    // Even the slowest row, 0.3/1.6, closes in at about 7.35 per second, so after 10 seconds
    // nothing measurable is left.
    QVERIFY(std::abs(s.value(10) - 1) < 1e-9);
}

void TestSpring::settleTimeIsTheFirstInstantOfRest()
{
    QFETCH(double, response);
    QFETCH(double, damping);
    const Spring s{response, damping};
    const double settle = s.settleTime();
    // Just before the reported time the spring was still moving: the
    // animation is not longer than it needs to be.
    bool movingBefore = false;
    // One moving sample between 10 ms and 0.5 ms before the end is enough, so a time up to about
    // 10 ms late still passes. A time that is too early is caught by startsAtRestAndSettlesOnOne.
    for (double t = settle - 0.01; t < settle - 0.0005; t += 0.0001)
        movingBefore = movingBefore || !settledAt(s, t);
    QVERIFY(movingBefore);
}

void TestSpring::overshoot_data()
{
    QTest::addColumn<double>("response");
    QTest::addColumn<double>("damping");
    QTest::newRow("0.32/0.82") << 0.32 << 0.82;
    QTest::newRow("0.28/0.72") << 0.28 << 0.72;
    QTest::newRow("0.2/0.825") << 0.2 << 0.825;
    // With damping this low the curve peaks near 1.372 after about 0.524 seconds. All rows stay
    // below 1, since the formulas in the test divide by √(1-ζ²).
    QTest::newRow("1.0/0.3") << 1.0 << 0.3;
}

void TestSpring::overshoot()
{
    QFETCH(double, response);
    QFETCH(double, damping);
    const Spring s{response, damping};
    double peakTime = 0;
    // The first peak is the highest and comes before one response time in each row, so three of
    // them are enough to search.
    const double peak = maxValue(s, 3 * response, &peakTime);
    // A second-order system overshoots by exp(-ζπ/√(1-ζ²)) at t = π/ωd.
    const double root = std::sqrt(1 - damping * damping);
    const double expectedOvershoot = std::exp(-damping * std::numbers::pi / root);
    // 2π cancels out, leaving response / (2 * root).
    const double expectedPeakTime = std::numbers::pi / (2 * std::numbers::pi / response * root);
    QVERIFY2(std::abs((peak - 1) - expectedOvershoot) < 1e-5,
             qPrintable(QStringLiteral("overshoot %1, expected %2").arg(peak - 1).arg(expectedOvershoot)));
    QVERIFY2(std::abs(peakTime - expectedPeakTime) < 0.001,
             qPrintable(QStringLiteral("peak at %1, expected %2").arg(peakTime).arg(expectedPeakTime)));
}

void TestSpring::velocityMatchesValue_data()
{
    QTest::addColumn<double>("damping");
    QTest::newRow("under") << 0.72;
    QTest::newRow("critical") << 1.0;
    QTest::newRow("over") << 2.0;
}

void TestSpring::velocityMatchesValue()
{
    QFETCH(double, damping);
    const Spring s{0.3, damping};
    const double h = 1e-6;
    // Starting at 0.01 keeps t - h above 0, where the motion begins.
    for (double t = 0.01; t < 1; t += 0.01) {
        const double numeric = (s.value(t + h) - s.value(t - h)) / (2 * h);
        // The allowance is absolute for slow motion and grows with the speed: at a slope of 9 it
        // is 0.001.
        QVERIFY2(std::abs(numeric - s.velocity(t)) < 1e-4 * (1 + std::abs(numeric)),
                 qPrintable(QStringLiteral("t=%1: %2 vs %3").arg(t).arg(numeric).arg(s.velocity(t))));
    }
    // Without overshoot the value never passes 1.
    if (damping >= 1)
        QVERIFY(maxValue(s, 3) <= 1.0);
}

void TestSpring::degenerateSprings_data()
{
    QTest::addColumn<double>("response");
    QTest::addColumn<double>("damping");
    QTest::addColumn<bool>("jumps");
    // Without a positive response time there is no time scale, so the spring has to be at its end
    // at once.
    QTest::newRow("no response time") << 0.0 << 0.8 << true;
    QTest::newRow("negative response") << -1.0 << 0.8 << true;
    // NaN is neither above nor below 0, so a plain test for response <= 0 would let it through.
    QTest::newRow("nan response") << std::nan("") << 0.8 << true;
    // Bad damping does not cause a jump: the spring still moves, and its settle time must be above
    // 0.
    QTest::newRow("undamped") << 0.3 << 0.0 << false;
    QTest::newRow("negative damping") << 0.3 << -0.5 << false;
    QTest::newRow("nan damping") << 0.3 << std::nan("") << false;
}

void TestSpring::degenerateSprings()
{
    QFETCH(double, response);
    QFETCH(double, damping);
    QFETCH(bool, jumps);
    const Spring s{response, damping};
    const double settle = s.settleTime();
    QVERIFY(std::isfinite(settle));
    // An undamped spring never comes to rest, yet the animation needs a finite length, so the time
    // has to stay within 60 seconds.
    QVERIFY(settle >= 0 && settle <= 60);
    for (double t : {0.01, 0.1, 1.0}) {
        QVERIFY(std::isfinite(s.value(t)));
        QVERIFY(s.value(t) <= 2.0); // an undamped spring swings to 2 at most
    }
    if (jumps) {
        QCOMPARE(settle, 0.0);
        QCOMPARE(s.value(0.001), 1.0);
    } else {
        QVERIFY(settle > 0);
    }
    SpringAnimation animation(s);
    animation.setStartValue(0.0);
    animation.setEndValue(5.0);
    // The end value must show even if the spring is still swinging at that moment, and also when
    // the duration is 0 and this is the very first instant.
    animation.setCurrentTime(animation.duration());
    QCOMPARE(animation.currentValue().toDouble(), 5.0);
}

void TestSpring::animationFollowsTheSpring()
{
    SpringAnimation animation(0.32, 0.82);
    const Spring s{0.32, 0.82};
    QCOMPARE(animation.duration(), int(std::ceil(s.settleTime() * 1000)));
    animation.setStartValue(10.0);
    animation.setEndValue(110.0);
    bool overshot = false;
    // Stops short of the duration, because there the animation shows the end value itself and no
    // longer the curve.
    for (int ms = 0; ms < animation.duration(); ms += 7) {
        animation.setCurrentTime(ms);
        const double expected = 10.0 + 100.0 * s.value(ms / 1000.0);
        QVERIFY2(std::abs(animation.currentValue().toDouble() - expected) < 1e-9,
                 qPrintable(QStringLiteral("at %1 ms").arg(ms)));
        // For 0.32/0.82 the peak is about 1.011, so the value should reach roughly 111.1. This
        // shows that the animation does not cut numbers off at the end value.
        overshot = overshot || animation.currentValue().toDouble() > 110.0;
    }
    QVERIFY(overshot);
}

void TestSpring::animationEndsExactlyOnTheEndValue_data()
{
    QTest::addColumn<QVariant>("from");
    QTest::addColumn<QVariant>("to");
    QTest::newRow("double") << QVariant(0.0) << QVariant(0.1 + 0.2);
    QTest::newRow("int") << QVariant(3) << QVariant(-17);
    QTest::newRow("point") << QVariant(QPointF(1, 2)) << QVariant(QPointF(300.3, -4.7));
    QTest::newRow("colour") << QVariant(QColor(Qt::black)) << QVariant(QColor(10, 200, 30, 128));
}

void TestSpring::animationEndsExactlyOnTheEndValue()
{
    QFETCH(QVariant, from);
    QFETCH(QVariant, to);
    // The third spring is overdamped and comes up to 1 from below. At its settle time it may still
    // be 0.001 short, which for the point row is about 0.3 in x, so the last frame cannot come
    // from the curve.
    for (const Spring s : {Spring{0.28, 0.72}, Spring{0.2, 0.825}, Spring{0.5, 1.3}}) {
        SpringAnimation animation(s);
        animation.setStartValue(from);
        animation.setEndValue(to);
        animation.setCurrentTime(animation.duration());
        QCOMPARE(animation.currentValue(), to);
    }
}

void TestSpring::colourNeverLeavesItsRange()
{
    // The peak of about 1.372 would ask for a red of about 350.
    SpringAnimation animation(1.0, 0.3); // strong overshoot
    animation.setStartValue(QColor(0, 0, 0));
    animation.setEndValue(QColor(255, 255, 255));
    for (int ms = 0; ms <= animation.duration(); ms += 5) {
        animation.setCurrentTime(ms);
        const QColor c = animation.currentValue().value<QColor>();
        // Validity matters most here: a QColor built from a component outside 0 to 255 is invalid,
        // and its red alone might still look fine.
        QVERIFY2(c.isValid() && c.red() >= 0 && c.red() <= 255, qPrintable(QString::number(ms)));
    }
}

void TestSpring::animationRunsToTheEndInRealTime()
{
    SpringAnimation animation(0.2, 0.825);
    animation.setStartValue(0.0);
    animation.setEndValue(42.0);
    // The signal needs a running event loop, which wait provides. The same spring has to settle
    // within 1 second in the tables above, so 5 seconds leave room for a slow machine.
    QSignalSpy finished(&animation, &QAbstractAnimation::finished);
    animation.start();
    QVERIFY(finished.wait(5000));
    QCOMPARE(animation.currentValue().toDouble(), 42.0);
}

QTEST_GUILESS_MAIN(TestSpring)
#include "tst_Spring.moc"
