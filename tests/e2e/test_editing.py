# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end: typing, clicking and pointing in the real app, as a user does."""
import os
import stat
import subprocess
import unittest

from harness import App, AppTestCase, Display, note, wait_for


class EditingApp(App):
    """An App whose "browser" records the links it is asked to open."""

    def __init__(self, display, notes=None):
        super().__init__(display, notes)
        bin_dir = os.path.join(self.root, "bin")
        os.makedirs(bin_dir, exist_ok=True)
        self.opened_path = os.path.join(self.root, "opened.txt")
        for name in ("xdg-open", "xdg-email"):
            path = os.path.join(bin_dir, name)
            with open(path, "w", encoding="utf-8") as f:
                f.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{self.opened_path}"\n')
            os.chmod(path, stat.S_IRWXU)
        self.bin_dir = bin_dir

    def env(self):
        env = super().env()
        env["PATH"] = self.bin_dir + os.pathsep + env.get("PATH", "")
        env.pop("BROWSER", None)
        return env

    def opened_links(self):
        try:
            with open(self.opened_path, encoding="utf-8") as f:
                return f.read().split()
        except FileNotFoundError:
            return []

    def content(self, uid):
        for n in self.notes() or []:
            if n["id"] == uid:
                return n["content"]
        return None

    def pinned(self, window):
        env = dict(os.environ, DISPLAY=self.display.name)
        out = subprocess.run(["xprop", "-id", window, "_NET_WM_STATE"], env=env,
                             capture_output=True, text=True, timeout=10).stdout
        return "_NET_WM_STATE_ABOVE" in out


