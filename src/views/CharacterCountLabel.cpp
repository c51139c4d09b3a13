// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/CharacterCountLabel.h"

#include "platform/Appearance.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

// Paints either a text with evenly spaced digits or, while a reason is set, a warning in its
// place. The setters store their string and ask for a repaint only when it changed; paintEvent()
// then chooses by whether m_warning is empty. The text is kept during a warning and shows again
// once the reason is cleared.
CharacterCountLabel::CharacterCountLabel(QWidget *parent)
    : QWidget(parent)
    , m_font(ui::systemFont(13, QFont::Normal))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CharacterCountLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

double CharacterCountLabel::lineHeight() const
{
    return QFontMetricsF(m_font).height();
}

void CharacterCountLabel::setWarning(const QString &reason)
{
    if (reason == m_warning)
        return;
    m_warning = reason;
    // Tooltips need pointer events, so the label lets the mouse through only while there is no
    // warning.
    setAttribute(Qt::WA_TransparentForMouseEvents, reason.isEmpty());
    // Translated with the note view's strings, where it is shown.
    setToolTip(reason.isEmpty()
                   ? QString()
                   : QCoreApplication::translate("NoteView", "Your notes are not being saved.\n%1").arg(reason));
    update();
}

void CharacterCountLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(m_font);
    if (!m_warning.isEmpty()) {
        paintWarning(p);
        return;
    }
    p.setPen(ui::tertiaryLabelColor());
    const QFontMetricsF fm(m_font);
    // The widest of the ten digits sets the cell width, so no digit overflows its cell.
    double digitWidth = 0;
    for (QChar c = u'0'; c <= u'9'; c = QChar(c.unicode() + 1))
        digitWidth = std::max(digitWidth, fm.horizontalAdvance(c));
    // Centres the line vertically: a height of 20 with a font height of 16 and an ascent of 12
    // puts the baseline at 2 + 12 = 14.
    const double baseline = (height() - fm.height()) / 2 + fm.ascent();
    double x = 0;
    // Digits one by one in equal cells; everything else as whole runs.
    qsizetype i = 0;
    while (i < m_text.size()) {
        if (m_text.at(i).isDigit()) {
            const QString digit = m_text.at(i);
            const double w = fm.horizontalAdvance(digit);
            // Centred in its cell: a digit 5 wide in a cell of 8 starts 1.5 in, and the next one
            // starts at 8 whatever this digit's width.
            p.drawText(QPointF(x + (digitWidth - w) / 2, baseline), digit);
            x += digitWidth;
            ++i;
            continue;
        }
        qsizetype j = i;
        // Stops at the next digit or the end. The run has at least one character, so i always
        // moves on.
        while (j < m_text.size() && !m_text.at(j).isDigit())
            ++j;
        const QString run = m_text.mid(i, j - i);
        p.drawText(QPointF(x, baseline), run);
        x += fm.horizontalAdvance(run);
        i = j;
    }
}

void CharacterCountLabel::paintWarning(QPainter &p)
{
    const QColor amber(0xFF, 0x9F, 0x0A);
    const QFontMetricsF fm(m_font);
    // The sign is as tall as the font's ascent, in whole pixels.
    const double side = std::round(fm.ascent());
    const double top = (height() - side) / 2;
    // A warning triangle with its "!", drawn, as fonts may lack the sign.
    QPainterPath triangle;
    // y grows downwards, so this first point is the tip and the next two are the base.
    triangle.moveTo(side / 2, top);
    triangle.lineTo(side, top + side);
    triangle.lineTo(0, top + side);
    triangle.closeSubpath();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(triangle, amber);
    p.setPen(QPen(QColor(0, 0, 0, 200), 1.5, Qt::SolidLine, Qt::RoundCap));
    // Stroke and dot are fractions of the side, so they scale with the font: for a side of 12 the
    // stroke runs from 4.56 to 8.16 below the tip and the dot sits at 10.08. The round cap makes
    // the point a round dot.
    p.drawLine(QPointF(side / 2, top + side * 0.38), QPointF(side / 2, top + side * 0.68));
    p.drawPoint(QPointF(side / 2, top + side * 0.84));
    p.setPen(amber);
    const double baseline = (height() - fm.height()) / 2 + fm.ascent();
    p.drawText(QPointF(side + 6, baseline), QCoreApplication::translate("NoteView", "Not saved"));
}
