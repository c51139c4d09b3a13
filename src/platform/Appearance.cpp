// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Appearance.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QStyleFactory>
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
    pal.setColor(QPalette::ToolTipBase, QColor(44, 44, 48));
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

} // namespace

void applyDarkAppearance(QApplication &app)
{
    // Fusion follows the palette everywhere (menus and tooltips included) and
    // ignores the desktop's colour scheme, which is what we want. No style
    // sheet: it would wrap every custom-painted widget in the sheet style.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    const QPalette pal = darkPalette();
    app.setPalette(pal);
    QToolTip::setPalette(pal);

    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    app.setFont(font);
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
