// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QMenu>

// A popup menu drawn as the format bar's capsule is: the same dark glass
// with its soft shadow, rounded corners, items with the bar's hover
// highlight and a check mark by the current choice.
class GlassMenu : public QMenu
{
    Q_OBJECT
public:
    static constexpr double kRadius = 12;
    static constexpr double kItemRadius = 8;
    static constexpr int kItemHeight = 28;
    // Room around the card for the shadow (black 0.15, blur 8, 4 down).
    static constexpr QMargins kShadowMargins{10, 6, 10, 14};

    explicit GlassMenu(QWidget *parent = nullptr);

    // The glass card, in the menu's coordinates.
    QRectF cardRect() const;
    // Where to pop the menu up so that its card's top-left lands on cardTopLeft.
    QPoint popupPosFor(const QPoint &cardTopLeft) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_shadow;
};
