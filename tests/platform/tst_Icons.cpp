// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Icons.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

// Checks the icon set by reading back rendered pixels. The names here drive the rendering test and
// the test that no two look the same, so a name added to the list is tested at both scales without
// further code. inkOf() reduces an image to counts of touched, solid and wrongly coloured pixels,
// which tests compare with the icon's area or with another icon. The rest covers unknown names,
// painting at a device pixel ratio of 2, reuse of cached pixmaps and the menu bar icon.
const QStringList requiredIcons = {
    "pin",
    "pin.fill",
    "doc.on.doc",
    "plus",
    "textformat",
    "textformat.size",
    "checkmark",
    "list.bullet",
    "list.number",
    "checklist",
    "chevron.left.forwardslash.chevron.right",
    "bold",
    "italic",
    "underline",
    "strikethrough",
    "curlybraces",
    "terminal",
    "text.quote",
    "circle.slash",
    "magnifyingglass",
    "text.document",
    "trash",
    "xmark",
    "minus",
    "arrow.up.left.and.arrow.down.right",
};

struct Ink
{
    int inked = 0;     // pixels with any coverage
    int solid = 0;     // pixels at least half covered
    int offColour = 0; // solid pixels whose colour is not the tint
};

// Colour is judged only on solid pixels, since unpremultiplying a faint pixel loses too much
// precision to compare. The tolerance is 4 per channel: at alpha 128 one premultiplied step is
// already about 2 after conversion back.
Ink inkOf(const QImage &image, const QColor &tint)
{
    Ink ink;
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.alpha() > 0)
                ++ink.inked;
            // Thin strokes at small sizes straddle pixels: half coverage
            // counts. Premultiplication rounds a little at that alpha.
            if (c.alpha() >= 128) {
                ++ink.solid;
                if (qAbs(c.red() - tint.red()) > 4 || qAbs(c.green() - tint.green()) > 4
                    || qAbs(c.blue() - tint.blue()) > 4)
                    ++ink.offColour;
            }
        }
    }
    return ink;
}

} // namespace

class TestIcons : public QObject
{
    Q_OBJECT
private slots:
    void everyIconRendersTinted_data();
    void everyIconRendersTinted();
    void tintAlphaIsKept();
    void iconsAreDistinct();
    void fillIsHeavierThanOutline();
    void unknownNamesDrawNothing_data();
    void unknownNamesDrawNothing();
    void paintUsesTheDeviceResolution();
    void repeatedRequestsComeFromTheCache();
    void menuBarIconReadsOnLightAndDark();
};

// Gives two rows for each name, so the 25 names make 50 runs.
void TestIcons::everyIconRendersTinted_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qreal>("dpr");
    for (const QString &name : requiredIcons) {
        QTest::newRow(qPrintable(name + "@1x")) << name << qreal(1);
        QTest::newRow(qPrintable(name + "@2x")) << name << qreal(2);
    }
}

void TestIcons::everyIconRendersTinted()
{
    QFETCH(QString, name);
    QFETCH(qreal, dpr);
    QVERIFY(Icons::exists(name));
    QVERIFY(Icons::names().contains(name));

    // Three different channel values, so swapped channels or an ignored tint show up as offColour.
    const QColor tint(255, 120, 40);
    const QPixmap pm = Icons::pixmap(name, QSizeF(16, 16), tint, dpr);
    QVERIFY(!pm.isNull());
    // QPixmap::size() is in device pixels: 16 points at 2x must give 32 x 32.
    QCOMPARE(pm.size(), QSize(qRound(16 * dpr), qRound(16 * dpr)));
    QCOMPARE(pm.devicePixelRatio(), dpr);

    const Ink ink = inkOf(pm.toImage(), tint);
    const int area = pm.width() * pm.height();
    // A glyph: clearly drawn, neither a speck nor a filled square.
    QVERIFY2(ink.inked > area / 20, qPrintable(QString::number(ink.inked)));
    // At 1x the area is 256, so 13 to 191 pixels may be touched; at 2x it is 1024 and the range is
    // 52 to 767.
    QVERIFY2(ink.inked < area * 3 / 4, qPrintable(QString::number(ink.inked)));
    QVERIFY(ink.solid > 0);
    QCOMPARE(ink.offColour, 0);
}

void TestIcons::tintAlphaIsKept()
{
    const QImage img = Icons::pixmap("plus", QSizeF(24, 24), QColor(255, 255, 255, 128), 1).toImage();
    int maxAlpha = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            maxAlpha = std::max(maxAlpha, img.pixelColor(x, y).alpha());
    // Edge pixels are fainter, so the maximum comes from the best covered ones. Two strokes each
    // painted at alpha 128 would reach about 128 + 64 = 192 where they cross, well above 136.
    QVERIFY(maxAlpha >= 120 && maxAlpha <= 136);
}

