// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/NoteToolbar.h"

#include "editor/EditorBridge.h"
#include "platform/Appearance.h"
#include "platform/Glass.h"
#include "platform/PointerCursor.h"
#include "views/AnimatedValue.h"
#include "views/Painting.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
// Milliseconds for the hover highlight, the press shrink and the pin cross-fade.
constexpr int kHoverMs = 120;
constexpr int kPressMs = 100;
constexpr int kPinMs = 200;
} // namespace

// ---------------------------------------------------------------------------
// ToolbarButtonBase

ToolbarButtonBase::ToolbarButtonBase(const QString &help, QWidget *parent)
    : QWidget(parent)
    , AccessibleControl(QAccessible::Button)
    , m_hover(new AnimatedValue(0, this))
    , m_press(new AnimatedValue(1, this))
{
    setFixedSize(kSize, kSize);
    // With this attribute Qt would repaint on each enter and leave; here the animated values ask
    // for the repaints.
    setAttribute(Qt::WA_Hover, false);
    setHelp(help);
    pointerCursor(this);
    // Only the button's own pixels change while these run.
    connect(m_hover, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_press, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
}

double ToolbarButtonBase::hoverAmount() const
{
    return m_hover->value();
}

double ToolbarButtonBase::scale() const
{
    return m_press->value();
}

void ToolbarButtonBase::setHelp(const QString &help)
{
    setToolTip(help);
    setAccessibleName(help);
}

bool ToolbarButtonBase::hitTest(QPointF pos) const
{
    // The position is rounded to a whole pixel first: in the 36-pixel square 35.4 is inside, while
    // 35.6 becomes 36 and is outside.
    return rect().contains(pos.toPoint());
}

void ToolbarButtonBase::enterEvent(QEnterEvent *event)
{
    setHovered(true);
    QWidget::enterEvent(event);
}

void ToolbarButtonBase::leaveEvent(QEvent *event)
{
    setHovered(false);
    QWidget::leaveEvent(event);
}

void ToolbarButtonBase::mousePressEvent(QMouseEvent *event)
{
    // An ignored press goes on to the parent widget, so a press outside the hit area isn't
    // swallowed.
    if (event->button() != Qt::LeftButton || !hitTest(event->position())) {
        event->ignore();
        return;
    }
    event->accept();
    setPressed(true);
}

void ToolbarButtonBase::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a release that ends a press taken here counts. Hiding the button clears m_pressed, so a
    // release after that doesn't click.
    if (event->button() != Qt::LeftButton || !m_pressed) {
        event->ignore();
        return;
    }
    event->accept();
    // The press ends here wherever the pointer is now (the implicit grab
    // brings the release to us); only a release on the button clicks.
    setPressed(false);
    if (hitTest(event->position()))
        emit clicked();
}

void ToolbarButtonBase::hideEvent(QHideEvent *event)
{
    // Shown again later, the button starts neither hovered nor pressed.
    m_hovered = false;
    m_pressed = false;
    // The fields and values are set directly, since setHovered() and setPressed() would start
    // animations.
    m_hover->jumpTo(0);
    m_press->jumpTo(1);
    QWidget::hideEvent(event);
}

void ToolbarButtonBase::keyPressEvent(QKeyEvent *event)
{
    if (!takePressKey(event))
        QWidget::keyPressEvent(event);
}

void ToolbarButtonBase::paintFocus(QPainter &p) const
{
    if (!hasFocus())
        return;
    // The ring follows the hover circle, not the widget's square: radius 14 around (18, 18), from
    // 4 to 32. The centre is taken from a QRectF because QRect's integer centre would be 17.
    const double r = kHoverCircle / 2;
    paintFocusRing(p, QRectF(QRectF(rect()).center() - QPointF(r, r), QSizeF(2 * r, 2 * r)), r);
}

void ToolbarButtonBase::setHovered(bool hovered)
{
    // A repeated state returns early, so it doesn't restart the animation.
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    m_hover->animateTo(hovered ? 1 : 0, kHoverMs, easeOutCurve());
}

void ToolbarButtonBase::setPressed(bool pressed)
{
    if (m_pressed == pressed)
        return;
    m_pressed = pressed;
    m_press->animateTo(pressed ? kPressedScale : 1.0, kPressMs, easeInOutCurve());
}

