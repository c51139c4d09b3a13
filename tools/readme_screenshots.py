#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Retakes the README's screenshots (docs/*.png) from the real app.

Runs the built app under Xvfb with openbox and xcompmgr (for translucent
windows) on xcompmgr's plain grey desktop, sets up each scene with xdotool and crops
the screen. Usage: tools/readme_screenshots.py [build/veltrop] [docs]
"""
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
if len(sys.argv) > 1:
    os.environ["VELTROP_BIN"] = os.path.abspath(sys.argv[1])

from harness import App, Display, note, wait_for  # noqa: E402

OUT = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, "..", "docs"))


def settle(seconds=0.8):
    # Only for animations to end before a picture; every state change is
    # waited for on its condition first.
    time.sleep(seconds)


class Scene:
    def __init__(self, notes):
        self.display = Display()
        env = dict(os.environ, DISPLAY=self.display.name)
        self.compositor = None
        self.tmp = tempfile.mkdtemp(prefix="veltrop-shots-")
        self.app = App(self.display, notes)
        self.app.start()
        try:
            wait_for(lambda: {n["id"] for n in notes} <= self.app.ready_notes(), timeout=60, what="notes ready")
            wait_for(lambda: len(self.app.note_windows()) == len(notes), what="note windows")
        except BaseException:
            self.close()
            raise
        self.by_name = {self.app.name(w): w for w in self.app.note_windows()}

    def compose(self):
        """Starts the compositor, once the windows are placed: xcompmgr
        leaves stale pictures where windows were moved away from."""
        if self.compositor is None:
            env = dict(os.environ, DISPLAY=self.display.name)
            self.compositor = subprocess.Popen(["xcompmgr"], env=env, stderr=subprocess.DEVNULL)
            settle(1.5)

    def place(self, name, x, y):
        w = self.by_name[name]
        self.app.display.xdotool("windowmove", w, str(x), str(y))
        wait_for(lambda: self.app.geometry(w)[:2] == (x, y), what=f"{name} placed")

    def raise_(self, name):
        self.app.display.xdotool("windowraise", self.by_name[name])

    def shoot(self, file, x, y, w, h):
        self.compose()
        full = os.path.join(self.tmp, "full.png")
        self.display.screenshot(full)
        subprocess.run(["convert", full, "-crop", f"{w}x{h}+{x}+{y}", "+repage", os.path.join(OUT, file)],
                       check=True)
        print("wrote", os.path.join(OUT, file))

    def close(self):
        self.app.cleanup()
        if self.compositor:
            self.compositor.terminate()
            self.compositor.wait()
        self.display.close()


SHOPPING = "# Shopping list\n\n- Milk and **good** bread\n- Eggs\n- [ ] Call the bakery\n\nRemember the *fresh* basil."
MEETING = "Meeting at 10:30 with Anna\n\nBring the slides and the figures for the second quarter. 🎉"
IDEAS = "## Ideas\n\nA small app of floating notes.\n\nNotes that grow with their text."


def notes_scene():
    s = Scene([note(SHOPPING, 300.0, "yellow"), note(MEETING, 200.0, "rose"), note(IDEAS, 100.0, "blue")])
    try:
        s.place("Shopping list", 410, 90)
        s.place("Meeting at 10:30 with Anna", 30, 60)
        s.place("Ideas", 790, 60)
        s.compose()
        # At rest, two notes; the middle one hovered.
        x, y, w, h = s.app.geometry(s.by_name["Shopping list"])
        s.app.move(x + w // 2, y + h - 20)
        settle()
        s.shoot("screenshot-note.png", 0, 30, 1140, 330)
        # The colour picker.
        s.app.click(x + w - 16 - 9, y + h - 8 - 18)
        settle()
        s.shoot("screenshot-picker.png", x - 50, y - 30, 420, 420)
        s.app.key("Escape")
        s.app.click(x + w - 16 - 9, y + h - 8 - 18)
        settle()
        # The format bar over a selection, with its heading menu open.
        s.app.click(x + 60, y + 56 + 12)
        s.app.key("Home")
        s.app.key("shift+End")
        panel = wait_for(lambda: [p for p in s.app.windows() if s.app.geometry(p)[2:] == (160, 40)],
                         what="format panel")[0]
        px, py, _, _ = s.app.geometry(panel)
        s.app.click(px + 11 + 2 + 34 + 16, py + 20)
        settle()
        s.shoot("screenshot-format-bar.png", x - 50, y - 60, 420, 360)
        s.app.key("Escape")
    finally:
        s.close()


def overlap_scene():
    s = Scene([note(SHOPPING, 300.0), note(MEETING, 200.0)])
    try:
        s.place("Shopping list", 500, 300)
        s.place("Meeting at 10:30 with Anna", 620, 380)
        s.raise_("Meeting at 10:30 with Anna")
        s.compose()
        s.app.move(100, 800)
        settle()
        s.shoot("screenshot-overlap.png", 460, 260, 540, 360)
    finally:
        s.close()


def panel_scene():
    s = Scene([note(SHOPPING, 300.0), note(MEETING, 200.0), note(IDEAS, 100.0),
               note("Books to read\n\nThe Dispossessed", 50.0)])
    try:
        for i, name in enumerate(["Shopping list", "Meeting at 10:30 with Anna", "Ideas", "Books to read"]):
            s.place(name, 40 + i * 30, 40 + i * 30)
        s.compose()
        x, y, w, h = s.app.geometry(s.by_name["Ideas"])
        s.app.move(x + w // 2, y + h // 2)
        s.app.key("ctrl+f")
        panel = wait_for(lambda: [p for p in s.app.windows() if s.app.geometry(p)[2] == 280], what="panel")[0]
        s.app.type("e")
        s.app.key("Down")
        px, py, pw, ph = s.app.geometry(panel)
        # The keyboard's row and, lighter, the row under the pointer.
        s.app.move(px + 120, py + 56 + 52 * 2 + 26)
        settle()
        s.shoot("screenshot-panel.png", px - 180, py - 40, 640, 360)
    finally:
        s.close()


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    notes_scene()
    overlap_scene()
    panel_scene()
