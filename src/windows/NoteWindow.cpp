// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/NoteWindow.h"

#include "platform/Easing.h"
#include "platform/Icons.h"
#include "platform/WindowSystem.h"
#include "windows/Placement.h"
#include "windows/Screens.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QVariantAnimation>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

// Draws and drives a frameless note window with its three round buttons, its eight resize strips
// and its content. Left presses on the background or on a strip go to beginDrag(), which offers
// the move or resize to the window system and otherwise leaves it to dragTo() and endDrag(). A
// button's look is held twice: the model values say where an animation ends, and
// applyPresentation() works out the values on screen from the animations at each tick. A resize
// lays out all child widgets again and, in an opaque window, renews the corner mask.
QString glyphName(WindowButton::Kind kind)
{
    switch (kind) {
    case WindowButton::Kind::Close:
        return QStringLiteral("xmark");
    case WindowButton::Kind::Minimize:
        return QStringLiteral("minus");
    case WindowButton::Kind::Zoom:
        return QStringLiteral("arrow.up.left.and.arrow.down.right");
    }
    return {};
}

// A transparent strip along an edge or corner that starts a resize.
class ResizeGrip : public QWidget
{
public:
    ResizeGrip(Qt::Edges edges, NoteWindow *window)
        : QWidget(window)
        , m_edges(edges)
        , m_window(window)
    {
        const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
        const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
        if (horizontal && vertical) {
            // Top left and bottom right lie on the same falling diagonal and share its cursor; the
            // other two corners get the rising one.
            const bool mainDiagonal =
                edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge);
            setCursor(mainDiagonal ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
        } else {
            setCursor(horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor);
        }
    }
    Qt::Edges edges() const { return m_edges; }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            m_window->beginDrag(m_edges, event->globalPosition());
        event->accept();
    }
    // Global positions, because the strip moves along with the window edge during a drag and local
    // ones would shift under the pointer. Without a manual drag running, dragTo() ignores the
    // call.
    void mouseMoveEvent(QMouseEvent *event) override { m_window->dragTo(event->globalPosition()); }
    void mouseReleaseEvent(QMouseEvent *) override { m_window->endDrag(); }

private:
    Qt::Edges m_edges;
    NoteWindow *m_window;
};

// An opaque window's corner mask cuts away the corner's outer part: the
// grip reaches in far enough to leave a band along the rounded edge at least
// as wide as the straight edges.
constexpr int kCornerGrip = 18;

// The order is shared with the rectangles in layoutChrome(): entry i here gives a strip its edges
// and entry i there gives it its place. Change both together, or a strip will resize the wrong
// edge.
const std::array<Qt::Edges, 8> kGripEdges{
    Qt::Edges(Qt::LeftEdge),       Qt::Edges(Qt::RightEdge),       Qt::Edges(Qt::TopEdge),
    Qt::Edges(Qt::BottomEdge),     Qt::TopEdge | Qt::LeftEdge,     Qt::TopEdge | Qt::RightEdge,
    Qt::BottomEdge | Qt::LeftEdge, Qt::BottomEdge | Qt::RightEdge,
};

} // namespace

// ---------------------------------------------------------------------------

WindowButton::WindowButton(Kind kind, QWidget *parent)
    : QWidget(parent)
    , AccessibleControl(QAccessible::Button)
    , m_kind(kind)
{
    // 14 + 2 * 4 = 22 pixels a side, with the disc in the middle.
    setFixedSize(kDiameter + 2 * kPad, kDiameter + 2 * kPad);
    setAttribute(Qt::WA_TranslucentBackground);
}

void WindowButton::setPresented(double opacity, double blur)
{
    if (opacity == m_opacity && blur == m_blur)
        return;
    m_opacity = opacity;
    m_blur = blur;
    update();
}

// Records only where the animation will end and repaints nothing; the screen changes through
// setPresented().
void WindowButton::setModel(double opacity, double blur)
{
    m_modelOpacity = opacity;
    m_modelBlur = blur;
}

