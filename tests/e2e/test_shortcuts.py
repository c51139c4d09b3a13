# SPDX-License-Identifier: GPL-3.0-or-later
"""Desktop-wide shortcuts and hiding every note: keys pressed while another
program has the keyboard, and a key another program holds."""
import os
import subprocess
import sys
import unittest

from harness import App, AppTestCase, note, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))


def stacking(display):
    """Every managed window, bottom to top, as the window manager stacks them."""
    out = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], capture_output=True, text=True,
                         env=dict(os.environ, DISPLAY=display.name)).stdout
    return [int(w, 16) for w in out.split("#", 1)[-1].replace(",", " ").split()] if "#" in out else []


class OtherProgram:
    """An xmessage window that has the keyboard, standing for another program."""

    def __init__(self, app):
        self.proc = subprocess.Popen(["xmessage", "-name", "other", "Another program"], env=app.env(),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.window = wait_for(lambda: (app.display.xdotool("search", "--onlyvisible", "--classname", "other",
                                                            check=False) or "").split(), what="xmessage")[0]
        app.display.xdotool("windowactivate", self.window, check=False)
        wait_for(lambda: app.active_window() == self.window, what="xmessage with the keyboard")

    def close(self):
        self.proc.terminate()
        self.proc.wait(10)


class DesktopShortcutsTest(AppTestCase):
    def other_program(self):
        other = OtherProgram(self.app)
        self.addCleanup(other.close)
        return other

    def test_new_note_from_another_program_takes_the_typing(self):
        app = self.launch([note("First", 100.0)])
        self.other_program()
        app.key("ctrl+alt+n")
        wait_for(lambda: len(app.note_windows()) == 2, what="a second note window")
        wait_for(lambda: app.active_window() in app.note_windows(), what="the new note with the keyboard")
        app.type("typed after")
        wait_for(lambda: any(n["content"] == "typed after" for n in app.notes() or []),
                 what="the typing saved in the new note")
        self.assertEqual(sorted(n["content"] for n in app.notes()), ["First", "typed after"])

    def test_all_notes_panel_opens_with_its_search_from_another_program(self):
        app = self.launch([note("Apples", 100.0), note("Pears", 200.0)])
        self.other_program()
        app.key("ctrl+alt+f")
        panel = wait_for(lambda: [w for w, _ in app.windows_where(lambda g: g[2] == 280)], what="the panel")[0]
        wait_for(lambda: app.active_window() == panel, what="the panel with the keyboard")

    def test_hide_and_show_every_note_in_its_stacking_order(self):
        app = self.launch([note("One", 100.0), note("Two", 200.0), note("Three", 300.0)])
        app.spread("One", "Two", "Three")
        # "Two" in front, above the others.
        two = app.window_named("Two")
        app.display.xdotool("windowactivate", two)
        ours = set(int(w) for w in app.note_windows())
        wait_for(lambda: [w for w in stacking(app.display) if w in ours][-1] == int(two), what="Two in front")
        before = [w for w in stacking(app.display) if w in ours]
        places = {w: app.geometry(w) for w in app.note_windows()}
        self.other_program()

        for how in ("key", "command line"):
            with self.subTest(how=how):
                toggle = (lambda: app.key("ctrl+alt+h")) if how == "key" else \
                    (lambda: self.assertEqual(app.run_second("--toggle-notes").returncode, 0))
                toggle()
                wait_for(lambda: app.note_windows() == [], what="every note hidden")
                toggle()
                wait_for(lambda: len(app.note_windows()) == 3, what="the notes back")
                wait_for(lambda: [w for w in stacking(app.display) if w in ours] == before,
                         what="the notes in their stacking order")
                self.assertEqual({w: app.geometry(w) for w in app.note_windows()}, places)
        # Hidden is not closed: all three still open at the next start.
        self.assertTrue(all(s.get("open", True) for s in app.window_states().values()))

    def test_keys_work_with_num_lock_and_caps_lock_on(self):
        app = self.launch([note("One", 100.0)])
        self.other_program()
        env = dict(os.environ, DISPLAY=self.display.name)

        def lock_on(name):
            out = subprocess.run(["xset", "q"], capture_output=True, text=True, env=env).stdout
            return f"{name}: on" in " ".join(out.split())

        for lock, shown in (("Caps_Lock", "Caps Lock"), ("Num_Lock", "Num Lock")):
            with self.subTest(lock=lock):
                self.display.xdotool("key", lock)
                wait_for(lambda: lock_on(shown), what=f"{shown} on")
                # Plain xdotool: --clearmodifiers would turn the lock off for the keys.
                self.display.xdotool("key", "ctrl+alt+h")
                wait_for(lambda: app.note_windows() == [], what="the note hidden")
                self.display.xdotool("key", "ctrl+alt+h")
                wait_for(lambda: len(app.note_windows()) == 1, what="the note back")
                self.display.xdotool("key", lock)
                wait_for(lambda: not lock_on(shown), what=f"{shown} off")

    def test_a_key_another_program_holds_is_reported(self):
        holder = subprocess.Popen([sys.executable, os.path.join(HERE, "hold_key.py"), "ctrl+alt+h"],
                                  env=dict(os.environ, DISPLAY=self.display.name), stdout=subprocess.PIPE,
                                  text=True)
        self.addCleanup(holder.wait, 10)
        self.addCleanup(holder.terminate)
        self.assertEqual(holder.stdout.readline().strip(), "held")
        app = self.launch([note("Only", 100.0)])
        wait_for(lambda: "(Hide or show all notes) does not work: another program uses it" in app.log_text(),
                 what="the taken key reported")
        # The others still work.
        self.other_program()
        app.key("ctrl+alt+n")
        wait_for(lambda: len(app.note_windows()) == 2, what="a new note")


class SettingsWindowTest(AppTestCase):
    def settings_window(self):
        return wait_for(lambda: (self.display.xdotool("search", "--onlyvisible", "--name", "Veltrop Settings",
                                                      check=False) or "").split(), what="the Settings window")[0]

    def test_settings_of_the_running_copy_and_a_new_key_kept_after_a_restart(self):
        app = self.launch([note("Only", 100.0)])
        self.assertEqual(app.run_second("--settings").returncode, 0)
        window = self.settings_window()
        wait_for(lambda: app.active_window() == window, what="Settings with the keyboard")
        # The first field is the new-note shortcut's: keys pressed there are recorded.
        app.key("ctrl+alt+j")
        settings = os.path.join(app.config, "Veltrop", "settings.conf")

        def kept():
            try:
                with open(settings, encoding="utf-8") as f:
                    return "new-note=Ctrl+Alt+J" in f.read()
            except FileNotFoundError:
                return False
        wait_for(kept, what="the new key written")
        self.assertEqual(len(app.notes()), 1)
        app.key("Tab")
        app.key("Escape")
        wait_for(lambda: not (self.display.xdotool("search", "--onlyvisible", "--name", "Veltrop Settings",
                                                   check=False) or "").strip(), what="Settings closed")

        app.stop()
        app.start()
        wait_for(lambda: len(app.note_windows()) == 1, what="the note after the restart")
        other = OtherProgram(app)
        self.addCleanup(other.close)
        app.key("ctrl+alt+j")
        wait_for(lambda: len(app.note_windows()) == 2, what="a new note by the new key")

    def test_new_notes_take_the_colour_in_settings(self):
        app = App(self.display, [note("Old", 100.0, color="rose")])
        self.app = app
        os.makedirs(os.path.join(app.config, "Veltrop"), exist_ok=True)
        with open(os.path.join(app.config, "Veltrop", "settings.conf"), "w", encoding="utf-8") as f:
            f.write("[notes]\nnewNoteColor=teal\n")
        app.start()
        wait_for(app.note_windows, what="the note")
        self.assertEqual(app.run_second("--new-note").returncode, 0)
        wait_for(lambda: len(app.notes() or []) == 2, what="the new note saved")
        self.assertEqual(sorted(n["noteColor"] for n in app.notes()), ["rose", "teal"])

    def test_taskbar_and_workspaces_as_settings_say(self):
        rows = (("defaults", "", True, False),
                ("in the taskbar, on every workspace", "[notes]\nskipTaskbar=false\nallWorkspaces=true\n", False, True))
        for name, conf, skipped, everywhere in rows:
            with self.subTest(name):
                app = App(self.display, [note("Only", 100.0)])
                self.addCleanup(app.cleanup)
                if conf:
                    os.makedirs(os.path.join(app.config, "Veltrop"), exist_ok=True)
                    with open(os.path.join(app.config, "Veltrop", "settings.conf"), "w", encoding="utf-8") as f:
                        f.write(conf)
                app.start()
                window = wait_for(app.note_windows, what="the note")[0]

                def props():
                    return subprocess.run(["xprop", "-id", window, "_NET_WM_STATE", "_NET_WM_DESKTOP"],
                                          capture_output=True, text=True, env=app.env()).stdout
                wait_for(lambda: ("_NET_WM_STATE_SKIP_TASKBAR" in props()) == skipped
                         and ("_NET_WM_STATE_SKIP_PAGER" in props()) == skipped
                         and ("4294967295" in props()) == everywhere, what="the window's states")
                app.stop()


class PrivateBus:
    """A D-Bus session of its own with a mock desktop portal offering GlobalShortcuts."""

    def __init__(self):
        self.daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                       stdout=subprocess.PIPE, text=True)
        self.address = self.daemon.stdout.readline().strip()
        template = os.path.join(HERE, "..", "platform", "portal_global_shortcuts.py")
        self.portal = subprocess.Popen(["/usr/bin/python3", "-m", "dbusmock", "--session", "--template", template],
                                       env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.address),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def mock(self, method, *args):
        out = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.portal.Desktop",
                              "/org/freedesktop/portal/desktop", f"org.freedesktop.DBus.Mock.{method}", *args],
                             env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.address), capture_output=True,
                             text=True)
        return out.stdout if out.returncode == 0 else None

    def close(self):
        for proc in (self.portal, self.daemon):
            proc.terminate()
            proc.wait(10)


