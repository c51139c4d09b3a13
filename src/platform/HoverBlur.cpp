// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/HoverBlur.h"

#include "platform/Spring.h"

#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// Box widths whose three passes approximate a Gaussian of deviation sigma.
std::array<int, 3> boxRadii(double sigma)
{
    constexpr int n = 3;
    // Worked through for a blur radius of 12 pixels, so sigma 6: ideal is sqrt(145), about 12.04,
    // floored to 12 and lowered to the odd 11, with 13 as upper. m comes to 1.5 and rounds to 2,
    // so two passes use width 11 and one width 13: radii 5, 5 and 6.
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int lower = int(std::floor(ideal));
    // A box needs an odd width to have a centre pixel; an even one would shift the picture by half
    // a pixel per pass.
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m = (12 * sigma * sigma - n * lower * lower - 4.0 * n * lower - 3.0 * n) / (-4.0 * lower - 4);
    std::array<int, 3> radii{};
    for (int i = 0; i < n; ++i)
        radii[i] = ((i < std::lround(m)) ? lower : upper) / 2;
    return radii;
}

// One running-sum box pass over rows (or columns), treating everything
// beyond the edge as transparent.
void boxPass(QImage &img, int radius, bool horizontal)
{
    // A very small sigma gives width 1, hence radius 0, for which the pass would change nothing.
    if (radius <= 0)
        return;
    const int w = img.width();
    const int h = img.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    const int window = 2 * radius + 1;
    // The pass writes back into the image, while the running sum must still subtract the pixels as
    // they were; this copy keeps them.
    std::vector<QRgb> line(length);
    auto *bits = reinterpret_cast<QRgb *>(img.bits());
    const qsizetype stride = img.bytesPerLine() / 4;
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> QRgb & { return horizontal ? bits[l * stride + i] : bits[i * stride + l]; };
        for (int i = 0; i < length; ++i)
            line[i] = at(i);
        int sa = 0, sr = 0, sg = 0, sb = 0;
        auto add = [&](int i, int sign) {
            // Pixels outside add nothing, yet the division is still by the full window, which is
            // what makes the edges fade out.
            if (i < 0 || i >= length)
                return;
            const QRgb c = line[i];
            sa += sign * qAlpha(c);
            sr += sign * qRed(c);
            sg += sign * qGreen(c);
            sb += sign * qBlue(c);
        };
        for (int i = -radius; i <= radius; ++i)
            add(i, 1);
        // At each step the sums cover i - radius to i + radius of the copied line, so the cost per
        // pixel does not depend on the radius. Adding half the window before dividing rounds to
        // nearest. The channels are premultiplied, so transparent pixels do not bleed colour into
        // the average.
        for (int i = 0; i < length; ++i) {
            at(i) = qRgba((sr + window / 2) / window, (sg + window / 2) / window, (sb + window / 2) / window,
                          (sa + window / 2) / window);
            add(i - radius, -1);
            add(i + radius + 1, 1);
        }
    }
}

} // namespace

HoverBlurEffect::HoverBlurEffect(QObject *parent)
    : QGraphicsEffect(parent)
{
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

void HoverBlurEffect::setBlurRadius(qreal radiusPoints)
{
    // NaN and infinity become 0 here, as they would otherwise reach the padding and the box
    // widths.
    radiusPoints = std::isfinite(radiusPoints) ? std::max(0.0, radiusPoints) : 0.0;
    if (radiusPoints == m_blurRadius)
        return;
    m_blurRadius = radiusPoints;
    // Unlike opacity, the radius changes what boundingRectFor returns, so the framework has to be
    // told; a plain update() would leave the old bounds in use.
    updateBoundingRect();
    emit blurRadiusChanged(m_blurRadius);
}

void HoverBlurEffect::setState(const HoverBlurState &state)
{
    setOpacity(state.opacity);
    setBlurRadius(state.blur);
}

QRectF HoverBlurEffect::boundingRectFor(const QRectF &sourceRect) const
{
    // Three deviations hold all the visible spread.
    const qreal pad = std::ceil(m_blurRadius * 1.5);
    return sourceRect.adjusted(-pad, -pad, pad, pad);
}

QImage HoverBlurEffect::blurred(const QImage &image, qreal radiusPixels)
{
    QImage img = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Written as a negated comparison so that NaN also takes this way out. The image returned is
    // converted but not blurred.
    if (img.isNull() || !(radiusPixels > 0.25))
        return img;
    for (int r : boxRadii(radiusPixels / 2)) {
        boxPass(img, r, true);
        boxPass(img, r, false);
    }
    return img;
}

void HoverBlurEffect::draw(QPainter *painter)
{
    if (m_opacity <= 0)
        return;
    if (m_opacity >= 1 && m_blurRadius <= 0) {
        drawSource(painter);
        return;
    }
    // Through a pixmap in device pixels: a source painting itself straight
    // to the device would not honour our opacity.
    QPoint offset;
    // The padding gives the blur transparent room to spread into; without it the soft edge would
    // be cut off at the source's border.
    const PixmapPadMode pad = m_blurRadius > 0 ? PadToEffectiveBoundingRect : NoPad;
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, pad);
    if (source.isNull())
        return;
    // The radius is kept in points and blurred() wants pixels: 4 points at a ratio of 2 become 8
    // pixels.
    const qreal dpr = source.devicePixelRatio();
    QImage image = m_blurRadius > 0 ? blurred(source.toImage(), m_blurRadius * dpr) : source.toImage();
    image.setDevicePixelRatio(dpr);

    painter->save();
    painter->setOpacity(painter->opacity() * m_opacity);
    // The offset is in device coordinates, so the painter's own transform must not be applied on
    // top of it.
    painter->setWorldTransform(QTransform());
    painter->drawImage(offset, image);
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
    // isHidden() is true only for a widget hidden itself; one merely waiting for its parent to be
    // shown counts as shown.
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
    // Read before the old animation is deleted. A replacement put in during a run plays the same
    // stretch, m_from to m_to, from its beginning.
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
    // A hidden widget rests at blur 4 but its insertion starts at blur 12, hence the separate
    // start state. Hidden again halfway, at opacity 0.5 and blur 6, it runs from those values to
    // opacity 0 and blur 4.
    if (shown)
        m_from = atRest ? insertionFrom() : m_current;
    else
        m_from = atRest ? removalFrom() : m_current;
    m_to = shown ? insertionTo() : removalTo();

    // The widget must be visible for the fade in to be seen; on removal it stays visible until
    // settle() hides it.
    if (shown)
        m_target->show();
    m_animation->start();
    // A zero-length animation has already settled on the end state.
    if (isRunning())
        apply(m_from);
}

void HoverBlurTransition::finish()
{
    // Stopped first, because apply() drops the effect only when nothing is running.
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
    // An overshoot clamps to exactly this state in mid-run: progress 1.03 gives opacity 1.03 and
    // blur -0.36, kept as 1 and 0. The running check keeps the effect in place until settle()
    // instead of dropping and recreating it.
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
    // Emitted last, so a slot that asks for the next transition finds the widget and the state
    // already settled.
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
    // Another effect may have been set on the widget since; only our own is removed.
    if (m_effect && m_target && m_target->graphicsEffect() == m_effect)
        m_target->setGraphicsEffect(nullptr); // deletes it
    m_effect = nullptr;
}
