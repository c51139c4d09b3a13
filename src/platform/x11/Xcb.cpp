// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/Xcb.h"

#include <QGuiApplication>

#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace x11 {

// Hands out the xcb connection Qt already holds, which stays Qt's to close, and looks up atoms
// over a given connection.
xcb_connection_t *connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t *c, const char *name, bool onlyIfExists)
{
    // Each call waits for the server's answer. A failed request brings no reply and also gives
    // XCB_ATOM_NONE.
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, onlyIfExists, uint16_t(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(c, cookie, nullptr),
                                                                         &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace x11