void WindowButton::paintEvent(QPaintEvent *)
{
    // A faded-out button paints nothing, unless it has the focus: then it goes on so that the
    // focus ring at the end is still drawn.
    if (m_opacity <= 0.001 && !hasFocus())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(std::clamp(m_opacity, 0.0, 1.0));
    p.setPen(Qt::NoPen);

    const QPointF centre = QRectF(rect()).center();
    const double radius = kDiameter / 2.0;
    // The limit of 8 keeps the blurred disc inside the widget: the outer radius is then 7 + 8 / 2
    // = 11, exactly half of the 22 pixel side.
    const double blur = std::clamp(m_blur, 0.0, 2.0 * kPad);
    const QColor disc(255, 255, 255, 64); // white at 0.25

    if (blur < 0.05) {
        p.setBrush(disc);
        p.drawEllipse(centre, radius, radius);
    } else {
        // A Gaussian blur of a disc is close to a disc whose edge fades
        // linearly across the blur width; far cheaper than filtering.
        const double outer = radius + blur / 2;
        // At blur 8 the disc is solid up to radius 3 and fades out at 11, so the second colour
        // stop is at 3 / 11. At blur 4 the fade runs from 5 to 9.
        const double inner = std::max(0.0, radius - blur / 2);
        QRadialGradient g(centre, outer);
        g.setColorAt(0, disc);
        g.setColorAt(inner / outer, disc);
        g.setColorAt(1, QColor(255, 255, 255, 0));
        p.setBrush(g);
        p.drawEllipse(centre, outer, outer);
    }

    if (m_showGlyph && m_clickable) {
        // The glyph is gone from blur 4 upwards and at half strength at blur 2, so in a reveal
        // from 8 down to 0 it appears only once the disc is fairly sharp.
        const double glyphOpacity = std::max(0.0, 1.0 - blur / 4.0);
        if (glyphOpacity > 0) {
            p.setOpacity(p.opacity() * glyphOpacity);
            const double g = 8;
            Icons::paint(p, glyphName(m_kind), QRectF(centre.x() - g / 2, centre.y() - g / 2, g, g),
                         QColor(20, 20, 24, 200));
        }
    }
    if (hasFocus()) {
        p.setOpacity(1);
        paintFocusRing(p, QRectF(centre.x() - radius, centre.y() - radius, kDiameter, kDiameter), radius);
    }
}

// Keys that do not press the button go to QWidget, which ignores them, so they travel on to the
// parent.
void WindowButton::keyPressEvent(QKeyEvent *event)
{
    if (!takePressKey(event))
        QWidget::keyPressEvent(event);
}

void WindowButton::mousePressEvent(QMouseEvent *event)
{
    // Taken in every case, so a press here never drags the window.
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    event->accept();
}

