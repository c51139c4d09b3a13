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

// Interned at the first call and kept for the life of the process: isRestackEvent compares against
// it for every property change and would otherwise cost a round trip each time.
xcb_atom_t stackingAtom(xcb_connection_t *connection)
{
    static const xcb_atom_t atom = x11::internAtom(connection, "_NET_CLIENT_LIST_STACKING", false);
    return atom;
}

// Asks who owns the compositor selection of screen 0, which the S0 suffix names. A failed request
// counts as no compositor.
bool compositorRuns(xcb_connection_t *c)
{
    // A compositing manager owns this selection while it runs.
    const xcb_atom_t cm = x11::internAtom(c, "_NET_WM_CM_S0", false);
    // xcb hands out replies that the caller must free, which the pointer does on each way out.
    // With null for the error, a failure shows only as a null reply.
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, cm), nullptr), &std::free);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace

// Asked afresh at each call; without an X connection the answer is true.
bool translucentWindowsShown()
{
    xcb_connection_t *c = x11::connection();
    return !c || compositorRuns(c);
}

// Three things must hold: the blur atom is known, a compositor runs, and the first screen's root
// carries the property. An earlier failure spares the later round trips.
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
    // Only the property's presence counts; its value is not read.
    return std::find(atoms, atoms + count, blur) != atoms + count;
}

// Replaces the window's whole blur property, so nothing of an earlier region remains. The numbers
// go out flat: one rectangle 0, 0, 200, 100 is four 32-bit items.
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
    // xcb queues requests in a buffer; without the flush this one could wait there until something
    // else is sent.
    xcb_flush(c);
}

// Copies the window manager's list from the root window. No value means the order is unknown,
// while an empty list means the property is there and names no windows.
std::optional<QList<quintptr>> stackingOrder()
{
    xcb_connection_t *connection = x11::connection();
    if (!connection)
        return std::nullopt;
    const xcb_atom_t atom = stackingAtom(connection);
    if (atom == XCB_ATOM_NONE)
        return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // The length is counted in 32-bit units, so this reads at most 65536 ids.
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, atom, XCB_ATOM_WINDOW, 0, 1 << 16), nullptr);
    if (!reply)
        return std::nullopt;
    std::optional<QList<quintptr>> order;
    // A property that does not exist comes back with type none and format 0, which leaves order
    // without a value.
    if (reply->type == XCB_ATOM_WINDOW && reply->format == 32) {
        const auto *ids = static_cast<const xcb_window_t *>(xcb_get_property_value(reply));
        // The value length is in bytes: 40 bytes make ten ids.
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
    // The top bit marks events that a client sent with SendEvent; masked off, those are recognised
    // as well.
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    xcb_connection_t *connection = x11::connection();
    // Only the atom is compared, not the window the property changed on.
    return connection && reinterpret_cast<const xcb_property_notify_event_t *>(event)->atom == stackingAtom(connection);
}

namespace {

// Reads the first 32-bit item of a property. A failed request, a missing property and one of
// another type or format all give no value, so callers handle one kind of failure.
std::optional<std::uint32_t> cardinal(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, false, window, property, type, 0, 1), nullptr), &std::free);
    // An existing property may be empty; without the length check the read below would run past
    // its value.
    if (!reply || reply->type != type || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    return *static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
}

xcb_window_t rootWindow(xcb_connection_t *c)
{
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    return screens.rem ? screens.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

// An unknown atom, a missing property or no root all count as not showing the desktop.
bool showingDesktop(xcb_connection_t *c)
{
    const xcb_atom_t showing = x11::internAtom(c, "_NET_SHOWING_DESKTOP", true);
    const xcb_window_t root = rootWindow(c);
    if (showing == XCB_ATOM_NONE || root == XCB_WINDOW_NONE)
        return false;
    const auto value = cardinal(c, root, showing, XCB_ATOM_CARDINAL);
    return value && *value != 0;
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
    // These cases mean the system does not say, unlike the zeros returned below, which say that no
    // window has the keyboard.
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32
        || xcb_get_property_value_length(reply.get()) < int(sizeof(xcb_window_t)))
        return std::nullopt;
    const xcb_window_t active = *static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
    if (active == XCB_WINDOW_NONE)
        return quintptr(0);
    // A window manager may leave the id of a window that is gone (its program
    // ended) or unmapped: that one has the keyboard of nobody.
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, active), nullptr), &std::free);
    // Viewable means that the window and all its ancestors are mapped. A window that is gone
    // answers with an error, seen here as a null reply.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return quintptr(0);
    return quintptr(active);
}

// Translating from the root to the root leaves the point where it is; the request is made for the
// child window that the reply names along the way.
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
    // The child is 0 when no mapped child of the root contains the point.
    return quintptr(reply->child);
}

// Climbs from parent to parent until the next one up is the root. For a client inside a frame, the
// first pass moves to the frame, and the second finds the root above it and returns the frame.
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
        // The root has no parent, so asking about the root itself gives the root back.
        if (tree->parent == root || tree->parent == XCB_WINDOW_NONE)
            return quintptr(window);
        window = tree->parent;
    }
    // Still not below the root after 16 steps: no answer rather than some window halfway up.
    return std::nullopt;
}

