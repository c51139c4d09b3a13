# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end: which note window has the keyboard and which is in front —
notes arriving while the user types, a note opened from the panel, the
stacking kept across a restart, and a start that leaves the keyboard alone."""
import json
import os
import subprocess
import tempfile
import unittest

from harness import App, AppTestCase, by_id, note, wait_for, write_atomically



class FocusTest(AppTestCase):

    def stacking(self):
        """Visible note windows, back to front, as the window manager stacks them."""
        out = subprocess.run(["xprop", "-root", "-notype", "_NET_CLIENT_LIST_STACKING"],
                             env={**os.environ, "DISPLAY": self.display.name}, capture_output=True,
                             text=True).stdout
        ids = [int(w, 16) for w in out.split("#", 1)[-1].replace(",", " ").split() if w.startswith("0x")]
        ours = {int(w): w for w in self.app.note_windows()}
        return [ours[i] for i in ids if i in ours]

    def click_into(self, window):
        x, y, w, h = self.app.geometry(window)
        self.app.click(x + 60, y + 66)
        wait_for(lambda: self.app.active_window() == window, what="note window active")

    def test_typing_goes_on_in_its_note_while_notes_arrive(self):
        start = note("Typing here", 100.0)
        app = self.launch([start])
        window = self.app.window_named("Typing here")
        # Keys reach a note once its live editor is there.
        wait_for(lambda: start["id"] in app.live_notes(), what="the note's live editor")
        self.click_into(window)
        app.key("ctrl+End")
        typed = " the quick brown fox jumps over the lazy dog 0123456789 abcdefghijklmnopqrstuvwxyz"
        typist = subprocess.Popen(["xdotool", "type", "--delay", "100", typed],
                                  env={**os.environ, "DISPLAY": self.display.name})
        written = {}
        count = 0
        try:
            # Another machine's notes, and an edit of the very note being typed
            # in (kept here; the other version becomes a copy), written while
            # the keys go in; each write once the app has shown the last one.
            while typist.poll() is None and count < 12:
                notes = app.notes()
                if count == 1:
                    for n in notes:
                        if n["id"] == start["id"]:
                            n["content"] = "REMOTE VERSION of start"
                            n["updatedAt"] = 5000.0
                    write_atomically(app.notes_path, notes)
                    wait_for(lambda: "REMOTE VERSION of start" in [n["content"] for n in app.notes() or []],
                             what="the other version kept as a copy")
                else:
                    arrived = note(f"Arrived from laptop {count}", 1000.0 + count)
                    written[arrived["id"]] = arrived
                    notes.insert(0, arrived)
                    write_atomically(app.notes_path, notes)
                    self.app.window_named(arrived["content"])
                count += 1
        finally:
            typist.wait(60)
        self.assertGreaterEqual(count, 4, "the notes arrived while typing went on")
        for arrived in written.values():
            self.app.window_named(arrived["content"])

        final = wait_for(lambda: (n := by_id(app.notes())) and n[start["id"]]["content"] == "Typing here" + typed
                         and n, timeout=30, what="every typed key in the note typed in")
        for uid, arrived in written.items():
            self.assertEqual(final[uid]["content"], arrived["content"])
        copies = [n["content"] for uid, n in final.items() if uid != start["id"] and uid not in written]
        self.assertEqual(copies.count("REMOTE VERSION of start"), 1)
        # A write that raced a save may keep an older state of the typed note
        # as a copy too; nothing else was ever typed anywhere.
        for content in copies:
            self.assertTrue(content == "REMOTE VERSION of start" or ("Typing here" + typed).startswith(content),
                            content)
        # The note typed in kept the keyboard and stays in front of every arrival.
        self.assertEqual(app.active_window(), window)
        self.assertEqual(self.stacking()[-1], window)

    def test_unpinned_note_opened_from_the_panel_comes_to_the_front(self):
        pinned = note("Pinned on top", 200.0)
        hidden = note("Hidden below", 100.0)
        self.app = app = App(self.display, [pinned, hidden])
        # Both at one place (points from the bottom left of the 900 high
        # screen), the lower one unpinned; the pinned one was in front.
        frame = {"x": 400, "y": 400, "width": 320, "height": 180, "open": True}
        os.makedirs(os.path.dirname(app.windows_path), exist_ok=True)
        with open(app.windows_path, "w", encoding="utf-8") as f:
            json.dump({"windows": {pinned["id"]: {**frame, "pinned": True, "stack": 1},
                                   hidden["id"]: {**frame, "pinned": False, "stack": 0}}}, f)
        app.start()
        wait_for(lambda: {pinned["id"], hidden["id"]} <= app.ready_notes(), what="editors showing their notes")
        below = self.app.window_named("Hidden below")
        above = self.app.window_named("Pinned on top")
        wait_for(lambda: self.stacking()[-1] == above, what="the pinned note in front")
        self.assertEqual(app.geometry(above), app.geometry(below))

        app.key("ctrl+f")
        panel = wait_for(lambda: next((p for p in app.windows() if app.geometry(p)[2] == 280), None),
                         what="all-notes panel")
        wait_for(lambda: app.active_window() == panel, what="panel focused")
        app.type("Hidden")
        app.key("Return")
        wait_for(lambda: app.active_window() == below, what="the chosen note has the keyboard")
        wait_for(lambda: self.stacking()[-1] == below, what="the chosen note in front")
        app.key("ctrl+End")
        app.type(" seen")
        wait_for(lambda: by_id(app.notes())[hidden["id"]]["content"] == "Hidden below seen", what="typed text saved")
        self.assertEqual(self.stacking()[-1], below)
        self.assertEqual(by_id(app.notes())[pinned["id"]]["content"], "Pinned on top")

    def test_stacking_order_is_kept_across_a_restart(self):
        notes = [note("Note one", 300.0), note("Note two", 200.0), note("Note three", 100.0)]
        app = self.launch(notes)
        windows = {n["content"]: self.app.window_named(n["content"]) for n in notes}
        for i, name in enumerate(["Note one", "Note two", "Note three"]):
            app.display.xdotool("windowmove", windows[name], str(40 + 380 * i), "40")
            wait_for(lambda: app.geometry(windows[name])[:2] == (40 + 380 * i, 40), what=f"{name!r} moved")
        # Each brought forward in turn: the one in front is not the one that started there.
        for name in ["Note three", "Note one", "Note two"]:
            self.click_into(windows[name])
            wait_for(lambda: self.stacking()[-1] == windows[name], what=f"{name!r} in front")
        before = [app.name(w) for w in self.stacking()]
        self.assertEqual(before[-1], "Note two")
        app.stop()

        app.start()
        wait_for(lambda: {n["id"] for n in notes} <= app.ready_this_run(), what="notes shown again")
        wait_for(lambda: len(self.stacking()) == 3, what="three windows")
        self.assertEqual([app.name(w) for w in self.stacking()], before)

    def test_start_leaves_the_keyboard_with_the_program_in_use(self):
        other = subprocess.Popen(["xmessage", "-name", "otherprogram", "Another program in use"],
                                 env={**os.environ, "DISPLAY": self.display.name})
        try:
            other_window = wait_for(lambda: (self.display.xdotool("search", "--onlyvisible", "--name",
                                                                  "otherprogram", check=False) or "").split()[0:1],
                                    what="the other program's window")[0]
            self.display.xdotool("windowactivate", other_window)
            wait_for(lambda: self.display.xdotool("getactivewindow", check=False) == other_window,
                     what="the other program has the keyboard")
            notes = [note("Note one", 300.0), note("Note two", 200.0)]
            app = self.launch(notes)
            wait_for(lambda: len(app.note_windows()) == 2, what="both notes shown")
            wait_for(lambda: "veltrop: engine" in app.log_text(), what="start-up done")
            self.assertEqual(app.active_window(), other_window)
        finally:
            other.terminate()
            other.wait(5)


if __name__ == "__main__":
    unittest.main()
