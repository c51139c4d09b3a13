# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives the real Veltrop binary under Xvfb with openbox and xdotool.

Each App gets its own X display, data folder (XDG_DATA_HOME) and runtime
folder, so tests never touch a user's notes and never see each other.
"""
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

VELTROP = os.environ.get("VELTROP_BIN", os.path.join(os.path.dirname(__file__), "../../build/veltrop"))


def wait_for(condition, timeout=20.0, interval=0.05, what="condition"):
    """Polls until condition() is truthy; returns its value or raises."""
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        try:
            last = condition()
        except Exception as exc:  # a window may vanish between calls
            last = exc
        if last and not isinstance(last, Exception):
            return last
        time.sleep(interval)
    raise AssertionError(f"timed out waiting for {what} (last: {last!r})")


class Display:
    """An Xvfb server on a free display number with openbox managing it."""

    def __init__(self, width=1440, height=900, wm=True):
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.name = f":{number}"
        self.width, self.height = width, height
        self.tray = None
        env = dict(os.environ, DISPLAY=self.name)
        # wm=False: a bare X server, where nothing moves or stacks windows but the app.
        self.wm = None
        if wm:
            try:
                self._start_wm(env)
            except BaseException:
                # Nothing of a display that failed may outlive the test.
                self.close()
                raise

    def _start_wm(self, env):
        # Under load openbox can take a while; one that died early is started again.
        for attempt in range(2):
            self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_for(lambda: self._wm_ready() or self.wm.poll() is not None, 45, what="openbox")
            if self._wm_ready():
                return
        raise RuntimeError("openbox did not start")

    def _wm_ready(self):
        env = dict(os.environ, DISPLAY=self.name)
        out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                             capture_output=True, text=True).stdout
        return "window id" in out

    def xdotool(self, *args, check=True):
        env = dict(os.environ, DISPLAY=self.name)
        result = subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True)
        if result.returncode != 0:
            if check:
                raise RuntimeError(f"xdotool {' '.join(args)} failed: {result.stderr.strip()}")
            return None
        return result.stdout.strip()

    def start_tray(self):
        """A system tray (trayer, an XEmbed tray) along the top edge, as a desktop panel has."""
        env = dict(os.environ, DISPLAY=self.name)
        self.tray = subprocess.Popen(["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                                      "--height", "24", "--SetDockType", "true", "--expand", "true"],
                                     env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: self.xdotool("search", "--onlyvisible", "--class", "trayer", check=False), 30,
                 what="the tray")

    def screenshot(self, path):
        env = dict(os.environ, DISPLAY=self.name)
        subprocess.run(["import", "-window", "root", path], env=env, check=False)

    def close(self):
        for proc in (self.tray, self.wm, self.xvfb):
            if proc is None or proc.poll() is not None:
                continue
            proc.terminate()
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()


class App:
    """One Veltrop process with its own folders on a Display."""

    def __init__(self, display, notes=None, root=None):
        self.display = display
        self.root = root or tempfile.mkdtemp(prefix="veltrop-e2e-")
        self.data = os.path.join(self.root, "data")
        self.runtime = os.path.join(self.root, "run")
        os.makedirs(os.path.join(self.data, "Veltrop"), exist_ok=True)
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)
        self.notes_path = os.path.join(self.data, "Veltrop", "notes.json")
        # Window places and the login entry, kept out of the user's own folders.
        self.state = os.path.join(self.root, "state")
        self.config = os.path.join(self.root, "config")
        self.windows_path = os.path.join(self.state, "Veltrop", "windows.json")
        self.autostart_path = os.path.join(self.config, "autostart", "veltrop.desktop")
        if notes is not None:
            with open(self.notes_path, "w", encoding="utf-8") as f:
                json.dump(notes, f)
        self.proc = None

    def env(self):
        env = dict(os.environ)
        env.update(DISPLAY=self.display.name, XDG_DATA_HOME=self.data, XDG_RUNTIME_DIR=self.runtime,
                   XDG_STATE_HOME=self.state, XDG_CONFIG_HOME=self.config,
                   QT_QPA_PLATFORM="xcb", QTWEBENGINE_DISABLE_SANDBOX="1",
                   QT_LOGGING_RULES="veltrop.trace.debug=true")
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def start(self, *args):
        log_path = os.path.join(self.root, "app.log")
        # Where this run's lines begin when a root is started again.
        self.log_start = os.path.getsize(log_path) if os.path.exists(log_path) else 0
        self.log = open(log_path, "ab")
        self.proc = subprocess.Popen([VELTROP, *args], env=self.env(), stdout=self.log, stderr=self.log)
        return self.proc

    def log_text(self):
        self.log.flush()
        with open(os.path.join(self.root, "app.log"), encoding="utf-8", errors="replace") as f:
            return f.read()

    def ready_notes(self):
        """Ids of the notes whose editor page has shown its text."""
        return {line.split()[2].upper() for line in self.log_text().splitlines()
                if line.startswith("veltrop: ready ")}

    def live_notes(self):
        """Ids of the notes whose live editor shows their text now."""
        state = {}
        for line in self.log_text().splitlines():
            parts = line.split()
            if len(parts) == 4 and parts[0] == "veltrop:" and parts[1] in ("live", "native"):
                state[parts[2].upper()] = parts[1]
        return {uid for uid, s in state.items() if s == "live"}

    def ready_this_run(self):
        """Like ready_notes, for the latest start only."""
        self.log.flush()
        with open(os.path.join(self.root, "app.log"), "rb") as f:
            f.seek(self.log_start)
            text = f.read().decode("utf-8", errors="replace")
        return {line.split()[2].upper() for line in text.splitlines() if line.startswith("veltrop: ready ")}

    def run_second(self, *args, timeout=20):
        return subprocess.run([VELTROP, *args], env=self.env(), capture_output=True, timeout=timeout)

    def windows(self):
        """Visible note windows (ids), found by their WM class."""
        out = self.display.xdotool("search", "--onlyvisible", "--classname", "veltrop", check=False)
        return [w for w in (out or "").split() if w]

    def note_windows(self):
        return [w for w in self.windows() if self.geometry(w)[2] >= 300]

    def geometry(self, window):
        out = self.display.xdotool("getwindowgeometry", "--shell", window)
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def name(self, window):
        return self.display.xdotool("getwindowname", window, check=False)

    def active_window(self):
        return self.display.xdotool("getactivewindow", check=False)

    def traced(self, kind):
        """The last id the app traced as `veltrop: <kind> <id>`."""
        lines = [line.split()[2].upper() for line in self.log_text().splitlines()
                 if line.startswith(f"veltrop: {kind} ") and len(line.split()) > 2]
        return lines[-1] if lines else None

    def hovered(self):
        """The note the app last took as the one under the pointer."""
        return self.traced("hovered")

    def target(self):
        """The note the app last took as the one Ctrl+P and Ctrl+Q act on."""
        return self.traced("target")

    def window_named(self, name):
        """The note window titled name, once it is there."""
        return wait_for(lambda: next((w for w in self.note_windows() if self.name(w) == name), None),
                        what=f"window {name!r}")

    def spread(self, *names):
        """Moves the named notes' windows apart (they open stacked at one place)."""
        for i, name in enumerate(names):
            window = self.window_named(name)
            self.display.xdotool("windowmove", window, str(40 + 380 * i), "40")
            wait_for(lambda: self.geometry(window)[:2] == (40 + 380 * i, 40), what=f"{name!r} moved")

    def windows_where(self, keep):
        """Our windows whose geometry passes keep, with that geometry."""
        found = []
        for w in self.windows():
            try:
                g = self.geometry(w)
            except RuntimeError:
                continue
            if keep(g):
                found.append((w, g))
        return found

    def notes(self):
        try:
            with open(self.notes_path, encoding="utf-8") as f:
                return json.load(f)
        except (FileNotFoundError, json.JSONDecodeError):
            return None

    def window_states(self):
        """windows.json as a dict of note id to its entry, or None."""
        try:
            with open(self.windows_path, encoding="utf-8") as f:
                return json.load(f)["windows"]
        except (FileNotFoundError, json.JSONDecodeError, KeyError):
            return None

    def tray_icon(self):
        """The app's icon in the tray (a small window of ours), or None."""
        for w in self.windows():
            try:
                if self.geometry(w)[2] <= 64:
                    return w
            except RuntimeError:
                continue
        return None

    def choose_from_tray(self, downs=None, ups=None):
        """Opens the tray menu and picks an item by keyboard, counting from the top or the bottom."""
        icon = wait_for(self.tray_icon, what="the tray icon")
        x, y, w, h = self.geometry(icon)

        def menu_open():
            return any(self.geometry(m)[3] > 100 and self.geometry(m)[2] < 300 for m in self.windows())

        # A menu that was just used may still hold the pointer grab for a
        # moment and swallow the click that opens the next one: click again.
        wait_for(lambda: not menu_open(), what="the last tray menu closed")
        for attempt in range(5):
            self.click(x + w // 2, y + h // 2)
            try:
                wait_for(menu_open, timeout=4, what="the tray menu")
                break
            except AssertionError:
                if attempt == 4:
                    raise
        for _ in range(downs or 0):
            self.display.xdotool("key", "Down")
        for _ in range(ups or 0):
            self.display.xdotool("key", "Up")
        self.display.xdotool("key", "Return")

    def key(self, *keys):
        self.display.xdotool("key", "--clearmodifiers", *keys)

    def type(self, text):
        self.display.xdotool("type", "--delay", "15", text)

    def move(self, x, y):
        self.display.xdotool("mousemove", str(x), str(y))

    def click(self, x, y, button=1):
        self.display.xdotool("mousemove", str(x), str(y), "click", str(button))

    def stop(self, sig=signal.SIGTERM, timeout=15):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(sig)
            try:
                self.proc.wait(timeout)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        return self.proc.returncode if self.proc else None

    def cleanup(self):
        self.stop()
        shutil.rmtree(self.root, ignore_errors=True)


class AppTestCase(unittest.TestCase):
    """A display of its own per test, and one app launched on it with the
    given notes, waited on until every editor shows its note."""

    app_class = None  # App unless a test file says otherwise

    def setUp(self):
        self.display = Display()
        self.app = None

    def tearDown(self):
        if self.app:
            self.app.cleanup()
        self.display.close()

    def launch(self, notes):
        self.app = (self.app_class or App)(self.display, notes)
        self.app.start()
        wait_for(lambda: {n["id"] for n in notes} <= self.app.ready_notes(), what="editors showing their notes")
        return self.app


class DisplaysTestCase(unittest.TestCase):
    """Tests that make their own displays and apps (other screen sizes,
    restarts); everything made is taken down after the test."""

    def setUp(self):
        self.displays = []
        self.apps = []

    def tearDown(self):
        for app in self.apps:
            app.cleanup()
        for display in self.displays:
            display.close()

    def display(self, **kwargs):
        display = Display(**kwargs)
        self.displays.append(display)
        return display


def note(text, created, color="default", uid=None):
    import uuid
    return {"id": uid or str(uuid.uuid4()).upper(), "content": text, "noteColor": color,
            "createdAt": created, "updatedAt": created}


def cursor_name(display_name):
    """The name of the pointer's current cursor image, as XFixes reports it.

    Named cursors come from the cursor theme (XCURSOR_THEME); a cursor made
    another way has no name and gives "". None when XFixes is not available.
    """
    import ctypes
    import ctypes.util

    class CursorImage(ctypes.Structure):
        _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                    ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
                    ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                    ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                    ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]

    x11_path = ctypes.util.find_library("X11")
    fixes_path = ctypes.util.find_library("Xfixes")
    if not x11_path or not fixes_path:
        return None
    x11 = ctypes.CDLL(x11_path)
    fixes = ctypes.CDLL(fixes_path)
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XFree.argtypes = [ctypes.c_void_p]
    fixes.XFixesGetCursorImage.restype = ctypes.POINTER(CursorImage)
    fixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display_name.encode())
    if not dpy:
        return None
    try:
        image = fixes.XFixesGetCursorImage(dpy)
        if not image:
            return None
        name = image.contents.name
        x11.XFree(image)
        return (name or b"").decode(errors="replace")
    finally:
        x11.XCloseDisplay(dpy)