void ToolbarButtonBase::applyPressScale(QPainter &p) const
{
    const double s = m_press->value();
    // At rest the value is exactly 1 and the painter is left untouched.
    if (s == 1)
        return;
    const QPointF c = QRectF(rect()).center();
    // Points are transformed in the reverse of the call order: the centre moves to the origin, the
    // scale applies, and the centre moves back. At 0.96 the left edge lands at 18 - 18 × 0.96 =
    // 0.72.
    p.translate(c);
    p.scale(s, s);
    p.translate(-c);
}

void ToolbarButtonBase::paintHoverCircle(QPainter &p) const
{
    const double amount = m_hover->value();
    if (amount <= 0)
        return;
    const QRectF r(QRectF(rect()).center() - QPointF(kHoverCircle / 2, kHoverCircle / 2),
                   QSizeF(kHoverCircle, kHoverCircle));
    p.setPen(Qt::NoPen);
    // The animated amount scales the highlight's opacity: halfway through the fade it is 0.05, at
    // the end 0.1.
    p.setBrush(QColor::fromRgbF(1, 1, 1, float(0.1 * amount)));
    p.drawEllipse(r);
}

// ---------------------------------------------------------------------------
// CapsuleToolbarButton

CapsuleToolbarButton::CapsuleToolbarButton(const QString &icon, const QString &help, QWidget *parent)
    : ToolbarButtonBase(help, parent)
    , m_icon(icon)
{
}

void CapsuleToolbarButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so highlight, glyph and focus ring shrink together. The
    // toolbar paints the glass itself, so that keeps its size.
    applyPressScale(p);
    // The highlight sits behind the glyph; the capsule's glass is the group's.
    paintHoverCircle(p);
    const QPointF c = QRectF(rect()).center();
    const QRectF glyph(c - QPointF(kGlyphSize / 2, kGlyphSize / 2), QSizeF(kGlyphSize, kGlyphSize));
    views::paintGlyph(p, m_icon, glyph, ui::labelColor());
    paintFocus(p);
}

// ---------------------------------------------------------------------------
// ToolbarCircleButton

