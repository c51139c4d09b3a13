// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QPainter;

// The app's own icon set: monochrome SVGs (resources/icons/<name>.svg) named
// after the symbols the views ask for ("pin", "pin.fill", "doc.on.doc", ...).
// They are drawn black and tinted when rendered, and rendered at the target
// device pixel ratio so they stay crisp at every scale.
class Icons
{
public:
    // The icon `name` filled with `tint`, sizePt points large, rendered at
    // sizePt * devicePixelRatio pixels and carrying that ratio. Cached.
    // A null pixmap when the name is unknown or the size is empty.
    static QPixmap pixmap(const QString &name, QSizeF sizePt, const QColor &tint, qreal devicePixelRatio);

    // Draws the icon into rect (logical coordinates of p), at the resolution
    // of p's device. Draws nothing for an unknown name.
    static void paint(QPainter &p, const QString &name, const QRectF &rect, const QColor &tint);

    static bool exists(const QString &name);

    // Every icon name the set holds (not the tray picture).
    static QStringList names();

    // The tray picture: a white note card with a dark outline, legible on
    // light and dark panels alike, at the usual tray sizes.
    static QIcon menuBarIcon();
};
