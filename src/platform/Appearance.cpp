// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Appearance.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleHints>
#include <QStyleOption>
#include <QToolTip>

#include <algorithm>

namespace {

QColor whiteAt(qreal alpha)
{
    QColor c(Qt::white);
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

QPalette darkPalette()
{
    const QColor window(36, 36, 40);
    const QColor base(28, 28, 31);
    const QColor button(52, 52, 58);
    const QColor text = ui::labelColor();
    const QColor accent(10, 132, 255);

    QPalette pal;
    pal.setColor(QPalette::Window, window);
    pal.setColor(QPalette::WindowText, text);
    pal.setColor(QPalette::Base, base);
    pal.setColor(QPalette::AlternateBase, QColor(40, 40, 44));
    pal.setColor(QPalette::Text, text);
    pal.setColor(QPalette::PlaceholderText, ui::tertiaryLabelColor());
    pal.setColor(QPalette::Button, button);
    pal.setColor(QPalette::ButtonText, text);
    pal.setColor(QPalette::BrightText, Qt::white);
    pal.setColor(QPalette::Highlight, accent);
    pal.setColor(QPalette::HighlightedText, Qt::white);
    pal.setColor(QPalette::Link, QColor(64, 156, 255));
    pal.setColor(QPalette::LinkVisited, QColor(176, 128, 255));
    pal.setColor(QPalette::ToolTipBase, QColor(38, 38, 42));
    pal.setColor(QPalette::ToolTipText, text);
    pal.setColor(QPalette::Light, QColor(70, 70, 76));
    pal.setColor(QPalette::Midlight, QColor(60, 60, 66));
    pal.setColor(QPalette::Mid, QColor(44, 44, 48));
    pal.setColor(QPalette::Dark, QColor(20, 20, 22));
    pal.setColor(QPalette::Shadow, Qt::black);

    const QColor disabledText = whiteAt(0.3);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, disabledText);
    pal.setColor(QPalette::Disabled, QPalette::Highlight, QColor(70, 70, 76));
    return pal;
}

// Tooltips as small dark cards with rounded corners, like the app's menus,
// instead of Fusion's square box outlined in the text colour. The corners
// are cut with a window mask, so they are round with or without a
// compositor.
class TooltipStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    static constexpr qreal kRadius = 7;

    static QPainterPath cardPath(const QRect &rect)
    {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect), kRadius, kRadius);
        return path;
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element != PE_PanelTipLabel) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillRect(option->rect, option->palette.toolTipBase());
        painter->setPen(QPen(whiteAt(0.14), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(cardPath(option->rect.adjusted(0, 0, -1, -1)).translated(0.5, 0.5));
        painter->restore();
    }

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_ToolTipLabelFrameWidth)
            return 5;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ToolTip_Mask && option) {
            if (auto *mask = qstyleoption_cast<QStyleHintReturnMask *>(returnData)) {
                mask->region = QRegion(cardPath(option->rect).toFillPolygon().toPolygon());
                return 1;
            }
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

void applyDarkAppearance(QApplication &app)
{
    // Fusion follows the palette everywhere (menus and tooltips included) and
    // ignores the desktop's colour scheme, which is what we want. No style
    // sheet: it would wrap every custom-painted widget in the sheet style.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(new TooltipStyle(fusion));
    const QPalette pal = darkPalette();
    app.setPalette(pal);
    QToolTip::setPalette(pal);

    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    app.setFont(font);

    // A steady caret. A note may keep the keyboard all day, and every blink
    // of the caret is a frame of the web engine that draws its text: about
    // 1.5 % of a core, for a note nobody is typing in. The web engine reads
    // this when it makes each page.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
}

namespace ui {

QColor primary(qreal opacity)
{
    return whiteAt(std::clamp(opacity, 0.0, 1.0));
}

QColor labelColor()
{
    return whiteAt(0.9);
}

QColor secondaryLabelColor()
{
    return whiteAt(0.58);
}

QColor tertiaryLabelColor()
{
    return whiteAt(0.4);
}

QFont systemFont(qreal size, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    // Layout points are device-independent pixels here.
    font.setPixelSize(std::max(1, qRound(size)));
    font.setWeight(weight);
    return font;
}

} // namespace ui
