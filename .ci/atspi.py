#!/usr/bin/python3
# What a screen reader sees of the running program through AT-SPI: the title page's command
# pictures as push buttons by name, Continue pressed through its AT-SPI action, then the input
# page's thirteen fields by their dimension and its commands; Exit pressed the same way.
# Runs inside a D-Bus session with the program started on an X server (see .ci/steps/atspi.sh).
import sys
import time

from gi.repository import Gio, GLib

ACCESSIBLE = "org.a11y.atspi.Accessible"
ACTION = "org.a11y.atspi.Action"


def a11y_bus():
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
    return Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)


def call(bus, ref, interface, method, args=None, reply=None):
    return bus.call_sync(ref[0], ref[1], interface, method, args, GLib.VariantType(reply) if reply else None,
                         Gio.DBusCallFlags.NONE, 5000, None).unpack()


def prop(bus, ref, name):
    return call(bus, ref, "org.freedesktop.DBus.Properties", "Get", GLib.Variant("(ss)", (ACCESSIBLE, name)),
                "(v)")[0]


def children(bus, ref):
    return call(bus, ref, ACCESSIBLE, "GetChildren", None, "(a(so))")[0]


def walk(bus, ref, depth=0):
    """(role name, name, ref) of every object under ref."""
    found = []
    for child in children(bus, ref):
        try:
            role = call(bus, child, ACCESSIBLE, "GetRoleName", None, "(s)")[0]
            found.append((role, prop(bus, child, "Name"), child))
            if depth < 8:
                found += walk(bus, child, depth + 1)
        except GLib.Error:
            pass  # a window that went away while we looked
    return found


def program(bus):
    root = ("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")
    for app in children(bus, root):
        try:
            if prop(bus, app, "Name").startswith("quorvel"):
                return app
        except GLib.Error:
            pass
    return None


def wait_for(bus, what, names, seconds=20):
    """Waits until the program shows an object of each (role, name); returns them by name."""
    deadline = time.monotonic() + seconds
    seen = []
    while time.monotonic() < deadline:
        app = program(bus)
        if app:
            seen = walk(bus, app)
            found = {name: ref for role, name, ref in seen if (role, name) in names}
            if len(found) == len(names):
                return found
        time.sleep(0.2)
    sys.exit(f"atspi.py: {what}: missing {sorted(set(names) - {(r, n) for r, n, _ in seen})}\n"
             f"seen: {sorted((r, n) for r, n, _ in seen)}")


def press(bus, ref):
    names = [call(bus, ref, ACTION, "GetName", GLib.Variant("(i)", (i,)), "(s)")[0]
             for i in range(prop_action_count(bus, ref))]
    call(bus, ref, ACTION, "DoAction", GLib.Variant("(i)", (names.index("Press"),)), "(b)")


def prop_action_count(bus, ref):
    return call(bus, ref, "org.freedesktop.DBus.Properties", "Get", GLib.Variant("(ss)", (ACTION, "NActions")),
                "(v)")[0]


def main():
    bus = a11y_bus()
    title = wait_for(bus, "title page", {("push button", "Continue"), ("push button", "Help"),
                                         ("animation", "Sample movie of a six-bar linkage")})
    press(bus, title["Continue"])
    fields = ["a", "Bx", "By", "c", "b", "d", "e", "Gx", "Gy", "f", "g", "h", "i"]
    wanted = {("push button", n) for n in ("Submit", "Clear", "Exit", "Help")}
    wanted |= {("text", n) for n in fields}
    page = wait_for(bus, "input page", wanted)
    press(bus, page["Exit"])
    print("atspi.py: the title and input pages' controls are named and pressable through AT-SPI")


main()
