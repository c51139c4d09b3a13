// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Icons.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <cmath>
#include <memory>

// Turns the SVG drawings in the app's resources into pixmaps of a given size, pixel ratio and
// tint. Each drawing is parsed once into a renderer kept for the life of the process, and the
// finished pixmaps go through QPixmapCache, so a repeated request usually costs two lookups.
// Painting an icon goes through the same cached pixmaps. The tray picture shares the renderers but
// is kept out of the lookups by name, and is rendered untinted at several sizes.
static void initIconResources()
{
    // The resources live in a static library: make sure they are registered.
    Q_INIT_RESOURCE(icons);
}

namespace {

const QString menuBarIconName = QStringLiteral("MenuBarIcon");

QString pathOf(const QString &name)
{
    return QStringLiteral(":/icons/") + name + QStringLiteral(".svg");
}

// One parsed renderer per icon; parsing is the expensive part.
QSvgRenderer *rendererFor(const QString &name)
{
    static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    initIconResources();
    auto it = renderers.constFind(name);
    if (it != renderers.constEnd())
        return it->get();
    std::shared_ptr<QSvgRenderer> renderer;
    // A slash is refused so that a name cannot reach outside the icons folder.
    if (!name.isEmpty() && !name.contains(QLatin1Char('/')) && QFile::exists(pathOf(name))) {
        renderer = std::make_shared<QSvgRenderer>(pathOf(name));
        if (!renderer->isValid())
            renderer.reset();
    }
    // Failures are stored too, as null, so an unknown name is looked for on disk only once. The
    // raw pointers handed out stay valid because entries are never removed.
    renderers.insert(name, renderer);
    return renderer.get();
}

// Renders the black drawing at pixel size, then replaces its colour by tint
// while keeping its coverage.
QPixmap render(QSvgRenderer *renderer, QSize pixels, const QColor &tint)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        renderer->render(&p, QRectF(QPointF(0, 0), QSizeF(pixels)));
        if (tint.isValid()) {
            // SourceIn multiplies the tint by the alpha already there: an edge pixel half covered
            // ends up as the tint at half strength.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(image.rect(), tint);
        }
    }
    return QPixmap::fromImage(std::move(image));
}

} // namespace

QPixmap Icons::pixmap(const QString &name, QSizeF sizePt, const QColor &tint, qreal devicePixelRatio)
{
    // The negated test also catches NaN.
    if (!(devicePixelRatio > 0) || !std::isfinite(devicePixelRatio))
        devicePixelRatio = 1;
    const QSize pixels(qRound(sizePt.width() * devicePixelRatio), qRound(sizePt.height() * devicePixelRatio));
    // Rounded to whole pixels first: 18 points at a ratio of 1.5 give 27. At the upper limit of
    // 4096 a side, one image already takes 64 MiB.
    if (pixels.width() <= 0 || pixels.height() <= 0 || pixels.width() > 4096 || pixels.height() > 4096)
        return {};
    QSvgRenderer *renderer = name == menuBarIconName ? nullptr : rendererFor(name);
    if (!renderer)
        return {};

    // The ratio belongs in the key besides the pixel size: 20 points at ratio 1 and 10 points at
    // ratio 2 are both 20 pixels, but the pixmaps carry different ratios.
    const QString key = QStringLiteral("veltrop-icon:%1:%2x%3:%4:%5")
                            .arg(name)
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(tint.isValid() ? tint.rgba() : 0u, 8, 16, QLatin1Char('0'))
                            .arg(devicePixelRatio);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    QPixmap result = render(renderer, pixels, tint);
    result.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, result);
    return result;
}

void Icons::paint(QPainter &p, const QString &name, const QRectF &rect, const QColor &tint)
{
    if (rect.isEmpty())
        return;
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QPixmap pm = pixmap(name, rect.size(), tint, dpr);
    if (pm.isNull())
        return;
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The source rectangle is in the pixmap's own pixels, the target in logical units.
    p.drawPixmap(rect, pm, QRectF(QPointF(0, 0), QSizeF(pm.size())));
    p.restore();
}

bool Icons::exists(const QString &name)
{
    return name != menuBarIconName && rendererFor(name) != nullptr;
}

QStringList Icons::names()
{
    initIconResources();
    QStringList result;
    const QStringList files =
        QDir(QStringLiteral(":/icons")).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        const QString name = file.chopped(4);
        if (name != menuBarIconName)
            result << name;
    }
    return result;
}

QIcon Icons::menuBarIcon()
{
    QSvgRenderer *renderer = rendererFor(menuBarIconName);
    if (!renderer)
        return {};
    // Panels ask for anything from 16 to 64 pixels; give each its own
    // rendering instead of a scaled one.
    QIcon icon;
    for (int side : {16, 20, 22, 24, 32, 44, 48, 64})
        icon.addPixmap(render(renderer, QSize(side, side), QColor()));
    return icon;
}
