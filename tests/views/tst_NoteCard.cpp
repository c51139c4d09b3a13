// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/NoteMetrics.h"
#include "platform/Glass.h"
#include "views/NoteCard.h"
#include "views/Painting.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QTest>

#include <algorithm>
#include <optional>

namespace {

// The cast is there because the alpha arrives as qreal, while the colour class takes a float.
QColor white(qreal alpha)
{
    QColor c(Qt::white);
    c.setAlphaF(float(alpha));
    return c;
}

// The card as it is meant to look: each layer painted on its own, in order.
void paintLayers(QPainter &p, QSizeF size, const std::optional<QColor> &wash, bool blurred)
{
    const QRectF r(QPointF(0, 0), size);
    // Every full-card layer fills this one path, so their anti-aliased edges cover the same pixels
    // by the same amount.
    const QPainterPath card = Glass::roundedRectPath(r, notemetrics::kCornerRadius);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.fillPath(card, Glass::regularFill(blurred));
    // The gradient ends at 40% of the height, at 160.8 for a card 402 high. Past its last stop it
    // goes on with that stop's alpha of 0, so the lower part gets no sheen.
    QLinearGradient sheen(r.topLeft(), QPointF(r.left(), r.top() + r.height() * 0.4));
    sheen.setColorAt(0, white(0.08));
    sheen.setColorAt(1, white(0));
    p.fillPath(card, sheen);
    QPainterPathStroker stroker;
    stroker.setWidth(2);
    stroker.setJoinStyle(Qt::RoundJoin);
    // A stroke 2 wide lies half outside the outline. Intersecting it with the card keeps the inner
    // half, a hairline 1 wide.
    p.fillPath(stroker.createStroke(card).intersected(card), white(0.08));
    p.fillPath(card, QColor::fromRgbF(0, 0, 0, 0.08f));
    QPen border(QColor::fromRgbF(0, 0, 0, 0.35f), 1);
    border.setMiterLimit(10);
    // A pen 1 wide reaches 0.5 to either side of its path. With the path inset by 0.5 the border
    // fills just the outermost pixel, and the radius shrinks by as much to keep the corners
    // concentric.
    p.strokePath(Glass::roundedRectPath(r.adjusted(0.5, 0.5, -0.5, -0.5), notemetrics::kCornerRadius - 0.5), border);
    if (wash)
        p.fillPath(card, views::withOpacity(*wash, NoteCard::kWashOpacity));
}

QImage canvas(QSize size, const QColor &background)
{
    // A new image of this kind holds undefined pixels until it is filled, so the fill also matters
    // for a transparent background.
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(background);
    return img;
}

// The largest gap in one channel, not a sum: (40, 40, 44) against (42, 40, 43) gives 2.
int channelDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                     std::abs(qAlpha(a) - qAlpha(b))});
}

} // namespace

class NoteCardTest : public QObject
{
    Q_OBJECT
private slots:
    void onePassLooksLikeTheLayers_data();
    void onePassLooksLikeTheLayers();
};

void NoteCardTest::onePassLooksLikeTheLayers_data()
{
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("blurred");
    QTest::addColumn<std::optional<QColor>>("wash");
    QTest::addColumn<QSize>("size");
    // A row's value must have exactly the column's type, so "no wash" is a typed empty optional
    // and not std::nullopt.
    const std::optional<QColor> none;
    QTest::newRow("plain window, no wash") << QColor(40, 40, 44) << false << none << QSize(320, 402);
    QTest::newRow("plain window, red wash")
        << QColor(40, 40, 44) << false << std::optional(QColor(255, 59, 48)) << QSize(320, 402);
    QTest::newRow("over black, blue wash, short")
        << QColor(Qt::black) << false << std::optional(QColor(0, 122, 255)) << QSize(300, 120);
    QTest::newRow("compositor, blurred, green wash")
        << QColor(Qt::transparent) << true << std::optional(QColor(52, 199, 89)) << QSize(320, 560);
    QTest::newRow("compositor, blurred, no wash") << QColor(Qt::transparent) << true << none << QSize(320, 402);
}

void NoteCardTest::onePassLooksLikeTheLayers()
{
    QFETCH(QColor, background);
    QFETCH(bool, blurred);
    QFETCH(std::optional<QColor>, wash);
    QFETCH(QSize, size);
    // paintCard() is not told about blur, while paintLayers() is, so the setting must be in place
    // before the card is painted.
    Glass::setBlurBehindOffered(blurred);

    QImage expected = canvas(size, background);
    {
        // The block ends the painter before the image is read.
        QPainter p(&expected);
        paintLayers(p, QSizeF(size), wash, blurred);
    }
    QImage actual = canvas(size, background);
    {
        QPainter p(&actual);
        p.setRenderHint(QPainter::Antialiasing);
        NoteCard::paintCard(p, QSizeF(size), wash);
    }
    // Cleared before the first check, because a failing check returns at once and would leave the
    // setting to the next row.
    Glass::setBlurBehindOffered(std::nullopt);

    // Inside the card every pixel matches up to rounding. On the
    // anti-aliased rim, where each layer covers part of a pixel, a few levels
    // apart (up to 9 over nothing); a lost hairline or border would be 18+.
    const QRect inside =
        QRect(QPoint(0, 0), size).adjusted(3, int(notemetrics::kCornerRadius), -3, -int(notemetrics::kCornerRadius));
    // The inner area of a 320 wide card is x 3 to 316. It leaves out a whole corner radius of rows
    // at top and bottom, so these count as rim across the full width.
    int worstInside = 0;
    int worstRim = 0;
    QPoint worstAt;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const int d = channelDifference(expected.pixel(x, y), actual.pixel(x, y));
            if (inside.contains(x, y)) {
                // Must come before the maximum is raised, or the comparison would never hold.
                // Being strict, it keeps the first of several equally bad pixels for the message.
                if (d > worstInside)
                    worstAt = QPoint(x, y);
                worstInside = std::max(worstInside, d);
            } else {
                worstRim = std::max(worstRim, d);
            }
        }
    }
    QVERIFY2(worstInside <= 2,
             qPrintable(QStringLiteral("inside: %1 at %2,%3").arg(worstInside).arg(worstAt.x()).arg(worstAt.y())));
    QVERIFY2(worstRim <= 12, qPrintable(QStringLiteral("rim: %1").arg(worstRim)));
    // And it is a card, not nothing: the top is lighter than the middle.
    QVERIFY(qGray(actual.pixel(size.width() / 2, 4)) > qGray(actual.pixel(size.width() / 2, size.height() / 2)));
}

QTEST_MAIN(NoteCardTest)
#include "tst_NoteCard.moc"
