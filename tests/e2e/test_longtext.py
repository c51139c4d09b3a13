# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end: huge notes (one unbroken word of megabytes, a note too long
to read as Markdown) show their windows promptly beside the others, and the
app still answers SIGTERM and --quit while it draws them, losing nothing."""
import signal
import time
import unittest

from harness import AppTestCase, App, note, wait_for

# Far below what one unbroken word of these sizes took to show before.
SHOW_WITHIN = 20.0
QUIT_WITHIN = 15.0


def word(size):
    return ("abcdefghij" * (size // 10 + 1))[:size]


class LongTextTest(AppTestCase):

    def stored_contents(self, app):
        return {n["id"]: n["content"] for n in app.notes() or []}

    def start_with(self, stored):
        self.app = App(self.display, stored)
        self.app.start()
        return self.app

    # Every window shows, the huge ones with the rest, within a bound that the
    # old line breaking missed by minutes.
    def test_long_word_notes_show_their_windows_promptly(self):
        cases = [
            ("one word of 1 MB", word(1 << 20)),
            ("one word of 4 MB", word(4 << 20)),
            ("a word of 300 KB in Markdown", "# Title\n\n" + word(300 * 1024)),
        ]
        stored = [note(text, 1000.0 + i) for i, (_, text) in enumerate(cases)]
        stored.append(note("A short note\n\nbeside the long ones", 2000.0))
        app = self.start_with(stored)
        started = time.monotonic()
        wait_for(lambda: len(app.note_windows()) == len(stored), timeout=SHOW_WITHIN,
                 what="a window for every note")
        shown_after = time.monotonic() - started
        self.assertLess(shown_after, SHOW_WITHIN)
        # the long notes' windows have their titles: the text reached them
        names = {app.name(w) for w in app.note_windows()}
        self.assertIn("A short note", names)
        self.assertIn("Title", names)
        # the app ends on SIGTERM as a terminated program does, after saving
        self.assertEqual(app.stop(signal.SIGTERM), 128 + signal.SIGTERM)
        self.assertEqual(self.stored_contents(app), {n["id"]: n["content"] for n in stored})

    # Asked to quit while the huge notes are still being drawn and loaded
    # into their pages, the app ends at once and keeps every note as it was.
    def test_quits_while_huge_notes_are_drawn(self):
        for how, exit_code in (("SIGTERM", 128 + signal.SIGTERM), ("--quit", 0)):
            with self.subTest(how=how):
                stored = [note(word(3 << 20), 1000.0), note(word(2 << 20) + " tail", 1001.0),
                          note("Small note", 1002.0)]
                app = self.start_with(stored)
                # the first window is there: the app is drawing the rest
                wait_for(lambda: app.note_windows(), timeout=SHOW_WITHIN, what="the first note window")
                asked = time.monotonic()
                if how == "SIGTERM":
                    app.proc.send_signal(signal.SIGTERM)
                else:
                    result = app.run_second("--quit", timeout=QUIT_WITHIN)
                    self.assertEqual(result.returncode, 0, result.stderr)
                code = app.proc.wait(QUIT_WITHIN)
                self.assertLess(time.monotonic() - asked, QUIT_WITHIN)
                self.assertEqual(code, exit_code)
                self.assertEqual(self.stored_contents(app), {n["id"]: n["content"] for n in stored})
                app.cleanup()
                self.app = None


if __name__ == "__main__":
    unittest.main()
