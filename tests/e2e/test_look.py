# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end: what a user sees of a note: help texts on any hovered note,
the text cursor on every entry, and the pointer after a format menu."""
import os
import signal
import subprocess
import unittest

from harness import App, AppTestCase, Display, cursor_name, grab_pixels, note, selection_owner, wait_for, window_type

# Qt asks the cursor theme for these names; which one a theme has varies.
TEXT_CURSORS = {"ibeam", "xterm", "text"}
BLUR = "_KDE_NET_WM_BLUR_BEHIND_REGION"
HAND_CURSORS = {"pointing_hand", "hand2", "hand1", "pointer", "openhand"}


class ThemedApp(App):
    """An App with a cursor theme, so that cursors carry names XFixes reports."""

    def env(self):
        env = super().env()
        env["XCURSOR_THEME"] = "Adwaita"
        return env


class LookTest(AppTestCase):
    app_class = ThemedApp

    def setUp(self):
        if not os.path.isdir("/usr/share/icons/Adwaita/cursors"):
            self.skipTest("the Adwaita cursor theme is not installed")
        super().setUp()
        if cursor_name(self.display.name) is None:
            self.display.close()
            self.skipTest("XFixes is not available")

    def cursor(self):
        return cursor_name(self.display.name)

    def glide(self, x, y):
        """Moves the pointer to (x, y) in a few steps, as a hand would."""
        for dx in (-12, -8, -4, 0):
            self.app.move(x + dx, y)

    def cursor_while_moving(self, x, y, names):
        """Whether the cursor over (x, y) is one of names, nudging the pointer
        a pixel each time it is asked, as a resting hand does."""
        self.nudge = not getattr(self, "nudge", False)
        self.app.move(x + (3 if self.nudge else 0), y)
        return self.cursor() in names

    def renderer_pids(self):
        """The app's page renderers (forked from its web engine's zygote)."""
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/cmdline") as f:
                    cmd = f.read()
                with open(f"/proc/{pid}/environ") as f:
                    env = f.read()
                with open(f"/proc/{pid}/stat") as f:
                    ppid = f.read().rsplit(")", 1)[1].split()[1]
                with open(f"/proc/{ppid}/cmdline") as f:
                    parent = f.read()
            except OSError:
                continue
            if "QtWebEngineProcess" not in cmd or self.app.data not in env:
                continue
            if "--type=renderer" in cmd or ("QtWebEngineProcess" in parent and "--type=zygote" in parent):
                found.append(int(pid))
        return found

    def mean_grey(self, x, y, w, h):
        _, _, rows = grab_pixels(self.display, x, y, w, h)
        pixels = [p for row in rows for p in row]
        return sum(sum(p) / 3 for p in pixels) / len(pixels)

    def tooltips(self):
        found = []
        for w in self.app.windows():
            if "_NET_WM_WINDOW_TYPE_TOOLTIP" in window_type(self.display, w):
                found.append(w)
        return found

    def test_help_shows_dark_on_a_hovered_note_without_focus(self):
        app = self.launch([note("First note", 200.0), note("Second note", 100.0)])
        by_name = {app.name(w): w for w in app.note_windows()}
        first, second = by_name["First note"], by_name["Second note"]
        app.display.xdotool("windowmove", second, "700", "100")
        wait_for(lambda: app.geometry(second)[:2] == (700, 100), what="second note moved aside")
        # The keyboard goes to the first note.
        fx, fy, fw, fh = app.geometry(first)
        app.click(fx + 40, fy + 66)
        wait_for(lambda: app.active_window() == first, what="first note active")

        # Hover the second note's "New note" button (the toolbar's last one).
        sx, sy, sw, sh = app.geometry(second)
        bx, by = sx + sw - 8 - 18, sy + 8 + 16
        self.glide(bx, by)

        # The help stays up under the resting pointer, also when the keyboard
        # moves inside the other note as its editor arrives.
        wait_for(self.tooltips, what="a help text on the unfocused note")
        wait_for(lambda: len(app.live_notes()) >= 2, what="both notes' editors live")
        wait_for(self.tooltips, timeout=3, what="the help still shown once the editors are in")
        self.assertEqual(app.active_window(), first, "hovering took no focus")
        # (A help shown again is a new window: read whichever is up.)
        tx, ty, tw, th = wait_for(lambda: app.geometry(self.tooltips()[0]), what="the help text's place")
        # Dark like the rest of the app: the tip's inside is mostly dark.
        w, h, rows = grab_pixels(self.display, tx + 2, ty + 2, max(1, tw - 4), max(1, th - 4))
        pixels = [p for row in rows for p in row]
        dark = sum(1 for r, g, b in pixels if (r + g + b) / 3 < 90)
        self.assertGreater(dark / len(pixels), 0.7, "the help text is drawn dark")

    # Note texts, and where the pointer enters: over the first line below
    # the header, or the last above the footer; or, in a one-line note, over
    # the page's own blank part below the line (the text view is at least 56
    # high) or right of it (the page's margin). A note's text view sits below
    # the header, so points low in it, and every point over a note shorter
    # than the header, lie outside the view's own size.
    TEXT_UNDER_POINTER = [
        ("paragraphs, first line", "Shopping list\n\nMilk and bread and some more words here to hover over", "first"),
        ("one word", "Milk", "first"),
        ("one line, below its text", "Coffee beans", "last"),
        ("heading and lines, last line", "# Groceries\n\nMilk and bread\nEggs and butter\nCoffee", "last"),
        ("bullet list, last item", "Hardware store\n\n- Nails\n- Glue\n- Sandpaper\n- Hinges", "last"),
        ("task list, last task", "Weekend\n\n- [ ] Laundry\n- [ ] Bake bread\n- [x] Call home\n- [ ] Garden", "last"),
        ("one line, the page below it", "Tea", "page below"),
        ("one line, the page's margin right of it", "Tea and biscuits", "page right"),
    ]
    POINTS = {
        "first": lambda w, h: (44, 66),
        "last": lambda w, h: (44, h - 52 - 10),
        "page below": lambda w, h: (44, 56 + 56 - 6),
        "page right": lambda w, h: (w - 16 - 6, 66),
    }

    def test_text_cursor_on_every_entry(self):
        notes = [note(text, 100.0 - i) for i, (_, text, _) in enumerate(self.TEXT_UNDER_POINTER)]
        app = self.launch(notes)
        by_name = {app.name(w): w for w in app.note_windows()}
        windows = [by_name[text.lstrip("# ").split("\n")[0]] for _, text, _ in self.TEXT_UNDER_POINTER]
        self.assertEqual(len(set(windows)), len(windows), "one window per note")
        # Side by side, so that each is entered from the bare desktop.
        for i, window in enumerate(windows):
            place = (20 + (i % 4) * 350, 20 + (i // 4) * 420)
            app.display.xdotool("windowmove", window, str(place[0]), str(place[1]))
            wait_for(lambda: app.geometry(window)[:2] == place, what=f"note {i + 1} moved aside")
        for (case, _, line), window in zip(self.TEXT_UNDER_POINTER, windows):
            with self.subTest(case):
                x, y, w, h = app.geometry(window)
                dx, dy = self.POINTS[line](w, h)
                px, py = x + dx, y + dy
                for entry in range(3):
                    self.glide(px, py)
                    wait_for(lambda: self.cursor_while_moving(px, py, TEXT_CURSORS), timeout=10,
                             what=f"text cursor over the text, entry {entry + 1} (saw {self.cursor()!r})")
                    app.move(x + w + 15, py)
                    wait_for(lambda: self.cursor() not in TEXT_CURSORS, timeout=10, what="pointer left the note")
                # Out and straight back in, as a hand brushing past the edge
                # does: the app handles the leaving when the pointer is back.
                self.glide(px, py)
                wait_for(lambda: self.cursor_while_moving(px, py, TEXT_CURSORS), timeout=10,
                         what=f"text cursor over the text, entry 4 (saw {self.cursor()!r})")
                app.display.xdotool("mousemove", str(x + w + 15), str(py), "mousemove", str(px), str(py))
                wait_for(lambda: self.cursor_while_moving(px, py, TEXT_CURSORS), timeout=10,
                         what=f"text cursor over the text, straight back in (saw {self.cursor()!r})")
                app.move(x + w + 15, py)

    def test_picking_from_a_format_menu_leaves_no_hand(self):
        app = self.launch([note("Milk and eggs", 100.0),
                           note("Shopping list\n\nMilk and bread and some more words here to hover over", 50.0)])
        by_name = {app.name(w): w for w in app.note_windows()}
        window = by_name["Milk and eggs"]
        app.display.xdotool("windowmove", by_name["Shopping list"], "60", "500")
        wait_for(lambda: app.geometry(by_name["Shopping list"])[:2] == (60, 500), what="other note moved aside")
        x, y, w, h = app.geometry(window)
        app.click(x + 40, y + 66)
        app.key("ctrl+a")
        panel = wait_for(lambda: [p for p in app.windows() if app.geometry(p)[2:] == (160, 40)],
                         what="format panel")[0]
        px, py, pw, ph = app.geometry(panel)
        self.glide(px + 11 + 2 + 16, py + 20)
        wait_for(lambda: self.cursor() in HAND_CURSORS, timeout=10, what="hand over the format button")
        app.click(px + 11 + 2 + 16, py + 20)
        # The open menu shows its own arrow, not the hand, while the pointer
        # is still on the button.
        wait_for(lambda: self.cursor() not in HAND_CURSORS, timeout=10, what="menu open, hand let go")
        # "Bold", the first item: the menu's card starts 4 below the 32-high
        # button, its first 28-high row 4 below that.
        self.glide(px + 11 + 2 + 60, py + 4 + 32 + 4 + 4 + 14)
        app.display.xdotool("click", "1")
        wait_for(lambda: app.notes() and app.notes()[0]["content"] == "**Milk and eggs**", what="bold stored")

        # Away from the bar: over the other note's text, the I-beam, not the hand.
        ox, oy, ow, oh = app.geometry(by_name["Shopping list"])
        self.glide(ox + 44, oy + 66)
        wait_for(lambda: self.cursor_while_moving(ox + 44, oy + 66, TEXT_CURSORS), timeout=10,
                 what=f"text cursor over the other note (saw {self.cursor()!r})")
        app.move(ox + ow + 200, oy - 100)
        wait_for(lambda: self.cursor() not in HAND_CURSORS | TEXT_CURSORS, timeout=10,
                 what=f"plain pointer over the desktop (saw {self.cursor()!r})")


    def test_editor_area_looks_the_same_after_its_renderer_restarts(self):
        app = self.launch([note("Shopping list\n\nMilk and bread", 100.0)])
        window = app.note_windows()[0]
        x, y, w, h = app.geometry(window)
        app.move(x + w + 200, y + h + 200)
        # A patch of the editor's area with no text in it: right of the short lines.
        patch = (x + 200, y + 60, 100, 50)
        wait_for(lambda: abs(self.mean_grey(*patch) - self.mean_grey(x + 20, y + h - 60, 100, 8)) < 4,
                 what="editor area as clear as the card")
        before = self.mean_grey(*patch)
        renderers = self.renderer_pids()
        self.assertTrue(renderers, "found the page's renderer")
        ready_before = app.log_text().count("veltrop: ready ")
        for pid in renderers:
            os.kill(pid, signal.SIGKILL)
        wait_for(lambda: app.log_text().count("veltrop: ready ") > ready_before, timeout=40,
                 what="the page loaded again with its text")
        # The reloaded page paints over the same card: no dark block.
        wait_for(lambda: abs(self.mean_grey(*patch) - before) < 3, timeout=10,
                 what=f"editor area as before (was {before:.1f}, now {self.mean_grey(*patch):.1f})")


    def test_blur_behind_is_asked_for_over_the_card_where_offered(self):
        # A compositor that says, as KWin's blur does, that it blurs behind
        # windows on request: a property of that name on the root window.
        env = dict(os.environ, DISPLAY=self.display.name)
        compositor = subprocess.Popen(["xcompmgr"], env=env, stderr=subprocess.DEVNULL)
        self.addCleanup(compositor.wait)
        self.addCleanup(compositor.terminate)
        wait_for(lambda: selection_owner(self.display.name, "_NET_WM_CM_S0"), what="compositor running")
        subprocess.run(["xprop", "-root", "-f", BLUR, "32c", "-set", BLUR, "0"], env=env, check=True)
        app = self.launch([note("Shopping list\n\nMilk and bread", 100.0)])
        window = app.note_windows()[0]
        x, y, w, h = app.geometry(window)

        def region():
            out = subprocess.run(["xprop", "-id", window, BLUR], env=env, capture_output=True, text=True).stdout
            if "=" not in out:
                return None
            values = [int(v) for v in out.split("=", 1)[1].replace(" ", "").split(",") if v]
            return [tuple(values[i:i + 4]) for i in range(0, len(values), 4)]

        rects = wait_for(region, what="blur region on the note window")

        def covered(px, py):
            return any(rx <= px < rx + rw and ry <= py < ry + rh for rx, ry, rw, rh in rects)

        # The card, not its rounded corners nor anything outside the window.
        for px, py in [(w // 2, h // 2), (2, h // 2), (w - 3, h // 2), (w // 2, 1), (w // 2, h - 2)]:
            self.assertTrue(covered(px, py), (px, py))
        for px, py in [(0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)]:
            self.assertFalse(covered(px, py), (px, py))
        self.assertTrue(all(rx + rw <= w and ry + rh <= h for rx, ry, rw, rh in rects))
        # Over the blur the card is glass: the grey desktop comes through
        # (an opaque card would be about 28 here).
        app.move(x + w + 200, y + h + 200)
        wait_for(lambda: self.mean_grey(x + 200, y + 60, 60, 30) > 40, what="translucent card")


if __name__ == "__main__":
    unittest.main()
