// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WindowSystem.h"

#include "platform/x11/Xcb.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace windowsystem {
namespace {

// KWin's blur: a list of rectangles (x, y, width, height) on the window;
// the blur effect announces itself with a root window property of that name.
const char kBlurAtom[] = "_KDE_NET_WM_BLUR_BEHIND_REGION";

xcb_atom_t stackingAtom(xcb_connection_t *connection)
{
    static const xcb_atom_t atom = x11::internAtom(connection, "_NET_CLIENT_LIST_STACKING", false);
    return atom;
}

bool compositorRuns(xcb_connection_t *c)
{
    // A compositing manager owns this selection while it runs.
    const xcb_atom_t cm = x11::internAtom(c, "_NET_WM_CM_S0", false);
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, cm), nullptr), &std::free);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace

bool translucentWindowsShown()
{
    xcb_connection_t *c = x11::connection();
    return !c || compositorRuns(c);
}

bool blurBehindOffered()
{
    xcb_connection_t *c = x11::connection();
    if (!c)
        return false;
    const xcb_atom_t blur = x11::internAtom(c, kBlurAtom, true);
    if (blur == XCB_ATOM_NONE)
        return false;
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    if (!screens.rem)
        return false;
    const xcb_window_t root = screens.data->root;

    // No compositor, no blur, whatever a property says.
    if (!compositorRuns(c))
        return false;

    std::unique_ptr<xcb_list_properties_reply_t, decltype(&std::free)> props(
        xcb_list_properties_reply(c, xcb_list_properties(c, root), nullptr), &std::free);
    if (!props)
        return false;
    const xcb_atom_t *atoms = xcb_list_properties_atoms(props.get());
    const int count = xcb_list_properties_atoms_length(props.get());
    return std::find(atoms, atoms + count, blur) != atoms + count;
}

void setBlurBehind(WId id, const std::vector<std::uint32_t> &region)
{
    xcb_connection_t *c = x11::connection();
    if (!c || !id)
        return;
    const xcb_atom_t blur = x11::internAtom(c, kBlurAtom, false);
    if (blur == XCB_ATOM_NONE)
        return;
    // An empty list would blur the whole window, corners included.
    if (region.empty())
        xcb_delete_property(c, xcb_window_t(id), blur);
    else
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(id), blur, XCB_ATOM_CARDINAL, 32,
                            uint32_t(region.size()), region.data());
    xcb_flush(c);
}

std::optional<QList<quintptr>> stackingOrder()
{
    xcb_connection_t *connection = x11::connection();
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
}

bool isRestackEvent(const QByteArray &eventType, void *message)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    xcb_connection_t *connection = x11::connection();
    return connection && reinterpret_cast<const xcb_property_notify_event_t *>(event)->atom == stackingAtom(connection);
}

namespace {

xcb_window_t rootWindow(xcb_connection_t *c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

} // namespace

std::optional<quintptr> activeWindow()
{
    xcb_connection_t *c = x11::connection();
    if (!c)
        return std::nullopt;
    const xcb_atom_t atom = x11::internAtom(c, "_NET_ACTIVE_WINDOW", true);
    if (atom == XCB_ATOM_NONE)
        return std::nullopt;
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, rootWindow(c), atom, XCB_ATOM_WINDOW, 0, 1), nullptr),
        &std::free);
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32
        || xcb_get_property_value_length(reply.get()) < int(sizeof(xcb_window_t)))
        return std::nullopt;
    return quintptr(*static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get())));
}

std::optional<quintptr> frontWindowAt(int x, int y)
{
    xcb_connection_t *c = x11::connection();
    if (!c)
        return std::nullopt;
    const xcb_window_t root = rootWindow(c);
    // The root's child that contains the point is the topmost one there.
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> reply(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, root, root, int16_t(x), int16_t(y)), nullptr),
        &std::free);
    if (!reply)
        return std::nullopt;
    return quintptr(reply->child);
}

std::optional<quintptr> frontWindowOf(quintptr id)
{
    xcb_connection_t *c = x11::connection();
    if (!c || !id)
        return std::nullopt;
    const xcb_window_t root = rootWindow(c);
    auto window = xcb_window_t(id);
    // Up through the window manager's frames; a handful of steps at most.
    for (int depth = 0; depth < 16; ++depth) {
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr), &std::free);
        if (!tree)
            return std::nullopt;
        if (tree->parent == root || tree->parent == XCB_WINDOW_NONE)
            return quintptr(window);
        window = tree->parent;
    }
    return std::nullopt;
}

} // namespace windowsystem
