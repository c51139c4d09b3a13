# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end: how the real app starts and ends.

Keys typed just before SIGTERM, a display that goes away, the notice of a
rescue file at the next start, the command line without a display, and a
start with every note closed.
"""
import json
import os
import signal
import subprocess
import tempfile
import shutil
import unittest

from harness import App, AppTestCase, Display, note, wait_for
from test_saving import UserApp

VELTROP = os.environ.get("VELTROP_BIN", os.path.join(os.path.dirname(__file__), "../../build/veltrop"))


def message_boxes(app):
    """Visible windows titled just "Veltrop" (the app's message boxes)."""
    out = app.display.xdotool("search", "--onlyvisible", "--name", "^Veltrop$", check=False)
    return [w for w in (out or "").split() if w]


def note_windows(app):
    """Note windows, leaving out the app's message boxes."""
    boxes = set(message_boxes(app))
    return [w for w in app.note_windows() if w not in boxes]


class LifecycleTest(AppTestCase):
    def click_into_live_note(self, app, stored):
        window = wait_for(app.note_windows, what="window")[0]
        x, y, w, h = app.geometry(window)
        app.click(x + 40, y + 66)
        wait_for(lambda: stored["id"] in app.live_notes(), what="the note's live editor")
        return window

    def test_sigterm_right_after_a_burst_keeps_every_key(self):
        stored = note("Start", 100.0)
        app = self.launch([stored])
        window = self.click_into_live_note(app, stored)
        app.key("ctrl+End")
        app.type(" warm")
        wait_for(lambda: "warm" in (app.name(window) or ""), what="typing reaches the note")
        burst = "".join(chr(ord("a") + i % 26) for i in range(40))
        # As fast as the keys can go, and the signal the moment the last is sent.
        app.display.xdotool("type", "--delay", "1", burst)
        self.assertEqual(app.stop(signal.SIGTERM), 128 + signal.SIGTERM)
        content = app.notes()[0]["content"]
        self.assertTrue(content.endswith(" warm" + burst), content)

    def test_lost_display_keeps_the_text(self):
        stored = note("Before", 100.0)
        app = self.launch([stored])
        window = self.click_into_live_note(app, stored)
        # Once the title shows the word the store has it, and its half-second
        # save delay has only begun. On a loaded machine the save can come
        # first; then type again.
        for attempt in range(5):
            word = f"Gone{attempt}"
            app.type(word)
            wait_for(lambda: word in (app.name(window) or ""), interval=0.01, what="typed text stored")
            if word not in app.notes()[0]["content"]:
                break
        else:
            self.fail("every save was written before the display could be taken away")
        self.display.xvfb.kill()
        app.proc.wait(30)
        self.assertIn(word, app.notes()[0]["content"])
        self.assertIn("X11 connection broke", app.log_text())

    def test_rescue_file_is_announced_once_and_brought_back(self):
        kept = note("Kept", 100.0)
        rescued = note("Written when the disk was full", 200.0, color="teal")
        app = App(self.display, [kept])
        self.app = app
        folder = os.path.dirname(app.notes_path)
        rescue = os.path.join(folder, "notes.json.unsaved-20260101T120000Z")
        with open(rescue, "w", encoding="utf-8") as f:
            json.dump([kept, rescued], f)
        app.start()
        box = wait_for(lambda: message_boxes(app), what="the rescue notice")[0]
        self.assertIn(rescue, app.log_text())
        # "Bring Back as Notes" is the default button.
        app.display.xdotool("windowactivate", "--sync", box)
        wait_for(lambda: app.active_window() == box, what="the notice taking the keyboard")
        app.key("Return")
        wait_for(lambda: len(app.notes() or []) == 2, what="the rescued note saved")
        contents = sorted(n["content"] for n in app.notes())
        self.assertEqual(contents, sorted([kept["content"], rescued["content"]]))
        wait_for(lambda: len(note_windows(app)) == 2, what="the rescued note's window")
        self.assertTrue(os.path.exists(rescue), "the rescue file stays")
        app.stop()

        # The next start says nothing more of it.
        app.start()
        wait_for(lambda: len(app.ready_this_run()) >= 1, what="the next start's editors")
        self.assertEqual(app.log_text().count("were kept in"), 1)
        self.assertEqual(message_boxes(app), [])
        self.assertEqual(len(app.notes()), 2)

    def type_as_other_user(self, app, stored):
        """Types into the note of an app that file modes apply to; returns once saving it failed."""
        window = wait_for(app.note_windows, what="window")[0]
        wait_for(lambda: stored["id"] in app.ready_notes(), what="editor showing the note")
        x, y, w, h = app.geometry(window)
        app.click(x + 40, y + 66)
        app.type("Typed ")
        wait_for(lambda: "notes could not be saved" in app.log_text(), what="the failed save")

    def test_failed_final_save_is_told_at_the_next_start(self):
        stored = note("Locked folder", 100.0)
        app = UserApp(self.display, [stored], as_other_user=True)
        self.app = app
        notes_folder = os.path.dirname(app.notes_path)
        os.chmod(notes_folder, 0o555)
        app.start()
        self.type_as_other_user(app, stored)
        self.assertEqual(app.stop(signal.SIGTERM), 128 + signal.SIGTERM)
        rescue_folder = os.path.join(app.state, "Veltrop")
        rescued = [n for n in os.listdir(rescue_folder) if n.startswith("notes.json.unsaved-")]
        self.assertEqual(len(rescued), 1, os.listdir(rescue_folder))
        os.chmod(notes_folder, 0o755)
        app.start()
        wait_for(lambda: message_boxes(app), what="the rescue notice")
        self.assertIn(f"were kept in {os.path.join(rescue_folder, rescued[0])}", app.log_text())

    def test_notes_saved_nowhere_is_said_once(self):
        stored = note("Nowhere", 100.0)
        app = UserApp(self.display, [stored], as_other_user=True)
        self.app = app
        os.makedirs(os.path.join(app.state, "Veltrop"), exist_ok=True)
        for folder in (os.path.dirname(app.notes_path), os.path.join(app.state, "Veltrop"), app.state):
            os.chmod(folder, 0o555)
        app.start()
        self.type_as_other_user(app, stored)
        self.assertEqual(app.stop(signal.SIGTERM), 128 + signal.SIGTERM)
        self.assertEqual(app.log_text().count("could not be written anywhere"), 1)

    def test_command_line_without_a_display(self):
        root = tempfile.mkdtemp(prefix="veltrop-e2e-")
        self.addCleanup(shutil.rmtree, root, True)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        run = os.path.join(root, "run")
        os.makedirs(run, mode=0o700)
        env.update(XDG_DATA_HOME=os.path.join(root, "data"), XDG_RUNTIME_DIR=run,
                   XDG_STATE_HOME=os.path.join(root, "state"), XDG_CONFIG_HOME=os.path.join(root, "config"))
        cases = [
            (["--help"], 0, "stdout", "Usage: veltrop"),
            (["-h"], 0, "stdout", "--new-note"),
            (["--version"], 0, "stdout", "Veltrop "),
            (["--frobnicate"], 2, "stderr", "unknown option '--frobnicate'"),
            (["--new-notes"], 2, "stderr", "Usage: veltrop"),
            (["notes.txt"], 2, "stderr", "unexpected argument"),
            (["--search", "--quit"], 2, "stderr", "cannot be combined"),
            (["--quit"], 0, "stderr", "not running"),
            ([], 1, "stderr", "needs a graphical session"),
        ]
        for args, code, stream, text in cases:
            with self.subTest(args=args):
                result = subprocess.run([VELTROP, *args], env=env, capture_output=True, text=True, timeout=30)
                self.assertEqual(result.returncode, code, result.stderr)
                self.assertIn(text, getattr(result, stream))
                self.assertNotIn("could not connect to display", result.stderr)
        self.assertFalse(os.path.exists(os.path.join(root, "data", "Veltrop", "notes.json")))

    def test_quit_from_a_shell_without_a_display(self):
        stored = note("Quit me", 100.0)
        app = self.launch([stored])
        env = app.env()
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            env.pop(name, None)
        result = subprocess.run([VELTROP, "--quit"], env=env, capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)
        # --quit returns once the app has let go of its socket; the process's
        # last teardown may still be under way on a loaded machine.
        wait_for(lambda: app.proc.poll() is not None, timeout=10, what="the app ended after --quit")
        self.assertEqual(app.proc.returncode, 0)

    def test_unknown_option_does_not_start(self):
        app = App(self.display, [note("Untouched", 100.0)])
        self.app = app
        result = app.run_second("--bogus")
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"Usage: veltrop", result.stderr)
        self.assertEqual(app.windows(), [])

    def test_start_with_every_note_closed_shows_only_the_tray(self):
        stored = [note("Closed one", 100.0), note("Closed two", 200.0)]
        app = App(self.display, stored)
        self.app = app
        os.makedirs(os.path.dirname(app.windows_path), exist_ok=True)
        with open(app.windows_path, "w", encoding="utf-8") as f:
            json.dump({"windows": {n["id"]: {"x": 100, "y": 100, "width": 360, "height": 240, "pinned": False,
                                             "open": False} for n in stored}}, f)
        self.display.start_tray()
        app.start()
        wait_for(app.tray_icon, what="the tray icon")
        # The web engine starts once every open note shows its text: by then
        # a note opened at start would be on screen.
        wait_for(lambda: "veltrop: engine" in app.log_text(), what="start-up over")
        self.assertEqual(app.note_windows(), [])
        # A second launch opens the newest note, as the tray's menu would.
        self.assertEqual(app.run_second().returncode, 0)
        window = wait_for(app.note_windows, what="a note opened on request")
        self.assertEqual(len(window), 1)
        self.assertIn("Closed two", app.name(window[0]))

    def test_start_with_every_note_closed_and_no_tray_says_how_to_open(self):
        stored = [note("Closed", 100.0)]
        app = App(self.display, stored)
        self.app = app
        os.makedirs(os.path.dirname(app.windows_path), exist_ok=True)
        with open(app.windows_path, "w", encoding="utf-8") as f:
            json.dump({"windows": {stored[0]["id"]: {"x": 100, "y": 100, "width": 360, "height": 240,
                                                     "pinned": False, "open": False}}}, f)
        app.start()
        wait_for(lambda: message_boxes(app), what="how to open a note")
        self.assertEqual(note_windows(app), [])
        self.assertIn("no system tray", app.log_text())


if __name__ == "__main__":
    unittest.main()
