#!/usr/bin/env python3
"""The window as a screen reader reads it over the real AT-SPI bus.

Runs the real tallybrook binary on a private Xvfb display, with a private D-Bus
session and accessibility bus, against the sample service in a private network
namespace (where it holds 127.0.0.1:80). Through pyatspi it reads the tree: the
top level is a frame named after the application holding the named controls,
and the results table has three columns. It types a player and presses Enter,
then checks that the table announced its change and that its column headers
are "Skill", "Level" and "Exp" and its rows those of the player's page.

    atspi_lookup_test.py APP SAMPLE_SERVER NETNS_ENTER

The figures it shares with the code (the sample player, the page's path) come
from the file that TALLYBROOK_SCRIPT_VALUES names. Exits 77 (skipped) when a tool is missing or no namespace can be made here.
"""

import os
import shutil
import subprocess
import urllib.parse

from a11y_support import (check, find_libexec, page_rows, run_test, script_values, Session, skip,
                          start_accessibility_bus, start_display, start_server, START_TIMEOUT,
                          wait_for)

LOOKUP_TIMEOUT = 15  # seconds for a lookup's results to reach the bus
TYPE_DELAY_MS = 30
CONTROLS = {"Close": "push button", "Player name": "text", "Lookup": "push button",
            "Hiscores": "table"}
HEADERS = ["Skill", "Level", "Exp"]


def require_tools():
    for tool in ("dbus-run-session", "Xvfb", "xdotool", "unshare"):
        if shutil.which(tool) is None:
            skip(f"'{tool}' is not installed (Debian: dbus xvfb xdotool util-linux)")
    for daemon in ("at-spi-bus-launcher", "at-spi2-registryd"):
        if find_libexec(daemon) is None:
            skip(f"'{daemon}' is not installed (Debian: at-spi2-core)")
    try:
        import gi  # noqa: F401  pylint: disable=import-outside-toplevel,unused-import
        import pyatspi  # noqa: F401  pylint: disable=import-outside-toplevel,unused-import
    except ImportError as error:
        skip(f"pyatspi cannot be imported ({error}; Debian: python3-pyatspi gir1.2-atspi-2.0)")


def descendants(accessible):
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is None:
            continue
        yield child
        if child.getRoleName() != "table":
            yield from descendants(child)


def find_frame(pyatspi):
    desktop = pyatspi.Registry.getDesktop(0)
    for application in desktop:
        if application is None or application.name.lower() != "tallybrook":
            continue
        for index in range(application.childCount):
            return application.getChildAtIndex(index)
    return None


def run_inside(work_dir, app, server):
    session = Session(work_dir)
    try:
        start_display(session)
        start_accessibility_bus(session)
        start_server(session, server)
        values = script_values()
        player = values["FewPlayer"]
        expected = page_rows(values["HiscoresURLPath"], urllib.parse.quote(player))
        check(len(expected) == int(values["FewPlayerRows"]),
              f"the page of '{player}' holds {len(expected)} rows")
        session.start("app", [app], env=dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1"))
        check_window(player, expected)
        print("all accessibility checks passed")
    except SystemExit as status:
        if status.code not in (0, None):
            session.print_logs()
        raise
    finally:
        session.stop()


def check_window(player, expected):
    import pyatspi  # pylint: disable=import-outside-toplevel
    from gi.repository import GLib  # pylint: disable=import-outside-toplevel

    context = GLib.MainContext.default()

    def pump():
        while context.iteration(False):
            pass

    frame = wait_for("the window reached the bus", lambda: find_frame(pyatspi), START_TIMEOUT,
                     pump)
    check(frame.getRoleName() == "frame",
          f"top level: role '{frame.getRoleName()}' (want 'frame'), name '{frame.name}'")
    check(frame.name == "Tallybrook", f"top level named '{frame.name}'")
    controls = {child.name: child for child in descendants(frame)}
    for name, role in CONTROLS.items():
        found = controls.get(name)
        seen = found.getRoleName() if found is not None else "missing"
        check(seen == role, f"control '{name}': {seen} (want {role})")
    table_object = controls["Hiscores"]
    table = table_object.queryTable()
    check(table.nColumns == len(HEADERS), f"table of {table.nColumns} columns")

    events = []

    def on_event(event):
        source = event.source
        if source is not None and (source == table_object or
                                   (source.parent is not None and source.parent == table_object)):
            events.append(event.type)

    event_types = ["object:model-changed", "object:row-inserted", "object:row-deleted",
                   "object:children-changed", "object:visible-data-changed"]
    pyatspi.Registry.registerEventListener(on_event, *event_types)
    pump()

    subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--class", "^tallybrook$",
                    "windowfocus", "--sync"], check=True, timeout=START_TIMEOUT)
    subprocess.run(["xdotool", "type", "--delay", str(TYPE_DELAY_MS), "--", player], check=True)
    subprocess.run(["xdotool", "key", "Return"], check=True)

    wait_for("an event about the table arrived", lambda: events, LOOKUP_TIMEOUT, pump)
    print(f"ok    events about the table: {sorted(set(str(e) for e in events))}")
    wait_for("the table held the player's rows", lambda: table.nRows == len(expected),
             LOOKUP_TIMEOUT, pump)
    headers = [table.getColumnHeader(column) for column in range(table.nColumns)]
    names = [header.name if header is not None else None for header in headers]
    check(names == HEADERS, f"column headers {names}")
    roles = [header.getRoleName() if header is not None else None for header in headers]
    check(roles == ["table column header"] * len(HEADERS), f"header roles {roles}")
    for row, want in enumerate(expected):
        cells = tuple(table.getAccessibleAt(row, column).name for column in range(len(HEADERS)))
        check(cells == want, f"row {row + 1}: {list(cells)}")
    pyatspi.Registry.deregisterEventListener(on_event, *event_types)


if __name__ == "__main__":
    run_test(__file__, __doc__, require_tools, run_inside)
