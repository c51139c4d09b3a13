// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/NoteColorPicker.h"

#include "platform/Appearance.h"
#include "platform/Glass.h"
#include "platform/PointerCursor.h"
#include "platform/WindowShape.h"
#include "views/AnimatedValue.h"
#include "views/Painting.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <utility>

// Gives note colours their tints and names, and provides the dot that shows a note's colour and
// the pop-up grid that offers the others. Neither widget applies a choice itself: presses and keys
// only emit signals, and the look changes once setSelectedColor() or setOpen() is called. In the
// grid, placeAbove() positions the window, its card and its buttons, while a single progress value
// drives the card's scale, its opacity, the window mask and the final hide. Swatches, their
// animations and their buttons share one index, the colour's position in allNoteColors().
QColor noteTint(NoteColor color)
{
    const TintColor t = tintColor(color);
    return QColor::fromRgbF(float(t.red), float(t.green), float(t.blue), float(t.opacity));
}

QColor pickerDisplayColor(NoteColor color)
{
    // The default colour puts no wash on a card, so the picker shows an opaque light grey in its
    // place.
    if (color == NoteColor::Default)
        return QColor::fromRgbF(0.82f, 0.82f, 0.82f, 1.0f);
    return noteTint(color);
}

QString noteColorName(NoteColor color)
{
    // There is no default case, so a compiler can warn when a new colour has no name here. A value
    // outside the enum gets an empty string.
    switch (color) {
    case NoteColor::Default:
        return QCoreApplication::translate("NoteColor", "No colour");
    case NoteColor::Yellow:
        return QCoreApplication::translate("NoteColor", "Yellow");
    case NoteColor::Orange:
        return QCoreApplication::translate("NoteColor", "Orange");
    case NoteColor::Rose:
        return QCoreApplication::translate("NoteColor", "Rose");
    case NoteColor::Purple:
        return QCoreApplication::translate("NoteColor", "Purple");
    case NoteColor::Blue:
        return QCoreApplication::translate("NoteColor", "Blue");
    case NoteColor::Teal:
        return QCoreApplication::translate("NoteColor", "Teal");
    case NoteColor::Graphite:
        return QCoreApplication::translate("NoteColor", "Graphite");
    }
    return {};
}

namespace {

// A colour missing from the list would give the list's size, one past the last valid index.
// Callers use the result as an index, so each colour must be listed.
int indexOf(NoteColor color)
{
    const auto &all = allNoteColors();
    return int(std::find(all.begin(), all.end(), color) - all.begin());
}

// A ring along the inside of the circle inscribed in r.
void strokeInsideCircle(QPainter &p, const QRectF &r, const QColor &color, double width)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color, width));
    // The pen is centred on its path: a ring 2 wide is inset by 1 so that its outer edge touches
    // r.
    const double inset = width / 2;
    p.drawEllipse(r.adjusted(inset, inset, -inset, -inset));
}

// A swatch as assistive technology sees it. It draws nothing and lets the
// pointer through to the grid, which paints and presses the swatches.
class SwatchButton : public QWidget, public AccessibleControl
{
public:
    SwatchButton(ColorSwatchGrid *grid, NoteColor color)
        : QWidget(grid)
        , AccessibleControl(QAccessible::RadioButton)
        , m_grid(grid)
        , m_color(color)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(noteColorName(color));
    }
    bool isAccessibleCheckable() const override { return true; }
    // Asked of the grid each time, so the button has no state of its own to keep in step.
    bool isAccessibleChecked() const override { return m_grid->selectedColor() == m_color; }
    // Emits the same signal as a mouse click, so both ways of choosing are handled alike.
    void pressFromKeyboard() override { emit m_grid->swatchChosen(m_color); }

private:
    // The grid is also the parent and deletes its buttons, so a plain pointer is enough.
    ColorSwatchGrid *m_grid;
    NoteColor m_color;
};

} // namespace