bool isHiddenByWindowManager(WId id)
{
    xcb_connection_t *c = x11::connection();
    if (!c || !id)
        return false;
    // ICCCM: 3 is IconicState, what minimising leaves.
    const xcb_atom_t wmState = x11::internAtom(c, "WM_STATE", true);
    if (wmState != XCB_ATOM_NONE) {
        // The property's type is the WM_STATE atom itself, hence the same atom twice; the state is
        // its first item.
        if (const auto state = cardinal(c, xcb_window_t(id), wmState, wmState); state && *state == 3)
            return true;
    }
    // Showing the desktop, a window manager may take windows down and leave
    // their state as it was.
    if (!showingDesktop(c))
        return false;
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, xcb_window_t(id)), nullptr), &std::free);
    // Being unmapped counts as hidden only in this mode; at other times the window may simply not
    // have been shown. A failed request counts as not hidden.
    return attributes && attributes->map_state != XCB_MAP_STATE_VIEWABLE;
}

void stopShowingDesktop()
{
    xcb_connection_t *c = x11::connection();
    if (!c || !showingDesktop(c))
        return;
    const xcb_window_t root = rootWindow(c);
    // EWMH: what a pager sends to end "show desktop"; the windows it hid come back.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = root;
    event.type = x11::internAtom(c, "_NET_SHOWING_DESKTOP", false);
    // 0 asks for the mode to end; 1 would ask for it to start.
    event.data.data32[0] = 0;
    // The window manager selects these substructure events on the root window, so a message sent
    // there with these masks reaches it.
    xcb_send_event(c, false, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(c);
}

// Compares the workspace shown now with the window's own and sends a message only when they
// differ: with 2 shown and the window on 0, it asks for 2.
void moveToCurrentDesktop(WId id)
{
    xcb_connection_t *c = x11::connection();
    if (!c || !id)
        return;
    const xcb_window_t root = rootWindow(c);
    const xcb_atom_t current = x11::internAtom(c, "_NET_CURRENT_DESKTOP", true);
    const xcb_atom_t desktop = x11::internAtom(c, "_NET_WM_DESKTOP", true);
    if (root == XCB_WINDOW_NONE || current == XCB_ATOM_NONE || desktop == XCB_ATOM_NONE)
        return;
    const auto now = cardinal(c, root, current, XCB_ATOM_CARDINAL);
    // This may have no value, as the window manager need not have set the property yet; the
    // request is then sent all the same.
    const auto on = cardinal(c, xcb_window_t(id), desktop, XCB_ATOM_CARDINAL);
    // 0xFFFFFFFF: on every workspace already.
    if (!now || (on && (*on == *now || *on == 0xFFFFFFFFu)))
        return;
    // EWMH: the window manager moves a mapped window when asked by a message
    // to the root window; source 1 is an application.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    // Names the window to move, though the message itself goes to the root.
    event.window = xcb_window_t(id);
    event.type = desktop;
    event.data.data32[0] = *now;
    event.data.data32[1] = 1;
    xcb_send_event(c, false, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(c);
}

void setTaskbarAndWorkspaces(WId id, bool skipTaskbar, bool allDesktops)
{
    xcb_connection_t *c = x11::connection();
    if (!c || !id)
        return;
    const xcb_window_t root = rootWindow(c);
    // Builds and sends one message about the window; a, b and d fill the first three data items.
    // _NET_WM_DESKTOP takes its source in the second item, so those calls pass 1 as b.
    auto send = [c, root, id](xcb_atom_t type, uint32_t a, uint32_t b, uint32_t d) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = xcb_window_t(id);
        event.type = type;
        event.data.data32[0] = a;
        event.data.data32[1] = b;
        event.data.data32[2] = d;
        event.data.data32[3] = 1; // from an application
        xcb_send_event(c, false, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
    };
    // EWMH: _NET_WM_STATE with 1 adds, 0 removes; two states per message.
    send(x11::internAtom(c, "_NET_WM_STATE", false), skipTaskbar ? 1 : 0,
         x11::internAtom(c, "_NET_WM_STATE_SKIP_TASKBAR", false),
         x11::internAtom(c, "_NET_WM_STATE_SKIP_PAGER", false));
    // 0xFFFFFFFF: every workspace. Taken off them, it stays on the one shown now.
    const xcb_atom_t desktop = x11::internAtom(c, "_NET_WM_DESKTOP", false);
    // With no value the comparison is false, so a window without the property counts as not being
    // on every workspace.
    const bool onAll = cardinal(c, xcb_window_t(id), desktop, XCB_ATOM_CARDINAL) == 0xFFFFFFFFu;
    // Nothing is sent when the window is already as asked: one on workspace 2 alone stays there
    // when allDesktops is false.
    if (allDesktops && !onAll) {
        send(desktop, 0xFFFFFFFFu, 1, 0);
    } else if (!allDesktops && onAll) {
        const xcb_atom_t current = x11::internAtom(c, "_NET_CURRENT_DESKTOP", true);
        // If the current workspace cannot be read there is no number to send, and the window stays
        // on all of them.
        if (const auto now = current == XCB_ATOM_NONE ? std::nullopt : cardinal(c, root, current, XCB_ATOM_CARDINAL))
            send(desktop, *now, 1, 0);
    }
    // One flush sends out whatever messages were queued above.
    xcb_flush(c);
}

} // namespace windowsystem
