# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end: notes drawn natively until the user reaches them, and nothing
lost when a live editor takes over a note or gives it back."""
import os
import unittest

from harness import AppTestCase, grab_pixels, note, wait_for
from test_editing import EditingApp
from test_shortcuts import OtherProgram


class NativeApp(EditingApp):
    """EditingApp (hovered note, content, pin state) plus the live/native trace."""

    def lines(self, word):
        """(UPPER id, ms) of every `veltrop: <word> <id> <ms>` line so far."""
        out = []
        for line in self.log_text().splitlines():
            parts = line.split()
            if len(parts) == 4 and parts[0] == "veltrop:" and parts[1] == word:
                out.append((parts[2].upper(), int(parts[3])))
        return out

    def is_live(self, uid):
        """Whether the note's live editor shows its text now."""
        return uid in self.live_notes()

    def engine_started(self):
        return any(line.startswith("veltrop: engine ") for line in self.log_text().splitlines())

    def color(self, uid):
        for n in self.notes() or []:
            if n["id"] == uid:
                return n["noteColor"]
        return None


class NativeTest(AppTestCase):
    app_class = NativeApp

    def spread(self, stored):
        """Launches the notes and puts their windows side by side, pointer away;
        returns {id: (x, y, w, h)} once the web engine has started."""
        app = self.launch(stored)
        app.move(5, 5)
        by_title = {}
        for w in wait_for(lambda: len(app.note_windows()) == len(stored) and app.note_windows(),
                          what="note windows"):
            by_title[app.name(w)] = w
        frames = {}
        for i, n in enumerate(stored):
            w = by_title[n["content"].splitlines()[0]]
            x, y = 20 + (i % 4) * 340, 40 + (i // 4) * 300
            self.display.xdotool("windowmove", w, str(x), str(y))
            wait_for(lambda: app.geometry(w)[:2] == (x, y), what="window moved")
            frames[n["id"]] = (w, *app.geometry(w))
        wait_for(app.engine_started, what="web engine started")
        return app, frames

    # A note still drawn natively takes a click and the keys typed right
    # after it: the caret lands where the click was (the end of the first
    # line, not the start of the note), and every key arrives in order.
    def test_typing_right_after_clicking_a_native_note_keeps_every_key(self):
        stored = [note("First line\n\nSecond line", 200.0), note("Other note", 100.0)]
        app, frames = self.spread(stored)
        uid = stored[0]["id"]
        w, x, y, width, height = frames[uid]
        self.assertFalse(app.is_live(uid), "the note should still be drawn natively")
        # Right of the first line's text, on its row (the text starts 56 below the top).
        self.display.xdotool("mousemove", str(x + width - 40), str(y + 56 + 11), "click", "1",
                             "type", "--delay", "15", "XYZ123 abc")
        wait_for(lambda: app.content(uid) == "First lineXYZ123 abc\n\nSecond line",
                 what="the keys at the click's place", timeout=30)
        self.assertTrue(app.is_live(uid))

    # With another program in use and the pointer away, every page goes after
    # the rest delay (the engine's renderer with it); coming back to a note
    # by a click makes its page again and keeps the click and every key.
    def test_pages_go_at_rest_and_a_click_after_it_keeps_every_key(self):
        os.environ["VELTROP_EDITOR_REST_MS"] = "1500"
        self.addCleanup(os.environ.pop, "VELTROP_EDITOR_REST_MS", None)
        stored = [note("First line\n\nSecond line", 200.0), note("Other note", 100.0)]
        app, frames = self.spread(stored)
        other = OtherProgram(app)
        self.addCleanup(other.close)
        wait_for(lambda: any(line.startswith("veltrop: rest ") for line in app.log_text().splitlines()),
                 what="the pages let go at rest", timeout=30)
        self.assertEqual(app.live_notes(), set())
        uid = stored[0]["id"]
        w, x, y, width, height = frames[uid]
        self.display.xdotool("mousemove", str(x + width - 40), str(y + 56 + 11), "click", "1",
                             "type", "--delay", "15", "after rest")
        wait_for(lambda: app.content(uid) == "First lineafter rest\n\nSecond line",
                 what="the keys at the click's place", timeout=30)
        wait_for(lambda: app.is_live(uid), what="the note live again")

    # A note whose editor was just swapped in (the pointer came to rest over
    # it) shows its toolbar, pins from it, changes colour from its picker and
    # formats a selection from its format bar.
    def test_a_just_swapped_in_note_takes_toolbar_picker_and_format_bar(self):
        stored = [note("Plain words here", 200.0), note("Other note", 100.0)]
        app, frames = self.spread(stored)
        uid = stored[0]["id"]
        w, x, y, width, height = frames[uid]
        self.assertFalse(app.is_live(uid))
        app.move(x + width // 2, y + height - 70)
        wait_for(lambda: app.hovered() == uid, what="pointer over the note")
        wait_for(lambda: app.is_live(uid), what="its editor swapped in")

        # The colour dot opens the grid; its second swatch colours the note.
        app.click(x + width - 16 - 9, y + height - 8 - 18)
        grid = wait_for(lambda: next((g for g in app.windows() if 140 <= app.geometry(g)[2] <= 150), None),
                        what="colour grid")
        gx, gy, gw, gh = app.geometry(grid)
        app.click(gx + 12 + 8 + 28 + 11, gy + 12 + 8 + 11)
        wait_for(lambda: app.color(uid) not in (None, "default"), what="colour stored")

        # The toolbar's pin button (first of three) unpins the note.
        self.assertTrue(app.pinned(w))
        app.click(x + width - 107, y + 24)
        wait_for(lambda: not app.pinned(w), what="note unpinned")

        # Select all and make it bold from the format bar.
        app.click(x + 40, y + 56 + 11)
        app.key("ctrl+a")
        panel = wait_for(lambda: next((p for p in app.windows() if app.geometry(p)[2:] == (160, 40)), None),
                         what="format panel")
        px, py, pw, ph = app.geometry(panel)
        app.click(px + 11 + 2 + 16, py + 20)
        app.key("Down")
        app.key("Return")
        wait_for(lambda: app.content(uid) == "**Plain words here**", what="bold text stored")

    # When more notes want editors than the pool holds, the one used least
    # recently gives its page back and is drawn natively again, with the
    # text typed into it last, not the text it started with.
    def test_a_recycled_note_shows_its_latest_text_natively(self):
        stored = [note(f"Note {i}", 100.0 + i) for i in range(6)]
        app, frames = self.spread(stored)
        first = stored[0]["id"]
        w, x, y, width, height = frames[first]
        app.move(x + width // 2, y + height - 70)
        wait_for(lambda: app.is_live(first), what="first note live")
        area = (x + 16, y + 56, width - 32, 60)
        before = grab_pixels(self.display, *area)
        app.click(x + width - 40, y + 56 + 11)
        app.key("End")
        app.key("Return")
        app.type("WWWW MMMM")
        wait_for(lambda: app.content(first) == "Note 0\n\nWWWW MMMM", what="typed text stored")
        wait_for(lambda: app.geometry(w)[3] >= height, what="window fitted")
        typed = grab_pixels(self.display, *area)
        # The keyboard goes to another note: the first one is no longer held.
        _, ox, oy, ow, oh = frames[stored[1]["id"]]
        app.click(ox + ow - 40, oy + 56 + 11)
        # Pointing at each other note in turn gives each an editor, until the
        # first one is the least recently used and loses its own.
        for n in stored[1:]:
            _, ox, oy, ow, oh = frames[n["id"]]
            app.move(ox + ow // 2, oy + oh - 70)
            wait_for(lambda: app.is_live(n["id"]) or not app.is_live(first), what="next note live")
            if not app.is_live(first):
                break
        app.move(5, 5)
        wait_for(lambda: not app.is_live(first), what="first note back to native drawing")
        after = grab_pixels(self.display, *area)

        def differing(a, b):
            return sum(1 for ra, rb in zip(a[2], b[2]) for pa, pb in zip(ra, rb)
                       if max(abs(ca - cb) for ca, cb in zip(pa, pb)) > 60)

        self.assertLess(differing(after, typed), differing(after, before) / 4,
                        "the native drawing should show the typed line")
        self.assertEqual(app.content(first), "Note 0\n\nWWWW MMMM")


if __name__ == "__main__":
    unittest.main()