void WindowButton::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs a left press that began on this button and a left release inside it. The flag
    // is cleared whatever happens, so dragging off the button and letting go cancels the press.
    const bool wasPressed = m_pressed;
    m_pressed = false;
    event->accept();
    if (wasPressed && m_clickable && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void WindowButton::enterEvent(QEnterEvent *)
{
    emit hoveredChanged(true);
}

void WindowButton::leaveEvent(QEvent *)
{
    emit hoveredChanged(false);
}

// ---------------------------------------------------------------------------

NoteWindow::NoteWindow(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
    , m_translucent(translucentByDefault())
{
    // Opaque, it has the palette's background under the card, which shows
    // only at the card's anti-aliased corners (the mask cuts the rest).
    if (m_translucent)
        setAttribute(Qt::WA_TranslucentBackground);
    else
        // The content paints the card over all of it; only the corners need
        // the background (paintEvent), and filling the whole window first
        // was a fifth of the drawing of a newly opened note.
        setAttribute(Qt::WA_NoSystemBackground);
    setMinimumSize(int(placement::kNoteWidth), int(placement::kNoteHeight));
    resize(int(placement::kNoteWidth), int(placement::kNoteHeight));

    // The order must follow the values of WindowButton::Kind: button() uses the kind as an index
    // into m_buttons, and the connections below take 0 as Close and 2 as Zoom.
    const std::array kinds{WindowButton::Kind::Close, WindowButton::Kind::Minimize, WindowButton::Kind::Zoom};
    for (size_t i = 0; i < kinds.size(); ++i) {
        auto *b = new WindowButton(kinds[i], this);
        // Close and zoom (fit the window to its text) act; the middle one is
        // there for the look only and shows no glyph to promise otherwise.
        b->setClickable(kinds[i] != WindowButton::Kind::Minimize);
        if (kinds[i] == WindowButton::Kind::Close)
            b->setToolTip(tr("Close"));
        else if (kinds[i] == WindowButton::Kind::Zoom)
            b->setToolTip(tr("Fit to Text"));
        b->setAccessibleName(b->isClickable() ? b->toolTip() : tr("Minimize"));
        connect(b, &WindowButton::hoveredChanged, this, &NoteWindow::setGlyphsShown);
        m_buttons[i] = b;
    }
    connect(m_buttons[0], &WindowButton::clicked, this, &QWidget::close);
    connect(m_buttons[2], &WindowButton::clicked, this, &NoteWindow::zoomRequested);

    for (size_t i = 0; i < kGripEdges.size(); ++i)
        m_grips[i] = new ResizeGrip(kGripEdges[i], this);

    // The buttons and strips did not exist yet when the window was resized above, so they are
    // placed here.
    layoutChrome();
}

NoteWindow::~NoteWindow() = default;

namespace {

std::optional<bool> &translucentOverride()
{
    static std::optional<bool> value;
    return value;
}

} // namespace

bool NoteWindow::translucentByDefault()
{
    if (translucentOverride())
        return *translucentOverride();
    // Asked on the first call that finds no override, then kept for the life of the process.
    // Clearing an override later returns to this stored answer if there is one.
    static const bool shown = windowsystem::translucentWindowsShown();
    return shown;
}

void NoteWindow::setTranslucentByDefault(std::optional<bool> translucent)
{
    translucentOverride() = translucent;
}

QRegion NoteWindow::cornerMask(QSize size, double radius)
{
    const int w = size.width();
    const int h = size.height();
    if (w <= 0 || h <= 0)
        return {};
    // At most half the shorter side, so the arcs of two neighbouring corners can meet but not
    // overlap.
    const double r = std::clamp(radius, 0.0, std::min(w, h) / 2.0);
    const int rows = int(std::ceil(r));
    // The full-width band between the rounded rows; the loop adds the rows above and below it in
    // mirrored pairs.
    QRegion mask(0, rows, w, h - 2 * rows);
    // Each corner row keeps the pixels whose centre lies inside the arc.
    for (int y = 0; y < rows; ++y) {
        // For r = 4, row 0 has dy = 3.5 and dx of about 1.94, so the inset is ceil(4 - 1.94 - 0.5)
        // = 2. Pixel 2 has its centre at 2.5, inside the arc that starts at 2.06, while pixel 1 at
        // 1.5 is outside. The following rows get insets 1, 0 and 0.
        const double dy = r - (y + 0.5);
        const double dx = dy > 0 ? std::sqrt(std::max(0.0, r * r - dy * dy)) : r;
        const int inset = std::max(0, int(std::ceil(r - dx - 0.5)));
        if (w - 2 * inset <= 0)
            continue;
        mask += QRect(inset, y, w - 2 * inset, 1);
        mask += QRect(inset, h - 1 - y, w - 2 * inset, 1);
    }
    return mask;
}

void NoteWindow::setContent(QWidget *content)
{
    m_content = content;
    if (content) {
        content->setParent(this);
        content->show();
    }
    // Needed after the reparenting, which puts the content on top of its siblings: the layout
    // raises the buttons and strips above it again.
    layoutChrome();
}

WindowButton *NoteWindow::button(WindowButton::Kind kind) const
{
    return m_buttons[size_t(kind)];
}

geo::Rect NoteWindow::frame() const
{
    return screens::frameOf(this);
}

void NoteWindow::setFrame(const geo::Rect &frame)
{
    screens::setFrame(this, placement::constrainToMinimum(frame));
}

double NoteWindow::targetOpacity(WindowButton::Kind kind, bool applicationActive)
{
    if (kind == WindowButton::Kind::Close)
        return applicationActive ? 1.0 : 0.5;
    return 0.5;
}

void NoteWindow::setApplicationActiveQuery(std::function<bool()> query)
{
    m_isActive = std::move(query);
}

bool NoteWindow::isApplicationActive() const
{
    if (m_isActive)
        return m_isActive();
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void NoteWindow::stopAnimations()
{
    // Loops over the addresses of the members so that it can null them: applyPresentation() takes
    // a non-null pointer to mean that the animation decides the values. Disconnecting first keeps
    // late ticks away, and deleteLater() lets the object live until control is back in the event
    // loop.
    for (QVariantAnimation **anim : {&m_reveal, &m_activeState}) {
        if (*anim) {
            (*anim)->stop();
            (*anim)->disconnect(this);
            (*anim)->deleteLater();
            *anim = nullptr;
        }
    }
}

void NoteWindow::setWindowButtonsVisible(bool visible)
{
    // A new reveal or hide replaces whatever is running, so rapid hover
    // changes never stack animations.
    stopAnimations();

    const bool active = isApplicationActive();
    const double fromBlur = visible ? 8 : 0;
    const double toBlur = visible ? 0 : 4;
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        const double target = targetOpacity(m_buttons[i]->kind(), active);
        // With the application active, a reveal takes Close from opacity 0 to 1 and the other two
        // from 0 to 0.5, all with blur 8 to 0. A hide runs from those opacities to 0, with blur 0
        // to 4. The model gets the end values at once, before the first tick.
        m_runs[i] = visible ? Run{0, target, fromBlur, toBlur} : Run{target, 0, fromBlur, toBlur};
        m_buttons[i]->setModel(m_runs[i].toOpacity, toBlur);
    }

    // One animation drives all three, so they start at the same instant.
    m_reveal = new QVariantAnimation(this);
    m_reveal->setDuration(visible ? kShowDurationMs : kHideDurationMs);
    m_reveal->setEasingCurve(easeOutCurve());
    m_reveal->setStartValue(0.0);
    m_reveal->setEndValue(1.0);
    connect(m_reveal, &QVariantAnimation::valueChanged, this, &NoteWindow::applyPresentation);
    m_reveal->start();
    // Shows the start of the run right away instead of waiting for the next tick.
    applyPresentation();
}

void NoteWindow::updateCloseButtonForActiveState()
{
    WindowButton *close = button(WindowButton::Kind::Close);
    const bool active = isApplicationActive();
    const double target = active ? 1.0 : 0.5;
    // The model holds the end value, so a repeated call for the same state returns here even while
    // the fade is still running, and does not restart it.
    if (std::abs(close->modelOpacity() - target) <= 0.01)
        return;
    // Only the opacity gets a new end; the blur keeps the one it had.
    close->setModel(target, close->modelBlur());

    if (m_activeState) {
        m_activeState->stop();
        m_activeState->disconnect(this);
        m_activeState->deleteLater();
    }
    m_activeState = new QVariantAnimation(this);
    m_activeState->setDuration(kActiveStateDurationMs);
    m_activeState->setEasingCurve(easeInOutCurve());
    m_activeState->setStartValue(active ? 0.5 : 1.0);
    m_activeState->setEndValue(active ? 1.0 : 0.5);
    connect(m_activeState, &QVariantAnimation::valueChanged, this, &NoteWindow::applyPresentation);
    m_activeState->start();
    applyPresentation();
}

void NoteWindow::applyPresentation()
{
    // The value already has the easing curve in it. A finished reveal stays in m_reveal with its
    // value at 1, so the runs go on giving their end values. Halfway by value, at 0.5, an active
    // Close button being revealed has opacity 0.5 and blur 4. Before the first reveal the model
    // values are used as they are.
    const double t = m_reveal ? m_reveal->currentValue().toDouble() : 1.0;
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        WindowButton *b = m_buttons[i];
        double opacity = b->modelOpacity();
        double blur = b->modelBlur();
        if (m_reveal) {
            const Run &r = m_runs[i];
            opacity = r.fromOpacity + (r.toOpacity - r.fromOpacity) * t;
            blur = r.fromBlur + (r.toBlur - r.fromBlur) * t;
        }
        // The dimming animation, added after the reveal, wins over it for
        // the close button's opacity, also once finished (it holds its end).
        if (b->kind() == WindowButton::Kind::Close && m_activeState)
            opacity = m_activeState->currentValue().toDouble();
        b->setPresented(opacity, blur);
    }
}

// Connected to the hover signal of each button, so the pointer over one shows the glyphs of the
// group. Minimize gets the flag too, but its paintEvent() draws no glyph because it is not
// clickable.
void NoteWindow::setGlyphsShown(bool shown)
{
    for (WindowButton *b : m_buttons) {
        b->m_showGlyph = shown;
        b->update();
    }
}

void NoteWindow::layoutChrome()
{
    const int w = width();
    const int h = height();
    if (m_content)
        m_content->setGeometry(0, 0, w, h);

    // 16 from the left and the top, 8 between neighbours, whatever the size.
    const int d = WindowButton::kDiameter;
    // The padding is subtracted so that the disc, not its larger widget, keeps the margin. The
    // widgets start at x = 12, 34 and 56, which puts the discs at 16, 38 and 60.
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        const int x = kWindowButtonLeft + int(i) * (d + kWindowButtonSpacing) - WindowButton::kPad;
        m_buttons[i]->move(x, kWindowButtonTopMargin - WindowButton::kPad);
        m_buttons[i]->raise();
    }

    // The straight strips stop 18 pixels short of each end to leave room for the corner squares.
    // Strips are raised after the buttons, so where the top left square (0 to 18) overlaps the
    // Close button's widget (from 12), the strip gets the press.
    const int b = kResizeBand;
    const int c = kCornerGrip;
    const std::array<QRect, 8> rects{
        QRect(0, c, b, h - 2 * c), QRect(w - b, c, b, h - 2 * c),
        QRect(c, 0, w - 2 * c, b), QRect(c, h - b, w - 2 * c, b),
        QRect(0, 0, c, c),         QRect(w - c, 0, c, c),
        QRect(0, h - c, c, c),     QRect(w - c, h - c, c, c),
    };
    for (size_t i = 0; i < m_grips.size(); ++i) {
        m_grips[i]->setGeometry(rects[i]);
        m_grips[i]->raise();
    }
}

