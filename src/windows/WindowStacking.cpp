#include "windows/WindowStacking.h"

#include <QApplication>
#include <QByteArray>
#include <QWidget>

#include <QtGui/qtguiglobal.h>

#include <algorithm>

// The X11 side needs Qt's xcb platform as well as the xcb headers.
#if defined(VELTROP_HAVE_XCB) && !QT_CONFIG(xcb)
#undef VELTROP_HAVE_XCB
#endif

#ifdef VELTROP_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <cstdlib>
#endif

namespace stacking {

QList<Window> bottomToTop(const QList<Window> &raiseOrder, const std::optional<QList<quintptr>> &systemOrder)
{
    QList<Window> unlisted;
    QList<Window> ordered;
    if (systemOrder) {
        for (quintptr id : *systemOrder) {
            const auto it = std::find_if(raiseOrder.cbegin(), raiseOrder.cend(),
                                         [id](const Window &w) { return w.id == id; });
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

#ifdef VELTROP_HAVE_XCB
xcb_connection_t *x11Connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t stackingAtom(xcb_connection_t *connection)
{
    static xcb_atom_t atom = [connection] {
        static const char name[] = "_NET_CLIENT_LIST_STACKING";
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    }();
    return atom;
}
#endif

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
        windows.append({quintptr(w), w->geometry(),
                        owner && owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint)});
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
#ifdef VELTROP_HAVE_XCB
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return std::nullopt;
    const xcb_atom_t atom = stackingAtom(connection);
    if (atom == XCB_ATOM_NONE)
        return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, atom, XCB_ATOM_WINDOW, 0, 1 << 16), nullptr);
    if (!reply)
        return std::nullopt;
    std::optional<QList<quintptr>> order;
    if (reply->type == XCB_ATOM_WINDOW && reply->format == 32) {
        const auto *ids = static_cast<const xcb_window_t *>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_window_t));
        order.emplace();
        for (int i = 0; i < count; ++i)
            order->append(quintptr(ids[i]));
    }
    std::free(reply);
    return order;
#else
    return std::nullopt;
#endif
}

bool WindowStacking::isRestackEvent(const QByteArray &eventType, void *message)
{
#ifdef VELTROP_HAVE_XCB
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    xcb_connection_t *connection = x11Connection();
    return connection
        && reinterpret_cast<const xcb_property_notify_event_t *>(event)->atom == stackingAtom(connection);
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
    return false;
#endif
}