class EditingTest(AppTestCase):
    app_class = EditingApp

    def new_window_in_front(self, before):
        """The new note window once the window manager gave it the focus."""
        return wait_for(lambda: (w := self.app.active_window()) and w not in before
                        and w in self.app.note_windows() and w, what="new note in front")

    def newest_content(self, count, text):
        """Waits until the file holds count notes, the newest (first) reading text."""
        wait_for(lambda: (n := self.app.notes()) and len(n) == count and n[0]["content"] == text,
                 what=f"{text!r} typed into the new note")

    def type_into_new_note(self, make, count, text):
        """Makes a note and types into it as soon as its window has the focus,
        without waiting for its editor."""
        before = set(self.app.note_windows())
        make()
        self.new_window_in_front(before)
        self.app.type(text)
        self.newest_content(count, text)

    # A new note takes typing at once, however it was made; so does a note
    # chosen in the all-notes panel.
    def test_new_and_chosen_notes_take_typing_at_once(self):
        stored = [note("Beta bananas", 200.0), note("Alpha apples", 100.0)]
        app = self.launch(stored)
        alpha = self.app.window_named("Alpha apples")
        x, y, w, h = app.geometry(alpha)
        app.move(5, 5)

        self.type_into_new_note(lambda: app.key("ctrl+n"), 3, "typed after ctrl n")

        # The toolbar's New note button (the last of the hover toolbar).
        window = self.app.window_named("typed after ctrl n")
        x, y, w, h = app.geometry(window)
        app.move(x + w // 2, y + h // 2)
        wait_for(lambda: app.hovered() == app.notes()[0]["id"], what="pointer over the new note")
        self.type_into_new_note(lambda: app.click(x + w - 8 - 18, y + 6 + 18), 4, "typed after the button")

        app.move(5, 5)
        self.type_into_new_note(lambda: self.assertEqual(app.run_second("--new-note").returncode, 0),
                                5, "typed after new-note")

        app.key("ctrl+f")
        app.type("beta")
        app.key("Return")
        wait_for(lambda: app.name(app.active_window()) == "Beta bananas", what="chosen note in front")
        app.type("Q")
        beta = stored[0]["id"]
        content = wait_for(lambda: (c := app.content(beta)) != "Beta bananas" and c, what="typing reached Beta")
        self.assertIn("Q", content)
        self.assertEqual(content.replace("Q", "", 1), "Beta bananas")

        # A note that was closed opens from the panel ready for typing too.
        alpha = self.app.window_named("Alpha apples")
        ax, ay, aw, ah = app.geometry(alpha)
        self.display.xdotool("windowraise", alpha)
        app.move(ax + aw // 2, ay + ah // 2)
        wait_for(lambda: app.hovered() == stored[1]["id"], what="pointer over Alpha")
        app.key("ctrl+q")
        wait_for(lambda: alpha not in app.note_windows(), what="Alpha closed")
        app.key("ctrl+f")
        app.type("alpha")
        app.key("Return")
        wait_for(lambda: app.name(app.active_window()) == "Alpha apples", what="Alpha open again")
        app.type("W")
        content = wait_for(lambda: (c := app.content(stored[1]["id"])) != "Alpha apples" and c,
                           what="typing reached Alpha")
        self.assertEqual(content.replace("W", "", 1), "Alpha apples")

    # Keys typed into a new note before its editor has started are kept and
    # reach it in the order they were typed: letters, digits, editing keys.
    # Typing starts right after Ctrl+N, before the window manager has given
    # the new window the keyboard: the keys typed meanwhile reach the new
    # note, not the one that had the focus.
    def test_keys_typed_before_the_editor_starts_reach_the_new_note(self):
        stored = [note("Alpha apples", 100.0)]
        app = self.launch(stored)
        alpha = self.app.window_named("Alpha apples")
        wait_for(lambda: app.active_window() == alpha, what="Alpha has the keyboard")
        app.key("ctrl+n")
        app.type("every key typed at once 0123456789")
        app.key("BackSpace", "Return")
        app.type("and more")
        self.newest_content(2, "every key typed at once 012345678\n\nand more")
        self.assertEqual(app.content(stored[0]["id"]), "Alpha apples")
        self.assertEqual(app.notes()[1]["content"], "Alpha apples")

    # A click anywhere in the editor's area gives the caret: below the text
    # (in the page and under it in the note), beside a line; the focus stays.
    def test_clicks_around_the_text_put_the_caret_there(self):
        stored = [note("one\n\ntwo", 100.0)]
        app = self.launch(stored)
        uid = stored[0]["id"]
        window = app.note_windows()[0]
        x, y, w, h = app.geometry(window)
        self.assertEqual(h, 180)
        cases = [
            # (where, what the text reads after typing "A")
            ((x + 60, y + h - 52 - 4), "one\n\ntwoA"),         # under the page, above the footer
            ((x + 60, y + 56 + 56 - 8), "one\n\ntwoAA"),       # in the page, below the last line
            ((x + w - 16 - 3, y + 56 + 9), "oneA\n\ntwoAA"),  # right of the first line
        ]
        for (px, py), expected in cases:
            with self.subTest(at=(px - x, py - y)):
                app.click(px, py)
                app.type("A")
                wait_for(lambda: app.content(uid) == expected, what=f"text {expected!r}")
        self.assertEqual(app.geometry(window)[:2], (x, y), "no click moved the note")

    # Ctrl+click on a link opens it and changes nothing else: the next key
    # goes where the caret was.
    def test_ctrl_click_opens_a_link_and_keeps_the_text(self):
        text = "[a link that is long enough](https://example.com/page) end"
        stored = [note(text, 100.0)]
        app = self.launch(stored)
        uid = stored[0]["id"]
        window = app.note_windows()[0]
        x, y, w, h = app.geometry(window)
        app.click(x + 60, y + h - 52 - 4)  # the caret to the end
        app.move(x + 16 + 40, y + 56 + 9)
        self.display.xdotool("keydown", "ctrl")
        self.display.xdotool("click", "1")
        self.display.xdotool("keyup", "ctrl")
        wait_for(lambda: app.opened_links() == ["https://example.com/page"], what="link opened in the browser")
        app.type("Z")
        wait_for(lambda: app.content(uid) == text + "Z", what="key typed at the end")

    # Ctrl+Q and Ctrl+P act on the note the user sees under the pointer,
    # which follows raises, moves and closes while the pointer rests.
    def test_the_note_under_the_pointer_is_the_one_in_front(self):
        stored = [note("Back", 200.0), note("Front", 100.0), note("Aside", 50.0)]
        app = self.launch(stored)
        back, front = self.app.window_named("Back"), self.app.window_named("Front")
        aside = self.app.window_named("Aside")
        ids = {n["content"]: n["id"] for n in stored}
        self.display.xdotool("windowmove", aside, "900", "500")
        wait_for(lambda: app.geometry(aside)[:2] == (900, 500), what="third note aside")
        # (Front opened after Back; raised once more to be sure. The keys go to
        # whichever of our windows has the focus: shortcuts are app-wide.)
        # Stored notes with no place cascade; these two are put on one spot.
        x, y, w, h = app.geometry(back)
        self.display.xdotool("windowmove", front, str(x), str(y))
        wait_for(lambda: app.geometry(front)[:2] == (x, y), what="front note over the back one")
        self.display.xdotool("windowraise", front)
        app.move(x + w // 2, y + h // 2)
        wait_for(lambda: app.hovered() == ids["Front"], what="front note under the pointer")

        # Raised by the user (who moves the pointer to do so): the back note is now the one.
        self.display.xdotool("windowraise", back)
        app.move(x + w // 2 + 1, y + h // 2)
        wait_for(lambda: app.hovered() == ids["Back"] and app.target() == ids["Back"],
                 what="raised note under the pointer")
        app.key("ctrl+p")
        wait_for(lambda: not app.pinned(back), what="raised note unpinned")
        self.assertTrue(app.pinned(front))
        # Unpinned, it drops below the pinned one, which is now in front; the
        # pointer has not moved, so Ctrl+P would pin the same note back.
        wait_for(lambda: app.hovered() == ids["Front"], what="pinned note back in front")
        self.assertEqual(app.target(), ids["Back"])
        # The pointer moves on: the note in front is the one.
        app.move(x + w // 2, y + h // 2)
        wait_for(lambda: app.target() == ids["Front"], what="note in front taken")

        # Moved away from under the resting pointer: the other one is left.
        self.display.xdotool("windowmove", front, "40", "40")
        wait_for(lambda: app.hovered() == ids["Back"] and app.target() == ids["Back"],
                 what="note left under the pointer")
        self.display.xdotool("windowmove", front, str(x), str(y))
        wait_for(lambda: app.hovered() == ids["Front"], what="note back over the other")
        app.move(x + w // 2 + 1, y + h // 2)
        wait_for(lambda: app.target() == ids["Front"], what="note in front taken again")

        # Closed under the resting pointer: the one below takes over.
        app.key("ctrl+q")
        wait_for(lambda: front not in app.note_windows(), what="front note closed")
        self.assertIn(back, app.note_windows())
        wait_for(lambda: app.hovered() == ids["Back"], what="note below under the pointer")
        app.key("ctrl+q")
        wait_for(lambda: app.note_windows() == [aside], what="only the note aside left")
        self.assertEqual(len(app.notes()), 3)


if __name__ == "__main__":
    unittest.main()
