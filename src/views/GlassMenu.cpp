// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/GlassMenu.h"

#include "platform/Appearance.h"
#include "platform/Glass.h"
#include "platform/Icons.h"
#include "platform/WindowShape.h"
#include "views/Painting.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

namespace {

// Draws a popup menu as a glass card inside a larger window whose margins hold the shadow. The
// constructor shapes the window and sets a style shared by the glass menus; QMenu then asks that
// style for margins and item sizes when it lays itself out. On a paint, the menu draws shadow,
// glass and tint itself, then lets QMenu go through the items, which calls back into the style.
// Measuring and drawing add up the same constants separately, so a change to an item's layout has
// to be made in both.
constexpr int kInset = 4; // between the card's edge and an item's highlight
constexpr int kCheckColumn = 16;
constexpr int kIconSize = 16;
constexpr int kPad = 8; // inside the highlight, before the check and after the text
constexpr int kGap = 6; // between check, icon and title
constexpr int kSeparatorHeight = 9;

// Draws the items and leaves the panel to the menu's own paintEvent. Only the
// look of menu items changes; everything else is Fusion's.
class GlassMenuStyle : public QProxyStyle
{
public:
    // The proxy takes ownership of this Fusion instance, so it is not shared with the
    // application's own style.
    GlassMenuStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
    }

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        switch (metric) {
        case PM_MenuPanelWidth:
            return 0;
        case PM_MenuHMargin:
        case PM_MenuVMargin:
            // The inset also makes the corners fit: the card's radius of 12 less 4 is the
            // highlight's radius of 8.
            return kInset;
        case PM_SmallIconSize:
            return kIconSize;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    // Sizes an item from the columns that drawControl() steps through. With icons and a title 60
    // wide: 8 + 16 + 6 + 22 + 60 + 16 = 128. The title then starts at 52 and has 128 - 8 - 52 = 68
    // to itself. Without icons the width is 106 and the title starts at 30.
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (type != CT_MenuItem || !item)
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        if (item->menuItemType == QStyleOptionMenuItem::Separator)
            return {size.width(), kSeparatorHeight};
        const QFontMetrics fm(item->font);
        // Text after a tab, where Qt puts the shortcut, is neither measured here nor drawn later.
        const int text = fm.horizontalAdvance(item->text.section(QLatin1Char('\t'), 0, 0));
        // maxIconWidth belongs to the whole menu, so an item without an icon keeps the empty
        // column and the titles line up.
        const int icon = item->maxIconWidth > 0 ? kIconSize + kGap : 0;
        return {kPad + kCheckColumn + kGap + icon + text + 2 * kPad, GlassMenu::kItemHeight};
    }

