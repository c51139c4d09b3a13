#include "allnotes/ClickOutsideMonitor.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>

#include <QtGui/qtguiglobal.h>

#include <functional>

// The X11 side needs Qt's xcb platform as well as the xinput headers.
#if defined(VELTROP_HAVE_XINPUT) && !QT_CONFIG(xcb)
#undef VELTROP_HAVE_XINPUT
#endif

#ifdef VELTROP_HAVE_XINPUT
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>
#endif

#include <QList>

// Raw button presses from the X server, selected on every root window. Raw
// events reach us whatever window the press went to, grab nothing, and carry
// no position; the pointer position is read when one arrives.
class ClickOutsideMonitor::GlobalMonitor : public QAbstractNativeEventFilter
{
public:
    static std::unique_ptr<GlobalMonitor> install(std::function<void()> onPress);
    ~GlobalMonitor() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    GlobalMonitor() = default;
    std::function<void()> m_onPress;
#ifdef VELTROP_HAVE_XINPUT
    bool select(bool on);
    xcb_connection_t *m_connection = nullptr;
    QList<xcb_window_t> m_roots;
    quint8 m_opcode = 0;
#endif
};

#ifdef VELTROP_HAVE_XINPUT

std::unique_ptr<ClickOutsideMonitor::GlobalMonitor> ClickOutsideMonitor::GlobalMonitor::install(
    std::function<void()> onPress)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return nullptr;
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_input_id);
    if (!extension || !extension->present)
        return nullptr;
    std::unique_ptr<GlobalMonitor> monitor(new GlobalMonitor);
    monitor->m_onPress = std::move(onPress);
    monitor->m_connection = connection;
    monitor->m_opcode = extension->major_opcode;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it))
        monitor->m_roots.append(it.data->root);
    // The toolkit has already agreed an XI 2.x version on this connection; a
    // server without raw events refuses the selection, and we fall back.
    if (!monitor->select(true)) {
        monitor->select(false);
        return nullptr;
    }
    QCoreApplication::instance()->installNativeEventFilter(monitor.get());
    return monitor;
}

ClickOutsideMonitor::GlobalMonitor::~GlobalMonitor()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    if (m_connection && !xcb_connection_has_error(m_connection)) {
        select(false);
        xcb_flush(m_connection);
    }
}

bool ClickOutsideMonitor::GlobalMonitor::select(bool on)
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
            free(error);
            ok = false;
        }
    }
    return ok;
}

bool ClickOutsideMonitor::GlobalMonitor::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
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

#else

std::unique_ptr<ClickOutsideMonitor::GlobalMonitor> ClickOutsideMonitor::GlobalMonitor::install(
    std::function<void()>)
{
    return nullptr;
}

ClickOutsideMonitor::GlobalMonitor::~GlobalMonitor() = default;

bool ClickOutsideMonitor::GlobalMonitor::nativeEventFilter(const QByteArray &, void *, qintptr *)
{
    return false;
}

#endif

ClickOutsideMonitor::ClickOutsideMonitor(QWidget *panel, QObject *parent) : QObject(parent), m_panel(panel)
{
    QCoreApplication::instance()->installEventFilter(this);
    m_global = GlobalMonitor::install([this] { pressed(); });
}

ClickOutsideMonitor::~ClickOutsideMonitor()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool ClickOutsideMonitor::hasGlobalMonitor() const
{
    return m_global != nullptr;
}

bool ClickOutsideMonitor::globalMonitorBuiltIn()
{
#ifdef VELTROP_HAVE_XINPUT
    return true;
#else
    return false;
#endif
}

bool ClickOutsideMonitor::eventFilter(QObject *, QEvent *event)
{
    // A press may be seen several times on its way from the window to the
    // widget and its parents; reporting it more than once does no harm.
    if (event->type() == QEvent::MouseButtonPress) {
        const auto button = static_cast<QMouseEvent *>(event)->button();
        if (button == Qt::LeftButton || button == Qt::RightButton)
            pressed();
    }
    return false;
}

void ClickOutsideMonitor::pressed()
{
    if (!m_panel || !m_panel->isVisible())
        return;
    // Where the pointer is now, as the press's own position may be relative
    // to another window or screen.
    if (m_panel->frameGeometry().contains(QCursor::pos()))
        return;
    QMetaObject::invokeMethod(this, &ClickOutsideMonitor::clickedOutside, Qt::QueuedConnection);
}
