# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end: the format bar follows the note being worked in, the rounded
glass windows show no black around them without a compositor, and a note
pushed up by its growing text goes back down when the text shrinks."""
import os
import subprocess
import unittest

from harness import AppTestCase, grab_pixels, note, selection_owner, wait_for, window_type


class FormatBarTest(AppTestCase):

    def bars(self):
        return [g for _, g in self.app.windows_where(lambda g: g[2:] == (160, 40))]

    def place(self, window, x, y):
        self.display.xdotool("windowmove", window, str(x), str(y))
        wait_for(lambda: self.app.geometry(window)[:2] == (x, y), what=f"window at {x},{y}")

    def test_one_bar_on_the_note_being_worked_in_and_escape_closes_it(self):
        app = self.launch([note("Alpha note text", 100.0), note("Beta note words", 200.0)])
        first, second = wait_for(lambda: len(app.note_windows()) == 2 and app.note_windows(), what="two notes")
        self.place(first, 700, 300)
        self.place(second, 100, 150)
        notes = [app.geometry(first), app.geometry(second)]

        def over(g, bar):
            return g[0] <= bar[0] and bar[0] + bar[2] <= g[0] + g[2] and g[1] <= bar[1] < g[1] + g[3]

        for x, y, w, h in notes:
            app.click(x + 60, y + 66)
            app.key("ctrl+a")
            # One bar, this note's; the one of the note left behind is gone.
            bar = wait_for(lambda: len(self.bars()) == 1 and over((x, y, w, h), self.bars()[0]) and self.bars()[0],
                           what="one bar, over the note being worked in")
            # Over the first line, it leaves the window's buttons free.
            self.assertTrue(bar[0] >= x + 78 or bar[1] >= y + 34, f"bar {bar} covers the buttons of {x},{y}")

        app.key("Escape")
        wait_for(lambda: not self.bars(), what="Escape closes the bar")
        # A new selection brings it back.
        app.key("shift+Left")
        wait_for(lambda: len(self.bars()) == 1, what="bar again for a new selection")

    def test_grown_note_goes_back_towards_where_it_was_left(self):
        app = self.launch([note("Grows", 100.0)])
        window = wait_for(lambda: app.note_windows(), what="the note")[0]
        self.place(window, 560, 450)
        x, y, w, h = app.geometry(window)
        app.click(x + 60, y + 66)
        wait_for(lambda: app.live_notes(), what="the note's live editor")
        app.key("ctrl+End")
        # Enough lines to reach past the bottom of the 900-high screen.
        app.key(*["x", "Return"] * 24)
        wait_for(lambda: app.geometry(window)[1] < 450 - 100, what="pushed up by its text")
        wait_for(lambda: app.notes()[0]["content"].count("x") == 24, what="every line stored")
        grown = app.geometry(window)
        self.assertLessEqual(grown[1] + grown[3], self.display.height, "kept whole")
        app.key(*["BackSpace"] * 48)
        wait_for(lambda: app.geometry(window)[3] == h and abs(app.geometry(window)[1] - 450) <= 1,
                 what=f"back at 450 (now {app.geometry(window)})")
        wait_for(lambda: app.notes()[0]["content"] == "Grows", what="the text as it was")

    def test_window_and_toolbar_buttons_give_their_help_beside_them(self):
        app = self.launch([note("Helped note", 100.0)])
        window = wait_for(lambda: app.note_windows(), what="the note")[0]
        self.place(window, 500, 300)
        x, y, w, h = app.geometry(window)

        def tips():
            return [g for win, g in self.app.windows_where(lambda g: g[3] < 40)
                    if "_NET_WM_WINDOW_TYPE_TOOLTIP" in window_type(self.display, win)]

        # The close button's dot, then the toolbar's "+".
        for bx, by in ((x + 23, y + 23), (x + w - 26, y + 24)):
            app.move(bx, by + 80)
            wait_for(lambda: not tips(), what="no help showing")
            app.move(bx - 1, by)
            app.move(bx, by)
            tip = wait_for(tips, what=f"help for the button at {bx},{by}")[0]
            # Just below the pointer, starting no further left than its own width.
            self.assertLessEqual(abs(tip[1] - by), 40, f"help {tip} for {bx},{by}")
            self.assertLessEqual(bx - tip[0], tip[2] + 8, f"help {tip} for {bx},{by}")
            self.assertGreaterEqual(tip[0] + tip[2], bx - 8, f"help {tip} for {bx},{by}")

    def test_no_black_around_rounded_windows(self):
        env = dict(os.environ, DISPLAY=self.display.name)
        # A desktop of a colour, so what shows behind is told from black.
        subprocess.run(["xsetroot", "-solid", "#4080c0"], env=env, check=True)
        for composited in (False, True):
            with self.subTest(composited=composited):
                compositor = None
                if composited:
                    compositor = subprocess.Popen(["xcompmgr"], env=env, stderr=subprocess.DEVNULL)
                    self.addCleanup(compositor.wait)
                    self.addCleanup(compositor.terminate)
                    wait_for(lambda: selection_owner(self.display.name, "_NET_WM_CM_S0"), what="compositor running")
                try:
                    self.check_corners()
                finally:
                    self.app.cleanup()
                    self.app = None
                    if compositor:
                        compositor.terminate()
                        compositor.wait()

    def check_corners(self):
        app = self.launch([note("Corner note text", 100.0)])
        window = wait_for(lambda: app.note_windows(), what="the note")[0]
        self.place(window, 500, 300)
        x, y, w, h = app.geometry(window)

        def pixel(px, py):
            return grab_pixels(self.display, px, py, 1, 1)[2][0][0]

        def shows_behind(g):
            # Each corner pixel of the window (cut by its rounding) shows what
            # lies behind it, as the pixel just beside the window does: not
            # the black of a transparent pixel nothing is composed into.
            gx, gy, gw, gh = g
            for cx, cy, side in ((gx, gy, -1), (gx + gw - 1, gy, 1), (gx, gy + gh - 1, -1),
                                 (gx + gw - 1, gy + gh - 1, 1)):
                corner, beside = pixel(cx, cy), pixel(cx + side, cy)
                if max(abs(a - b) for a, b in zip(corner, beside)) > 24:
                    return False
            return True

        app.click(x + 60, y + 66)
        app.key("ctrl+a")
        bar = wait_for(lambda: self.bars(), what="format bar")[0]
        wait_for(lambda: shows_behind(bar), timeout=10, what=f"no black around the format bar {bar}")

        app.click(bar[0] + 11 + 2 + 16, bar[1] + 20)
        menu = wait_for(lambda: [g for _, g in self.app.windows_where(lambda g: g[2] < 300 and g[3] > 100)],
                        what="format menu")[0]
        wait_for(lambda: shows_behind(menu), timeout=10, what=f"no black around the menu {menu}")
        app.key("Escape")
        wait_for(lambda: not self.app.windows_where(lambda g: g[2] < 300 and g[3] > 100), what="menu closed")

        # The colour grid opens from the footer's dot of the hovered note.
        app.move(x + w - 40, y + h - 26)
        wait_for(lambda: "veltrop: hovered" in app.log_text(), what="note hovered")
        app.click(x + w - 25, y + h - 26)
        grid = wait_for(lambda: [g for _, g in self.app.windows_where(lambda g: g[2] < 200 and 60 < g[3] < 120)],
                        what="colour grid")[0]
        wait_for(lambda: shows_behind(grid), timeout=10, what=f"no black around the colour grid {grid}")

        app.key("ctrl+f")
        panel = wait_for(lambda: [g for _, g in self.app.windows_where(lambda g: g[2] == 280)], what="all-notes panel")[0]
        wait_for(lambda: shows_behind(panel), timeout=10, what=f"no black around the all-notes panel {panel}")


if __name__ == "__main__":
    unittest.main()
