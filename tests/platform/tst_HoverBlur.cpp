// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/HoverBlur.h"
#include "platform/Spring.h"

#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>
#include <QWidget>

namespace {

// A straight one-second ramp the test can set to any instant.
QVariantAnimation *linearRamp()
{
    // The default easing is linear, so progress is time divided by 1000: setCurrentTime(250) gives
    // 0.25. The tests that use this ramp do not run the event loop, so only their own seeks move
    // it.
    auto *a = new QVariantAnimation;
    a->setDuration(1000);
    return a;
}

// Fills itself with one known colour, so a pixel read back from a render tells how far the effect
// faded or blurred it.
class Solid : public QWidget
{
public:
    using QWidget::QWidget;
    QColor colour = Qt::red;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), colour);
    }
};

struct Fixture
{
    QWidget parent;
    Solid *view = nullptr;
    HoverBlurTransition *transition = nullptr;

    explicit Fixture(bool startShown)
    {
        parent.resize(200, 100);
        view = new Solid(&parent);
        view->setGeometry(60, 30, 80, 40);
        // Hidden explicitly before the parent is shown; otherwise parent.show() would show the
        // child as well.
        if (!startShown)
            view->hide();
        parent.show();
        transition = new HoverBlurTransition(view, QPointF(1, 1));
        transition->setAnimation(linearRamp());
    }
};

// A failed check returns from this helper only, so the calling test runs on to its next line.
// Opacity and blur are compared with a tolerance for interpolation rounding, while scale must be
// exactly 1.
void compareState(const HoverBlurState &actual, double opacity, double blur)
{
    QVERIFY2(qAbs(actual.opacity - opacity) < 1e-9 && qAbs(actual.blur - blur) < 1e-9 && actual.scale == 1.0,
             qPrintable(QStringLiteral("got opacity %1 blur %2 scale %3, expected %4 / %5")
                            .arg(actual.opacity)
                            .arg(actual.blur)
                            .arg(actual.scale)
                            .arg(opacity)
                            .arg(blur)));
}

} // namespace

class TestHoverBlur : public QObject
{
    Q_OBJECT
private slots:
    void statesAlongTheWay_data();
    void statesAlongTheWay();
    void restingShownWidgetHasNoEffect();
    void removalEndsHiddenWithALightBlur();
    void turningRoundStartsFromTheCurrentLook();
    void askingForTheCurrentStateDoesNothing();
    void geometryNeverChanges_data();
    void geometryNeverChanges();
    void defaultRunIsTheHoverSpring();
    void effectFadesAndSpreadsTheView_data();
    void effectFadesAndSpreadsTheView();
    void overshootIsClamped();
};

// Insertion runs opacity from 0 to 1 and blur from 12 to 0; removal runs opacity from 1 to 0 and
// blur from 0 to 4. A quarter into the insertion the blur is 12 - 12 * 0.25 = 9, and half-way
// through the removal it is 4 * 0.5 = 2.
void TestHoverBlur::statesAlongTheWay_data()
{
    QTest::addColumn<bool>("showing");
    QTest::addColumn<int>("ms");
    QTest::addColumn<double>("opacity");
    QTest::addColumn<double>("blur");
    QTest::newRow("insertion start") << true << 0 << 0.0 << 12.0;
    QTest::newRow("insertion quarter") << true << 250 << 0.25 << 9.0;
    QTest::newRow("insertion half") << true << 500 << 0.5 << 6.0;
    QTest::newRow("insertion end") << true << 1000 << 1.0 << 0.0;
    QTest::newRow("removal start") << false << 0 << 1.0 << 0.0;
    QTest::newRow("removal half") << false << 500 << 0.5 << 2.0;
    QTest::newRow("removal end") << false << 1000 << 0.0 << 4.0;
}

void TestHoverBlur::statesAlongTheWay()
{
    QFETCH(bool, showing);
    QFETCH(int, ms);
    QFETCH(double, opacity);
    QFETCH(double, blur);
    // Starts in the opposite state, because asking for the state it is already in starts no run.
    Fixture f(!showing);
    f.transition->setShown(showing);
    QVERIFY(f.transition->isRunning());
    QVERIFY(f.view->isVisible()); // visible from the first frame, also while leaving
    f.transition->animation()->setCurrentTime(ms);
    compareState(f.transition->currentState(), opacity, blur);
    // At 1000 the run is over and a shown view has dropped its effect, so the effect is only
    // checked before that.
    if (ms < 1000) {
        QVERIFY(f.transition->effect());
        QCOMPARE(f.view->graphicsEffect(), f.transition->effect());
        QCOMPARE(f.transition->effect()->opacity(), opacity);
        QCOMPARE(f.transition->effect()->blurRadius(), blur);
    }
}

