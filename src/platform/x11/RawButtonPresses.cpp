// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/GlobalPresses.h"

#include "platform/x11/Xcb.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QList>

#include <xcb/xinput.h>

#include <cstdlib>
#include <utility>

namespace {

// Raw button presses from the X server, selected on every root window. Raw
// events reach us whatever window the press went to, grab nothing, and carry
// no position.
class RawButtonPresses : public GlobalPresses, public QAbstractNativeEventFilter
{
public:
    RawButtonPresses(xcb_connection_t *connection, quint8 opcode, std::function<void()> onPress)
        : m_onPress(std::move(onPress))
        , m_connection(connection)
        , m_opcode(opcode)
    {
        for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it))
            m_roots.append(it.data->root);
    }

    ~RawButtonPresses() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
        if (m_connection && !xcb_connection_has_error(m_connection)) {
            select(false);
            xcb_flush(m_connection);
        }
    }

    bool select(bool on)
    {
        struct
        {
            xcb_input_event_mask_t head;
            uint32_t mask;
        } mask{};
        mask.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
        mask.head.mask_len = 1;
        mask.mask = on ? XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS : 0;
        bool ok = true;
        for (xcb_window_t root : std::as_const(m_roots)) {
            const xcb_void_cookie_t cookie = xcb_input_xi_select_events_checked(m_connection, root, 1, &mask.head);
            if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
                std::free(error);
                ok = false;
            }
        }
        return ok;
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t" || !message)
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
            return false;
        const auto *generic = static_cast<const xcb_ge_generic_event_t *>(message);
        if (generic->extension != m_opcode || generic->event_type != XCB_INPUT_RAW_BUTTON_PRESS)
            return false;
        const auto *raw = static_cast<const xcb_input_raw_button_press_event_t *>(message);
        // Left and right only: 2 is the middle button, 4 to 7 are wheel steps.
        if (raw->detail == 1 || raw->detail == 3)
            m_onPress();
        return false; // never consumed: the toolkit sees everything it would have
    }

private:
    std::function<void()> m_onPress;
    xcb_connection_t *m_connection;
    QList<xcb_window_t> m_roots;
    quint8 m_opcode;
};

} // namespace

std::unique_ptr<GlobalPresses> GlobalPresses::start(std::function<void()> onPress)
{
    xcb_connection_t *connection = x11::connection();
    if (!connection)
        return nullptr;
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_input_id);
    if (!extension || !extension->present)
        return nullptr;
    auto presses = std::make_unique<RawButtonPresses>(connection, extension->major_opcode, std::move(onPress));
    // The toolkit has already agreed an XI 2.x version on this connection; a
    // server without raw events refuses the selection, and we fall back.
    if (!presses->select(true)) {
        presses->select(false);
        return nullptr;
    }
    QCoreApplication::instance()->installNativeEventFilter(presses.get());
    return presses;
}

bool GlobalPresses::builtIn()
{
    return true;
}
