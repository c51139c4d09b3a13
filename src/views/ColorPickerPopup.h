// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/NoteColor.h"

#include <QObject>

class ClickAwayLayer;
class ColorSwatchGrid;
class HoverBlurTransition;
class NoteColorPicker;
class QWidget;
struct Spring;

// A card's colour dot and the grid of colours it opens: the grid floats in a
// window of its own above the dot, follows the card's window around, and
// closes on a choice, a click away, or when the card hides.
class ColorPickerPopup : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDotSize = 18;

    // Its parts go onto card, stacked from here on.
    explicit ColorPickerPopup(QWidget *card);

    void setSelectedColor(NoteColor color, bool animated);
    // The dot shows while the pointer is over the card.
    void setShown(bool shown, bool immediately = false);
    bool isOpen() const { return m_open; }
    void setOpen(bool open, const Spring &spring);
    // Opens or closes with the usual spring.
    void setOpen(bool open);
    // Places the dot in the card's footer and the grid above it.
    void place();
    // The card hid: the grid closes at once rather than float on alone.
    void closeNow();
    void finishAnimations();

signals:
    // A colour was chosen in the grid (it closes right after).
    void colorChosen(NoteColor color);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_card;
    ClickAwayLayer *m_clickAway;
    NoteColorPicker *m_dot;
    HoverBlurTransition *m_dotTransition;
    ColorSwatchGrid *m_grid;
    QWidget *m_followed = nullptr;
    bool m_open = false;
};
