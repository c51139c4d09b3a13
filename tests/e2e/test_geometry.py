# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end: where note windows come back and land: hidden or minimised notes
asked for again, screens of another size, notes left off screen, restored
notes that go on following their text."""
import json
import os
import signal
import subprocess
import unittest

from harness import DisplaysTestCase, App, Display, note, wait_for


def xprop(display, window, prop):
    env = dict(os.environ, DISPLAY=display.name)
    return subprocess.run(["xprop", "-id", window, prop], env=env, capture_output=True, text=True).stdout


def iconic(display, window):
    """Whether the window manager keeps the window out of sight (WM_STATE Iconic)."""
    return "Iconic" in xprop(display, window, "WM_STATE")


def workarea(display):
    """The area the window manager leaves to windows (x, y, width, height)."""
    env = dict(os.environ, DISPLAY=display.name)
    out = subprocess.run(["xprop", "-root", "_NET_WORKAREA"], env=env, capture_output=True, text=True).stdout
    return tuple(int(v) for v in out.split("=")[1].split(",")[:4])


def workspace(display, window):
    out = xprop(display, window, "_NET_WM_DESKTOP")
    return int(out.split("=")[1]) if "=" in out else None


def close_panel(app):
    """Closes the all-notes panel, when it is shown, by its Escape key."""
    def shown():
        return (app.display.xdotool("search", "--onlyvisible", "--name", "^All Notes$", check=False) or "").split()
    def closed():
        for panel in shown():
            app.display.xdotool("windowactivate", "--sync", panel, check=False)
            app.display.xdotool("key", "Escape", check=False)
        return not shown()
    wait_for(closed, interval=0.5, what="the all-notes panel closed")


class GeometryTest(DisplaysTestCase):
    def launch(self, display, notes=None, root=None, states=None, legacy=False):
        app = App(display, notes, root=root)
        self.apps.append(app)
        if states is not None:
            os.makedirs(os.path.dirname(app.windows_path), exist_ok=True)
            doc = {"windows": states} if legacy else {"version": 2, "windows": states}
            with open(app.windows_path, "w", encoding="utf-8") as f:
                json.dump(doc, f)
        app.start()
        return app

    def windows_by_title(self, app, titles):
        def all_there():
            found = {}
            for w in app.note_windows():
                found[app.name(w)] = w
            return found if all(t in found for t in titles) else None
        return wait_for(all_there, what=f"windows {titles}")

    def hide(self, app, windows, how):
        if how == "show desktop":
            # openbox's own binding for showing the desktop.
            app.display.xdotool("key", "super+d")
        else:
            for w in windows:
                app.display.xdotool("windowminimize", w)
        wait_for(lambda: not app.note_windows(), what=f"notes out of sight ({how})")

    def test_hidden_notes_come_back_every_way_they_are_asked_for(self):
        display = self.display()
        display.start_tray()
        first, second = note("First", 200.0), note("Second", 100.0)
        app = self.launch(display, [first, second])
        wins = self.windows_by_title(app, ["First", "Second"])
        wait_for(lambda: {first["id"], second["id"]} <= app.ready_this_run(), what="notes shown")
        display.xdotool("windowmove", wins["First"], "100", "100")
        display.xdotool("windowmove", wins["Second"], "700", "400")
        places = {"First": (100, 100), "Second": (700, 400)}
        wait_for(lambda: all(app.geometry(wins[t])[:2] == p for t, p in places.items()), what="notes apart")

        def search_and_return():
            self.assertEqual(app.run_second("--search").returncode, 0)
            panel = wait_for(lambda: [w for w in app.windows() if w not in wins.values()
                                      and app.geometry(w)[3] > 40 and app.geometry(w)[2] > 100],
                             what="the all-notes panel")[0]
            wait_for(lambda: app.active_window() == panel, what="the panel has the keyboard")
            app.type("Second")
            app.key("Return")

        # (how hidden, how asked for, which notes must be back)
        ways = [
            ("show desktop", lambda: app.run_second("--all-notes"), ["First"]),
            ("minimise", lambda: app.choose_from_tray(downs=2), ["First"]),  # "All Notes"
            ("show desktop", search_and_return, ["Second"]),
            ("minimise", lambda: app.run_second(), ["First", "Second"]),  # launched again
            ("show desktop", lambda: app.choose_from_tray(ups=2), ["First", "Second"]),  # "Bring All Notes…"
        ]
        for how, ask, back in ways:
            with self.subTest(hidden=how, back=back):
                self.hide(app, list(wins.values()), how)
                ask()
                wait_for(lambda: set(back) <= {app.name(w) for w in app.note_windows()}, what=f"{back} back in sight")
                for title in back:
                    self.assertFalse(iconic(display, wins[title]), title)
                    # Back where it was.
                    self.assertEqual(app.geometry(wins[title])[:2], places[title], title)
                # The panel that some ways show is closed, and whatever is
                # left hidden comes back, for the next round.
                close_panel(app)
                app.run_second()
                wait_for(lambda: len(app.note_windows()) == 2, what="both notes back")

        # Left on another workspace: asking for it brings it to the current one.
        display.xdotool("set_desktop_for_window", wins["First"], "1")
        wait_for(lambda: workspace(display, wins["First"]) == 1, what="note on workspace 2")
        self.assertEqual(app.run_second("--all-notes").returncode, 0)
        wait_for(lambda: workspace(display, wins["First"]) == 0, what="note on the current workspace")
        wait_for(lambda: wins["First"] in app.note_windows(), what="note in sight")

    def test_places_survive_a_primary_screen_of_another_height(self):
        display = self.display(width=1440, height=900)
        mid, low = note("Mid", 200.0), note("Low", 100.0)
        app = self.launch(display, [mid, low])
        wins = self.windows_by_title(app, ["Mid", "Low"])
        wait_for(lambda: {mid["id"], low["id"]} <= app.ready_this_run(), what="notes shown")
        display.xdotool("windowmove", wins["Mid"], "200", "300")
        display.xdotool("windowmove", wins["Low"], "900", "650")
        wait_for(lambda: app.geometry(wins["Mid"])[:2] == (200, 300) and app.geometry(wins["Low"])[:2] == (900, 650),
                 what="notes moved")
        mid_size = app.geometry(wins["Mid"])[2:]
        low_size = app.geometry(wins["Low"])[2:]
        wait_for(lambda: (app.window_states() or {}).get(low["id"], {}).get("y") == 650, what="places saved")
        self.assertEqual(app.stop(signal.SIGTERM), 128 + signal.SIGTERM)
        with open(app.windows_path, encoding="utf-8") as f:
            self.assertEqual(json.load(f).get("version"), 2)
        app.display.close()

        # (screen height, where Mid must be, where Low must be); each run starts
        # from what the one before left in windows.json.
        cases = [
            (1200, (200, 300), (900, 650)),
            (700, (200, 300), (900, 700 - low_size[1])),  # Low no longer fits: pulled up whole
            (900, (200, 300), (900, 700 - low_size[1])),  # where it was last put
        ]
        root = app.root
        for height, mid_at, low_at in cases:
            with self.subTest(height=height):
                display = self.display(width=1440, height=height)
                again = self.launch(display, root=root)
                wins = self.windows_by_title(again, ["Mid", "Low"])
                wait_for(lambda: {mid["id"], low["id"]} <= again.ready_this_run(), what="notes shown")
                self.assertEqual(again.geometry(wins["Mid"]), (*mid_at, *mid_size))
                self.assertEqual(again.geometry(wins["Low"]), (*low_at, *low_size))
                self.assertEqual(again.stop(signal.SIGTERM), 128 + signal.SIGTERM)
                saved = again.window_states()[low["id"]]
                self.assertEqual((saved["x"], saved["y"]), low_at)
                display.close()

    def test_notes_off_screen_are_brought_whole_on_screen(self):
        display = self.display(width=1440, height=900)
        display.start_tray()
        edge, above, huge = note("Edge", 300.0), note("Above", 200.0), note("Huge", 100.0)
        # Today's file (no version, y up from the bottom of the primary screen):
        # one note left 32 px on screen by a monitor that went, one with its
        # header above the top, one with an absurd size.
        app = self.launch(display, [edge, above, huge], legacy=True, states={
            edge["id"]: {"x": 1408, "y": 300, "width": 320, "height": 180, "pinned": True, "open": True},
            above["id"]: {"x": 300, "y": 900 - 180 + 100, "width": 320, "height": 180, "pinned": True, "open": True},
            huge["id"]: {"x": 10, "y": 10, "width": 999999, "height": 999999, "pinned": True, "open": True},
        })
        wins = self.windows_by_title(app, ["Edge", "Above", "Huge"])
        wait_for(lambda: {edge["id"], above["id"], huge["id"]} <= app.ready_this_run(), what="notes shown")
        ax, ay, aw, ah = workarea(display)
        self.assertEqual(app.geometry(wins["Edge"]), (ax + aw - 320, 900 - 300 - 180, 320, 180))
        self.assertEqual(app.geometry(wins["Above"])[:2], (300, ay))
        hx, hy, hw, hh = app.geometry(wins["Huge"])
        self.assertEqual((hw, hh), (aw, ah))
        self.assertEqual((hx, hy), (ax, ay))
        # Converted once to the current form.
        wait_for(lambda: json.load(open(app.windows_path, encoding="utf-8")).get("version") == 2,
                 what="windows.json converted")

        # The huge note made small again, off the tray it covers.
        display.xdotool("windowsize", wins["Huge"], "320", "200")
        wait_for(lambda: app.geometry(wins["Huge"])[2:] == (320, 200), what="huge note made small")
        # Dragged mostly off screen while running: the tray brings it back whole.
        display.xdotool("windowmove", wins["Edge"], "1400", "850")
        wait_for(lambda: app.geometry(wins["Edge"])[:2] == (1400, 850), what="note dragged off")
        app.choose_from_tray(ups=2)  # "Bring All Notes on Screen"
        wait_for(lambda: app.geometry(wins["Edge"]) == (ax + aw - 320, ay + ah - 180, 320, 180),
                 what="note back whole on screen")

    def test_restored_short_note_follows_its_text(self):
        display = self.display()
        short = note("Short", 100.0)
        # Left at the least size in a file of today's form.
        app = self.launch(display, [short], legacy=True, states={
            short["id"]: {"x": 400, "y": 500, "width": 320, "height": 180, "pinned": True, "open": True}})
        window = wait_for(app.note_windows, what="window")[0]
        wait_for(lambda: short["id"] in app.ready_this_run(), what="note shown")
        x, y, w, h = app.geometry(window)
        self.assertEqual((x, y, w, h), (400, 900 - 500 - 180, 320, 180))
        app.click(x + 60, y + 70)
        app.key("ctrl+End")
        for _ in range(6):
            app.key("Return")
        app.type("Grown")
        wait_for(lambda: "Grown" in json.dumps(app.notes()), what="text stored")
        # Taller, top edge held.
        wait_for(lambda: app.geometry(window)[3] > 300, what="the note grew with its text")
        self.assertEqual(app.geometry(window)[:3], (x, y, w))


if __name__ == "__main__":
    unittest.main()
