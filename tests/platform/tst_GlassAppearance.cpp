// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Appearance.h"
#include "platform/Glass.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QRegion>
#include <QStyle>
#include <QStyleOption>
#include <QTest>

namespace {

QImage paintedCard(const QColor &background, Glass::Style style)
{
    QImage img(200, 120, QImage::Format_ARGB32_Premultiplied);
    img.fill(background);
    QPainter p(&img);
    Glass::paint(p, Glass::roundedRectPath(QRectF(0, 0, 200, 120), 24), style);
    return img;
}

} // namespace

class TestGlassAppearance : public QObject
{
    Q_OBJECT
private slots:
    void glassOverNothingAndOverBlack_data();
    void glassOverNothingAndOverBlack();
    void clearGlassLiftsControlsOffTheCard();
    void capsuleAndCircleStayInTheirRect();
    void blurRegionCoversTheCardNotItsCorners_data();
    void blurRegionCoversTheCardNotItsCorners();
    void darkAppearanceWhateverTheDesktopSays();
};

void TestGlassAppearance::glassOverNothingAndOverBlack_data()
{
    QTest::addColumn<QColor>("background");
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("blurBehind");
    QTest::newRow("compositor with blur") << QColor(Qt::transparent) << int(Glass::Regular) << true;
    QTest::newRow("compositor, no blur") << QColor(Qt::transparent) << int(Glass::Regular) << false;
    QTest::newRow("no compositor") << QColor(Qt::black) << int(Glass::Regular) << false;
}

void TestGlassAppearance::glassOverNothingAndOverBlack()
{
    QFETCH(QColor, background);
    QFETCH(int, style);
    QFETCH(bool, blurBehind);
    Glass::setBlurBehindOffered(blurBehind);
    const QImage img = paintedCard(background, Glass::Style(style)).convertToFormat(QImage::Format_ARGB32);
    Glass::setBlurBehindOffered(std::nullopt);

    const QColor centre = img.pixelColor(100, 90);
    if (blurBehind) {
        // See-through over the blur, but clearly a card.
        QVERIFY2(centre.alpha() > 100 && centre.alpha() < 240, qPrintable(QString::number(centre.alpha())));
    } else {
        // Without a blur nothing behind may show through: text there would be read.
        QCOMPARE(centre.alpha(), 255);
    }
    // Dark either way, and not a dead black hole over black.
    QVERIFY(centre.lightness() < 80);
    QVERIFY2(qGray(img.pixel(100, 90)) > 12 || background.alpha() == 0,
             qPrintable(QString::number(qGray(img.pixel(100, 90)))));

    // The rounded corner is left alone.
    QCOMPARE(img.pixelColor(1, 1), background.alpha() == 0 ? QColor(0, 0, 0, 0) : background);

    // Light falls on the top: the upper band is lighter than the lower part.
    QVERIFY(img.pixelColor(100, 6).lightness() > img.pixelColor(100, 90).lightness());
    // A hairline along the inside of the edge, lighter than just inside it.
    QVERIFY(img.pixelColor(0, 60).lightness() > img.pixelColor(4, 60).lightness());
    QVERIFY(img.pixelColor(199, 60).lightness() > img.pixelColor(195, 60).lightness());
    QVERIFY(img.pixelColor(0, 60).alpha() > 0);
}

void TestGlassAppearance::clearGlassLiftsControlsOffTheCard()
{
    // A button on a card: Clear lifts it clearly off the card, more than a
    // second layer of Regular does.
    const QImage card = paintedCard(Qt::black, Glass::Regular);
    const int cardGray = qGray(card.pixel(100, 100));
    int gray[2] = {};
    for (Glass::Style style : {Glass::Regular, Glass::Clear}) {
        QImage img = card;
        {
            QPainter p(&img);
            Glass::paintCircle(p, QRectF(80, 70, 40, 40), style);
        }
        gray[style] = qGray(img.pixel(100, 100));
    }
    QVERIFY2(gray[Glass::Clear] > cardGray + 8 && gray[Glass::Clear] > gray[Glass::Regular],
             qPrintable(QStringLiteral("card %1, regular %2, clear %3")
                            .arg(cardGray)
                            .arg(gray[Glass::Regular])
                            .arg(gray[Glass::Clear])));
}