Qt::Edges NoteWindow::edgesAt(QPoint pos) const
{
    // The tests are independent, so a point near a corner collects two edges. For a width of 300,
    // x from 0 to 5 is the left edge and from 294 to 299 the right one. No edges at all makes
    // beginDrag() move the window instead.
    Qt::Edges edges;
    if (pos.x() < kResizeBand)
        edges |= Qt::LeftEdge;
    if (pos.x() >= width() - kResizeBand)
        edges |= Qt::RightEdge;
    if (pos.y() < kResizeBand)
        edges |= Qt::TopEdge;
    if (pos.y() >= height() - kResizeBand)
        edges |= Qt::BottomEdge;
    return edges;
}

void NoteWindow::beginDrag(Qt::Edges edges, QPointF globalPos)
{
    // The window manager's own move and resize, when it offers them.
    if (QWindow *handle = windowHandle()) {
        // On success m_dragging stays false, so mouse moves that still arrive here do nothing and
        // cannot compete with the window system.
        const bool started = edges ? handle->startSystemResize(edges) : handle->startSystemMove();
        if (started)
            return;
    }
    // The manual drag keeps the pointer position and geometry of the press. dragTo() starts from
    // these each time rather than from the current geometry, so rounding and stops at the minimum
    // size do not add up over many moves.
    m_dragging = true;
    m_dragEdges = edges;
    m_dragStart = globalPos;
    m_dragStartGeometry = geometry();
}

