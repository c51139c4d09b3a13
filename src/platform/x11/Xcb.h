// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <xcb/xcb.h>

// The X server connection of Qt's xcb platform, shared by the X11 parts.
namespace x11 {

// Null when the app does not run on X11.
xcb_connection_t *connection();
// The atom of name; XCB_ATOM_NONE when onlyIfExists and the server has none.
xcb_atom_t internAtom(xcb_connection_t *c, const char *name, bool onlyIfExists);

} // namespace x11
