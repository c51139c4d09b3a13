#include "platform/HoverBlur.h"

#include "platform/Spring.h"

#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>

HoverBlurEffect::HoverBlurEffect(QObject *parent)
    : QGraphicsBlurEffect(parent)
{
    // Quality over speed: the blurred views are small and the blur is short.
    setBlurHints(QGraphicsBlurEffect::QualityHint);
    setBlurRadius(0);
}

void HoverBlurEffect::setOpacity(qreal opacity)
{
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
    emit opacityChanged(m_opacity);
}

void HoverBlurEffect::setState(const HoverBlurState &state)
{
    setOpacity(state.opacity);
    setBlurRadius(std::max(0.0, state.blur));
}

void HoverBlurEffect::draw(QPainter *painter)
{
    if (m_opacity <= 0)
        return;
    if (m_opacity >= 1) {
        QGraphicsBlurEffect::draw(painter);
        return;
    }
    painter->save();
    painter->setOpacity(painter->opacity() * m_opacity);
    if (blurRadius() > 0) {
        // The blur draws the source as a pixmap, which honours the opacity.
        QGraphicsBlurEffect::draw(painter);
    } else {
        // Unblurred, the source would paint itself straight to the device,
        // past our opacity: go through a pixmap as well.
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
        if (!pixmap.isNull()) {
            painter->setWorldTransform(QTransform());
            painter->drawPixmap(offset, pixmap);
        }
    }
    painter->restore();
}

namespace {

double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

} // namespace

HoverBlurTransition::HoverBlurTransition(QWidget *target, QPointF anchor)
    : QObject(target)
    , m_target(target)
    , m_anchor(anchor)
{
    m_shown = target && !target->isHidden();
    m_current = m_shown ? insertionTo() : removalTo();
    m_from = m_to = m_current;
    setAnimation(new SpringAnimation(0.32, 0.82));
}

HoverBlurTransition::~HoverBlurTransition()
{
    if (m_animation)
        m_animation->stop();
}

void HoverBlurTransition::setAnimation(QVariantAnimation *animation)
{
    if (!animation || animation == m_animation)
        return;
    const bool wasRunning = isRunning();
    if (m_animation) {
        m_animation->stop();
        delete m_animation;
    }
    m_animation = animation;
    m_animation->setParent(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { applyProgress(value.toDouble()); });
    connect(m_animation, &QAbstractAnimation::finished, this, &HoverBlurTransition::settle);
    if (wasRunning)
        m_animation->start();
}

bool HoverBlurTransition::isRunning() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

void HoverBlurTransition::setShown(bool shown)
{
    if (!m_target || shown == m_shown)
        return;
    m_shown = shown;
    m_animation->stop();

    // A running transition turns round from where it is; one at rest starts
    // from the state the table gives.
    const bool atRest = m_current == (shown ? removalTo() : insertionTo());
    if (shown)
        m_from = atRest ? insertionFrom() : m_current;
    else
        m_from = atRest ? removalFrom() : m_current;
    m_to = shown ? insertionTo() : removalTo();

    if (shown)
        m_target->show();
    m_animation->start();
    // A zero-length animation has already settled on the end state.
    if (isRunning())
        apply(m_from);
}

void HoverBlurTransition::finish()
{
    if (m_animation)
        m_animation->stop();
    apply(m_to);
    settle();
}

void HoverBlurTransition::setShownImmediately(bool shown)
{
    if (m_animation)
        m_animation->stop();
    m_shown = shown;
    m_from = m_to = shown ? insertionTo() : removalTo();
    apply(m_to);
    settle();
}

void HoverBlurTransition::applyProgress(double progress)
{
    // Only the animation's own run moves the widget, not the start and end
    // values being set on it.
    if (!isRunning())
        return;
    apply({lerp(m_from.opacity, m_to.opacity, progress), 1.0, lerp(m_from.blur, m_to.blur, progress)});
}

void HoverBlurTransition::apply(const HoverBlurState &state)
{
    // A spring overshoots: an opacity above 1 or a negative blur means nothing.
    m_current = {std::clamp(state.opacity, 0.0, 1.0), 1.0, std::max(0.0, state.blur)};
    if (!m_target)
        return;
    if (m_current == insertionTo() && !isRunning()) {
        dropEffect();
        return;
    }
    ensureEffect()->setState(m_current);
}

void HoverBlurTransition::settle()
{
    m_current = m_to;
    if (!m_target) {
        emit finished(m_shown);
        return;
    }
    if (m_shown) {
        m_target->show();
        dropEffect();
    } else {
        m_target->hide();
        // Keep the removal's last look for the next insertion to start from;
        // a hidden widget paints nothing anyway.
        ensureEffect()->setState(m_current);
    }
    emit finished(m_shown);
}

HoverBlurEffect *HoverBlurTransition::ensureEffect()
{
    if (!m_effect) {
        auto *effect = new HoverBlurEffect;
        effect->setAnchor(m_anchor);
        m_target->setGraphicsEffect(effect); // the widget owns it from here
        m_effect = effect;
    }
    return m_effect;
}

void HoverBlurTransition::dropEffect()
{
    if (m_effect && m_target && m_target->graphicsEffect() == m_effect)
        m_target->setGraphicsEffect(nullptr); // deletes it
    m_effect = nullptr;
}
