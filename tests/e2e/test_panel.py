# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end: the all-notes panel in the real app — deleting for good only
when confirmed, undo after deleting the note the panel came from, searching
by words, and the tray's "All Notes"."""
import json
import os
import unittest

from harness import AppTestCase, note, wait_for

PANEL_WIDTH = 280


def by_id(notes):
    return {n["id"]: n for n in notes or []}


class PanelTestCase(AppTestCase):
    def deleted(self):
        try:
            with open(os.path.join(os.path.dirname(self.app.notes_path), "deleted.json"), encoding="utf-8") as f:
                return json.load(f)
        except (FileNotFoundError, json.JSONDecodeError):
            return []

    def deleted_ids(self):
        return [n["id"] for n in self.deleted()]

    def find_panel(self):
        for w in self.app.windows():
            try:
                if self.app.geometry(w)[2] == PANEL_WIDTH:
                    return w
            except RuntimeError:
                pass
        return None

    def panel(self):
        return wait_for(self.find_panel, what="all-notes panel")

    def open_panel_from(self, name):
        """Ctrl+F over a note: the panel opens with that note as its source."""
        x, y, w, h = self.app.geometry(self.app.window_named(name))
        self.app.move(x + w // 2, y + h // 2)
        self.app.key("ctrl+f")
        panel = self.panel()
        wait_for(lambda: self.app.active_window() == panel, what="panel focused")
        wait_for(lambda: self.listed() is not None, what="the list traced")
        return panel

    def listed(self):
        """The last list the panel showed: (kind, [ids])."""
        last = None
        for line in self.app.log_text().splitlines():
            parts = line.split()
            if len(parts) >= 4 and parts[:2] == ["veltrop:", "listed"]:
                ids = parts[4].upper().split(",") if len(parts) > 4 else []
                last = (parts[2], ids)
        return last

    def reopen_showing_deleted(self):
        """Closes the panel and opens it again on Recently Deleted, by keyboard:
        Tab from the search field to the list, again to the button, Space."""
        self.app.key("Escape")
        wait_for(lambda: self.find_panel() is None, what="panel closed")
        panel = self.open_panel_from("Alpha apples")
        self.app.key("Tab")
        self.app.key("Tab")
        self.app.key("space")
        wait_for(lambda: self.listed()[0] == "deleted", what="recently deleted list")
        return panel

    def search(self, text):
        self.app.key("ctrl+a")
        self.app.key("BackSpace")
        if text:
            self.app.type(text)


class TestRecentlyDeleted(PanelTestCase):
    def test_deleting_for_good_asks_first(self):
        stored = [note("Alpha apples", 300.0), note("Beta bananas", 200.0), note("Gamma grapes", 100.0)]
        app = self.launch(stored)
        beta, gamma = stored[1]["id"], stored[2]["id"]
        panel = self.open_panel_from("Alpha apples")
        # Beta and Gamma go to Recently Deleted, from the list (Tab, then Delete).
        for word, uid in (("ban", beta), ("grap", gamma)):
            self.search(word)
            wait_for(lambda: self.listed() == ("notes", [uid]), what=f"{word} listed")
            app.key("Tab")
            app.key("Delete")
            wait_for(lambda: uid in self.deleted_ids(), what=f"{word} in deleted.json")
        panel = self.reopen_showing_deleted()
        wait_for(lambda: self.listed() == ("deleted", [gamma, beta]), what="newest deletion first")
        px, py, pw, ph = app.geometry(panel)

        # One click on a row's button only asks: the question makes the panel taller.
        row_y = py + 8 + 36 + 4 + 26
        app.click(px + pw - 8 - 8 - 18, row_y)
        wait_for(lambda: app.geometry(panel)[3] > ph, what="the question shown")
        self.assertEqual(self.deleted_ids(), [gamma, beta])
        # Escape says no, and leaves the panel open.
        app.key("Escape")
        wait_for(lambda: app.geometry(panel)[3] == ph, what="the question gone")
        self.assertEqual(self.deleted_ids(), [gamma, beta])
        self.assertEqual(self.find_panel(), panel)

        # Asked again from the keyboard (Tab to the list, Delete); Return on
        # the focused answer (Cancel) says no too.
        app.key("Tab")
        app.key("Delete")
        wait_for(lambda: app.geometry(panel)[3] > ph, what="the question shown again")
        app.key("Return")
        wait_for(lambda: app.geometry(panel)[3] == ph, what="the question gone again")
        self.assertEqual(self.deleted_ids(), [gamma, beta])

        # The Delete answer (Shift+Tab from Cancel) removes that one note for good.
        app.key("Tab")
        app.key("Delete")
        wait_for(lambda: app.geometry(panel)[3] > ph, what="the question, third time")
        app.key("shift+Tab")
        app.key("Return")
        wait_for(lambda: self.deleted_ids() == [beta], what="Gamma deleted for good")
        wait_for(lambda: self.listed() == ("deleted", [beta]), what="Beta still listed")

        # "Empty Recently Deleted" asks too, then empties.
        panel = self.reopen_showing_deleted()
        ph = app.geometry(panel)[3]
        app.key("Tab")  # Empty
        app.key("Return")
        wait_for(lambda: app.geometry(panel)[3] > ph, what="asked before emptying")
        self.assertEqual(self.deleted_ids(), [beta])
        app.key("shift+Tab")
        app.key("Return")
        wait_for(lambda: self.deleted_ids() == [], what="Recently Deleted emptied")
        wait_for(lambda: self.listed() == ("deleted", []), what="nothing listed")
        # Alpha is untouched (a fresh empty note stands in for a deleted note
        # the panel was opened from, should the pointer have been over it).
        self.assertEqual([n["id"] for n in app.notes() if n["content"]], [stored[0]["id"]])


class TestUndo(PanelTestCase):
    def test_undo_after_deleting_the_source_note(self):
        stored = [note("Alpha apples", 300.0), note("Beta bananas", 200.0)]
        app = self.launch(stored)
        before = len(app.note_windows())
        panel = self.open_panel_from("Beta bananas")
        self.search("ban")
        wait_for(lambda: self.listed() == ("notes", [stored[1]["id"]]), what="Beta listed")
        app.key("Tab")
        app.key("Delete")
        wait_for(lambda: stored[1]["id"] not in by_id(app.notes()), what="Beta deleted")
        # A fresh note took its window's place, behind the panel; the panel keeps the keyboard.
        wait_for(lambda: len(app.notes()) == 2 and app.notes()[0]["content"] == "", what="the fresh note")
        wait_for(lambda: len(app.note_windows()) == before, what="the fresh note's window")
        wait_for(lambda: app.active_window() == panel, what="panel still active")
        self.assertIsNotNone(self.find_panel())

        app.key("ctrl+z")
        try:
            wait_for(lambda: app.notes() == stored, what="Beta back, and no empty note left")
        except AssertionError:
            print(app.notes(), self.deleted(), app.log_text()[-3000:])
            raise
        self.assertEqual(self.deleted(), [])
        self.app.window_named("Beta bananas")
        wait_for(lambda: sorted(app.name(w) for w in app.note_windows()) == ["Alpha apples", "Beta bananas"],
                 what="only the two notes' windows")


class TestRestore(PanelTestCase):
    def test_restored_note_opens_where_it_was(self):
        stored = [note("Alpha apples", 300.0), note("Beta bananas", 200.0)]
        app = self.launch(stored)
        beta = self.app.window_named("Beta bananas")
        self.display.xdotool("windowmove", beta, "900", "500")
        wait_for(lambda: app.geometry(beta)[:2] == (900, 500), what="Beta moved")
        where = app.geometry(beta)
        self.open_panel_from("Alpha apples")
        self.search("ban")
        wait_for(lambda: self.listed() == ("notes", [stored[1]["id"]]), what="Beta listed")
        app.key("Tab")
        app.key("Delete")
        wait_for(lambda: stored[1]["id"] in self.deleted_ids(), what="Beta deleted")
        wait_for(lambda: not [w for w in app.note_windows() if app.name(w) == "Beta bananas"], what="window gone")
        panel = self.reopen_showing_deleted()
        wait_for(lambda: self.listed() == ("deleted", [stored[1]["id"]]), what="Beta among the deleted")
        # From the Recently Deleted button back to the list; Return restores the highlighted note.
        wait_for(lambda: app.active_window() == panel, what="panel focused")
        app.key("shift+Tab")
        app.key("Return")
        wait_for(lambda: app.notes() == stored, what="Beta restored")
        restored = self.app.window_named("Beta bananas")
        wait_for(lambda: app.geometry(restored) == where, what="Beta's window where it was")


class TestSearch(PanelTestCase):
    NOTES = [
        ("passport", "Travel\n\nRenew the **passport** before June"),
        ("june", "June: holiday plans"),
        ("cafe", "# Café list\n- Café Central"),
        ("wifi", "Router\nWi-Fi password is on the box"),
        ("bold", "Some **bold** text and _italic_"),
        ("code", "Notes on `grep`\n- [ ] pattern"),
    ]
    QUERIES = [
        ("passport june", ["passport"]),
        ("june", ["passport", "june"]),
        ("JUNE PASSPORT", ["passport"]),
        ("cafe", ["cafe"]),
        ("café central", ["cafe"]),
        ("wifi", ["wifi"]),
        ("wi-fi password", ["wifi"]),
        ("**", []),
        ("bold italic", ["bold"]),
        ("grep pattern", ["code"]),
        ("zebra", []),
    ]

    def test_queries_find_their_notes(self):
        stored = [note(text, 100.0 - i) for i, (_, text) in enumerate(self.NOTES)]
        ids = {key: n["id"] for (key, _), n in zip(self.NOTES, stored)}
        app = self.launch(stored)
        panel = self.open_panel_from("Travel")
        for query, expected in self.QUERIES:
            with self.subTest(query=query):
                self.search(query)
                want = ("notes", [ids[k] for k in expected])
                wait_for(lambda: self.listed() == want, what=f"results of {query!r}")
        # No matches says so: the panel is taller than the search band alone.
        self.search("zebra")
        wait_for(lambda: app.geometry(panel)[3] > 52, what="the no-matches line")
        self.search("")
        wait_for(lambda: len(self.listed()[1]) == len(stored), what="all listed again")


class TestTray(PanelTestCase):
    def test_all_notes_shows_the_panel(self):
        stored = [note("Alpha apples", 300.0), note("Beta bananas", 200.0)]
        app = self.launch(stored)
        self.assertIsNone(self.find_panel())
        self.assertEqual(app.run_second("--all-notes").returncode, 0)
        panel = self.panel()
        x, y, w, h = app.geometry(panel)
        self.assertGreaterEqual(x, 0)
        self.assertLessEqual(x + w, self.display.width)
        # Its search field has the keyboard.
        wait_for(lambda: app.active_window() == panel, what="panel active")
        app.type("bana")
        wait_for(lambda: self.listed() == ("notes", [stored[1]["id"]]), what="typed into the search")
        # Asked again, it stays.
        self.assertEqual(app.run_second("--all-notes").returncode, 0)
        wait_for(lambda: app.active_window() == panel, what="panel still there")
        self.assertEqual(self.find_panel(), panel)


if __name__ == "__main__":
    unittest.main()
