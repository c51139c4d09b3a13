// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/WindowStacking.h"

#include "platform/WindowSystem.h"

#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>

namespace stacking {

// Works out how the application's own windows lie on one another and which of them is in front at
// a point. WindowStacking::topmostAt collects the windows under the point, rules out the case
// where a foreign window covers them, and lets backToFront sort the rest. backToFront feeds this
// function, which works on plain values, with the raise order kept by noteRaised and the system's
// order when there is one. Injected sources can stand in for the system queries.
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
        // Windows the system did not list end up on top. Raise order 1, 2, 3 with system order 3,
        // 9, 1 gives 3, 1, 2; the unknown 9 is skipped.
        return ordered + unlisted;
    }
    // The window system keeps pinned windows in a layer above the rest.
    for (const Window &w : raiseOrder) {
        if (!w.pinned)
            ordered.append(w);
    }
    // Raise order is kept inside each layer: pinned A, then B, then C comes out as B, C, A.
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

// Popups and tooltips are never an answer of topmostAt, though coveredByOthers still recognises
// them as the application's own.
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

void WindowStacking::setSystemOrderSource(SystemOrder source)
{
    // Read before the move, which leaves the source unspecified. An empty source switches back to
    // asking the window system.
    m_hasSystemOrderSource = bool(source);
    m_systemOrder = std::move(source);
}

void WindowStacking::noteRaised(QWidget *window)
{
    // Dropping the old entry first keeps each window in the list once, with the latest raise last;
    // deleted widgets are swept out on the way.
    m_raised.removeIf([window](const QPointer<QWidget> &w) { return w.isNull() || w == window; });
    m_raised.append(window);
}

// Climbs from a dialog to the window it belongs to, so that backToFront puts a child window in the
// same pinned layer as its owner.
QWidget *WindowStacking::ownerWindow(QWidget *window)
{
    QWidget *w = window ? window->window() : nullptr;
    while (w && w->parentWidget())
        w = w->parentWidget()->window();
    return w;
}

void WindowStacking::setFrontWindowsSource(FrontWindows source)
{
    m_front = std::move(source);
    m_frontOf.clear();
}

std::optional<quintptr> WindowStacking::frontOf(QWidget *window, bool fresh)
{
    if (m_front.of)
        return m_front.of(window);
    // Unlike winId, internalWinId does not create a native window; zero means there is none yet.
    const quintptr id = quintptr(window->internalWinId());
    if (!id)
        return std::nullopt;
    // The window manager's frame around a window stays as long as the
    // window is mapped; asked again only when the answer does not match.
    if (!fresh) {
        if (const auto it = m_frontOf.constFind(id); it != m_frontOf.constEnd())
            return *it;
    }
    const std::optional<quintptr> front = windowsystem::frontWindowOf(id);
    if (front)
        m_frontOf.insert(id, *front);
    return front;
}

bool WindowStacking::coveredByOthers(QPoint point, const QList<QWidget *> &containing)
{
    std::optional<quintptr> front;
    if (m_front.at) {
        front = m_front.at(point);
    } else {
        // The system speaks in device pixels.
        const qreal ratio = qApp->devicePixelRatio();
        front = windowsystem::frontWindowAt(qRound(point.x() * ratio), qRound(point.y() * ratio));
    }
    // Without an answer about the front window, the point counts as not covered.
    if (!front)
        return false;
    // The first pass uses cached frames; only if nothing matches does the second ask the system
    // afresh, which also renews stale cache entries.
    for (bool fresh : {false, true}) {
        for (QWidget *w : containing) {
            if (frontOf(w, fresh) == front)
                return false;
        }
        // Our menus and tooltips over a note count as ours.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->geometry().contains(point) && !containing.contains(w)
                && frontOf(w, fresh) == front)
                return false;
        }
        // An injected source ignores fresh, so a second pass would only repeat the question.
        if (m_front.of)
            break;
    }
    return true;
}

QWidget *WindowStacking::topmostAt(QPoint point)
{
    QList<QWidget *> candidates;
    QList<QWidget *> containing;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!counts(w))
            continue;
        candidates.append(w);
        if (w->geometry().contains(point))
            containing.append(w);
    }
    if (containing.isEmpty() || coveredByOthers(point, containing))
        return nullptr;
    if (containing.size() < 2)
        return containing.first();

    const QList<QWidget *> ordered = backToFront(containing);
    for (auto it = ordered.crbegin(); it != ordered.crend(); ++it) {
        if ((*it)->geometry().contains(point))
            return *it;
    }
    return nullptr;
}

QList<QWidget *> WindowStacking::backToFront(const QList<QWidget *> &candidates)
{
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
    for (QWidget *w : candidates) {
        if (!raised.contains(w))
            add(w);
    }
    for (QWidget *w : std::as_const(raised))
        add(w);

    // The system knows windows by their native ids.
    std::optional<QList<quintptr>> system = systemOrder();
    // Translates native ids to widget pointers, the ids used in windows; foreign windows drop out.
    if (system) {
        QList<quintptr> byWidget;
        for (quintptr id : *system) {
            for (QWidget *w : candidates) {
                if (quintptr(w->internalWinId()) == id)
                    byWidget.append(quintptr(w));
            }
        }
        // No match must become nullopt: an empty list would make bottomToTop treat all windows as
        // unlisted and skip its rule that pinned ones lie on top.
        system = byWidget.isEmpty() ? std::nullopt : std::optional(byWidget);
    }
    QList<QWidget *> result;
    for (const stacking::Window &w : stacking::bottomToTop(windows, system))
        result.append(reinterpret_cast<QWidget *>(w.id));
    return result;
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