void NoteWindow::dragTo(QPointF globalPos)
{
    if (!m_dragging)
        return;
    const QPoint delta = (globalPos - m_dragStart).toPoint();
    QRect g = m_dragStartGeometry;
    if (!m_dragEdges) {
        move(g.topLeft() + delta);
        return;
    }
    // QRect::right() is left + width - 1, hence the + 1 below. With left 100, width 300 and a
    // minimum of 200, right() is 399 and the left edge stops at 399 + 1 - 200 = 200, which leaves
    // a width of exactly 200. The top edge works the same way.
    const int minW = minimumWidth();
    const int minH = minimumHeight();
    // The opposite edge stays put, also when the minimum stops the drag.
    if (m_dragEdges & Qt::LeftEdge)
        g.setLeft(std::min(g.left() + delta.x(), g.right() + 1 - minW));
    if (m_dragEdges & Qt::RightEdge)
        g.setWidth(std::max(minW, g.width() + delta.x()));
    if (m_dragEdges & Qt::TopEdge)
        g.setTop(std::min(g.top() + delta.y(), g.bottom() + 1 - minH));
    if (m_dragEdges & Qt::BottomEdge)
        g.setHeight(std::max(minH, g.height() + delta.y()));
    setGeometry(g);
}

void NoteWindow::endDrag()
{
    m_dragging = false;
}

