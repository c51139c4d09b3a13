# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end: keys, typed markup and pasted text in the real app's editor."""
import os
import subprocess
import unittest

from harness import App, AppTestCase, note, selection_owner, wait_for


class TypingApp(App):
    def content(self, uid):
        for n in self.notes() or []:
            if n["id"] == uid:
                return n["content"]
        return None

    def set_clipboard(self, text, target="text/plain"):
        """Puts text on the clipboard as xclip does, and waits until xclip owns it."""
        env = dict(os.environ, DISPLAY=self.display.name)
        subprocess.run(["xclip", "-selection", "clipboard", "-t", target, "-i"], input=text.encode(),
                       env=env, check=True, timeout=10)
        wait_for(lambda: selection_owner(self.display.name, "CLIPBOARD") != 0, what="xclip owns the clipboard")


class TypingTest(AppTestCase):
    app_class = TypingApp

    def open_one(self, text):
        """The app with one note holding text, its window in front; returns the note's id."""
        stored = [note(text, 100.0)]
        app = self.launch(stored)
        window = app.note_windows()[0]
        x, y, w, h = app.geometry(window)
        app.click(x + w // 2, y + 56 + 9)
        wait_for(lambda: app.active_window() == window, what="the note has the keyboard")
        return stored[0]["id"]

    def wait_text(self, uid, expected):
        """Waits until the note's saved text reads expected; fails showing what it reads."""
        try:
            wait_for(lambda: self.app.content(uid) == expected, what=f"text {expected!r}")
        except AssertionError:
            self.assertEqual(self.app.content(uid), expected)

    def clear(self, uid):
        self.app.key("ctrl+a", "BackSpace")
        wait_for(lambda: self.app.content(uid) == "", what="the note emptied")

    # Tab never takes the keyboard out of the text: where there is nothing to
    # indent it does nothing, in code it indents as the code is indented, and
    # the keys after it land in the text.
    def test_tab_keeps_the_keyboard_in_the_text(self):
        # (note, keys to the place, Tab keys, typed after, the note's text after)
        last_line = ["ctrl+End", "Up", "End"]  # the editor keeps an empty line after a list or quote
        cases = [
            ("plain", ["ctrl+End"], ["Tab"], "Q", "plainQ"),
            ("plain", ["ctrl+End"], ["shift+Tab"], "Q", "plainQ"),
            ("> quoted", last_line, ["Tab"], "Q", "> quotedQ"),
            ("- first", last_line, ["Tab"], "Q", "- firstQ"),
            ("- a\n  - b", last_line, ["Tab", "Tab"], "Q", "- a\n  - bQ"),
            ("- a\n- b", last_line, ["Tab"], "Q", "- a\n  - bQ"),
            ("```\ndef f():\n```", ["ctrl+Home", "End", "Return"], ["Tab"], "return 1",
             "```\ndef f():\n\treturn 1\n```"),
            ("```\nif x:\n    y = 1\n```", ["ctrl+Home", "End", "Return"], ["Tab"], "return 1",
             "```\nif x:\n    return 1\n    y = 1\n```"),
            ("```\n    indented\n```", ["ctrl+Home"], ["shift+Tab"], "Q", "```\nQindented\n```"),
        ]
        uid = self.open_one("start")
        app = self.app
        for text, place, tabs, typed, expected in cases:
            with self.subTest(note=text, tabs=tabs):
                # the note's text typed afresh is not the point here: paste it
                self.clear(uid)
                app.set_clipboard(text)
                app.key("ctrl+v")
                self.wait_text(uid, text)
                app.key(*place)
                app.key(*tabs)
                app.type(typed)
                self.wait_text(uid, expected)

    # Typed emphasis follows Markdown: a star between spaces is text, a
    # star against a word opens or closes; a typed link becomes one.
    def test_typed_markup_becomes_what_markdown_reads(self):
        # (typed, the note's text after)
        cases = [
            ("Price 2 * 3 = 6 and 4 * 5 = 20 ok", "Price 2 * 3 = 6 and 4 * 5 = 20 ok"),
            ("2 ** 10 and 3 ** 2 ok", "2 ** 10 and 3 ** 2 ok"),
            ("so *very* nice", "so *very* nice"),
            ("a **bold** word", "a **bold** word"),
            ("see [the site](https://example.com) now", "see [the site](https://example.com) now"),
        ]
        uid = self.open_one("start")
        for typed, expected in cases:
            with self.subTest(typed=typed):
                self.clear(uid)
                self.app.type(typed)
                self.wait_text(uid, expected)

    # Plain text pasted is read as Markdown, the note's own language.
    def test_pasted_plain_text_is_read_as_markdown(self):
        # (pasted, the note's text after)
        cases = [
            ("## Pasted heading", "## Pasted heading"),
            ("- a\n- b", "- a\n- b"),
            ("1. x", "1. x"),
            ("```\nfenced\n  code\n```", "```\nfenced\n  code\n```"),
            ("[link](https://example.com/a_b)", "[link](https://example.com/a_b)"),
            ("line one\nline two", "line one\nline two"),
            ("  two spaces first", "  two spaces first"),
            ("Price 2 * 3 = 6", "Price 2 * 3 = 6"),
        ]
        uid = self.open_one("start")
        app = self.app
        for pasted, expected in cases:
            with self.subTest(pasted=pasted):
                self.clear(uid)
                app.set_clipboard(pasted)
                app.key("ctrl+v")
                self.wait_text(uid, expected)

    # A copy puts the selection's Markdown on the clipboard as text (and the
    # HTML beside it); a middle-click pastes the primary selection where the
    # pointer is, not at the caret.
    def test_copy_gives_markdown_and_middle_click_pastes_at_the_pointer(self):
        uid = self.open_one("start")
        app = self.app
        env = dict(os.environ, DISPLAY=self.display.name)

        def clipboard(target):
            return subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", target], env=env,
                                  capture_output=True, text=True, timeout=10).stdout

        for text in ("- a\n- b", "- [x] done\n- [ ] open", "# Title\n\nsome **bold** text"):
            with self.subTest(copied=text):
                self.clear(uid)
                app.set_clipboard(text)
                app.key("ctrl+v")
                self.wait_text(uid, text)
                app.set_clipboard("other")
                app.key("ctrl+a", "ctrl+c")
                wait_for(lambda: clipboard("text/plain") == text, what=f"{text!r} copied")
                self.assertIn("<", clipboard("text/html"))

        self.clear(uid)
        app.type("one two three")
        self.wait_text(uid, "one two three")
        app.key("ctrl+End")
        subprocess.run(["xclip", "-selection", "primary", "-i"], input=b"XX", env=env, check=True, timeout=10)
        wait_for(lambda: selection_owner(self.display.name, "PRIMARY") != 0, what="xclip owns the primary selection")
        x, y, w, h = app.geometry(app.note_windows()[0])
        app.click(x + 16 + 1, y + 56 + 9, button=2)  # before "one"
        self.wait_text(uid, "XXone two three")


if __name__ == "__main__":
    unittest.main()