void TestHoverBlur::restingShownWidgetHasNoEffect()
{
    Fixture f(false);
    QSignalSpy finished(f.transition, &HoverBlurTransition::finished);
    f.transition->show();
    // Seeking to the full duration ends the run, so finished is emitted without waiting.
    f.transition->animation()->setCurrentTime(1000);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QVERIFY(f.view->isVisible());
    QCOMPARE(f.view->graphicsEffect(), nullptr);
    QCOMPARE(f.transition->effect(), nullptr);
    compareState(f.transition->currentState(), 1, 0);
    QCOMPARE(f.transition->currentState(), HoverBlurTransition::insertionTo());
}

void TestHoverBlur::removalEndsHiddenWithALightBlur()
{
    Fixture f(true);
    f.transition->hide();
    QVERIFY(f.view->isVisible());
    f.transition->finish();
    QVERIFY(!f.view->isVisible());
    QVERIFY(!f.transition->isRunning());
    compareState(f.transition->currentState(), 0, 4);
    QCOMPARE(f.transition->currentState(), HoverBlurTransition::removalTo());

    // Coming back starts from the strong blur, not from the removal's end.
    f.transition->show();
    // The jump in blur from 4 to 12 cannot be seen, since opacity is 0 at both points.
    compareState(f.transition->currentState(), 0, 12);
    QCOMPARE(f.transition->currentState(), HoverBlurTransition::insertionFrom());
}

// A reversal takes the current values as its start and runs the full second to the new end. From
// opacity 0.6 and blur 12 * 0.4 = 4.8, half the removal gives 0.6 * 0.5 = 0.3 and (4.8 + 4) / 2 =
// 4.4.
void TestHoverBlur::turningRoundStartsFromTheCurrentLook()
{
    Fixture f(false);
    f.transition->show();
    f.transition->animation()->setCurrentTime(600);
    compareState(f.transition->currentState(), 0.6, 4.8);

    f.transition->hide(); // the pointer left half-way in
    compareState(f.transition->currentState(), 0.6, 4.8);
    f.transition->animation()->setCurrentTime(500);
    compareState(f.transition->currentState(), 0.3, 4.4);
    f.transition->animation()->setCurrentTime(1000);
    QVERIFY(!f.view->isVisible());
    compareState(f.transition->currentState(), 0, 4);
}

void TestHoverBlur::askingForTheCurrentStateDoesNothing()
{
    Fixture f(true);
    QSignalSpy finished(f.transition, &HoverBlurTransition::finished);
    f.transition->show();
    QVERIFY(!f.transition->isRunning());
    QCOMPARE(f.view->graphicsEffect(), nullptr);

    f.transition->hide();
    f.transition->animation()->setCurrentTime(300);
    f.transition->hide(); // does not restart the removal
    // The removal at 300 of 1000: opacity 1 - 0.3 and blur 4 * 0.3.
    compareState(f.transition->currentState(), 0.7, 1.2);
    QCOMPARE(finished.count(), 0);
}

void TestHoverBlur::geometryNeverChanges_data()
{
    QTest::addColumn<bool>("showing");
    QTest::newRow("insertion") << true;
    QTest::newRow("removal") << false;
}

void TestHoverBlur::geometryNeverChanges()
{
    QFETCH(bool, showing);
    Fixture f(!showing);
    const QRect before = f.view->geometry();
    f.transition->setShown(showing);
    // Includes 1000, so the geometry is also checked after the run has ended and, for a removal,
    // hidden the view.
    for (int ms = 0; ms <= 1000; ms += 50) {
        f.transition->animation()->setCurrentTime(ms);
        QCOMPARE(f.view->geometry(), before);
        QCOMPARE(f.view->size(), QSize(80, 40));
    }
}

// Leaves out setAnimation(), so it covers the built-in spring in real time. The waits run the
// event loop, and 5000 ms is only the limit before the test fails.
void TestHoverBlur::defaultRunIsTheHoverSpring()
{
    QWidget parent;
    auto *view = new Solid(&parent);
    view->setGeometry(10, 10, 50, 20);
    view->hide();
    parent.show();
    // Declared after parent, so it is destroyed first, while the view still exists.
    HoverBlurTransition transition(view);
    auto *spring = qobject_cast<SpringAnimation *>(transition.animation());
    QVERIFY(spring);
    QCOMPARE(spring->spring().response, 0.32);
    QCOMPARE(spring->spring().dampingFraction, 0.82);

    QSignalSpy finished(&transition, &HoverBlurTransition::finished);
    const QRect before = view->geometry();
    transition.show();
    QVERIFY(finished.wait(5000));
    QVERIFY(view->isVisible());
    QCOMPARE(view->graphicsEffect(), nullptr);
    QCOMPARE(view->geometry(), before);

    transition.hide();
    QVERIFY(finished.wait(5000));
    QVERIFY(!view->isVisible());
    QCOMPARE(view->geometry(), before);
}