void NoteWindow::closeEvent(QCloseEvent *event)
{
    emit willClose();
    event->accept();
}

void NoteWindow::paintEvent(QPaintEvent *)
{
    if (m_translucent)
        return;
    QPainter p(this);
    const QBrush background = palette().window();
    // Limited and rounded up like the rows in cornerMask(), so each square covers its whole arc.
    // With WA_NoSystemBackground set, Qt does not fill these pixels itself.
    const int r = int(std::ceil(std::min(notemetrics::kCornerRadius, std::min(width(), height()) / 2.0)));
    const int w = width();
    const int h = height();
    for (const QRect &corner :
         {QRect(0, 0, r, r), QRect(w - r, 0, r, r), QRect(0, h - r, r, r), QRect(w - r, h - r, r, r)})
        p.fillRect(corner, background);
}

void NoteWindow::resizeEvent(QResizeEvent *event)
{
    // A mask does not scale with its window, so each new size needs its own; a translucent window
    // needs none.
    if (!m_translucent && event->size() != event->oldSize())
        setMask(cornerMask(event->size()));
    layoutChrome();
    // The size a window is first shown at comes without an old size; only
    // real changes count.
    if (event->oldSize().isValid() && event->size() != event->oldSize())
        emit resized();
}

void NoteWindow::moveEvent(QMoveEvent *)
{
    emit moved();
}

void NoteWindow::mousePressEvent(QMouseEvent *event)
{
    // Presses reach the window only from the note's background (the editor
    // and the controls take their own), so the whole card drags the note.
    if (event->button() == Qt::LeftButton)
        beginDrag(edgesAt(event->position().toPoint()), event->globalPosition());
    event->accept();
}

void NoteWindow::mouseMoveEvent(QMouseEvent *event)
{
    dragTo(event->globalPosition());
}

void NoteWindow::mouseReleaseEvent(QMouseEvent *)
{
    endDrag();
}
