// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/ColorPickerPopup.h"

#include "platform/HoverBlur.h"
#include "platform/Spring.h"
#include "views/ClickAwayLayer.h"
#include "views/NoteCard.h"
#include "views/NoteColorPicker.h"

#include <QEvent>
#include <QWidget>

namespace {

// Ties the colour dot, the swatch grid and the click-away layer on a card together. The children
// only ask, by signal; setOpen() alone changes m_open and passes the new state to all three, with
// a spring that depends on what caused it. A chosen colour is passed on as a signal, and the
// selection shown is set through setSelectedColor(). The event filter keeps the grid in place when
// the card or its window moves.
const Spring kPickerSpring{0.28, 0.75};
const Spring kClickAwaySpring{0.28, 0.72};

} // namespace

ColorPickerPopup::ColorPickerPopup(QWidget *card)
    : QObject(card)
    , m_card(card)
{
    // The click-away layer lies under what the card makes after it.
    m_clickAway = new ClickAwayLayer(card);
    m_dot = new NoteColorPicker(kDotSize, card);
    m_dotTransition = new HoverBlurTransition(m_dot, QPointF(1.0, 1.0));
    m_grid = new ColorSwatchGrid(card);

    connect(m_dot, &NoteColorPicker::expandedChangeRequested, this,
            [this](bool open) { setOpen(open, NoteColorPicker::kToggleSpring); });
    // Up and Down on the focused dot step through the colours.
    connect(m_dot, &NoteColorPicker::colorChosen, this, &ColorPickerPopup::colorChosen);
    connect(m_clickAway, &ClickAwayLayer::clicked, this, [this] { setOpen(false, kClickAwaySpring); });
    connect(m_grid, &ColorSwatchGrid::closeRequested, this, [this] { setOpen(false, kClickAwaySpring); });
    connect(m_grid, &ColorSwatchGrid::swatchChosen, this, [this](NoteColor color) {
        // The colour first, then the grid closes, as one spring.
        emit colorChosen(color);
        setOpen(false, ColorSwatchGrid::kChooseSpring);
    });
    card->installEventFilter(this);
}

void ColorPickerPopup::setSelectedColor(NoteColor color, bool animated)
{
    m_dot->setSelectedColor(color);
    m_grid->setSelectedColor(color, animated);
}

void ColorPickerPopup::setShown(bool shown, bool immediately)
{
    if (immediately)
        m_dotTransition->setShownImmediately(shown);
    else
        m_dotTransition->setShown(shown);
}

void ColorPickerPopup::setOpen(bool open)
{
    setOpen(open, kPickerSpring);
}

void ColorPickerPopup::setOpen(bool open, const Spring &spring)
{
    // A repeated request must not restart the grid's spring.
    if (open == m_open)
        return;
    // Set before the children are told, so a request for the same state that comes back meanwhile
    // ends at the check above.
    m_open = open;
    m_clickAway->setVisible(open);
    m_dot->setExpanded(open);
    if (open)
        place(); // the window may have moved since the grid was placed
    m_grid->setOpen(open, spring);
}

void ColorPickerPopup::place()
{
    // The dot's rectangle, in the card's coordinates, is the anchor: the dot moves to it in whole
    // pixels, while the grid gets it unrounded.
    const QRectF dot = NoteCard::colorDot(QSizeF(m_card->size()), kDotSize);
    m_dot->move(dot.topLeft().toPoint());
    m_grid->placeAbove(dot);
    m_clickAway->setGeometry(m_card->rect());
}

void ColorPickerPopup::closeNow()
{
    setOpen(false);
    // Needed even when already closed: setOpen() then returns early, but an earlier closing spring
    // may still be running.
    m_grid->finishAnimation();
}

void ColorPickerPopup::finishAnimations()
{
    m_dotTransition->finish();
    m_grid->finishAnimation();
}

bool ColorPickerPopup::eventFilter(QObject *watched, QEvent *event)
{
    // The grid's window follows the card and its window around.
    if (watched == m_card && event->type() == QEvent::Show && m_card->window() != m_card
        && m_followed != m_card->window()) {
        // The card's window is looked up on Show, as the card may not have been in it before.
        // Remembering it avoids installing the filter again each time the card is shown.
        m_followed = m_card->window();
        m_followed->installEventFilter(this);
    }
    // While the grid is not visible moves can be ignored, since opening places it afresh.
    if ((watched == m_card || watched == m_followed) && event->type() == QEvent::Move && m_grid->isVisible())
        place();
    if (watched == m_card && event->type() == QEvent::Hide)
        closeNow();
    // Events are only watched here, and go on to the card and its window as usual.
    return QObject::eventFilter(watched, event);
}