void TestHoverBlur::effectFadesAndSpreadsTheView_data()
{
    QTest::addColumn<qreal>("dpr");
    QTest::newRow("1x") << qreal(1);
    QTest::newRow("2x") << qreal(2);
}

namespace {

// The parent drawn at a device pixel ratio, read back in points.
struct Shot
{
    QImage image;
    qreal dpr;
    // Takes points and reads pixels: at 2x, (60.5, 50) is pixel (121, 100).
    int grayAt(double x, double y) const { return qGray(image.pixel(int(x * dpr), int(y * dpr))); }
    // How far (in points) light reaches left of x0 on row y.
    double bleedLeftOf(double x0, double y) const
    {
        const int row = int(y * dpr);
        // Starts at the first pixel left of x0 and walks left while the gray value is above 8. At
        // 2x with x0 = 60 it starts at 119; if 112 to 119 are lit it stops at 111 and the result
        // is (120 - 1 - 111) / 2 = 4 points. An unlit first pixel gives 0, and light up to the
        // image border gives x0.
        int x = int(x0 * dpr) - 1;
        while (x >= 0 && qGray(image.pixel(x, row)) > 8)
            --x;
        return (x0 * dpr - 1 - x) / dpr;
    }
};

Shot shoot(QWidget &w, qreal dpr)
{
    QImage img((QSizeF(w.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    // The image is sized in pixels; with the ratio set, the widget is still drawn in points.
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::black);
    w.render(&img);
    return {img, dpr};
}

} // namespace

void TestHoverBlur::effectFadesAndSpreadsTheView()
{
    QFETCH(qreal, dpr);
    QWidget parent;
    QPalette pal;
    pal.setColor(QPalette::Window, Qt::black); // rendering draws the window background
    parent.setPalette(pal);
    parent.resize(200, 100);
    auto *view = new Solid(&parent);
    view->colour = QColor(255, 255, 255);
    view->setGeometry(60, 30, 80, 40);
    parent.show();

    auto *effect = new HoverBlurEffect;
    view->setGraphicsEffect(effect);

    effect->setState({0.5, 1, 0});
    Shot shot = shoot(parent, dpr);
    // White at half opacity over black is about 128, and the band leaves room for rounding.
    QVERIFY2(shot.grayAt(100, 50) > 110 && shot.grayAt(100, 50) < 145,
             qPrintable(QString::number(shot.grayAt(100, 50))));
    QCOMPARE(shot.bleedLeftOf(60, 50), 0.0); // sharp: nothing outside

    for (double radius : {4.0, 12.0}) {
        effect->setState({1, 1, radius});
        shot = shoot(parent, dpr);
        // The edge spreads outwards by about the radius, in points whatever
        // the pixel density, and the centre stays bright.
        const double bleed = shot.bleedLeftOf(60, 50);
        // Allows 2.4 to 6.4 points for radius 4 and 7.2 to 19.2 for radius 12.
        QVERIFY2(bleed > radius * 0.6 && bleed < radius * 1.6,
                 qPrintable(QStringLiteral("radius %1 spreads %2 points").arg(radius).arg(bleed)));
        QVERIFY(shot.grayAt(100, 50) > 200);
        // Just inside the left edge the blur mixes in black, so the view is dimmer there.
        QVERIFY(shot.grayAt(60.5, 50) < 230);
    }

    effect->setState({0, 1, 4});
    shot = shoot(parent, dpr);
    QCOMPARE(shot.grayAt(100, 50), 0);
}

void TestHoverBlur::overshootIsClamped()
{
    // A strongly bouncing spring would push opacity past 1 and blur below 0.
    Fixture f(false);
    auto *bouncy = new SpringAnimation(0.5, 0.2);
    f.transition->setAnimation(bouncy);
    f.transition->show();
    bool sawOvershootRange = false;
    // A spring value of 1.1 would, without clamping, give opacity 1.1 and blur 12 - 12 * 1.1 =
    // -1.2.
    for (int ms = 0; ms < bouncy->duration(); ms += 10) {
        bouncy->setCurrentTime(ms);
        const HoverBlurState s = f.transition->currentState();
        QVERIFY(s.opacity >= 0 && s.opacity <= 1);
        QVERIFY(s.blur >= 0);
        sawOvershootRange = sawOvershootRange || bouncy->currentValue().toDouble() > 1.0;
    }
    // Without this the test would also pass with a spring that stays below 1, proving nothing
    // about clamping.
    QVERIFY(sawOvershootRange);
}

QTEST_MAIN(TestHoverBlur)
#include "tst_HoverBlur.moc"