void TestIcons::iconsAreDistinct()
{
    QHash<QByteArray, QString> seen;
    for (const QString &name : requiredIcons) {
        const QImage img = Icons::pixmap(name, QSizeF(24, 24), Qt::white, 1).toImage();
        // Copies the pixels, so the key outlives the image. Only byte-identical renderings count
        // as equal; a near match passes.
        const QByteArray bytes(reinterpret_cast<const char *>(img.constBits()), img.sizeInBytes());
        QVERIFY2(!seen.contains(bytes), qPrintable(name + " looks like " + seen.value(bytes)));
        seen.insert(bytes, name);
    }
}

void TestIcons::fillIsHeavierThanOutline()
{
    const Ink outline = inkOf(Icons::pixmap("pin", QSizeF(24, 24), Qt::white, 2).toImage(), Qt::white);
    const Ink filled = inkOf(Icons::pixmap("pin.fill", QSizeF(24, 24), Qt::white, 2).toImage(), Qt::white);
    // With 200 solid pixels in the outline, the filled pin needs at least 241.
    QVERIFY(filled.solid > outline.solid * 1.2);
}

void TestIcons::unknownNamesDrawNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("unknown") << "no.such.symbol";
    QTest::newRow("empty") << "";
    QTest::newRow("path") << "../icons/pin";
    QTest::newRow("tray picture is not a glyph") << "MenuBarIcon";
}

// Asks exists(), pixmap() and paint() separately, as the three must agree on a bad name.
void TestIcons::unknownNamesDrawNothing()
{
    QFETCH(QString, name);
    QVERIFY(!Icons::exists(name));
    QVERIFY(Icons::pixmap(name, QSizeF(16, 16), Qt::white, 1).isNull());
    QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        Icons::paint(p, name, QRectF(0, 0, 32, 32), Qt::white);
    }
    QCOMPARE(inkOf(img, Qt::white).inked, 0);
}

void TestIcons::paintUsesTheDeviceResolution()
{
    const QColor tint(0, 200, 255);
    QImage img(64, 64, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(2);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        Icons::paint(p, "magnifyingglass", QRectF(4, 6, 16, 16), tint);
    }
    // Drawn from a 32-pixel rendering, not a scaled-up 16-pixel one.
    const QImage expected = Icons::pixmap("magnifyingglass", QSizeF(16, 16), tint, 2)
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // copy() takes pixels: the 16 x 16 point rect at (4, 6) becomes 32 x 32 pixels at (8, 12).
    const QImage drawn = img.copy(8, 12, 32, 32).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int differing = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (qAbs(qAlpha(drawn.pixel(x, y)) - qAlpha(expected.pixel(x, y))) > 2)
                ++differing;
    QCOMPARE(differing, 0);
    // And nothing outside the rect.
    QCOMPARE(qAlpha(img.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(img.pixel(60, 60)), 0);
}

void TestIcons::repeatedRequestsComeFromTheCache()
{
    const QPixmap a = Icons::pixmap("trash", QSizeF(14, 14), Qt::red, 2);
    const QPixmap b = Icons::pixmap("trash", QSizeF(14, 14), Qt::red, 2);
    const QPixmap otherTint = Icons::pixmap("trash", QSizeF(14, 14), Qt::green, 2);
    const QPixmap otherRatio = Icons::pixmap("trash", QSizeF(14, 14), Qt::red, 1);
    // An equal key means both pixmaps share the same content, so the second request was not
    // rendered afresh.
    QCOMPARE(a.cacheKey(), b.cacheKey());
    QVERIFY(a.cacheKey() != otherTint.cacheKey());
    // A differing key alone would not show that the green pixmap is really green.
    QCOMPARE(inkOf(otherTint.toImage(), Qt::green).offColour, 0);
    // This would be 28 x 28 if the lookup ignored the ratio.
    QCOMPARE(otherRatio.size(), QSize(14, 14));
}

void TestIcons::menuBarIconReadsOnLightAndDark()
{
    const QIcon icon = Icons::menuBarIcon();
    QVERIFY(!icon.isNull());
    for (int side : {16, 22, 32}) {
        const QImage img = icon.pixmap(QSize(side, side)).toImage().convertToFormat(QImage::Format_ARGB32);
        // QIcon::pixmap() may return less than was asked for, so the size is checked before pixels
        // are counted against side.
        QCOMPARE(img.size(), QSize(side, side));
        int light = 0;
        int dark = 0;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c.alpha() < 200)
                    continue;
                if (c.lightness() > 200)
                    ++light;
                else if (c.lightness() < 60)
                    ++dark;
            }
        }
        // White body to stand out on dark panels, dark outline on light ones.
        QVERIFY2(light > side * side / 8, qPrintable(QString::number(light)));
        // Side 16 needs more than 32 light and 16 dark pixels; side 32 needs more than 128 and 32.
        QVERIFY2(dark > side, qPrintable(QString::number(dark)));
    }
}

QTEST_MAIN(TestIcons)
#include "tst_Icons.moc"
