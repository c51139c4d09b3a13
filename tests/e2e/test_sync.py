# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end: notes.json changed by another program while the app runs, and
deleted notes coming back from the all-notes panel."""
import json
import os
import tempfile
import unittest

from harness import App, AppTestCase, Display, by_id, note, wait_for, write_atomically



class SyncTest(AppTestCase):

    def deleted(self):
        try:
            with open(os.path.join(self.app.data, "Veltrop", "deleted.json"), encoding="utf-8") as f:
                return json.load(f)
        except (FileNotFoundError, json.JSONDecodeError):
            return None

    def type_at_end(self, window, text):
        x, y, w, h = self.app.geometry(window)
        self.app.click(x + 40, y + 66)
        wait_for(lambda: self.app.active_window() == window, what="note window active")
        self.app.key("ctrl+End")
        self.app.type(text)

    def test_note_added_on_disk_is_shown_and_survives_an_edit(self):
        alpha = note("Alpha", 100.0)
        app = self.launch([alpha])
        self.app.spread("Alpha")
        arrived = note("From the laptop", 200.0)
        write_atomically(app.notes_path, [arrived, alpha])
        window = self.app.window_named("From the laptop")
        wait_for(lambda: arrived["id"] in app.ready_notes(), what="the arrived note's editor showing it")
        self.assertEqual(app.geometry(window)[2], app.geometry(self.app.window_named("Alpha"))[2])

        self.type_at_end(self.app.window_named("Alpha"), " edited")
        stored = wait_for(lambda: (n := by_id(app.notes())) and n.get(alpha["id"], {}).get("content") == "Alpha edited"
                          and n, what="the edit saved")
        self.assertEqual(stored[arrived["id"]], arrived)
        self.assertEqual([n["id"] for n in app.notes()], [arrived["id"], alpha["id"]])
        self.assertIn(window, app.note_windows())

    def test_disk_edit_and_local_edit_are_both_kept(self):
        alpha = note("Alpha", 100.0)
        beta = note("Beta", 200.0)
        app = self.launch([beta, alpha])
        self.app.spread("Alpha", "Beta")
        alpha_window = self.app.window_named("Alpha")
        beta_window = self.app.window_named("Beta")

        # The user types in Alpha; once saved, another machine's edit of Beta arrives.
        self.type_at_end(alpha_window, " one")
        wait_for(lambda: by_id(app.notes())[alpha["id"]]["content"] == "Alpha one", what="first edit saved")
        notes = app.notes()
        for n in notes:
            if n["id"] == beta["id"]:
                n["content"] = "Beta from the laptop"
                n["updatedAt"] = 300.0
        write_atomically(app.notes_path, notes)
        wait_for(lambda: app.name(beta_window) == "Beta from the laptop", what="disk edit shown")
        self.app.type(" two")
        wait_for(lambda: by_id(app.notes())[alpha["id"]]["content"] == "Alpha one two", what="typing went on")
        self.assertEqual(by_id(app.notes())[beta["id"]]["content"], "Beta from the laptop")

        # Beta's editor holds the new text: typing at its end extends it.
        self.type_at_end(beta_window, "!")
        wait_for(lambda: by_id(app.notes())[beta["id"]]["content"] == "Beta from the laptop!",
                 what="edit on top of the disk's text")
        self.assertEqual(by_id(app.notes())[alpha["id"]]["content"], "Alpha one two")
        self.assertEqual(len(app.notes()), 2)

    def test_note_deleted_on_disk_and_untouched_here_is_gone_for_good(self):
        alpha = note("Alpha", 100.0)
        beta = note("Beta", 200.0)
        app = self.launch([beta, alpha])
        self.app.window_named("Beta")
        write_atomically(app.notes_path, [alpha])
        wait_for(lambda: len(app.note_windows()) == 1, what="Beta's window closed")
        self.assertEqual(app.name(app.note_windows()[0]), "Alpha")

        self.type_at_end(self.app.window_named("Alpha"), " edited")
        wait_for(lambda: [n["content"] for n in app.notes()] == ["Alpha edited"], what="the edit saved without Beta")
        app.stop()
        self.assertNotIn(beta["id"], by_id(app.notes()))
        # Kept among the recently deleted, as a deletion here would be.
        self.assertEqual([n["id"] for n in self.deleted()], [beta["id"]])

    def panel(self):
        def find():
            for w in self.app.windows():
                try:
                    if self.app.geometry(w)[2] == 280:
                        return w
                except RuntimeError:
                    pass
            return None
        return wait_for(find, what="all-notes panel")

    def test_note_deleted_in_the_panel_comes_back(self):
        stored = [note("Alpha apples", 300.0, "blue"), note("Beta bananas", 200.0, "teal"),
                  note("Gamma grapes", 100.0)]
        app = self.launch(stored)
        beta = stored[1]
        x, y, w, h = app.geometry(self.app.window_named("Gamma grapes"))
        app.move(x + w // 2, y + h // 2)
        app.key("ctrl+f")
        panel = self.panel()
        wait_for(lambda: app.active_window() == panel, what="panel focused")

        # Delete on the highlighted row (from the list), then Ctrl+Z.
        app.type("ban")
        app.key("Tab")
        app.key("Delete")
        wait_for(lambda: beta["id"] not in by_id(app.notes()), what="Beta deleted from notes.json")
        self.assertEqual([n["id"] for n in self.deleted()], [beta["id"]])
        app.key("ctrl+z")
        wait_for(lambda: app.notes() == stored, what="Beta back at its place, as it was")
        self.assertEqual(self.deleted(), [])
        self.app.window_named("Beta bananas")
        wait_for(lambda: app.active_window() == panel, what="panel still focused")

        # Deleted again, then restored from "Recently Deleted" (left of the close button).
        app.key("Tab")
        app.key("Delete")
        wait_for(lambda: beta["id"] not in by_id(app.notes()), what="Beta deleted again")
        px, py, pw, ph = app.geometry(panel)
        app.click(px + pw - 8 - 10 - 24 - 6 - 12, py + 8 + 18)
        app.key("Return")
        wait_for(lambda: app.notes() == stored, what="Beta restored from Recently Deleted")
        self.assertEqual(self.deleted(), [])
        self.app.window_named("Beta bananas")


if __name__ == "__main__":
    unittest.main()
