// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/WindowStacking.h"

#include "platform/WindowSystem.h"

#include <QApplication>
#include <QByteArray>
#include <QWidget>

#include <algorithm>

namespace stacking {

QList<Window> bottomToTop(const QList<Window> &raiseOrder, const std::optional<QList<quintptr>> &systemOrder)
{
    QList<Window> unlisted;
    QList<Window> ordered;
    if (systemOrder) {
        for (quintptr id : *systemOrder) {
            const auto it =
                std::find_if(raiseOrder.cbegin(), raiseOrder.cend(), [id](const Window &w) { return w.id == id; });
            if (it != raiseOrder.cend())
                ordered.append(*it);
        }
        for (const Window &w : raiseOrder) {
            if (!systemOrder->contains(w.id))
                unlisted.append(w);
        }
        return ordered + unlisted;
    }
    // The window system keeps pinned windows in a layer above the rest.
    for (const Window &w : raiseOrder) {
        if (!w.pinned)
            ordered.append(w);
    }
    for (const Window &w : raiseOrder) {
        if (w.pinned)
            ordered.append(w);
    }
    return ordered;
}

std::optional<quintptr> topmostAt(QPoint point, const QList<Window> &bottomToTop)
{
    for (auto it = bottomToTop.crbegin(); it != bottomToTop.crend(); ++it) {
        if (it->frame.contains(point))
            return it->id;
    }
    return std::nullopt;
}

} // namespace stacking

namespace {

bool counts(const QWidget *w)
{
    if (!w || !w->isWindow() || !w->isVisible())
        return false;
    switch (w->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
        return false;
    default:
        return true;
    }
}

} // namespace

WindowStacking &WindowStacking::shared()
{
    static WindowStacking *stacking = new WindowStacking; // lives as long as the process
    return *stacking;
}

void WindowStacking::setSystemOrderSource(SystemOrder source)
{
    m_hasSystemOrderSource = bool(source);
    m_systemOrder = std::move(source);
}

void WindowStacking::noteRaised(QWidget *window)
{
    m_raised.removeIf([window](const QPointer<QWidget> &w) { return w.isNull() || w == window; });
    m_raised.append(window);
}

QWidget *WindowStacking::ownerWindow(QWidget *window)
{
    QWidget *w = window ? window->window() : nullptr;
    while (w && w->parentWidget())
        w = w->parentWidget()->window();
    return w;
}

QWidget *WindowStacking::topmostAt(QPoint point)
{
    QList<QWidget *> candidates;
    int containing = 0;
    QWidget *only = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!counts(w))
            continue;
        candidates.append(w);
        if (w->geometry().contains(point)) {
            ++containing;
            only = w;
        }
    }
    if (containing < 2)
        return only;

    // Raise order: windows never seen raised at the bottom, then the rest as
    // they were raised.
    QList<QWidget *> raised;
    for (const QPointer<QWidget> &w : std::as_const(m_raised)) {
        if (w && candidates.contains(w.data()))
            raised.append(w.data());
    }
    QList<stacking::Window> windows;
    const auto add = [&windows](QWidget *w) {
        const QWidget *owner = ownerWindow(w);
        windows.append({quintptr(w), w->geometry(), owner && owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint)});
    };
    for (QWidget *w : std::as_const(candidates)) {
        if (!raised.contains(w))
            add(w);
    }
    for (QWidget *w : std::as_const(raised))
        add(w);

    // The system knows windows by their native ids.
    std::optional<QList<quintptr>> system = systemOrder();
    if (system) {
        QList<quintptr> byWidget;
        for (quintptr id : *system) {
            for (QWidget *w : std::as_const(candidates)) {
                if (quintptr(w->internalWinId()) == id)
                    byWidget.append(quintptr(w));
            }
        }
        system = byWidget.isEmpty() ? std::nullopt : std::optional(byWidget);
    }
    const std::optional<quintptr> top = stacking::topmostAt(point, stacking::bottomToTop(windows, system));
    return top ? reinterpret_cast<QWidget *>(*top) : nullptr;
}

std::optional<QList<quintptr>> WindowStacking::systemOrder() const
{
    if (m_hasSystemOrderSource)
        return m_systemOrder();
    return windowsystem::stackingOrder();
}

bool WindowStacking::isRestackEvent(const QByteArray &eventType, void *message)
{
    return windowsystem::isRestackEvent(eventType, message);
}
