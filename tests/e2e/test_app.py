# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end: the real app under Xvfb with openbox."""
import os
import signal
import time
import unittest

from harness import App, Display, note, wait_for

WELCOME = "\n".join([
    "# Welcome to Veltrop",
    "",
    "Your lightweight floating notes app for Linux. Notes float above all other windows so they're always in view.",
    "",
    "## Shortcuts",
    "",
    "Ctrl+N \u2014 New note",
    "",
    "Ctrl+F \u2014 Search all notes",
    "",
    "Ctrl+P \u2014 Pin / unpin above all windows",
    "",
    "Ctrl+Q \u2014 Close note",
    "",
    "## Tips",
    "",
    "- Hover over a note to reveal the toolbar and color picker",
    "- Select text to bring up the format bar",
    "- Drag a note by its top bar to move it",
    "- Click the color dot to change the note theme",
])


class AppTest(unittest.TestCase):
    def setUp(self):
        self.display = Display()
        self.apps = []

    def tearDown(self):
        for app in self.apps:
            app.cleanup()
        self.display.close()

    def launch(self, notes=None, *args):
        app = App(self.display, notes)
        self.apps.append(app)
        app.start(*args)
        return app

    def hover(self, app, window):
        x, y, w, h = app.geometry(window)
        app.move(x + w // 2, y + h - 20)
        return x, y, w, h

    def close_hovered(self, app, closed):
        # The hover poll notices the pointer within 50 ms; until it has, Ctrl+Q
        # has no note to act on, so press again until the window goes.
        def attempt():
            if closed():
                return True
            app.key("ctrl+q")
            return closed()
        wait_for(attempt, interval=0.25, what="window closed by Ctrl+Q")

    def test_first_launch_writes_welcome_note(self):
        app = self.launch()
        windows = wait_for(app.note_windows, what="a note window")
        self.assertEqual(len(windows), 1)
        notes = wait_for(app.notes, what="notes.json")
        self.assertEqual(len(notes), 1)
        self.assertEqual(notes[0]["content"], WELCOME)
        self.assertEqual(app.name(windows[0]), "Welcome to Veltrop")

    def test_stored_notes_without_a_place_cascade_oldest_in_front(self):
        stored = [note("Newest", 300.5), note("Middle", 200.25), note("Oldest", 100.125)]
        app = self.launch(stored)
        windows = wait_for(lambda: len(app.note_windows()) == 3 and app.note_windows(), what="three windows")
        places = sorted(app.geometry(w)[:2] for w in windows)
        # Each one cascade step below and right of the one before: none hides another.
        steps = {(b[0] - a[0], b[1] - a[1]) for a, b in zip(places, places[1:])}
        self.assertEqual(len(steps), 1, places)
        self.assertTrue(all(dx > 0 and dy > 0 for dx, dy in steps), places)
        wait_for(lambda: app.name(app.active_window()) == "Oldest", what="oldest note active")
        # Opening notes changes none of them: the file is never rewritten.
        self.assertEqual(app.notes(), stored)

    def test_ctrl_n_creates_and_ctrl_q_closes_but_keeps(self):
        app = self.launch([note("First", 100.0)])
        first = wait_for(app.note_windows, what="first window")[0]
        x, y, w, h = app.geometry(first)
        # The pointer enters the first note, then leaves for empty desktop, so
        # the new note (opened at the same place) is never entered.
        app.move(x + w // 2, y + h // 2)
        app.move(5, 5)
        app.key("ctrl+n")
        windows = wait_for(lambda: len(app.note_windows()) == 2 and app.note_windows(), what="second window")
        notes = wait_for(lambda: (n := app.notes()) and len(n) == 2 and n, what="two stored notes")
        self.assertEqual(notes[1]["content"], "First")
        self.assertEqual(notes[0]["content"], "")
        new = [win for win in windows if win != first][0]
        # The first note's place is taken: the new one moves on by the cascade step.
        self.assertEqual(app.geometry(new), (x + 28, y + 28, w, h))

        # Ctrl+Q closes the note the pointer entered last, not the key window.
        app.display.xdotool("windowmove", new, "40", "40")
        wait_for(lambda: app.geometry(new)[:2] != app.geometry(first)[:2], what="windows apart")
        app.move(x + w // 2, y + h // 2)
        self.close_hovered(app, lambda: app.note_windows() == [new])
        self.assertEqual(len(app.notes()), 2)
        self.assertIsNone(app.proc.poll(), "Ctrl+Q must not quit")

    def test_second_launch_hands_over_and_reopens(self):
        app = self.launch([note("Only", 100.0)])
        window = wait_for(app.note_windows, what="window")[0]
        self.hover(app, window)
        self.close_hovered(app, lambda: not app.note_windows())
        second = app.run_second()
        self.assertEqual(second.returncode, 0, second.stderr)
        wait_for(lambda: len(app.note_windows()) == 1, what="reopened window")
        new = app.run_second("--new-note")
        self.assertEqual(new.returncode, 0)
        wait_for(lambda: len(app.note_windows()) == 2, what="new note window")

    def test_text_typed_before_sigterm_is_saved(self):
        stored = [note("Keep", 100.0)]
        app = self.launch(stored)
        window = wait_for(app.note_windows, what="window")[0]
        x, y, w, h = app.geometry(window)
        wait_for(lambda: stored[0]["id"] in app.ready_notes(), what="editor showing the note")
        app.click(x + 40, y + 66)
        # The title follows the stored text: once it shows the word, the store
        # has it, and the half-second save delay has only just begun. On a
        # loaded machine the delay can run out before we look; then type again.
        for attempt in range(5):
            word = f"Typed{attempt}"
            app.type(word)
            title = wait_for(lambda: word in (t := app.name(window) or "") and t, interval=0.01,
                             what="typed text stored")
            if word not in app.notes()[0]["content"]:
                break
        else:
            self.fail("every save was written before the signal could be sent")
        self.assertEqual(app.stop(signal.SIGTERM), 128 + signal.SIGTERM)
        self.assertEqual(app.notes()[0]["content"], title)


if __name__ == "__main__":
    unittest.main()