    // QMenu asks for its panel after paintEvent() has laid down the glass, so a panel drawn here
    // would cover it.
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        // The glass card is the menu's own drawing.
        if (element == PE_PanelMenu || element == PE_FrameMenu)
            return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        if (element == CE_MenuEmptyArea)
            return;
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (element != CE_MenuItem || !item) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // QMenu draws its items with one painter, so each way out below must restore it, or font,
        // pen and hints would leak into the next item.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF r(item->rect);
        if (item->menuItemType == QStyleOptionMenuItem::Separator) {
            painter->fillRect(QRectF(r.left() + kPad, r.center().y(), r.width() - 2 * kPad, 0.5), ui::primary(0.1));
            painter->restore();
            return;
        }
        const bool enabled = item->state & State_Enabled;
        // A disabled item gets no highlight even when it is the current one.
        if (enabled && (item->state & State_Selected)) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(ui::primary(0.1));
            painter->drawRoundedRect(r, GlassMenu::kItemRadius, GlassMenu::kItemRadius);
        }
        const QColor ink = enabled ? ui::labelColor() : ui::tertiaryLabelColor();
        double x = r.left() + kPad;
        // The mark is 13 wide in a column of 16, so it sits 1.5 in from either side. The column is
        // stepped over whether or not there is a mark.
        if (item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked) {
            const double s = 13;
            Icons::paint(*painter, QStringLiteral("checkmark"),
                         QRectF(x + (kCheckColumn - s) / 2, r.center().y() - s / 2, s, s), ink);
        }
        x += kCheckColumn + kGap;
        if (item->maxIconWidth > 0) {
            if (!item->icon.isNull()) {
                const QRectF iconRect(x, r.center().y() - kIconSize / 2.0, kIconSize, kIconSize);
                // At a ratio of 2 the icon is asked for as 32 × 32 pixels. The source rectangle
                // below is therefore in the pixmap's own pixels, while the target stays 16 × 16.
                const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
                const QPixmap pm =
                    item->icon.pixmap(QSize(kIconSize, kIconSize), dpr, enabled ? QIcon::Normal : QIcon::Disabled);
                painter->drawPixmap(iconRect, pm, QRectF(QPointF(0, 0), QSizeF(pm.size())));
            }
            x += kIconSize + kGap;
        }
        painter->setFont(item->font);
        painter->setPen(ink);
        // The width is held at zero or more, in case the item is narrower than its columns.
        const QRectF textRect(x, r.top(), std::max(0.0, r.right() - kPad - x), r.height());
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                          item->text.section(QLatin1Char('\t'), 0, 0));
        painter->restore();
    }

    // Turns off the blink of a chosen item, and the style's own menu mask, since the constructor
    // already has the window shaped.
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_Menu_FlashTriggeredItem || hint == SH_Menu_Mask)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// setStyle() does not take ownership, so one instance serves the glass menus and the application
// owns it. The guarded pointer turns null when that instance is destroyed, and a later call makes
// a new one.
QStyle *glassMenuStyle()
{
    static QPointer<QStyle> style;
    if (!style) {
        style = new GlassMenuStyle;
        if (qApp)
            style->setParent(qApp); // goes with the application
    }
    return style;
}

} // namespace

GlassMenu::GlassMenu(QWidget *parent)
    : QMenu(parent)
{
    // Added to the flags QMenu has already set, so it stays a popup. The system's shadow is turned
    // off because the menu paints its own.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    // Shape, blur and painted card must be the same rounded rectangle, and all three come from
    // kShadowMargins and kRadius. A window of 148 × 128 has its card at (10, 6), sized 128 × 108.
    windowshape::keepShaped(this, [](const QSize &size) {
        return Glass::roundedRectPath(QRectF(QPointF(0, 0), QSizeF(size)).marginsRemoved(QMarginsF(kShadowMargins)),
                                      kRadius);
    });
    setStyle(glassMenuStyle());
    setFont(ui::systemFont(13));
    // Makes QMenu lay its items out inside the card rather than over the shadow.
    setContentsMargins(kShadowMargins);
    Glass::keepBlurBehind(this, [](const QSize &size) {
        return Glass::roundedRectPath(QRectF(QPointF(0, 0), QSizeF(size)).marginsRemoved(QMarginsF(kShadowMargins)),
                                      kRadius);
    });
}

QRectF GlassMenu::cardRect() const
{
    return QRectF(rect()).marginsRemoved(QMarginsF(kShadowMargins));
}

// The reverse of the card's offset in its window: for a card at (100, 200) the window goes to (90,
// 194).
QPoint GlassMenu::popupPosFor(const QPoint &cardTopLeft) const
{
    return cardTopLeft - QPoint(kShadowMargins.left(), kShadowMargins.top());
}

void GlassMenu::paintEvent(QPaintEvent *event)
{
    {
        // This painter lives in a block of its own because QMenu::paintEvent() opens another on
        // the same widget, and Qt allows one at a time.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = Glass::roundedRectPath(cardRect(), kRadius);
        views::paintShadow(p, m_shadow, size(), shape, 0.15, 8, 4);
        Glass::paint(p, shape);
        p.fillPath(shape, QColor::fromRgbF(0, 0, 0, 0.18f));
    }
    QMenu::paintEvent(event);
}
