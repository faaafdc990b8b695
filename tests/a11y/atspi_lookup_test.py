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
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

SKIP = 77
START_TIMEOUT = 20  # seconds for the display, the buses, the server and the window
LOOKUP_TIMEOUT = 15  # seconds for a lookup's results to reach the bus
POLL_INTERVAL = 0.1
TYPE_DELAY_MS = 30
SCREEN = "1024x768x24"
SERVICE_ENDPOINT = "127.0.0.1:80"
# A row of the page: the skill's link, then rank, level and experience cells.
ROW_PATTERN = re.compile(
    r'">([^<]+?)</a></td> <td align="right">([^<]+?)</td> '
    r'<td align="right">([^<]+?)</td> <td align="right">([^<]+?)</td>',
    re.IGNORECASE)
LIBEXEC_DIRS = ("/usr/libexec", "/usr/lib/at-spi2-core", "/usr/lib/x86_64-linux-gnu")
CONTROLS = {"Close": "push button", "Player name": "text", "Lookup": "push button",
            "Hiscores": "table"}
HEADERS = ["Skill", "Level", "Exp"]


def skip(reason):
    print(f"SKIPPED: {reason}")
    sys.exit(SKIP)


def fail(reason):
    print(f"FAILED: {reason}")
    sys.exit(1)


def check(passed, finding):
    print(("ok    " if passed else "FAIL  ") + finding)
    if not passed:
        fail(finding)


def wait_for(what, condition, timeout, pump=None):
    deadline = time.monotonic() + timeout
    while True:
        if pump:
            pump()
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            fail(f"{what} within {timeout} s")
        time.sleep(POLL_INTERVAL)


def find_libexec(name):
    for directory in LIBEXEC_DIRS:
        path = os.path.join(directory, name)
        if os.access(path, os.X_OK):
            return path
    return shutil.which(name)


def script_values():
    """The shared figures: lines 'readonly NAME=VALUE' of the generated file."""
    path = os.environ.get("TALLYBROOK_SCRIPT_VALUES", "")
    if not os.path.isfile(path):
        fail("TALLYBROOK_SCRIPT_VALUES names no file of the shared figures")
    values = {}
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            words = shlex.split(line, comments=True)
            if len(words) == 2 and words[0] == "readonly" and "=" in words[1]:
                name, value = words[1].split("=", 1)
                values[name] = value
    return values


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


class Session:
    """The processes of one run, stopped in reverse order at the end."""

    def __init__(self, work_dir):
        self.work_dir = work_dir
        self.processes = []

    def start(self, name, command, env=None, **kwargs):
        log = open(os.path.join(self.work_dir, name + ".log"), "w", encoding="utf-8")
        process = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT,
                                   env=env, **kwargs)
        self.processes.append((name, process, log))
        return process

    def log(self, name):
        with open(os.path.join(self.work_dir, name + ".log"), encoding="utf-8",
                  errors="replace") as log:
            return log.read()

    def stop(self):
        for _, process, log in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
            log.close()

    def print_logs(self):
        for name, _, _ in self.processes:
            text = self.log(name).strip()
            if text:
                print(f"--- {name}.log")
                print("\n".join(text.splitlines()[-20:]))


def start_display(session):
    read_end, write_end = os.pipe()
    session.start("xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0", SCREEN,
                           "-nolisten", "tcp", "-nolisten", "unix"],
                  pass_fds=(write_end,))
    os.close(write_end)
    with os.fdopen(read_end) as display_pipe:
        number = display_pipe.readline().strip()
    if not number:
        fail("Xvfb did not start")
    os.environ["DISPLAY"] = ":" + number
    for name in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "AT_SPI_BUS_ADDRESS"):
        os.environ.pop(name, None)
    print(f"Xvfb on display {os.environ['DISPLAY']}")


def start_accessibility_bus(session):
    # The launcher starts the accessibility bus and tells the session bus and
    # the display where it is; the registry daemon then joins that bus.
    session.start("bus-launcher", [find_libexec("at-spi-bus-launcher"), "--launch-immediately"])
    wait_for("the bus launcher took its name", launcher_owns_its_name, START_TIMEOUT)
    address = wait_for("the accessibility bus came up", accessibility_bus_address,
                       START_TIMEOUT)
    print(f"accessibility bus at {address}")
    session.start("registry", [find_libexec("at-spi2-registryd")],
                  env=dict(os.environ, AT_SPI_BUS_ADDRESS=address))


def launcher_owns_its_name():
    result = subprocess.run(
        ["dbus-send", "--session", "--print-reply=literal", "--dest=org.freedesktop.DBus",
         "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"],
        capture_output=True, text=True, check=False)
    return result.returncode == 0 and "true" in result.stdout


def accessibility_bus_address():
    result = subprocess.run(
        ["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
         "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
        capture_output=True, text=True, check=False)
    return result.stdout.strip() if result.returncode == 0 else ""


def start_server(session, server):
    session.start("server", [server, SERVICE_ENDPOINT])
    wait_for("the sample server listened",
             lambda: session.log("server").startswith("listening on "), START_TIMEOUT)


def page_rows(page_path, player):
    """The (skill, level, exp) rows of the player's page, read apart from the tool."""
    with urllib.request.urlopen(f"http://{SERVICE_ENDPOINT}{page_path}{player}",
                                timeout=START_TIMEOUT) as reply:
        page = reply.read().decode("latin-1")
    return [(skill, level, exp) for skill, _, level, exp in ROW_PATTERN.findall(page)]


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
        shutil.rmtree(work_dir, ignore_errors=True)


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


def main():
    arguments = sys.argv[1:]
    if arguments[:1] == ["--inside"]:
        run_inside(*arguments[1:4])
        return
    if len(arguments) != 3:
        print(__doc__)
        sys.exit(2)
    app, server, enter = arguments
    for program in (app, server, enter):
        if not os.access(program, os.X_OK):
            fail(f"{program} is not built")
    require_tools()
    script_values()
    probe = subprocess.run([enter, "--probe"], capture_output=True, text=True, check=False)
    if probe.returncode != 0:
        skip(f"cannot make a private network namespace here: {probe.stderr.strip()}")
    # The buses and their sockets are this run's own, apart from any other run.
    work_dir = tempfile.mkdtemp(prefix="tallybrook-atspi-")
    runtime_dir = os.path.join(work_dir, "runtime")
    os.mkdir(runtime_dir, 0o700)
    os.environ["XDG_RUNTIME_DIR"] = runtime_dir
    sys.stdout.flush()
    os.execvp(enter, [enter, "dbus-run-session", "--", sys.executable, os.path.abspath(__file__),
                      "--inside", work_dir, app, server])


if __name__ == "__main__":
    main()
