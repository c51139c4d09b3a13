// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/nativetext/PageStyle.h"

#include <QImage>
#include <QStringList>

namespace nativetext {
namespace {

double pointsForPixels(double px)
{
    return px * 72.0 / 96.0;
}

// The page asks for the system's UI font first; in the web engine on Linux
// that is fontconfig's default sans-serif face, which Qt finds by this name.
QStringList baseFamilies()
{
    static const QStringList families{QStringLiteral("sans-serif"), QStringLiteral("Noto Sans"),
                                      QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Color Emoji")};
    return families;
}

QStringList monoFamilies()
{
    static const QStringList families{QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans Mono"),
                                      QStringLiteral("Noto Color Emoji")};
    return families;
}

} // namespace

const QPaintDevice *layoutDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        return image;
    }();
    return &device;
}

QFont textFont(double px, bool bold, bool mono)
{
    QFont font;
    font.setFamilies(mono ? monoFamilies() : baseFamilies());
    font.setStyleHint(mono ? QFont::Monospace : QFont::SansSerif);
    font.setPointSizeF(pointsForPixels(px));
    font.setKerning(true);
    if (bold)
        font.setWeight(QFont::Bold);
    return font;
}

} // namespace nativetext
