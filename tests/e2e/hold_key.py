# SPDX-License-Identifier: GPL-3.0-or-later
"""Holds a key combination for the whole display, as another program's
desktop shortcut would: `hold_key.py ctrl+alt+h`. Prints "held" once the X
server has granted the grab, then keeps it until killed."""
import ctypes
import signal
import sys

MODIFIERS = {"shift": 1 << 0, "ctrl": 1 << 2, "alt": 1 << 3, "super": 1 << 6}
GRAB_MODE_ASYNC = 1


def main():
    *mods, key = sys.argv[1].lower().split("+")
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XStringToKeysym.restype = ctypes.c_ulong
    x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x11.XKeysymToKeycode.restype = ctypes.c_ubyte
    x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int,
                             ctypes.c_int, ctypes.c_int]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("hold_key: no display")
    code = x11.XKeysymToKeycode(display, x11.XStringToKeysym(key.encode()))
    mask = 0
    for m in mods:
        mask |= MODIFIERS[m]
    # A failed grab ends this program through Xlib's default error handler.
    x11.XGrabKey(display, code, mask, x11.XDefaultRootWindow(display), 1, GRAB_MODE_ASYNC, GRAB_MODE_ASYNC)
    x11.XSync(display, 0)
    print("held", flush=True)
    signal.sigwait({signal.SIGTERM, signal.SIGINT})


if __name__ == "__main__":
    main()