// ---------------------------------------------------------------------------
// NoteColorPicker

NoteColorPicker::NoteColorPicker(int circleSize, QWidget *parent)
    : QWidget(parent)
    , AccessibleControl(QAccessible::ButtonMenu)
    , m_circleSize(circleSize)
{
    setFixedSize(circleSize, circleSize);
    pointerCursor(this);
    setAccessibleName(tr("Note colour: %1").arg(noteColorName(m_selected)));
}

void NoteColorPicker::setSelectedColor(NoteColor color)
{
    if (color == m_selected)
        return;
    m_selected = color;
    // The accessible name contains the colour, so it must be renewed with each change.
    setAccessibleName(tr("Note colour: %1").arg(noteColorName(color)));
    update();
}

NoteColor NoteColorPicker::steppedColor(NoteColor from, bool forward)
{
    const auto &all = allNoteColors();
    const int n = int(all.size());
    // Wraps at both ends. Going back adds n - 1 rather than subtracting 1, which keeps the sum
    // from turning negative: with 8 colours, index 0 steps back to (0 + 7) % 8 = 7, and 7 steps
    // forward to 0.
    return all[size_t((indexOf(from) + (forward ? 1 : n - 1)) % n)];
}

void NoteColorPicker::keyPressEvent(QKeyEvent *event)
{
    if (takePressKey(event))
        return;
    // Arrows on the numeric keypad carry KeypadModifier and still count as plain; with Ctrl, Shift
    // or Alt the key goes on to QWidget.
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    const int key = event->key();
    if (plain && (key == Qt::Key_Right || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Up)) {
        // Only asks for the neighbouring colour. m_selected stays as it is until
        // setSelectedColor() is called, so the next step depends on that call.
        emit colorChosen(steppedColor(m_selected, key == Qt::Key_Right || key == Qt::Key_Down));
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void NoteColorPicker::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, m_circleSize, m_circleSize);
    p.setPen(Qt::NoPen);
    p.setBrush(pickerDisplayColor(m_selected));
    p.drawEllipse(r);
    strokeInsideCircle(p, r, ui::primary(kRingOpacity), kRingWidth);
    if (hasFocus())
        paintFocusRing(p, r.adjusted(1, 1, -1, -1), m_circleSize / 2.0 - 1);
}

void NoteColorPicker::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        // Ignored events go on to the parent, so other buttons still reach what lies beneath the
        // dot.
        event->ignore();
        return;
    }
    m_pressed = true;
    event->accept();
}

void NoteColorPicker::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        event->ignore();
        return;
    }
    m_pressed = false;
    event->accept();
    // Letting go outside the dot cancels the click. The signal asks for the opposite of
    // m_expanded, which is not changed here.
    if (rect().contains(event->position().toPoint()))
        emit expandedChangeRequested(!m_expanded);
}

// ---------------------------------------------------------------------------
// ColorSwatchGrid

ColorSwatchGrid::ColorSwatchGrid(QWidget *parent)
    : QWidget(parent)
    , m_progress(new AnimatedValue(0, this))
    , m_card(QPointF(kShadowPad, kShadowPad), cardSize())
{
    // A window of its own above the note: the editor's web view composes
    // its page over sibling widgets, and the grid must cover the text.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint
                   | Qt::WindowStaysOnTopHint);
    // Opening the grid must not take activation away from the window being edited.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Without tracking, moves arrive only while a button is held, and the hand cursor would not
    // follow a hovering pointer.
    setMouseTracking(true);
    // Opaque, the mask follows the card as it opens and closes.
    windowshape::keepShaped(this, [this](const QSize &) { return shownCard(); });
    // The blur uses the card at full size, while the mask above uses the scaled shape from
    // shownCard().
    Glass::keepBlurBehind(this, [this](const QSize &) { return Glass::roundedRectPath(m_card, kRadius); });
    connect(m_progress, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_progress, &AnimatedValue::valueChanged, this, [this] { windowshape::reshape(this); });
    // The window stays visible until the closing spring has settled. m_open is checked because the
    // grid may have been opened again in the meantime.
    connect(m_progress, &AnimatedValue::settled, this, [this](double v) {
        if (!m_open && v <= 0)
            hide();
    });
    for (size_t i = 0; i < m_swatchSelection.size(); ++i) {
        // The selected swatch starts at 1 and the others at 0, so the first paint shows the choice
        // without an animation.
        m_swatchSelection[i] = new AnimatedValue(int(i) == indexOf(m_selected) ? 1 : 0, this);
        connect(m_swatchSelection[i], &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
        m_swatchButtons[i] = new SwatchButton(this, allNoteColors()[i]);
    }
    setAccessibleName(tr("Note colours"));
    hide();
}

