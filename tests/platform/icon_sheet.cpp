// SPDX-License-Identifier: GPL-3.0-or-later
// Renders every icon, and the tray picture, onto one sheet to look at.
#include "platform/Icons.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

// Draws the names from Icons::names() into a grid, six to a row, with two sizes on the dark sheet,
// one on a light patch and the name underneath. The last row is kept for the menu bar icon over a
// dark and a light patch. The target is the first argument, or a file in /tmp, and the exit code
// is 1 when saving fails, so a script can tell.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/icons.png");
    const QStringList names = Icons::names();
    const int columns = 6;
    const int cellW = 120;
    const int cellH = 92;
    // Rounds up to whole rows, then adds one for the tray picture: 25 names give 30 / 6 + 1 = 6
    // rows.
    const int rows = int(names.size() + columns - 1) / columns + 1;

    QImage sheet(columns * cellW * 2, rows * cellH * 2, QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(2);
    sheet.fill(QColor(30, 30, 34));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = p.font();
    f.setPixelSize(8);
    p.setFont(f);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QRectF cell((i % columns) * cellW, (i / columns) * cellH, cellW, cellH);
        // 14 and 24 points on dark, 16 on light.
        Icons::paint(p, names[i], QRectF(cell.left() + 10, cell.top() + 14, 24, 24), QColor(255, 255, 255, 230));
        Icons::paint(p, names[i], QRectF(cell.left() + 44, cell.top() + 19, 14, 14), QColor(255, 255, 255, 230));
        p.fillRect(QRectF(cell.left() + 68, cell.top() + 10, 36, 32), QColor(236, 236, 236));
        Icons::paint(p, names[i], QRectF(cell.left() + 78, cell.top() + 18, 16, 16), QColor(20, 20, 20));
        p.setPen(QColor(200, 200, 200));
        p.drawText(QRectF(cell.left() + 2, cell.top() + 50, cellW - 4, 36), Qt::AlignHCenter | Qt::TextWordWrap,
                   names[i]);
    }
    const QRectF last(0, (rows - 1) * cellH, columns * cellW, cellH);
    const QIcon tray = Icons::menuBarIcon();
    p.fillRect(QRectF(last.left() + 10, last.top() + 10, 60, 40), QColor(40, 40, 40));
    p.fillRect(QRectF(last.left() + 80, last.top() + 10, 60, 40), QColor(235, 235, 235));
    tray.paint(&p, QRect(int(last.left()) + 22, int(last.top()) + 22, 16, 16));
    tray.paint(&p, QRect(int(last.left()) + 92, int(last.top()) + 22, 16, 16));
    tray.paint(&p, QRect(int(last.left()) + 150, int(last.top()) + 10, 32, 32));
    // The painter must let go of the image before it is saved.
    p.end();
    return sheet.save(out) ? 0 : 1;
}