class PortalTest(AppTestCase):
    """The desktop's portal takes the shortcuts: our keys are its preferred
    triggers, and its activations act."""

    def setUp(self):
        super().setUp()
        self.bus = PrivateBus()
        self.addCleanup(self.bus.close)
        wait_for(lambda: self.bus.mock("PreferredTriggers") is not None, what="the mock portal")
        bus = self.bus

        class PortalApp(App):
            def env(self):
                return dict(super().env(), DBUS_SESSION_BUS_ADDRESS=bus.address)
        self.app_class = PortalApp

    def test_bound_through_the_portal_and_activated_by_it(self):
        app = self.launch([note("One", 100.0), note("Two", 200.0)])
        wait_for(lambda: "CTRL+ALT+h" in (self.bus.mock("PreferredTriggers") or ""), what="the shortcuts bound")
        self.assertIn("CTRL+ALT+n", self.bus.mock("PreferredTriggers"))
        self.bus.mock("Activate", "string:toggle-notes")
        wait_for(lambda: app.note_windows() == [], what="every note hidden")
        self.bus.mock("Activate", "string:toggle-notes")
        wait_for(lambda: len(app.note_windows()) == 2, what="the notes back")
        self.bus.mock("Activate", "string:new-note")
        wait_for(lambda: len(app.note_windows()) == 3, what="a new note")
        # The portal has the keys: nothing was grabbed, nothing reported missing.
        self.assertNotIn("does not work", app.log_text())

    def test_a_refusal_is_reported(self):
        self.bus.mock("Refuse", "uint32:1")
        app = self.launch([note("Only", 100.0)])
        wait_for(lambda: "(New note) does not work: declined in the desktop's dialog" in app.log_text(),
                 what="the refusal reported")


if __name__ == "__main__":
    unittest.main()
