# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end: the notes and the files beside them survive a full disk, an
older copy of the file put back by a sync tool, a program that writes the
file slowly in place, and a note deleted elsewhere while it has the keyboard."""
import errno
import json
import os
import subprocess
import tempfile
import threading
import time
import unittest

from harness import App, AppTestCase, by_id, note, wait_for




def read_bytes(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def write_atomically(path, data):
    """Puts bytes in place as a sync tool does: a new file renamed over the old."""
    fd, tmp = tempfile.mkstemp(dir=os.path.dirname(path), prefix=".sync-")
    with os.fdopen(fd, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def notes_bytes(notes):
    return json.dumps(notes, ensure_ascii=False, separators=(",", ":")).encode()


def fill(folder):
    """Fills the file system of folder to the last byte; returns the filler's path."""
    path = os.path.join(folder, "filler")
    with open(path, "wb", buffering=0) as f:
        for size in (65536, 4096, 512, 64, 1):
            while True:
                try:
                    f.write(b"\0" * size)
                except OSError as e:
                    if e.errno != errno.ENOSPC:
                        raise
                    break
    return path


class ReliabilityTest(AppTestCase):

    def deleted_path(self):
        return os.path.join(self.app.data, "Veltrop", "deleted.json")

    def focus(self, window):
        x, y, w, h = self.app.geometry(window)
        self.app.click(x + 40, y + 66)
        wait_for(lambda: self.app.active_window() == window, what="note window active")

    def mount_tmpfs(self, folder, size="64k"):
        if os.geteuid() != 0:
            self.skipTest("mounting a small file system needs root")
        os.makedirs(folder, exist_ok=True)
        result = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", folder],
                                capture_output=True, text=True)
        if result.returncode != 0:
            self.skipTest(f"mount is not permitted here: {result.stderr.strip()}")
        # Before the app's folders are removed.
        self.addCleanup(subprocess.run, ["umount", "-l", folder], capture_output=True)

    def test_full_disk_never_empties_recently_deleted_or_window_places(self):
        notes = [note(f"Note {name}", 100.0 + i) for i, name in enumerate(("one", "two", "three", "four"))]
        gone = [note(f"Deleted {i}", 50.0 + i) for i in range(3)]
        now = time.time() - 978307200  # seconds since 2001, as the files count them
        for i, n in enumerate(gone):
            n.update(deletedAt=now - 3600 + i, index=i, before="")
        self.app = App(self.display)
        folder = os.path.dirname(self.app.notes_path)
        state = os.path.dirname(self.app.windows_path)
        self.mount_tmpfs(folder)
        self.mount_tmpfs(state)
        with open(self.app.notes_path, "wb") as f:
            f.write(notes_bytes(notes))
        with open(self.deleted_path(), "wb") as f:
            f.write(notes_bytes(gone))
        self.app.start()
        wait_for(lambda: {n["id"] for n in notes} <= self.app.ready_notes(), what="editors showing their notes")
        wait_for(lambda: len(self.app.window_states() or {}) == 4, what="window places written")

        deleted_before = read_bytes(self.deleted_path())
        windows_before = read_bytes(self.app.windows_path)
        fillers = [fill(folder), fill(state)]

        # Delete "Note two" in the panel.
        x, y, w, h = self.app.geometry(self.app.window_named("Note one"))
        self.app.move(x + w // 2, y + h // 2)
        self.app.key("ctrl+f")
        panel = wait_for(lambda: next((p for p in self.app.windows() if self.app.geometry(p)[2] == 280), None),
                         what="all-notes panel")
        wait_for(lambda: self.app.active_window() == panel, what="panel focused")
        self.app.type("two")
        # Delete acts on the list's row once the list has the keyboard.
        self.app.key("Tab")
        self.app.key("Delete")
        wait_for(lambda: "recently deleted notes could not be saved" in self.app.log_text(),
                 what="the failed write of deleted.json reported")
        # And a window moved.
        window = self.app.window_named("Note three")
        self.app.display.xdotool("windowmove", window, "500", "300")
        wait_for(lambda: "window places could not be saved" in self.app.log_text(),
                 what="the failed write of windows.json reported")
        self.assertEqual(read_bytes(self.deleted_path()), deleted_before)
        self.assertEqual(read_bytes(self.app.windows_path), windows_before)
        self.assertEqual([n["id"] for n in self.app.notes()], [n["id"] for n in notes])
        self.assertEqual(sorted(n for n in os.listdir(folder) if n.startswith(".")), [])

        # Room again: everything is written, nothing was lost on the way.
        for path in fillers:
            os.remove(path)
        wait_for(lambda: [n["id"] for n in json.loads(read_bytes(self.deleted_path()))]
                 == [notes[1]["id"]] + [n["id"] for n in reversed(gone)],
                 timeout=40, what="deleted.json with all four deleted notes")
        wait_for(lambda: notes[1]["id"] not in by_id(self.app.notes()), what="notes.json without the deleted note")
        wait_for(lambda: self.app.window_states() != json.loads(windows_before)["windows"], timeout=30,
                 what="windows.json with the moved window")
        # The deleted note's window is remembered while it can be restored.
        self.assertEqual(set(self.app.window_states()), {n["id"] for n in notes})

    def test_older_copy_renamed_in_never_undoes_an_edit(self):
        alpha = note("Alpha", 100.0)
        beta = note("Beta", 200.0)
        app = self.launch([beta, alpha])
        self.app.spread("Alpha", "Beta")
        old_copy = read_bytes(app.notes_path)
        self.focus(self.app.window_named("Beta"))
        self.app.key("ctrl+End")
        app.type(" edited")
        wait_for(lambda: by_id(app.notes()).get(beta["id"], {}).get("content") == "Beta edited",
                 what="the edit saved")

        # What a sync tool does when it settles a conflict by taking the other file.
        write_atomically(app.notes_path, old_copy)
        wait_for(lambda: "older copy" in app.log_text(), what="the older copy noticed")
        wait_for(lambda: by_id(app.notes()).get(beta["id"], {}).get("content") == "Beta edited",
                 what="the edit written back")
        self.assertEqual([n["id"] for n in app.notes()], [beta["id"], alpha["id"]])
        self.assertEqual(len(app.note_windows()), 2)
        # The next run still has it.
        app.stop()
        self.assertEqual(by_id(app.notes())[beta["id"]]["content"], "Beta edited")

    def test_slow_writer_in_place_is_waited_for(self):
        alpha = note("Alpha", 100.0)
        app = self.launch([alpha])
        self.focus(self.app.window_named("Alpha"))
        arrived = note("From the slow writer", 300.0)
        truncated = threading.Event()

        def slow_writer():
            with open(app.notes_path, "r+b") as f:
                f.truncate(0)
                f.flush()
                truncated.set()
                time.sleep(2.5)  # the other program's own pause, part of the fault
                f.write(notes_bytes([arrived, alpha]))

        writer = threading.Thread(target=slow_writer)
        writer.start()
        self.addCleanup(writer.join)
        truncated.wait(10)
        # Typed while the file is empty: a save is due in the middle of the pause.
        self.app.key("ctrl+End")
        app.type(" typed")
        writer.join()
        wait_for(lambda: [n["content"] for n in app.notes() or []] == ["From the slow writer", "Alpha typed"],
                 what="the writer's note and the typing both in notes.json")
        self.app.window_named("From the slow writer")
        self.assertNotIn("kept as", app.log_text())
        app.stop()
        self.assertEqual([n["id"] for n in app.notes()], [arrived["id"], alpha["id"]])

    def test_note_deleted_elsewhere_while_it_has_the_keyboard_stays_deleted(self):
        alpha = note("Alpha", 100.0)
        beta = note("Beta", 200.0)
        app = self.launch([beta, alpha])
        self.app.spread("Alpha", "Beta")
        beta_window = self.app.window_named("Beta")
        self.focus(beta_window)
        write_atomically(app.notes_path, notes_bytes([alpha]))
        wait_for(lambda: beta_window not in app.note_windows(), what="Beta's window closed")
        self.assertEqual([n["id"] for n in app.notes()], [alpha["id"]])

        self.focus(self.app.window_named("Alpha"))
        self.app.key("ctrl+End")
        app.type(" edited")
        wait_for(lambda: [n["content"] for n in app.notes()] == ["Alpha edited"], what="the edit saved without Beta")
        app.stop()
        self.assertEqual([n["id"] for n in app.notes()], [alpha["id"]])
        with open(os.path.join(app.data, "Veltrop", "deleted.json"), encoding="utf-8") as f:
            self.assertEqual([n["id"] for n in json.load(f)], [beta["id"]])

    def test_crash_leftovers_are_removed_at_start(self):
        alpha = note("Alpha", 100.0)
        self.app = App(self.display, [alpha])
        folder = os.path.dirname(self.app.notes_path)
        leftover = os.path.join(folder, ".notes.json.new-k9x2")
        with open(leftover, "wb") as f:
            f.write(b"\0" * 2_000_000)
        self.app.start()
        wait_for(lambda: alpha["id"] in self.app.ready_notes(), what="the editor showing the note")
        self.assertFalse(os.path.exists(leftover))
        self.assertEqual(self.app.notes(), [alpha])


if __name__ == "__main__":
    unittest.main()
