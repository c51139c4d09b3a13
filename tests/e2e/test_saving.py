# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end: saving under faults, on the real app.

A full disk is a small tmpfs (needs root, as CI runs; skipped otherwise), file
modes are tried as the user nobody (root ignores them; root without its
capabilities where nobody can't reach the build), and a second copy is started
with another runtime folder and through a symlinked folder.
"""
import json
import os
import resource
import shutil
import signal
import socket
import stat
import subprocess
import tempfile
import unittest

from harness import App, Display, note, wait_for

IS_ROOT = os.geteuid() == 0
VELTROP = os.environ.get("VELTROP_BIN", os.path.join(os.path.dirname(__file__), "../../build/veltrop"))
AS_NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"]
# Root without its capabilities: file modes apply to it as to anyone, for
# when nobody can't reach the build (a clone under /root).
WITHOUT_CAPABILITIES = ["setpriv", "--bounding-set=-all", "--inh-caps=-all", "--"]


def mode_respecting_prefix():
    """How to start the app so that file modes apply to it; empty when they already do."""
    if not IS_ROOT:
        return []
    if subprocess.run([*AS_NOBODY, "test", "-x", VELTROP], capture_output=True).returncode == 0:
        return AS_NOBODY
    return WITHOUT_CAPABILITIES


def typed_in(content, stored):
    """Whether content is the stored text with "Typed " typed into it."""
    return "Typed " in content and content.replace("Typed ", "", 1) == stored["content"]


class UserApp(App):
    """An App that file modes apply to when as_other_user (root ignores them)."""

    def __init__(self, display, notes=None, root=None, as_other_user=False):
        super().__init__(display, notes, root)
        self.prefix = mode_respecting_prefix() if as_other_user else []
        self.state = os.path.join(self.root, "state")
        os.makedirs(self.state, exist_ok=True)
        if self.prefix == AS_NOBODY:
            import pwd
            user = pwd.getpwnam("nobody")
            for folder, dirs, files in os.walk(self.root):
                for name in [folder] + [os.path.join(folder, n) for n in dirs + files]:
                    os.lchown(name, user.pw_uid, user.pw_gid)

    def env(self):
        env = super().env()
        env.update(HOME=self.root, XDG_STATE_HOME=self.state, XDG_CACHE_HOME=os.path.join(self.root, "cache"),
                   XDG_CONFIG_HOME=os.path.join(self.root, "config"))
        return env

    def command(self, *args):
        return [*self.prefix, VELTROP, *args]

    def start(self, *args):
        self.log = open(os.path.join(self.root, "app.log"), "ab")
        self.proc = subprocess.Popen(self.command(*args), env=self.env(), stdout=self.log, stderr=self.log)
        return self.proc

    def run_second(self, *args, timeout=30):
        return subprocess.run(self.command(*args), env=self.env(), capture_output=True, timeout=timeout)

    def notes_bytes(self):
        with open(self.notes_path, "rb") as f:
            return f.read()

    def folder_files(self):
        return sorted(os.listdir(os.path.dirname(self.notes_path)))

    def footer_warning_pixels(self, window):
        """Amber pixels in the note's footer row, where the warning replaces the count."""
        x, y, w, h = self.geometry(window)
        env = dict(os.environ, DISPLAY=self.display.name)
        raw = subprocess.run(["import", "-window", "root", "-crop", f"{w - 60}x40+{x + 8}+{y + h - 48}",
                              "-depth", "8", "rgb:-"], env=env, capture_output=True).stdout
        return sum(1 for i in range(0, len(raw) - 2, 3)
                   if raw[i] > 200 and 120 < raw[i + 1] < 190 and raw[i + 2] < 80)


class SavingTest(unittest.TestCase):
    def setUp(self):
        self.display = Display()
        self.apps = []
        self.mounts = []

    def tearDown(self):
        for app in self.apps:
            app.stop(signal.SIGKILL)
            if getattr(app, "log", None):
                app.log.close()
        for mount in reversed(self.mounts):
            subprocess.run(["umount", "-l", mount], capture_output=True)
        for app in self.apps:
            shutil.rmtree(app.root, ignore_errors=True)
        self.display.close()

    def launch(self, notes=None, *args, **kwargs):
        app = UserApp(self.display, notes, **kwargs)
        self.apps.append(app)
        app.start(*args)
        return app

    def type_into(self, app, stored, text):
        """Types text near the start of the note; returns once the store has it (the title shows it)."""
        window = wait_for(app.note_windows, what="window")[0]
        wait_for(lambda: stored["id"] in app.ready_notes(), what="editor showing the note")
        x, y, w, h = app.geometry(window)
        app.click(x + 40, y + 66)
        app.type(text)
        wait_for(lambda: text in (app.name(window) or ""), what="typed text stored")
        return window

    def small_tmpfs(self, path, size):
        os.makedirs(path, exist_ok=True)
        result = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", path],
                                capture_output=True, text=True)
        if result.returncode != 0:
            self.skipTest(f"cannot mount a tmpfs here: {result.stderr.strip()}")
        self.mounts.append(path)

    # 1 and 3: a full disk never empties the notes file; the failure shows in
    # the footer, clears when saving works again, and at quit the notes go to
    # a rescue file.
    def test_full_disk_keeps_the_file_and_shows_it(self):
        for size, then in ((1_000, "free"), (14_000, "quit"), (24_000, "free")):
            with self.subTest(size=size):
                self.check_full_disk(size, then)

    def check_full_disk(self, size, then):
        root = tempfile.mkdtemp(prefix="veltrop-e2e-")
        self.small_tmpfs(os.path.join(root, "data"), "256k")
        stored = note("Kept " + "x" * size, 100.0)
        app = UserApp(self.display, [stored], root=root)
        self.apps.append(app)
        before = app.notes_bytes()
        filler = os.path.join(app.data, "filler")
        with open(filler, "wb", buffering=0) as f:
            for chunk in (4096, 1):
                try:
                    while True:
                        f.write(b"\0" * chunk)
                except OSError:
                    pass
        app.start()
        window = self.type_into(app, stored, "Typed ")
        wait_for(lambda: "No space left on device" in app.log_text(), what="the failure on stderr")
        wait_for(lambda: app.footer_warning_pixels(window) > 20, what="the warning in the footer")
        self.assertEqual(app.notes_bytes(), before)
        self.assertEqual(app.folder_files(), ["notes.json"])

        if then == "free":
            os.remove(filler)
            # Tried again by itself, with no further change.
            wait_for(lambda: typed_in(app.notes()[0]["content"], stored), what="saved once there is room")
            wait_for(lambda: app.footer_warning_pixels(window) == 0, what="the warning gone")
            self.assertEqual(app.folder_files(), ["notes.json"])
            # The next size starts on this display: no windows of this app left.
            self.assertEqual(app.stop(signal.SIGTERM), 128 + signal.SIGTERM)
        else:
            self.assertEqual(app.stop(signal.SIGTERM), 128 + signal.SIGTERM)
            rescue_folder = os.path.join(app.state, "Veltrop")
            rescued = [n for n in os.listdir(rescue_folder) if n.startswith("notes.json.unsaved-")]
            self.assertEqual(len(rescued), 1, rescued)
            path = os.path.join(rescue_folder, rescued[0])
            self.assertIn(path, app.log_text())
            with open(path, encoding="utf-8") as f:
                self.assertTrue(typed_in(json.load(f)[0]["content"], stored))
            self.assertEqual(app.notes_bytes(), before)

    # 2: a read-only notes file in a writable folder is saved, and stays read-only.
    def test_read_only_file_is_saved(self):
        stored = note("Read only", 100.0)
        app = UserApp(self.display, [stored], as_other_user=True)
        self.apps.append(app)
        os.chmod(app.notes_path, 0o444)
        app.start()
        self.type_into(app, stored, "Typed ")
        wait_for(lambda: typed_in(app.notes()[0]["content"], stored), what="saved")
        self.assertEqual(stat.S_IMODE(os.stat(app.notes_path).st_mode), 0o444)
        self.assertNotIn("could not be saved", app.log_text())
        self.assertEqual(app.folder_files(), ["notes.json"])

    # 3: a folder that can't be written: the warning shows, and at quit the
    # notes go to the state folder and the app says where.
    def test_unwritable_folder_shows_and_rescues_at_quit(self):
        stored = note("Locked folder", 100.0)
        app = UserApp(self.display, [stored], as_other_user=True)
        self.apps.append(app)
        os.chmod(os.path.dirname(app.notes_path), 0o555)
        before = app.notes_bytes()
        app.start()
        window = self.type_into(app, stored, "Typed ")
        wait_for(lambda: "could not be saved" in app.log_text(), what="the failure on stderr")
        wait_for(lambda: app.footer_warning_pixels(window) > 20, what="the warning in the footer")
        self.assertEqual(app.stop(signal.SIGTERM), 128 + signal.SIGTERM)
        rescue_folder = os.path.join(app.state, "Veltrop")
        # The state folder also keeps this machine's window places.
        rescued = [n for n in os.listdir(rescue_folder) if n.startswith("notes.json")]
        self.assertEqual(len(rescued), 1, rescued)
        path = os.path.join(rescue_folder, rescued[0])
        self.assertTrue(rescued[0].startswith("notes.json.unsaved-"), rescued)
        self.assertIn(f"the unsaved notes were written to {path}", app.log_text())
        with open(path, encoding="utf-8") as f:
            rescued_notes = json.load(f)
        self.assertEqual(rescued_notes[0]["id"], stored["id"])
        self.assertTrue(typed_in(rescued_notes[0]["content"], stored), rescued_notes)
        self.assertEqual(app.notes_bytes(), before)

    # 1 and 3: an empty, blank or broken notes file is kept aside, and the
    # user is told once where it went.
    def test_unreadable_file_is_kept_and_announced(self):
        for content in (b"", b" \n\t\n", b"[{\"id\": broken"):
            with self.subTest(content=content):
                app = UserApp(self.display)
                self.apps.append(app)
                with open(app.notes_path, "wb") as f:
                    f.write(content)
                app.start()
                wait_for(lambda: "it was kept as" in app.log_text(), what="kept aside")
                folder = os.path.dirname(app.notes_path)
                kept = [n for n in os.listdir(folder) if n.startswith("notes.json.unreadable-")]
                self.assertEqual(len(kept), 1, os.listdir(folder))
                with open(os.path.join(folder, kept[0]), "rb") as f:
                    self.assertEqual(f.read(), content)
                self.assertIn(os.path.join(folder, kept[0]), app.log_text())
                # The welcome note was saved in its place.
                self.assertEqual(len(wait_for(app.notes, what="new notes file")), 1)
                boxes = wait_for(lambda: app.display.xdotool("search", "--onlyvisible", "--name", "^Veltrop$",
                                                             check=False), what="the announcement")
                self.assertEqual(len(boxes.split()), 1)
                app.stop(signal.SIGKILL)

    # 4: a second copy on the same notes folder, reached another way.
    def test_second_copy_through_a_symlink_hands_over_or_refuses(self):
        stored = note("First copy", 100.0)
        first = self.launch([stored])
        wait_for(lambda: len(first.note_windows()) == 1, what="first copy's window")

        # Same runtime folder, data folder through a symlink: handed over.
        linked = UserApp(self.display)
        self.apps.append(linked)
        shutil.rmtree(linked.data)
        os.symlink(first.data, linked.data)
        linked.runtime = first.runtime
        result = linked.run_second("--new-note")
        self.assertEqual(result.returncode, 0, result.stderr)
        wait_for(lambda: len(first.note_windows()) == 2, what="the new note in the first copy")

        # Another runtime folder: the first copy can't be reached, so it says so and leaves.
        other = UserApp(self.display)
        self.apps.append(other)
        shutil.rmtree(other.data)
        os.symlink(first.data, other.data)
        result = other.run_second()
        self.assertEqual(result.returncode, 1, result.stderr)
        real = os.path.realpath(os.path.dirname(first.notes_path))
        self.assertIn(f"already running with the notes in {real}", result.stderr.decode())
        self.assertIsNone(first.proc.poll())
        saved = wait_for(lambda: (n := first.notes()) and len(n) == 2 and n, what="two notes saved")
        self.assertEqual(saved[1], stored)

    # 4: running out of descriptors while accepting, and idle connections,
    # can't shut the door for later launches.
    def test_idle_connections_do_not_close_the_socket(self):
        first = self.launch([note("Only", 100.0)])
        wait_for(lambda: len(first.note_windows()) == 1, what="window")
        # The web engine starts once the note shows; it is not what is starved here.
        wait_for(lambda: "veltrop: live " in first.log_text(), what="the web engine running")
        sockets = wait_for(lambda: [n for n in os.listdir(first.runtime) if n.endswith(".sock")], what="socket")
        path = os.path.join(first.runtime, sockets[0])
        pid = first.proc.pid
        limits = resource.prlimit(pid, resource.RLIMIT_NOFILE)
        # A few descriptors to spare: accepting soon fails for want of them.
        resource.prlimit(pid, resource.RLIMIT_NOFILE, (len(os.listdir(f"/proc/{pid}/fd")) + 8, limits[1]))
        clients = []
        try:
            for _ in range(150):
                c = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                c.settimeout(0.1)
                try:
                    c.connect(path)
                    clients.append(c)
                except OSError:  # the queue is full
                    c.close()
            self.assertGreater(len(clients), 20)

            def dropped(c):
                try:
                    return c.recv(1) == b""
                except socket.timeout:
                    return False
                except OSError:
                    return True
            # Accepting has failed for want of descriptors; the socket stays,
            # and the clients it took are dropped when idle for a few seconds.
            wait_for(lambda: dropped(clients[0]), what="an idle client dropped")
            self.assertTrue(os.path.exists(path))
            resource.prlimit(pid, resource.RLIMIT_NOFILE, limits)
            # Those that waited in the queue are taken, and dropped in turn.
            wait_for(lambda: dropped(clients[-1]), what="the queued clients dropped")
            self.assertTrue(os.path.exists(path))
        finally:
            for c in clients:
                c.close()
            resource.prlimit(pid, resource.RLIMIT_NOFILE, limits)
        self.assertIsNone(first.proc.poll())
        result = first.run_second("--new-note")
        self.assertEqual(result.returncode, 0, result.stderr)
        wait_for(lambda: len(first.note_windows()) == 2, what="the new note")

    # 5: typing without a pause is saved every 2 s, so a kill loses little.
    def test_steady_typing_is_saved_before_a_pause(self):
        stored = note("Steady", 100.0)
        app = self.launch([stored])
        window = wait_for(app.note_windows, what="window")[0]
        wait_for(lambda: stored["id"] in app.ready_notes(), what="editor showing the note")
        x, y, w, h = app.geometry(window)
        app.click(x + 40, y + 66)
        app.key("ctrl+End")
        text = "abcdefghij" * 80
        env = dict(os.environ, DISPLAY=self.display.name)
        typing = subprocess.Popen(["xdotool", "type", "--delay", "15", text], env=env)
        try:
            def saved_prefix(longer_than):
                content = (app.notes() or [{}])[0].get("content", "")
                typed = content[len("Steady"):]
                return len(typed) > longer_than and text.startswith(typed) and len(typed)
            first = wait_for(lambda: saved_prefix(0), timeout=30, interval=0.02, what="a save while typing")
            self.assertIsNone(typing.poll(), "typing ended before the first save")
            second = wait_for(lambda: saved_prefix(first), timeout=30, interval=0.02, what="another save")
            self.assertIsNone(typing.poll(), "typing ended before the second save")
            app.stop(signal.SIGKILL)
        finally:
            typing.kill()
            typing.wait()
        content = app.notes()[0]["content"]
        self.assertTrue(text.startswith(content[len("Steady"):]))
        self.assertGreaterEqual(len(content) - len("Steady"), second)


if __name__ == "__main__":
    unittest.main()
