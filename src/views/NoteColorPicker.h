// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/NoteColor.h"
#include "platform/AccessibleControl.h"
#include "platform/Spring.h"

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <array>

class AnimatedValue;
class ColorSwatchGrid;

// A note colour's tint, the wash over its card.
QColor noteTint(NoteColor color);

// How a note colour is shown in the picker: its tint, or an opaque 0.82 grey
// for the default colour (whose tint is fully transparent).
QColor pickerDisplayColor(NoteColor color);
// A note colour's name as the user reads it.
QString noteColorName(NoteColor color);

// The footer's colour dot. It owns no state: the note view sets the selected
// colour and the open flag, and hears the user's requests to change them.
// The swatch grid is a separate widget (see ColorSwatchGrid) so it can float
// above the note's other content; the dot only asks for it to open or close.
// With the keyboard, Space or Return opens and closes the grid and the arrow
// keys step through the colours.
class NoteColorPicker : public QWidget, public AccessibleControl
{
    Q_OBJECT
public:
    static constexpr double kRingOpacity = 0.2;
    static constexpr double kRingWidth = 0.75;
    static inline const Spring kToggleSpring{0.28, 0.72};

    explicit NoteColorPicker(int circleSize = 18, QWidget *parent = nullptr);

    int circleSize() const { return m_circleSize; }
    NoteColor selectedColor() const { return m_selected; }
    void setSelectedColor(NoteColor color);
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded) { m_expanded = expanded; }

    QSize sizeHint() const override { return {m_circleSize, m_circleSize}; }
    void pressFromKeyboard() override { emit expandedChangeRequested(!m_expanded); }
    // The colour an arrow key steps to from `from` (forward: right or down).
    static NoteColor steppedColor(NoteColor from, bool forward);

signals:
    // A click on the dot: open when closed, close when open.
    void expandedChangeRequested(bool expanded);
    // An arrow key chose the next or previous colour.
    void colorChosen(NoteColor color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_circleSize;
    NoteColor m_selected = NoteColor::Default;
    bool m_expanded = false;
    bool m_pressed = false;
};

// The glass panel of eight swatches in two rows of four that opens above the
// dot, in a small frameless window of its own owned by the note view. Its
// geometry holds room for its shadow around the card; presses on that margin
// close the grid, as a click anywhere outside it would.
class ColorSwatchGrid : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kColumns = 4;
    static constexpr double kSwatchSize = 22;
    static constexpr double kSpacing = 6;
    static constexpr double kMargin = 8;
    static constexpr double kRadius = 14;
    static constexpr double kGapAboveDot = 6;
    static constexpr double kCollapsedScale = 0.15;
    static constexpr double kSelectedScale = 1.12;
    // Room around the card for the shadow (blur 8, offset 4 down).
    static constexpr int kShadowPad = 12;
    static inline const Spring kSelectSpring{0.2, 0.825};
    static inline const Spring kChooseSpring{0.25, 0.78};

    explicit ColorSwatchGrid(QWidget *parent = nullptr);
    ~ColorSwatchGrid() override;

    // The card's own size: 4 × 22 + 3 × 6 + 2 × 8 by 2 × 22 + 6 + 2 × 8.
    static QSizeF cardSize();
    // Where the card goes for a dot at dotRect (both in the parent's
    // coordinates): its bottom edge 6 above the dot, trailing edges aligned.
    static QRectF cardRectAbove(const QRectF &dotRect);
    // Places the grid (shadow room included) so that its card lies above a
    // dot at dotRect, given in the parent widget's coordinates.
    void placeAbove(const QRectF &dotRect);

    // In widget coordinates.
    QRectF cardRect() const;
    QRectF swatchRect(int index) const;
    int swatchAt(QPointF pos) const;

    NoteColor selectedColor() const { return m_selected; }
    void setSelectedColor(NoteColor color, bool animated);
    double swatchScale(int index) const;

    // Opens or closes with the scale-from-0.15 and fade, driven by spring;
    // hidden once closed.
    void setOpen(bool open, Spring spring);
    bool isOpen() const { return m_open; }
    // 0 closed … 1 open (may overshoot a little with the spring).
    double openProgress() const;
    bool isAnimating() const;
    void finishAnimation();

signals:
    void swatchChosen(NoteColor color);
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // The card as drawn now, scaled while it opens or closes.
    QPainterPath shownCard() const;
    // The pointing hand over the swatches only, pushed once and popped once.
    void setHandCursor(bool on);

    NoteColor m_selected = NoteColor::Default;
    bool m_open = false;
    bool m_handPushed = false;
    QImage m_shadow;
    int m_pressedSwatch = -1;
    AnimatedValue *m_progress;
    QRectF m_card;
    std::array<AnimatedValue *, 8> m_swatchSelection{};
    // What a screen reader sees of each swatch: a radio button named by its
    // colour over the painted one (the grid takes the pointer itself).
    std::array<QWidget *, 8> m_swatchButtons{};
};