ColorSwatchGrid::~ColorSwatchGrid()
{
    // The override cursor belongs to the whole application, so a grid destroyed under the pointer
    // would leave the hand behind.
    setHandCursor(false);
}

void ColorSwatchGrid::setHandCursor(bool on)
{
    // Override cursors form a stack. This check pairs each push with one pop, so repeated calls
    // neither pile up hands nor remove a cursor set by someone else.
    if (on == m_handPushed)
        return;
    m_handPushed = on;
    if (on)
        QGuiApplication::setOverrideCursor(Qt::PointingHandCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void ColorSwatchGrid::mouseMoveEvent(QMouseEvent *event)
{
    // A grid that is closing is still on screen but takes no hand cursor.
    setHandCursor(m_open && swatchAt(event->position()) >= 0);
    event->accept();
}

void ColorSwatchGrid::leaveEvent(QEvent *event)
{
    setHandCursor(false);
    QWidget::leaveEvent(event);
}

void ColorSwatchGrid::hideEvent(QHideEvent *event)
{
    // The cursor is given back here too, whether or not a leave event comes; a second call does
    // nothing.
    setHandCursor(false);
    QWidget::hideEvent(event);
}

QSizeF ColorSwatchGrid::cardSize()
{
    // Division rounded up, so a partly filled row counts: with 4 columns, 8 colours give 11 / 4 =
    // 2 rows and 9 give 12 / 4 = 3.
    const int rows = (int(allNoteColors().size()) + kColumns - 1) / kColumns;
    return {kColumns * kSwatchSize + (kColumns - 1) * kSpacing + 2 * kMargin,
            rows * kSwatchSize + (rows - 1) * kSpacing + 2 * kMargin};
}

QRectF ColorSwatchGrid::cardRectAbove(const QRectF &dotRect)
{
    const QSizeF size = cardSize();
    const double bottom = dotRect.top() - kGapAboveDot;
    // The card's right edge lines up with the dot's, so it extends to the left.
    return {dotRect.right() - size.width(), bottom - size.height(), size.width(), size.height()};
}

void ColorSwatchGrid::placeAbove(const QRectF &dotRect)
{
    // Whole pixels around the card; the card keeps its exact place inside.
    const QPoint origin = parentWidget() ? parentWidget()->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
    // dotRect is in the parent's coordinates, but the grid is a window and is placed on the
    // screen. Without a parent it is taken as a screen position.
    const QRectF card = cardRectAbove(dotRect.translated(origin));
    const QRect outer = card.adjusted(-kShadowPad, -kShadowPad, kShadowPad, kShadowPad).toAlignedRect();
    // Keeps the fraction that the rounding outwards took off: a card at x 100.4 with a pad of 10
    // gives a window at 90 and m_card at 10.4.
    m_card = card.translated(-QPointF(outer.topLeft()));
    setGeometry(outer);
    for (size_t i = 0; i < m_swatchButtons.size(); ++i)
        m_swatchButtons[i]->setGeometry(swatchRect(int(i)).toAlignedRect());
    // The mask depends on m_card, whose fraction can change even when the window keeps its size.
    windowshape::reshape(this);
}

QPainterPath ColorSwatchGrid::shownCard() const
{
    const QRectF card = cardRect();
    // A closing spring may dip below 0; the limit keeps the mask from shrinking past
    // kCollapsedScale.
    const double scale = kCollapsedScale + (1 - kCollapsedScale) * std::max(0.0, m_progress->value());
    QTransform t;
    // The transforms apply to points in reverse order: the bottom right corner moves to the
    // origin, the card is scaled, then it moves back. That corner therefore stays fixed.
    t.translate(card.right(), card.bottom());
    t.scale(scale, scale);
    t.translate(-card.right(), -card.bottom());
    return t.map(Glass::roundedRectPath(card, kRadius));
}

QRectF ColorSwatchGrid::cardRect() const
{
    return m_card;
}

QRectF ColorSwatchGrid::swatchRect(int index) const
{
    const QRectF card = cardRect();
    // Row by row from the top left: with 4 columns, index 5 is row 1, column 1.
    const int row = index / kColumns;
    const int col = index % kColumns;
    return {card.x() + kMargin + col * (kSwatchSize + kSpacing), card.y() + kMargin + row * (kSwatchSize + kSpacing),
            kSwatchSize, kSwatchSize};
}

int ColorSwatchGrid::swatchAt(QPointF pos) const
{
    for (int i = 0; i < int(allNoteColors().size()); ++i) {
        const QRectF r = swatchRect(i);
        const QPointF d = pos - r.center();
        // Compares squared distances, so only the circle counts and the corners of its square
        // miss. The enlarged look of a selected swatch does not enlarge its target.
        if (d.x() * d.x() + d.y() * d.y() <= (kSwatchSize / 2) * (kSwatchSize / 2))
            return i;
    }
    return -1;
}

void ColorSwatchGrid::setSelectedColor(NoteColor color, bool animated)
{
    // Stored before the events below go out, so a screen reader that asks in response already gets
    // the new state.
    const NoteColor previous = std::exchange(m_selected, color);
    if (color != previous) {
        // Both buttons changed: one lost its check and the other gained it.
        for (int i : {indexOf(previous), indexOf(color)}) {
            QAccessible::State changed;
            // In this event the flag says which state changed, not its new value; that is read
            // from isAccessibleChecked().
            changed.checked = true;
            QAccessibleStateChangeEvent event(m_swatchButtons[size_t(i)], changed);
            QAccessible::updateAccessibility(&event);
        }
    }
    const int selected = indexOf(color);
    for (int i = 0; i < int(m_swatchSelection.size()); ++i) {
        const double target = i == selected ? 1 : 0;
        AnimatedValue *v = m_swatchSelection[size_t(i)];
        // A swatch already heading for its target is left alone, so a repeated call does not
        // disturb a spring under way.
        if (v->target() == target)
            continue;
        if (animated)
            v->springTo(target, kSelectSpring);
        else
            v->jumpTo(target);
    }
}

double ColorSwatchGrid::swatchScale(int index) const
{
    if (index < 0 || index >= int(m_swatchSelection.size()))
        return 1;
    // The selection is not clamped here, so an overshooting spring makes the swatch swell slightly
    // past kSelectedScale before it settles.
    return 1 + (kSelectedScale - 1) * m_swatchSelection[size_t(index)]->value();
}

void ColorSwatchGrid::setOpen(bool open, Spring spring)
{
    if (open == m_open)
        return;
    m_open = open;
    // Forgets a press begun before the change, so its release cannot choose a colour afterwards.
    m_pressedSwatch = -1;
    if (open) {
        // Shown before the spring starts; when closing, the settled handler in the constructor
        // does the hiding.
        show();
        raise();
    }
    m_progress->springTo(open ? 1 : 0, spring);
}

double ColorSwatchGrid::openProgress() const
{
    return m_progress->value();
}

bool ColorSwatchGrid::isAnimating() const
{
    // Covers opening and closing only; swatch selection springs are not counted, though
    // finishAnimation() ends them too.
    return m_progress->isRunning();
}

void ColorSwatchGrid::finishAnimation()
{
    m_progress->finish();
    for (AnimatedValue *v : m_swatchSelection)
        v->finish();
}

void ColorSwatchGrid::paintEvent(QPaintEvent *)
{
    const double progress = m_progress->value();
    // Opacity is clamped, but the scale below uses the raw progress, so the card can grow a little
    // past full size as it springs open.
    const double opacity = std::clamp(progress, 0.0, 1.0);
    if (opacity <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity);

    const QRectF card = cardRect();
    // Grows from the card's bottom-trailing corner (as shownCard()).
    const double scale = kCollapsedScale + (1 - kCollapsedScale) * progress;
    p.translate(card.bottomRight());
    p.scale(scale, scale);
    p.translate(-card.bottomRight());

    const QPainterPath shape = Glass::roundedRectPath(card, kRadius);

    // Shadow: black 0.12, blur 8, 4 down. Rendered once per device ratio.
    views::paintShadow(p, m_shadow, size(), shape, 0.12, 8, 4);

    Glass::paint(p, shape);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ui::primary(0.1), 0.5));
    // Half of the 0.5 pen is 0.25, the inset that keeps the line within the card's edge.
    p.drawPath(Glass::roundedRectPath(card.adjusted(0.25, 0.25, -0.25, -0.25), kRadius - 0.25));

    const auto &colors = allNoteColors();
    for (int i = 0; i < int(colors.size()); ++i) {
        const NoteColor c = colors[size_t(i)];
        const QRectF r = swatchRect(i);
        const double selection = m_swatchSelection[size_t(i)]->value();
        const double s = swatchScale(i);
        p.save();
        // Scales the swatch around its own centre, on top of the card's scale, so its neighbours
        // do not move.
        p.translate(r.center());
        p.scale(s, s);
        p.translate(-r.center());
        p.setPen(Qt::NoPen);
        p.setBrush(pickerDisplayColor(c));
        p.drawEllipse(r);
        if (c == NoteColor::Default) {
            const QRectF glyph(r.center() - QPointF(6, 6), QSizeF(12, 12));
            views::paintGlyph(p, QStringLiteral("circle.slash"), glyph, ui::primary(0.35));
        }
        // The ring blends between the plain and the selected look as the
        // selection springs in, so the change reads as one motion.
        const double ringOpacity = 0.12 + (0.75 - 0.12) * std::clamp(selection, 0.0, 1.0);
        // At a selection of 0.5 the ring is 0.5 + 1.5 * 0.5 = 1.25 wide and its opacity is 0.435.
        const double ringWidth = 0.5 + (2 - 0.5) * std::clamp(selection, 0.0, 1.0);
        strokeInsideCircle(p, r, ui::primary(ringOpacity), ringWidth);
        p.restore();
    }
}

void ColorSwatchGrid::mousePressEvent(QMouseEvent *event)
{
    // Accepted for any button, so a press on the grid does not travel on to the parent.
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    if (!cardRect().contains(event->position())) {
        // The shadow margin: a press outside the card, like the click-away.
        emit closeRequested();
        return;
    }
    // Only remembered here; a press between the circles stores -1, and its release then does
    // nothing.
    m_pressedSwatch = swatchAt(event->position());
}

void ColorSwatchGrid::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || m_pressedSwatch < 0)
        return;
    const int pressed = m_pressedSwatch;
    // Cleared before the signal, since a handler may close the grid or change it in other ways.
    m_pressedSwatch = -1;
    // Chooses only when the release is on the swatch that was pressed, so sliding off it cancels.
    if (swatchAt(event->position()) == pressed)
        emit swatchChosen(allNoteColors()[size_t(pressed)]);
}
