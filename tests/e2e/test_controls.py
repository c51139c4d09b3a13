# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end: the format bar and the all-notes panel in the real app."""
import unittest

from harness import App, AppTestCase, Display, note, wait_for


class ControlsTest(AppTestCase):

    def windows_of_size(self, width, height=None):
        return [w for w, g in self.app.windows_where(lambda g: g[2] == width and (height is None or g[3] == height))]

    def test_selection_shows_format_bar_and_bold_reaches_the_file(self):
        stored = [note("Milk and eggs", 100.0)]
        app = self.launch(stored)
        window = app.note_windows()[0]
        x, y, w, h = app.geometry(window)
        app.click(x + 40, y + 66)
        app.key("ctrl+a")
        panel = wait_for(lambda: self.windows_of_size(160, 40), what="format panel")[0]
        px, py, pw, ph = app.geometry(panel)
        # Above the one-line selection, which starts 56 points below the top.
        self.assertLess(py + ph, y + 56)
        self.assertGreaterEqual(py, y)
        self.assertTrue(x + 0 <= px and px + pw <= x + w)

        # The first menu of the bar holds "Bold" as its first item.
        app.click(px + 11 + 2 + 16, py + 20)
        app.key("Down")
        app.key("Return")
        wait_for(lambda: app.notes()[0]["content"] == "**Milk and eggs**", what="bold text stored")

    def test_search_panel_filters_opens_and_closes_on_outside_click(self):
        stored = [note("Alpha apples", 300.0), note("Beta bananas", 200.0), note("Gamma grapes", 100.0)]
        app = self.launch(stored)
        windows = app.note_windows()
        by_name = {app.name(w): w for w in windows}
        x, y, w, h = app.geometry(by_name["Gamma grapes"])
        app.move(x + w // 2, y + h // 2)

        app.key("ctrl+f")
        panel = wait_for(lambda: self.windows_of_size(280), what="all-notes panel")[0]
        wait_for(lambda: app.active_window() == panel, what="panel focused")
        full = app.geometry(panel)
        self.assertEqual(full[3], 3 * 52 + 56)

        app.type("ban")
        wait_for(lambda: app.geometry(panel)[3] == 52 + 56, what="panel shrunk to one row")
        self.assertEqual(app.geometry(panel)[1], full[1], "top edge held")
        app.key("Return")
        wait_for(lambda: not self.windows_of_size(280), what="panel closed")
        wait_for(lambda: app.name(app.active_window()) == "Beta bananas", what="chosen note in front")

        # A click in another note window closes the panel and still lands.
        target = by_name["Alpha apples"]
        app.display.xdotool("windowmove", target, "40", "40")
        wait_for(lambda: app.geometry(target)[:2] == (40, 40), what="note moved aside")
        app.key("ctrl+f")
        wait_for(lambda: self.windows_of_size(280), what="panel again")
        app.click(40 + 60, 40 + 66)
        wait_for(lambda: not self.windows_of_size(280), what="panel closed by outside click")
        wait_for(lambda: app.active_window() == target, what="click landed in the note")


if __name__ == "__main__":
    unittest.main()
