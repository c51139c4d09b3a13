# SPDX-License-Identifier: GPL-3.0-or-later
"""A desktop portal offering GlobalShortcuts, for tests: a python-dbusmock
template (`python3 -m dbusmock --session --template this-file`).

Its Mock interface steers it: Refuse(u) answers the next bindings with that
response code (1: the user declined, 2: refused; 0 grants again),
GrantAs(s id, s trigger) grants a shortcut under another trigger, as a
desktop does when the user picks one, Activate(s id) presses a bound
shortcut, and PreferredTriggers() tells what the last binding asked for."""
import dbus
from dbusmock import MOCK_IFACE, mockobject
from gi.repository import GLib

BUS_NAME = "org.freedesktop.portal.Desktop"
MAIN_OBJ = "/org/freedesktop/portal/desktop"
MAIN_IFACE = "org.freedesktop.portal.GlobalShortcuts"
SYSTEM_BUS = False

REQUEST_IFACE = "org.freedesktop.portal.Request"
SESSION_IFACE = "org.freedesktop.portal.Session"


def respond(mock, token, code, results):
    # Answered on a path of the portal's own choosing, after the call returns,
    # as real portals may.
    path = f"{MAIN_OBJ}/request/mock/{token}"
    if path not in mockobject.objects:
        mock.AddObject(path, REQUEST_IFACE, {}, [])

    def emit():
        mockobject.objects[path].EmitSignal(REQUEST_IFACE, "Response", "ua{sv}",
                                            [dbus.UInt32(code), dbus.Dictionary(results, signature="sv")])
        return False

    GLib.timeout_add(20, emit)
    return dbus.ObjectPath(path)


def create_session(mock, options):
    token = str(options["session_handle_token"])
    session = f"{MAIN_OBJ}/session/mock/{token}"
    mock.AddObject(session, SESSION_IFACE, {}, [("Close", "", "", "")])
    mock.session = session
    return respond(mock, str(options["handle_token"]), 0, {"session_handle": session})


def bind_shortcuts(mock, session, shortcuts, parent, options):
    mock.preferred = {str(i): str(p.get("preferred_trigger", "")) for i, p in shortcuts}
    if mock.refusal:
        return respond(mock, str(options["handle_token"]), mock.refusal, {})
    granted = dbus.Array([], signature="(sa{sv})")
    for shortcut_id, props in shortcuts:
        trigger = mock.granted_as.get(str(shortcut_id), str(props.get("preferred_trigger", "")))
        granted.append(dbus.Struct((shortcut_id, dbus.Dictionary(
            {"description": props["description"], "trigger_description": trigger}, signature="sv"))))
    return respond(mock, str(options["handle_token"]), 0, {"shortcuts": granted})


def refuse(mock, code):
    mock.refusal = int(code)


def grant_as(mock, shortcut_id, trigger):
    mock.granted_as[str(shortcut_id)] = str(trigger)


def activate(mock, shortcut_id):
    mock.EmitSignal(MAIN_IFACE, "Activated", "osta{sv}",
                    [dbus.ObjectPath(mock.session), shortcut_id, dbus.UInt64(0), dbus.Dictionary({}, signature="sv")])


def preferred_triggers(mock):
    return dbus.Dictionary(mock.preferred, signature="sv")


def load(mock, parameters):
    mock.refusal = 0
    mock.granted_as = {}
    mock.preferred = {}
    mock.session = "/"
    mock.AddProperties(MAIN_IFACE, dbus.Dictionary({"version": dbus.UInt32(1)}, signature="sv"))
    mock.AddMethods(MAIN_IFACE, [
        ("CreateSession", "a{sv}", "o", create_session),
        ("BindShortcuts", "oa(sa{sv})sa{sv}", "o", bind_shortcuts),
    ])
    mock.AddMethods(MOCK_IFACE, [
        ("Refuse", "u", "", refuse),
        ("GrantAs", "ss", "", grant_as),
        ("Activate", "s", "", activate),
        ("PreferredTriggers", "", "a{sv}", preferred_triggers),
    ])
