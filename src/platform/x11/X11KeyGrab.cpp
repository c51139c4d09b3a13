// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DesktopKeys.h"

#include "platform/x11/Xcb.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QHash>
#include <QList>

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Takes key combinations for the whole desktop from the X server and calls back with the id of the
// one pressed. The constructor collects the root windows and reads the keyboard, on which
// keycodeFor() and lockVariants() depend. grab() turns a Qt key into a keycode and a modifier
// mask, asks for them on each root and keeps them in m_grabs under the id. nativeEventFilter()
// looks presses up in that table, and release() gives back what the table says was asked for.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

constexpr xcb_keysym_t kNumLockSym = 0xff7f;

// The X keysym of a Qt key; 0 for keys without one here.
xcb_keysym_t keysymFor(Qt::Key key)
{
    // Qt's letter keys have the codes of capitals, the unshifted X keysyms those of small letters:
    // Key_C gives 0x43 - 0x41 + 0x61 = 0x63, which is 'c'.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return xcb_keysym_t(key - Qt::Key_A + 'a');
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_Space && key <= Qt::Key_At)
        || (key >= Qt::Key_BracketLeft && key <= Qt::Key_QuoteLeft))
        return xcb_keysym_t(key); // Latin-1 keys share their codes
    // Function keys run in sequence on both sides: Key_F5 gives 0xffbe + 4 = 0xffc2.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return xcb_keysym_t(0xffbe + (key - Qt::Key_F1));
    static const QHash<int, xcb_keysym_t> named{
        {Qt::Key_Escape, 0xff1b},   {Qt::Key_Tab, 0xff09},    {Qt::Key_Backspace, 0xff08}, {Qt::Key_Return, 0xff0d},
        {Qt::Key_Enter, 0xff8d},    {Qt::Key_Insert, 0xff63}, {Qt::Key_Delete, 0xffff},    {Qt::Key_Pause, 0xff13},
        {Qt::Key_Print, 0xff61},    {Qt::Key_Home, 0xff50},   {Qt::Key_End, 0xff57},       {Qt::Key_Left, 0xff51},
        {Qt::Key_Up, 0xff52},       {Qt::Key_Right, 0xff53},  {Qt::Key_Down, 0xff54},      {Qt::Key_PageUp, 0xff55},
        {Qt::Key_PageDown, 0xff56},
    };
    return named.value(key, 0);
}

// Alt is taken as Mod1 and Meta as Mod4; other Qt modifiers, such as the keypad one, are dropped.
// Ctrl+Alt gives 0x04 | 0x08 = 0x0c.
uint16_t modifierMask(Qt::KeyboardModifiers modifiers)
{
    uint16_t mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

// Keys grabbed on every root window. A grab is for one exact set of
// modifiers, so each combination is taken four times: as is, with Num Lock,
// with Caps Lock and with both, or else it would stop working whenever
// either is on.
class X11KeyGrab : public DesktopKeys, public QAbstractNativeEventFilter
{
public:
    X11KeyGrab(xcb_connection_t *connection, std::function<void(int)> onPressed)
        : m_onPressed(std::move(onPressed))
        , m_connection(connection)
    {
        for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it))
            m_roots.append(it.data->root);
        readKeyboard();
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~X11KeyGrab() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
        if (m_connection && !xcb_connection_has_error(m_connection)) {
            // A copy of the ids, because release() erases from m_grabs while the loop runs.
            const QList<int> ids = m_grabs.keys();
            for (int id : ids)
                release(id);
            xcb_flush(m_connection);
        }
    }

    // Returns an empty string on success, else the reason. The id's earlier combination is
    // released first, so it is gone even when the new one fails.
    QString grab(int id, QKeyCombination key) override
    {
        release(id);
        const xcb_keysym_t sym = keysymFor(key.key());
        const xcb_keycode_t code = sym ? keycodeFor(sym) : 0;
        if (!code)
            return QStringLiteral("the keyboard has no such key");
        const uint16_t mods = modifierMask(key.keyboardModifiers());
        // All requests go out before the first answer is awaited. With Num Lock mapped and two
        // roots that is 4 x 2 = 8 cookies.
        QList<xcb_void_cookie_t> cookies;
        for (uint16_t extra : lockVariants()) {
            // The async modes keep pointer and keyboard events flowing during the grab; sync ones
            // would freeze them until the client let them go on.
            for (xcb_window_t root : std::as_const(m_roots))
                cookies.append(xcb_grab_key_checked(m_connection, 1, root, mods | extra, code, XCB_GRAB_MODE_ASYNC,
                                                    XCB_GRAB_MODE_ASYNC));
        }
        bool taken = false;
        bool failed = false;
        // Checking goes on after a failure: each error has to be fetched and freed, and a later
        // one may be the access error that decides the message.
        for (const xcb_void_cookie_t cookie : std::as_const(cookies)) {
            if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
                taken = taken || error->error_code == XCB_ACCESS;
                failed = true;
                std::free(error);
            }
        }
        // Entered before the outcome is looked at, since release() below works from this table.
        // Ungrabbing a variant the server refused has no effect.
        m_grabs.insert(id, {code, mods});
        if (!failed)
            return QString();
        // Half a combination would work only with some lock keys on: none at all.
        release(id);
        return taken ? QStringLiteral("another program uses it") : QStringLiteral("the X server refused it");
    }

    void release(int id) override
    {
        const auto it = m_grabs.constFind(id);
        if (it == m_grabs.constEnd())
            return;
        // Copied out first, as the iterator is invalid once the entry is erased.
        const Grab grab = *it;
        m_grabs.erase(it);
        // The variants must be the ones grab() used. They are, because m_numLock is set while
        // constructing and not changed later.
        for (uint16_t extra : lockVariants()) {
            for (xcb_window_t root : std::as_const(m_roots))
                xcb_ungrab_key(m_connection, grab.code, root, grab.mods | extra);
        }
        // xcb buffers requests; unflushed, the combination could stay taken until something else
        // is sent.
        xcb_flush(m_connection);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t" || !message)
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The top bit only marks events sent by another client; the lower seven hold the event
        // type.
        if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
            return false;
        const auto *press = static_cast<const xcb_key_press_event_t *>(message);
        // The grabs sit on the root windows, so a press reported to another window is not looked
        // up.
        if (!m_roots.contains(press->event))
            return false;
        // Drops Caps Lock, Num Lock and pointer button bits, so all variants match one entry: Ctrl
        // with Num Lock on Mod2, 0x04 | 0x10, compares as 0x04.
        const uint16_t mods =
            press->state & (XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4);
        for (auto it = m_grabs.cbegin(); it != m_grabs.cend(); ++it) {
            if (it->code == press->detail && it->mods == mods) {
                // The press made the keyboard ours until the key goes up:
                // given back now, so a window the action shows gets the
                // keyboard and keeps it.
                xcb_ungrab_keyboard(m_connection, press->time);
                xcb_flush(m_connection);
                m_onPressed(it.key());
                // The callback may call grab() or release() and so change m_grabs; the iterator
                // must not be used after it. If two ids share a combination, only the first one
                // found is reported.
                break;
            }
        }
        // Not consumed: the toolkit takes the event's time as the user's
        // latest, which lets the window it then shows have the keyboard.
        return false;
    }