def window_type(display, window):
    """The window's _NET_WM_WINDOW_TYPE atoms, e.g. ["_NET_WM_WINDOW_TYPE_TOOLTIP"]."""
    env = dict(os.environ, DISPLAY=display.name)
    out = subprocess.run(["xprop", "-id", str(window), "_NET_WM_WINDOW_TYPE"], env=env,
                         capture_output=True, text=True).stdout
    if "=" not in out:
        return []
    return [t.strip() for t in out.split("=", 1)[1].split(",")]


def grab_pixels(display, x, y, width, height):
    """The screen's pixels in a rectangle: (width, height, rows of (r, g, b))."""
    env = dict(os.environ, DISPLAY=display.name)
    data = subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                           "-depth", "8", "rgb:-"], env=env, capture_output=True, check=True).stdout
    rows = []
    for row in range(height):
        line = data[row * width * 3:(row + 1) * width * 3]
        rows.append([tuple(line[i:i + 3]) for i in range(0, len(line), 3)])
    return width, height, rows


def selection_owner(display_name, selection):
    """The window owning an X selection (e.g. "_NET_WM_CM_S0"), 0 for none."""
    import ctypes
    import ctypes.util
    path = ctypes.util.find_library("X11")
    if not path:
        return 0
    x11 = ctypes.CDLL(path)
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XGetSelectionOwner.restype = ctypes.c_ulong
    x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    dpy = x11.XOpenDisplay(display_name.encode())
    if not dpy:
        return 0
    try:
        return x11.XGetSelectionOwner(dpy, x11.XInternAtom(dpy, selection.encode(), 0))
    finally:
        x11.XCloseDisplay(dpy)


def write_atomically(path, notes):
    """Writes the notes file as a sync tool does: a new file renamed over the old."""
    fd, tmp = tempfile.mkstemp(dir=os.path.dirname(path), prefix=".sync-")
    with os.fdopen(fd, "w", encoding="utf-8") as f:
        json.dump(notes, f, ensure_ascii=False, separators=(",", ":"))
    os.replace(tmp, path)


def by_id(notes):
    return {n["id"]: n for n in notes or []}
