// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/NoteMetrics.h"
#include "platform/AccessibleControl.h"
#include "platform/Geometry.h"

#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QVariantAnimation;
class NoteWindow;

// One of the note window's three round buttons: a translucent white disc with
// a small dark glyph, painted at the opacity and blur its window gives it.
class WindowButton : public QWidget, public AccessibleControl
{
    Q_OBJECT
public:
    enum class Kind { Close, Minimize, Zoom };

    static constexpr int kDiameter = 14;
    // Room around the disc for the blur to spread into.
    static constexpr int kPad = 4;

    WindowButton(Kind kind, QWidget *parent);

    Kind kind() const { return m_kind; }
    // Minimise is shown but never acts; it still takes its clicks so a
    // click on it does not drag the window.
    bool isClickable() const { return m_clickable; }
    void setClickable(bool clickable) { m_clickable = clickable; }
    bool isAccessibleAvailable() const override { return m_clickable; }
    void pressFromKeyboard() override
    {
        if (m_clickable)
            emit clicked();
    }

    // What is on screen now, and the value the running animation ends at.
    double presentedOpacity() const { return m_opacity; }
    double presentedBlur() const { return m_blur; }
    double modelOpacity() const { return m_modelOpacity; }
    double modelBlur() const { return m_modelBlur; }

    void setPresented(double opacity, double blur);
    void setModel(double opacity, double blur);

signals:
    void clicked();
    void hoveredChanged(bool hovered);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class NoteWindow;
    Kind m_kind;
    bool m_clickable = true;
    bool m_pressed = false;
    bool m_showGlyph = false;
    double m_opacity = 0;
    double m_blur = 0;
    double m_modelOpacity = 0;
    double m_modelBlur = 0;
};

// The window of every note: frameless, translucent, without a taskbar entry.
// Where nothing would show through it (an X11 desktop without a compositing
// manager, where the server paints transparent pixels black) it is opaque
// instead, its corners cut by a window mask: the server then keeps no copy of
// its own of the window and composes nothing, which with hundreds of notes is
// most of its memory and a good part of its work.
// It keeps its own three window buttons (hidden until the pointer is over the
// note, then revealed with a fade and an unblur), never gets smaller than the
// note minimum, and is moved and resized with the platform's own interactive
// move and resize from its background and edges.
class NoteWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWindowButtonLeft = 16;
    static constexpr int kWindowButtonTopMargin = 16;
    static constexpr int kWindowButtonSpacing = 8;
    static constexpr int kResizeBand = 6;
    static constexpr int kShowDurationMs = 220;
    static constexpr int kHideDurationMs = 150;
    static constexpr int kActiveStateDurationMs = 200;

    explicit NoteWindow(QWidget *parent = nullptr);
    ~NoteWindow() override;

    // Whether windows made from now on are translucent: where the window
    // system shows it (asked once), unless set (tests; nullopt: ask again).
    static bool translucentByDefault();
    static void setTranslucentByDefault(std::optional<bool> translucent);
    bool isTranslucent() const { return m_translucent; }
    // The part of an opaque window of this size that is shown: the rounded
    // card, pixels whose centre lies inside it.
    static QRegion cornerMask(QSize size, double radius = notemetrics::kCornerRadius);

    // The widget that fills the window, under the buttons.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    WindowButton *button(WindowButton::Kind kind) const;

    // Frame in screen points (bottom-left origin); setting it keeps the
    // minimum size with the top edge held.
    geo::Rect frame() const;
    void setFrame(const geo::Rect &frame);

    // Fades the buttons in (0.22 s, blur 8 to 0) or out (0.15 s, blur 0 to 4).
    void setWindowButtonsVisible(bool visible);
    // Dims the close button while the application is inactive.
    void updateCloseButtonForActiveState();
    static double targetOpacity(WindowButton::Kind kind, bool applicationActive);

    // The running animations (null when none); tests drive them by time.
    QVariantAnimation *revealAnimation() const { return m_reveal; }
    QVariantAnimation *activeStateAnimation() const { return m_activeState; }

    // Whether the application counts as active (the real state by default).
    void setApplicationActiveQuery(std::function<bool()> query);
    bool isApplicationActive() const;

    // Which resize edges a point (window coordinates) lies on; none inside.
    Qt::Edges edgesAt(QPoint pos) const;
    // Starts an interactive move (no edges) or resize from a press at globalPos.
    void beginDrag(Qt::Edges edges, QPointF globalPos);
    void dragTo(QPointF globalPos);
    void endDrag();

signals:
    // The window is about to close (any way it closes).
    void willClose();
    // The size changed after the window was first shown.
    void resized();
    void moved();
    // The zoom button was clicked: the window is to fit its text.
    void zoomRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void layoutChrome();
    void stopAnimations();
    void applyPresentation();
    void setGlyphsShown(bool shown);

    bool m_translucent = true;
    QPointer<QWidget> m_content;
    std::array<WindowButton *, 3> m_buttons{};
    std::array<QWidget *, 8> m_grips{};
    QVariantAnimation *m_reveal = nullptr;
    QVariantAnimation *m_activeState = nullptr;
    // Per button: where the reveal runs from and to (opacity, blur).
    struct Run
    {
        double fromOpacity = 0, toOpacity = 0, fromBlur = 0, toBlur = 0;
    };
    std::array<Run, 3> m_runs{};
    std::function<bool()> m_isActive;

    // Fallback move/resize when the platform has no interactive one.
    bool m_dragging = false;
    Qt::Edges m_dragEdges;
    QPointF m_dragStart;
    QRect m_dragStartGeometry;
};