void TestGlassAppearance::capsuleAndCircleStayInTheirRect()
{
    QImage img(100, 60, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        Glass::paintCapsule(p, QRectF(10, 10, 80, 30));
        Glass::paintCircle(p, QRectF(0, 44, 16, 16));
    }
    QVERIFY(qAlpha(img.pixel(50, 25)) > 0);
    QCOMPARE(qAlpha(img.pixel(11, 11)), 0); // capsule ends are round
    QCOMPARE(qAlpha(img.pixel(50, 8)), 0);  // nothing outside the rect
    QCOMPARE(qAlpha(img.pixel(50, 42)), 0);
    QVERIFY(qAlpha(img.pixel(8, 52)) > 0); // circle centre
    QCOMPARE(qAlpha(img.pixel(0, 44)), 0); // circle corner
}

void TestGlassAppearance::blurRegionCoversTheCardNotItsCorners_data()
{
    QTest::addColumn<qreal>("dpr");
    QTest::newRow("scale 1") << 1.0;
    QTest::newRow("scale 2") << 2.0;
}

void TestGlassAppearance::blurRegionCoversTheCardNotItsCorners()
{
    QFETCH(qreal, dpr);
    const QPainterPath card = Glass::roundedRectPath(QRectF(10, 20, 200, 120), 24);
    const std::vector<std::uint32_t> data = Glass::blurRegion(card, dpr);
    QVERIFY(!data.empty());
    QCOMPARE(data.size() % 4, size_t(0));
    QRegion region;
    for (size_t i = 0; i < data.size(); i += 4)
        region += QRect(int(data[i]), int(data[i + 1]), int(data[i + 2]), int(data[i + 3]));
    // In device pixels: the card's middle and the middle of each edge are in,
    // the rounded corners and everything outside the card are out.
    const auto px = [dpr](qreal x, qreal y) { return QPoint(qRound(x * dpr), qRound(y * dpr)); };
    for (QPoint in : {px(110, 80), px(12, 80), px(208, 80), px(110, 22), px(110, 138)})
        QVERIFY2(region.contains(in), qPrintable(QStringLiteral("%1,%2").arg(in.x()).arg(in.y())));
    for (QPoint out : {px(11, 21), px(209, 21), px(11, 139), px(209, 139), px(5, 80), px(110, 145)})
        QVERIFY2(!region.contains(out), qPrintable(QStringLiteral("%1,%2").arg(out.x()).arg(out.y())));
    QVERIFY(Glass::blurRegion(QPainterPath(), dpr).empty());
}

void TestGlassAppearance::darkAppearanceWhateverTheDesktopSays()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    QVERIFY(app);
    QPalette light;
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::WindowText, Qt::black);
    QApplication::setPalette(light);

    applyDarkAppearance(*app);
    // Fusion underneath, whatever the desktop's style; tooltips are cut round.
    QStyle *style = QApplication::style();
    if (auto *proxy = qobject_cast<QProxyStyle *>(style))
        style = proxy->baseStyle();
    QCOMPARE(style->name().toLower(), QStringLiteral("fusion"));
    QStyleOption tip;
    tip.rect = QRect(0, 0, 80, 24);
    QStyleHintReturnMask mask;
    QVERIFY(QApplication::style()->styleHint(QStyle::SH_ToolTip_Mask, &tip, nullptr, &mask));
    QVERIFY(mask.region.contains(QPoint(40, 12)));
    QVERIFY(mask.region.contains(QPoint(40, 0)));
    QVERIFY(!mask.region.contains(QPoint(0, 0)));
    QVERIFY(!mask.region.contains(QPoint(79, 23)));
    const QPalette pal = QApplication::palette();
    for (auto [bg, fg] :
         {std::pair{QPalette::Window, QPalette::WindowText}, std::pair{QPalette::Base, QPalette::Text},
          std::pair{QPalette::Button, QPalette::ButtonText}, std::pair{QPalette::ToolTipBase, QPalette::ToolTipText}}) {
        QVERIFY(pal.color(bg).lightness() < 70);
        QVERIFY(pal.color(fg).lightness() > 200);
    }
    // The label hierarchy fades from primary to tertiary.
    QVERIFY(ui::labelColor().alphaF() > ui::secondaryLabelColor().alphaF());
    QVERIFY(ui::secondaryLabelColor().alphaF() > ui::tertiaryLabelColor().alphaF());
    QVERIFY(qAbs(ui::primary(0.1).alphaF() - 0.1f) < 0.005f);
    QCOMPARE(ui::systemFont(14, QFont::DemiBold).pixelSize(), 14);
}

QTEST_MAIN(TestGlassAppearance)
#include "tst_GlassAppearance.moc"