ToolbarCircleButton::ToolbarCircleButton(const QString &help, QWidget *parent)
    : ToolbarButtonBase(help, parent)
    , m_pin(new AnimatedValue(0, this))
{
    connect(m_pin, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
}

void ToolbarCircleButton::setPinned(bool pinned, bool animated)
{
    // Only a real change is announced. The label is stored first because isAccessibleChecked()
    // reads it; the state in the event says which flag changed, not its new value.
    if (pinned != m_pinnedLabel) {
        m_pinnedLabel = pinned;
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
    // Outside the check above, so a call with the same state and no animation still ends a running
    // fade at once.
    if (animated)
        m_pin->animateTo(pinned ? 1 : 0, kPinMs, easeInOutCurve());
    else
        m_pin->jumpTo(pinned ? 1 : 0);
}

double ToolbarCircleButton::pinProgress() const
{
    return m_pin->value();
}

bool ToolbarCircleButton::isLabelAnimating() const
{
    return m_pin->isRunning();
}

// Fades out while shrinking and blurring: t = 0 gives opacity 1, scale 1, blur 0; t = 0.5 gives
// 0.5, 0.625, 2; t = 1 gives 0, 0.25, 4.
ToolbarCircleButton::GlyphState ToolbarCircleButton::pinGlyph(double t)
{
    return {1 - t, 1 - 0.75 * t, 4 * t};
}

// The mirror of pinGlyph(): its result at t equals pinGlyph(1 - t), so the two opacities add up to
// 1.
ToolbarCircleButton::GlyphState ToolbarCircleButton::pinFillGlyph(double t)
{
    return {t, 0.25 + 0.75 * t, 4 * (1 - t)};
}

bool ToolbarCircleButton::hitTest(QPointF pos) const
{
    // Compares squared distances, which needs no root. A press at (2, 2) is 16 off on both axes:
    // 512 exceeds 18² = 324, so the corner misses.
    const QPointF d = pos - QRectF(rect()).center();
    return d.x() * d.x() + d.y() * d.y() <= (kSize / 2.0) * (kSize / 2.0);
}

void ToolbarCircleButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    applyPressScale(p);
    // Drawn under the press scale, so this button's glass shrinks with it, unlike the capsule's.
    Glass::paintCircle(p, QRectF(rect()));
    const QPointF c = QRectF(rect()).center();
    const QRectF glyph(c - QPointF(kGlyphSize / 2, kGlyphSize / 2), QSizeF(kGlyphSize, kGlyphSize));
    const double t = m_pin->value();
    const GlyphState pin = pinGlyph(t);
    const GlyphState fill = pinFillGlyph(t);
    views::paintGlyph(p, QStringLiteral("pin"), glyph, ui::labelColor(), pin.opacity, pin.scale, pin.blur);
    views::paintGlyph(p, QStringLiteral("pin.fill"), glyph, ui::labelColor(), fill.opacity, fill.scale, fill.blur);
    // Over the glyph here, unlike the capsule buttons.
    paintHoverCircle(p);
    paintFocus(p);
}

// ---------------------------------------------------------------------------
// NoteToolbar

NoteToolbar::NoteToolbar(EditorBridge *bridge, QWidget *parent)
    : QWidget(parent)
    , m_bridge(bridge)
    , m_pin(new ToolbarCircleButton(pinHelp(false), this))
    , m_allNotes(new CapsuleToolbarButton(QStringLiteral("doc.on.doc"), tr("All notes"), this))
    , m_newNote(new CapsuleToolbarButton(QStringLiteral("plus"), tr("New note"), this))
{
    setFixedSize(kWidth, kHeight);
    const int capsuleX = ToolbarButtonBase::kSize + kSpacing;
    m_pin->move(0, 0);
    m_allNotes->move(capsuleX, 0);
    // Placed from the right edge to stay on whole pixels: 117 - 36 = 81. "All notes" covers 44 to
    // 80, which leaves one pixel column for the 0.5-wide divider.
    m_newNote->move(kWidth - ToolbarButtonBase::kSize, 0);

    // Clicks are only passed on. The pin's label doesn't change here but when the bridge reports
    // the new state.
    connect(m_pin, &ToolbarButtonBase::clicked, this, &NoteToolbar::pinClicked);
    connect(m_allNotes, &ToolbarButtonBase::clicked, this, &NoteToolbar::allNotesClicked);
    connect(m_newNote, &ToolbarButtonBase::clicked, this, &NoteToolbar::newNoteClicked);

    if (bridge) {
        // Taken over without animation, so the toolbar starts out in the right state. With no
        // bridge the label stays unpinned.
        followPinned(bridge->isPinned(), false);
        // The bridge announces every assignment; only a real change animates.
        connect(bridge, &EditorBridge::pinnedChanged, this, [this](bool pinned) {
            if (pinned != m_pin->isPinnedLabel())
                followPinned(pinned, true);
        });
    }
}

// Set on showing, because the toolbar may have been moved into another window since it was made.
void NoteToolbar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Notes are hovered while another window (often another note) has the
    // keyboard; their buttons' help must show all the same.
    window()->setAttribute(Qt::WA_AlwaysShowToolTips);
}

QString NoteToolbar::pinHelp(bool pinned)
{
    // The help names what a click will do, the opposite of the current state.
    return pinned ? tr("Unpin") : tr("Pin above all windows");
}

QRectF NoteToolbar::capsuleRect() const
{
    // Runs from x = 44 to 116.5, half a pixel short of the widget's right edge, as kWidth is
    // rounded up.
    const double x = ToolbarButtonBase::kSize + kSpacing;
    return {x, 0, 2 * ToolbarButtonBase::kSize + kDividerWidth, double(kHeight)};
}

void NoteToolbar::followPinned(bool pinned, bool animated)
{
    // setHelp() also sets the accessible name, so the fixed name has to be set after it.
    m_pin->setHelp(pinHelp(pinned));
    // A screen reader hears one name and the checked state, not a name
    // that turns into its opposite.
    m_pin->setAccessibleName(pinHelp(false));
    m_pin->setPinned(pinned, animated);
}

void NoteToolbar::paintEvent(QPaintEvent *)
{
    // A parent paints before its children, so the glass and the divider lie beneath the buttons'
    // glyphs and highlights.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = capsuleRect();
    Glass::paintCapsule(p, capsule);
    // The hairline starts where "All notes" ends, at x = 44 + 36 = 80, and is centred vertically
    // from 10 to 26.
    const QRectF divider(capsule.x() + ToolbarButtonBase::kSize, capsule.center().y() - kDividerHeight / 2,
                         kDividerWidth, kDividerHeight);
    p.fillRect(divider, ui::primary(0.1));
}
