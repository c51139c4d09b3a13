// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WindowShape.h"

#include "platform/WindowSystem.h"

#include <QBitmap>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace windowshape {

namespace {

// Gives a window its shape in one of two ways, chosen when keepShaped is called: a translucent
// background, or an opaque window with a mask looked after by a ShapeKeeper child. The keeper sets
// the mask when it is made and checks it again on every resize and show; reshape finds it by
// object name to do the same on request. A translucent window gets no keeper, so reshape finds
// nothing to do there. The override held here comes before the window system's cached answer.
std::optional<bool> &shownOverride()
{
    static std::optional<bool> value;
    return value;
}

constexpr const char *kKeeperName = "veltrop_shapeKeeper";

// Renews the mask of an opaque shaped window whenever its size changes.
class ShapeKeeper : public QObject
{
public:
    ShapeKeeper(QWidget *window, std::function<QPainterPath(const QSize &)> shapeFor)
        : QObject(window)
        , m_window(window)
        , m_shapeFor(std::move(shapeFor))
    {
        setObjectName(QString::fromLatin1(kKeeperName));
        window->installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            apply();
        return false;
    }

    void apply()
    {
        if (!m_window)
            return;
        const QSize size = m_window->size();
        const QRegion mask = maskFor(m_shapeFor(size), size);
        if (mask != m_window->mask())
            m_window->setMask(mask);
    }

private:
    QPointer<QWidget> m_window;
    std::function<QPainterPath(const QSize &)> m_shapeFor;
};

} // namespace

bool translucentShown()
{
    if (shownOverride())
        return *shownOverride();
    static const bool shown = windowsystem::translucentWindowsShown();
    return shown;
}

void setTranslucentShown(std::optional<bool> shown)
{
    shownOverride() = shown;
}

QRegion maskFor(const QPainterPath &shape, QSize size)
{
    if (size.isEmpty() || shape.isEmpty())
        return {};
    // Filled without anti-aliasing, a pixel is set where its centre lies inside.
    QBitmap bitmap(size);
    // A new bitmap's pixels are undefined; clearing them first leaves only the filled shape set.
    bitmap.clear();
    {
        // The inner scope ends the painting before the bitmap is turned into a region.
        QPainter p(&bitmap);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillPath(shape, Qt::color1);
    }
    return QRegion(bitmap);
}

void keepShaped(QWidget *window, std::function<QPainterPath(const QSize &)> shapeFor)
{
    if (!window)
        return;
    if (translucentShown()) {
        window->setAttribute(Qt::WA_TranslucentBackground);
        return;
    }
    // Opaque: the palette's background fills what the drawing leaves, and
    // the mask cuts away all but the shape.
    window->setAttribute(Qt::WA_TranslucentBackground, false);
    // The window is the keeper's parent and deletes it.
    new ShapeKeeper(window, std::move(shapeFor));
}

void reshape(QWidget *window)
{
    if (!window)
        return;
    // ShapeKeeper has no meta-object of its own to search by, so the cast relies on no other
    // direct child bearing this name.
    if (auto *keeper = window->findChild<QObject *>(QString::fromLatin1(kKeeperName), Qt::FindDirectChildrenOnly))
        static_cast<ShapeKeeper *>(keeper)->apply();
}

} // namespace windowshape
