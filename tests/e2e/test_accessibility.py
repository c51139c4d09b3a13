# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end: the notes as a screen reader finds them on the desktop's
accessibility bus (AT-SPI), and the keys that move between notes without a
pointer. Runs under a private D-Bus session (dbus-run-session) with
/usr/bin/python3, which has pyatspi; the tests read the tree as a screen
reader does, with the pointer away from every note."""
import os
import unittest

import pyatspi

from harness import App, AppTestCase, by_id, note, wait_for

BUTTON_ROLES = {"push button", "toggle button", "push button menu", "radio button"}


class AccessibleApp(App):
    def env(self):
        env = super().env()
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        return env


def walk(acc, depth=0, max_depth=40):
    yield acc
    if depth >= max_depth:
        return
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1, max_depth)


def text_of(acc):
    try:
        return acc.queryText().getText(0, -1)
    except NotImplementedError:
        return None


def showing(acc):
    return acc.getState().contains(pyatspi.STATE_SHOWING)


class AccessibilityTest(AppTestCase):
    app_class = AccessibleApp

    def setUp(self):
        if "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
            self.fail("run under dbus-run-session: the app and this reader need a session bus of their own")
        super().setUp()

    def launch_away(self, notes):
        """The app with the pointer resting on the bare desktop, away from every note."""
        self.display.xdotool("mousemove", str(self.display.width - 2), str(self.display.height - 2))
        return self.launch(notes)

    def accessible_app(self):
        pid = self.app.proc.pid
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == pid:
                return app
        return None

    def frame(self, title):
        """The note window a screen reader lists under the note's title."""
        def find():
            app = self.accessible_app()
            if app is None:
                return None
            return next((w for w in app if w is not None and w.name == title), None)
        return wait_for(find, what=f"a window named {title!r} on the accessibility bus")

    def shown_text(self, frame):
        """Every text a screen reader reads in a window, in tree order."""
        return "\n".join(t for acc in walk(frame) if showing(acc) for t in [text_of(acc)] if t)

    def controls(self, frame):
        return {(acc.getRoleName(), acc.name) for acc in walk(frame, max_depth=6)
                if acc.getRoleName() in BUTTON_ROLES}

    def test_every_note_is_read_with_its_named_controls(self):
        notes = [note("Groceries\nMilk\nBread", 100.0),
                 note("# Call back\n- Anna at *five*\n- [ ] book table", 200.0, color="teal"),
                 note("Ideas\n\nA quiet **bold** line", 300.0, color="yellow")]
        self.launch_away(notes)
        expected = {"Groceries": ["Groceries", "Milk", "Bread"],
                    "Call back": ["Call back", "Anna at five", "book table"],
                    "Ideas": ["Ideas", "A quiet bold line"]}
        for title, lines in expected.items():
            frame = self.frame(title)
            wait_for(lambda: all(line in self.shown_text(frame) for line in lines),
                     what=f"the text of {title!r} read from its window")
            names = {name for role, name in self.controls(frame)}
            for name in ("Close", "Fit to Text", "Pin above all windows", "All notes", "New note"):
                self.assertIn(name, names, f"{title!r} has a control named {name!r}")
            self.assertTrue(any(n.startswith("Note colour") for n in names), names)
            unnamed = [role for role, name in self.controls(frame) if not name]
            self.assertEqual(unnamed, [], f"unnamed controls in {title!r}")

    def test_keys_move_between_notes_and_close_the_one_in_use(self):
        notes = [note("First note\nalpha", 100.0), note("Second note\nbeta", 200.0),
                 note("Third note\ngamma", 300.0)]
        app = self.launch_away(notes)
        windows = {title: app.window_named(title) for title in ("First note", "Second note", "Third note")}
        start = wait_for(lambda: next((t for t, w in windows.items() if w == app.active_window()), None),
                         what="a note with the keyboard")
        reached = [start]
        for _ in range(2):
            app.key("ctrl+Tab")
            reached.append(wait_for(
                lambda: next((t for t, w in windows.items() if w == app.active_window() and t != reached[-1]),
                             None), what="the next note active"))
        self.assertEqual(len(set(reached)), 3, f"Ctrl+Tab went through every note: {reached}")

        # The note in use shows its live editor, whose document has the text
        # and the keyboard.
        in_use = reached[-1]
        frame = self.frame(in_use)
        body = {"First note": "alpha", "Second note": "beta", "Third note": "gamma"}[in_use]

        def focused_document_text():
            for acc in walk(frame):
                state = acc.getState()
                # The page's editable text, as Chromium shows it.
                if state.contains(pyatspi.STATE_FOCUSED) and acc.getRoleName() in ("text", "entry"):
                    return text_of(acc) or ""
            return ""
        wait_for(lambda: body in focused_document_text(), what=f"the editor of {in_use!r} focused with its text")

        app.key("ctrl+shift+Tab")
        wait_for(lambda: app.active_window() == windows[reached[-2]], what="Ctrl+Shift+Tab back")
        app.key("ctrl+w")
        gone = reached[-2]
        wait_for(lambda: windows[gone] not in app.note_windows(), what=f"{gone!r} closed")
        for title, w in windows.items():
            if title != gone:
                self.assertIn(w, app.note_windows())
        # Closed, not deleted.
        wait_for(lambda: len(by_id(app.notes())) == 3, what="every note still stored")

    def test_f6_reaches_the_controls_and_escape_the_text(self):
        first = note("Only note\nwords", 100.0)
        app = self.launch_away([first])
        window = app.window_named("Only note")
        wait_for(lambda: app.active_window() == window, what="the note with the keyboard")
        frame = self.frame("Only note")

        def focused_control():
            return next((acc for acc in walk(frame, max_depth=6) if acc.getRoleName() in BUTTON_ROLES
                         and acc.getState().contains(pyatspi.STATE_FOCUSED)), None)

        app.key("F6")
        wait_for(lambda: (focused_control() or frame).name == "Close", what="F6 on the first control")
        app.key("Tab")
        app.key("Tab")
        wait_for(lambda: (focused_control() or frame).name == "Pin above all windows", what="Tab on to the pin")
        app.key("Escape")
        wait_for(lambda: focused_control() is None, what="Escape back to the text")
        app.type("!")
        wait_for(lambda: by_id(app.notes())[first["id"]]["content"].count("!") == 1, what="typing in the text again")


if __name__ == "__main__":
    unittest.main()
