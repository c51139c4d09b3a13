# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end: where note windows go, what a restart keeps, and the ways in besides the tray."""
import json
import os
import signal
import subprocess
import unittest

from harness import DisplaysTestCase, VELTROP, App, Display, note, wait_for

TALL = "\n\n".join(f"Line {i}" for i in range(1, 16))


def is_above(app, window):
    """Whether the window manager keeps the window above others (a pinned note)."""
    env = dict(os.environ, DISPLAY=app.display.name)
    out = subprocess.run(["xprop", "-id", window, "_NET_WM_STATE"], env=env, capture_output=True, text=True).stdout
    return "_NET_WM_STATE_ABOVE" in out


class LayoutTest(DisplaysTestCase):
    def launch(self, display, notes=None, root=None, states=None):
        app = App(display, notes, root=root)
        self.apps.append(app)
        if states is not None:
            os.makedirs(os.path.dirname(app.windows_path), exist_ok=True)
            with open(app.windows_path, "w", encoding="utf-8") as f:
                json.dump({"windows": states}, f)
        app.start()
        return app

    def window_of(self, app, title):
        for w in app.note_windows():
            if app.name(w) == title:
                return w
        return None

    def windows_by_title(self, app, titles):
        def all_there():
            found = {t: self.window_of(app, t) for t in titles}
            return found if all(found.values()) else None
        return wait_for(all_there, what=f"windows {titles}")

    def toggle_pin(self, app, window, pinned):
        """Ctrl+P over the window until it is (un)pinned. The hover poll must
        have seen the pointer first; each press is checked before the next."""
        x, y, w, h = app.geometry(window)
        app.move(x + w // 2, y + h - 20)

        def attempt():
            if is_above(app, window) == pinned:
                return True
            app.key("ctrl+p")
            try:
                wait_for(lambda: is_above(app, window) == pinned, timeout=1.5, what="pin state")
                return True
            except AssertionError:
                return False
        wait_for(attempt, interval=0.1, what="pin toggled")

    def close_hovered(self, app, window):
        x, y, w, h = app.geometry(window)
        app.move(x + w // 2, y + h - 20)

        def attempt():
            if window not in app.note_windows():
                return True
            app.key("ctrl+q")
            return window not in app.note_windows()
        wait_for(attempt, interval=0.25, what="window closed by Ctrl+Q")

    def saved_state(self, app, note_id, **expected):
        """Waits until windows.json holds the entry with these values."""
        def matches():
            entry = (app.window_states() or {}).get(note_id)
            return entry if entry and all(entry.get(k) == v for k, v in expected.items()) else None
        return wait_for(matches, what=f"windows.json entry {expected}")

    def test_places_sizes_and_pins_survive_sigterm_and_tray_quit(self):
        display = self.display()
        display.start_tray()
        moved, tall = note("Moved", 200.0), note(TALL, 100.0)
        app = self.launch(display, [moved, tall])
        wins = self.windows_by_title(app, ["Moved", "Line 1"])
        wait_for(lambda: {moved["id"], tall["id"]} <= app.ready_this_run(), what="editors showing their notes")

        # One note moved and made wider, the tall one made shorter than its text and unpinned.
        display.xdotool("windowmove", wins["Moved"], "100", "150")
        display.xdotool("windowsize", wins["Moved"], "420", str(app.geometry(wins["Moved"])[3]))
        wait_for(lambda: app.geometry(wins["Moved"])[:3] == (100, 150, 420), what="moved and widened")
        tall_fit = app.geometry(wins["Line 1"])[3]
        self.assertGreater(tall_fit, 400)
        display.xdotool("windowmove", wins["Line 1"], "700", "300")
        display.xdotool("windowsize", wins["Line 1"], "330", "260")
        wait_for(lambda: app.geometry(wins["Line 1"]) == (700, 300, 330, 260), what="tall note made shorter")
        self.toggle_pin(app, wins["Line 1"], pinned=False)
        self.assertTrue(is_above(app, wins["Moved"]))
        moved_place = app.geometry(wins["Moved"])
        self.saved_state(app, tall["id"], pinned=False, height=260)

        self.assertEqual(app.stop(signal.SIGTERM), 128 + signal.SIGTERM)

        for quit_by in ("tray", "sigterm"):
            app = self.launch(display, root=app.root)
            wins = self.windows_by_title(app, ["Moved", "Line 1"])
            wait_for(lambda: {moved["id"], tall["id"]} <= app.ready_this_run(), what="editors showing their notes")
            self.assertEqual(app.geometry(wins["Moved"]), moved_place, quit_by)
            # Still shorter than its text once the text is shown.
            self.assertEqual(app.geometry(wins["Line 1"]), (700, 300, 330, 260), quit_by)
            self.assertTrue(is_above(app, wins["Moved"]))
            self.assertFalse(is_above(app, wins["Line 1"]))
            if quit_by == "tray":
                display.xdotool("windowmove", wins["Moved"], "60", "500")
                wait_for(lambda: app.geometry(wins["Moved"])[:2] == (60, 500), what="moved again")
                moved_place = app.geometry(wins["Moved"])
                app.choose_from_tray(ups=1)  # "Quit Veltrop", the last item
                self.assertEqual(app.proc.wait(30), 0)
            else:
                # Terminated within the half second before the delayed save: written on the way out.
                display.xdotool("windowmove", wins["Moved"], "300", "420")
                wait_for(lambda: app.geometry(wins["Moved"])[:2] == (300, 420), what="moved once more")
                self.assertEqual(app.stop(signal.SIGTERM), 128 + signal.SIGTERM)
                entry = app.window_states()[moved["id"]]
                # The top-left corner on the desktop, whatever the primary screen.
                self.assertEqual((entry["x"], entry["y"]), (300, 420))

    def test_closed_note_stays_closed_across_a_restart(self):
        display = self.display()
        kept, closed = note("Kept", 200.0), note("Closed", 100.0)
        app = self.launch(display, [kept, closed])
        wins = self.windows_by_title(app, ["Kept", "Closed"])
        display.xdotool("windowmove", wins["Kept"], "40", "40")
        wait_for(lambda: app.geometry(wins["Kept"])[:2] == (40, 40), what="windows apart")
        self.close_hovered(app, wins["Closed"])
        self.saved_state(app, closed["id"], open=False)
        self.assertEqual(app.stop(signal.SIGTERM), 128 + signal.SIGTERM)

        app = self.launch(display, root=app.root)
        wait_for(lambda: kept["id"] in app.ready_this_run(), what="the kept note shown")
        # Every window opens at once at start: the closed one would be there by now.
        self.assertEqual([app.name(w) for w in app.note_windows()], ["Kept"])
        self.assertEqual(len(app.notes()), 2)
        # With every window closed, they all stay closed; opening Veltrop
        # again brings the most recent note back.
        self.close_hovered(app, self.window_of(app, "Kept"))
        self.saved_state(app, kept["id"], open=False)
        self.assertEqual(app.stop(signal.SIGTERM), 128 + signal.SIGTERM)
        app = self.launch(display, root=app.root)
        # The web engine starts once every open note shows its text: a note
        # opened at start would be on screen by then.
        wait_for(lambda: "veltrop: engine" in app.log_text()[app.log_start:], what="start-up over")
        self.assertEqual(app.note_windows(), [])
        self.assertEqual(app.run_second().returncode, 0)
        wait_for(lambda: [app.name(w) for w in app.note_windows()] == ["Kept"], what="most recent note reopened")

    def test_remembered_frame_off_every_screen_comes_back(self):
        display = self.display()
        lost = note("Lost", 100.0)
        # Left on a monitor to the right that is no longer there.
        app = self.launch(display, [lost], states={lost["id"]: {
            "x": 2900, "y": 300, "width": 360, "height": 200, "pinned": True, "open": True}})
        window = wait_for(app.note_windows, what="window")[0]
        wait_for(lambda: lost["id"] in app.ready_this_run(), what="editor showing the note")
        x, y, w, h = app.geometry(window)
        self.assertEqual((w, h), (360, 200))
        self.assertEqual(x + w, display.width)  # brought in to the nearest edge
        self.assertEqual(y, display.height - 300 - 200)  # its height on screen kept
        self.saved_state(app, lost["id"], x=display.width - 360)

    def test_two_ctrl_n_give_two_windows_at_different_places(self):
        display = self.display()
        app = self.launch(display, [note("First", 100.0)])
        first = wait_for(app.note_windows, what="first window")[0]
        app.move(5, 5)
        app.key("ctrl+n")
        wait_for(lambda: len(app.note_windows()) == 2, what="second window")
        app.key("ctrl+n")
        wins = wait_for(lambda: len(app.note_windows()) == 3 and app.note_windows(), what="third window")
        x, y, w, h = app.geometry(first)
        places = sorted(app.geometry(win) for win in wins)
        # Each new note 28 right and 28 down from the one it would have covered.
        self.assertEqual(places, [(x, y, w, h), (x + 28, y + 28, w, h), (x + 56, y + 56, w, h)])

    def test_quit_flag_saves_and_ends_the_running_instance(self):
        display = self.display()
        stored = note("Keep", 100.0)
        app = self.launch(display, [stored])
        window = wait_for(app.note_windows, what="window")[0]
        wait_for(lambda: stored["id"] in app.ready_this_run(), what="editor showing the note")
        x, y, w, h = app.geometry(window)
        app.click(x + 40, y + 66)
        app.type("Typed")
        title = wait_for(lambda: "Typed" in (t := app.name(window) or "") and t, interval=0.01,
                         what="typed text stored")
        display.xdotool("windowmove", window, "222", "111")
        wait_for(lambda: app.geometry(window)[:2] == (222, 111), what="moved")

        result = app.run_second("--quit")
        self.assertEqual(result.returncode, 0, result.stderr)
        # Everything is written by the time the command returns.
        self.assertEqual(app.notes()[0]["content"], title)
        self.assertEqual(app.window_states()[stored["id"]]["x"], 222)
        self.assertTrue(app.window_states()[stored["id"]]["open"])
        self.assertEqual(app.proc.wait(10), 0)

        # With nothing running it says so and starts nothing.
        again = app.run_second("--quit")
        self.assertEqual(again.returncode, 0)
        self.assertIn(b"not running", again.stderr)
        self.assertEqual(app.note_windows(), [])

    def test_no_tray_is_said_once_and_every_tray_action_has_a_flag(self):
        display = self.display()
        app = self.launch(display, [note("Only", 100.0)])
        wait_for(lambda: "no system tray" in app.log_text(), what="the no-tray notice")
        self.assertEqual(app.log_text().count("no system tray"), 1)

        usage = subprocess.run([VELTROP, "--help"], capture_output=True, text=True, timeout=20,
                               env=app.env())
        for flag in ("--new-note", "--search", "--all-notes", "--toggle-notes", "--settings", "--quit"):
            self.assertIn(flag, usage.stdout)
        # "All Notes" from the tray shows the all-notes panel.
        self.close_hovered(app, wait_for(app.note_windows, what="window")[0])
        self.assertEqual(app.run_second("--all-notes").returncode, 0)
        wait_for(lambda: [w for w in app.windows() if app.geometry(w)[2] == 280], what="the all-notes panel")

        desktop = os.path.join(os.path.dirname(__file__), "../../resources/veltrop.desktop")
        with open(desktop, encoding="utf-8") as f:
            entry = f.read()
        for name, flag in (("New Note", "--new-note"), ("Search All Notes", "--search"),
                           ("Hide or Show Notes", "--toggle-notes"), ("Settings", "--settings"),
                           ("Quit Veltrop", "--quit")):
            self.assertIn(f"Name={name}\nExec=veltrop {flag}\n", entry)

    def test_start_at_login_writes_and_removes_the_autostart_entry(self):
        display = self.display()
        display.start_tray()
        app = self.launch(display, [note("Only", 100.0)])
        wait_for(app.note_windows, what="window")
        self.assertFalse(os.path.exists(app.autostart_path))
        app.choose_from_tray(downs=3)  # New Note, All Notes, Start at Login
        wait_for(lambda: os.path.exists(app.autostart_path), what="the autostart entry")
        with open(app.autostart_path, encoding="utf-8") as f:
            entry = f.read()
        self.assertIn(f'\nExec="{os.path.realpath(VELTROP)}"\n', entry)
        self.assertTrue(entry.startswith("[Desktop Entry]\n"))
        app.choose_from_tray(downs=3)
        wait_for(lambda: not os.path.exists(app.autostart_path), what="the entry removed")
        self.assertIsNone(app.proc.poll())

    def test_note_growing_near_the_bottom_stays_whole_without_a_window_manager(self):
        display = self.display(wm=False)
        low = note("Low", 100.0)
        # Remembered at a height its one line fits in; the first fit may
        # shrink it with its top edge held. (A remembered height shorter than
        # the text would stand as the user's.)
        app = self.launch(display, [low], states={low["id"]: {
            "x": 500, "y": 12, "width": 320, "height": 260, "pinned": True, "open": True}})
        window = wait_for(app.note_windows, what="window")[0]
        wait_for(lambda: low["id"] in app.ready_this_run(), what="editor showing the note")
        x, y, w, h = app.geometry(window)
        self.assertEqual(y, display.height - 12 - 260)
        app.click(x + 60, y + 66)
        app.key("End")
        for _ in range(8):
            app.key("Return")
        app.type("More")
        # Grown past the bottom edge, it moves up just enough.
        wait_for(lambda: app.geometry(window)[1] < y, what="the note moved up")
        wait_for(lambda: "More" in json.dumps(app.notes()), what="text stored")
        wait_for(lambda: sum(app.geometry(window)[1::2]) == display.height, what="the bottom edge on the screen's")
        gx, gy, gw, gh = app.geometry(window)
        self.assertGreater(gh, 260)
        self.assertGreaterEqual(gy, 0)
        self.assertEqual((gx, gw), (x, w))


if __name__ == "__main__":
    unittest.main()
