// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QGraphicsEffect>
#include <QImage>
#include <QPointF>
#include <QPointer>

class QVariantAnimation;
class QWidget;

// One state of the hover blur: opacity 0..1, uniform scale and blur radius in
// points. Scale is always 1 in the states used, so the anchor has no effect.
struct HoverBlurState
{
    double opacity = 1;
    double scale = 1;
    double blur = 0;
    friend bool operator==(const HoverBlurState &, const HoverBlurState &) = default;
};

// Draws its source at an opacity and through a Gaussian blur that spreads
// the edges into transparency. The blur radius is in points: at any device
// pixel ratio it looks the same. Its visible spread is about the radius
// (standard deviation radius / 2). The anchor is carried for completeness;
// scale stays 1, so the source never changes size or position.
class HoverBlurEffect : public QGraphicsEffect
{
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity NOTIFY opacityChanged)
    Q_PROPERTY(qreal blurRadius READ blurRadius WRITE setBlurRadius NOTIFY blurRadiusChanged)
public:
    explicit HoverBlurEffect(QObject *parent = nullptr);

    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity);

    qreal blurRadius() const { return m_blurRadius; }
    void setBlurRadius(qreal radiusPoints);

    QPointF anchor() const { return m_anchor; }
    void setAnchor(QPointF unitPoint) { m_anchor = unitPoint; }

    HoverBlurState state() const { return {m_opacity, 1.0, m_blurRadius}; }
    void setState(const HoverBlurState &state);

    QRectF boundingRectFor(const QRectF &sourceRect) const override;

    // image blurred with the given radius in pixels (standard deviation
    // radius / 2), transparent beyond its edges. Premultiplied ARGB out.
    static QImage blurred(const QImage &image, qreal radiusPixels);

signals:
    void opacityChanged(qreal opacity);
    void blurRadiusChanged(qreal radius);

protected:
    void draw(QPainter *painter) override;

private:
    qreal m_opacity = 1;
    qreal m_blurRadius = 0;
    QPointF m_anchor{0.5, 0.5};
};

// Brings a widget into view out of a strong blur while fading it in, and
// takes it out through a light blur while fading it out. The widget's size
// and position are never touched. While the widget rests fully shown it has
// no graphics effect at all, so it paints as cheaply and sharply as before.
// The transition owns the widget's graphics effect slot while it runs.
class HoverBlurTransition : public QObject
{
    Q_OBJECT
public:
    // anchor in unit coordinates of the widget ((1, 0.5) = trailing edge).
    // The widget's current visibility is taken as the starting state.
    explicit HoverBlurTransition(QWidget *target, QPointF anchor = {1.0, 0.5});
    ~HoverBlurTransition() override;

    // Replaces the driving animation (taken over, deleted with the
    // transition). It must run its value from 0.0 to 1.0; its start and end
    // values are set by the transition. Default: SpringAnimation 0.32 / 0.82.
    void setAnimation(QVariantAnimation *animation);
    QVariantAnimation *animation() const { return m_animation; }

    // Shows (insertion) or hides (removal) the widget with the transition.
    // Asking for the state already reached or under way does nothing.
    // Interrupting a running transition starts from where it is.
    void setShown(bool shown);
    void show() { setShown(true); }
    void hide() { setShown(false); }

    // Without animation: jumps to the end state of the running (or last)
    // transition.
    void finish();
    // Without animation: puts the widget in the shown or hidden rest state.
    void setShownImmediately(bool shown);

    bool isShown() const { return m_shown; } // the state asked for last
    bool isRunning() const;
    HoverBlurState currentState() const { return m_current; }
    QPointF anchor() const { return m_anchor; }
    // The effect set on the widget; null while the widget rests fully shown.
    HoverBlurEffect *effect() const { return m_effect; }

    static HoverBlurState insertionFrom() { return {0.0, 1.0, 12.0}; }
    static HoverBlurState insertionTo() { return {1.0, 1.0, 0.0}; }
    static HoverBlurState removalFrom() { return {1.0, 1.0, 0.0}; }
    static HoverBlurState removalTo() { return {0.0, 1.0, 4.0}; }

signals:
    // The transition reached its end state (shown at rest or hidden).
    void finished(bool shown);

private:
    void applyProgress(double progress);
    void apply(const HoverBlurState &state);
    void settle();
    HoverBlurEffect *ensureEffect();
    void dropEffect();

    QPointer<QWidget> m_target;
    QPointF m_anchor;
    QVariantAnimation *m_animation = nullptr;
    QPointer<HoverBlurEffect> m_effect;
    HoverBlurState m_from;
    HoverBlurState m_to;
    HoverBlurState m_current;
    bool m_shown = false;
};