private:
    // What one id holds. mods has no lock bits; lockVariants() adds them when grabbing and
    // ungrabbing.
    struct Grab
    {
        xcb_keycode_t code = 0;
        uint16_t mods = 0;
    };

    // The lock bits to add to a combination. With Num Lock on Mod2 they are 0, 0x02, 0x10 and
    // 0x12; without a Num Lock modifier only the first two, so nothing is grabbed twice.
    QList<uint16_t> lockVariants() const
    {
        QList<uint16_t> out{0, XCB_MOD_MASK_LOCK};
        if (m_numLock)
            out << m_numLock << uint16_t(m_numLock | XCB_MOD_MASK_LOCK);
        return out;
    }

    void readKeyboard()
    {
        const xcb_setup_t *setup = xcb_get_setup(m_connection);
        m_minCode = setup->min_keycode;
        // Both ends count: keycodes 8 to 255 make 248, which still fits the request's 8-bit count.
        const int count = setup->max_keycode - setup->min_keycode + 1;
        Reply<xcb_get_keyboard_mapping_reply_t> mapping(
            xcb_get_keyboard_mapping_reply(
                m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, uint8_t(count)), nullptr),
            &std::free);
        // Without a reply m_symsPerCode stays 0, keycodeFor() finds nothing and grab() reports a
        // missing key.
        if (mapping) {
            m_symsPerCode = mapping->keysyms_per_keycode;
            const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
            // Copied, because the array lies inside the reply, which is freed on return.
            m_syms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(mapping.get()));
        }
        // Num Lock is whichever modifier its key is mapped to (Mod2 mostly).
        Reply<xcb_get_modifier_mapping_reply_t> modifiers(
            xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr), &std::free);
        // Needs m_syms and m_symsPerCode, so the keyboard mapping has to be stored before this.
        const xcb_keycode_t numLock = keycodeFor(kNumLockSym);
        if (modifiers && numLock) {
            const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(modifiers.get());
            const int perModifier = modifiers->keycodes_per_modifier;
            // The reply has eight rows, Shift, Lock, Control and Mod1 to Mod5, each perModifier
            // codes long. The row number is the bit: a match in row 4 gives 1 << 4 = 0x10, Mod2.
            for (int mod = 0; mod < 8; ++mod) {
                for (int k = 0; k < perModifier; ++k) {
                    if (codes[mod * perModifier + k] == numLock)
                        m_numLock = uint16_t(1u << mod);
                }
            }
        }
    }

    // m_syms is one flat table with m_symsPerCode entries for each keycode, from m_minCode on.
    // With 7 per code and a first code of 8, a match at index 213 is 8 + 213 / 7 = 38. The first
    // match wins, at whatever shift level; 0 means none, as X keycodes start at 8.
    xcb_keycode_t keycodeFor(xcb_keysym_t sym) const
    {
        if (m_symsPerCode == 0)
            return 0;
        for (size_t i = 0; i < m_syms.size(); ++i) {
            if (m_syms[i] == sym)
                return xcb_keycode_t(m_minCode + int(i / m_symsPerCode));
        }
        return 0;
    }

    std::function<void(int)> m_onPressed;
    xcb_connection_t *m_connection;
    QList<xcb_window_t> m_roots;
    QHash<int, Grab> m_grabs;
    std::vector<xcb_keysym_t> m_syms;
    int m_symsPerCode = 0;
    int m_minCode = 0;
    uint16_t m_numLock = 0;
};

} // namespace

// Null when there is no X11 connection, which includes calls made before the application object
// exists. The connection is borrowed and not closed here.
std::unique_ptr<DesktopKeys> DesktopKeys::start(std::function<void(int)> onPressed)
{
    xcb_connection_t *connection = x11::connection();
    if (!connection)
        return nullptr;
    return std::make_unique<X11KeyGrab>(connection, std::move(onPressed));
}
