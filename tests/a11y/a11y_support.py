"""What the screen-reader tests share: reporting, waiting, the shared figures,
the processes of one private session (Xvfb display, accessibility bus, sample
server, Orca), stopped in reverse order at the end, and the home of its own
that the whole session runs with."""

import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request

SKIP = 77
START_TIMEOUT = 20  # seconds for the display, the buses, the server and the window
POLL_INTERVAL = 0.1
SCREEN = "1024x768x24"
SERVICE_ENDPOINT = "127.0.0.1:80"
# A row of the page: the skill's link, then rank, level and experience cells.
ROW_PATTERN = re.compile(
    r'">([^<]+?)</a></td> <td align="right">([^<]+?)</td> '
    r'<td align="right">([^<]+?)</td> <td align="right">([^<]+?)</td>',
    re.IGNORECASE)
LIBEXEC_DIRS = ("/usr/libexec", "/usr/lib/at-spi2-core", "/usr/lib/x86_64-linux-gnu")
LEFTOVER_TIMEOUT = 5  # seconds for what the session's bus started to end after it
# Where an X server writes the keymaps it compiles, when it may (root may).
# Root's server sees an empty folder there, in a mount namespace of its own,
# as in tools/scripts/common.sh.
KEYMAP_OUTPUT_DIR = "/var/lib/xkb"
OWN_KEYMAP_FOLDER = ["unshare", "-m", "--propagation", "private", "sh", "-c",
                     'mount -t tmpfs -o mode=755 keymaps "$0" && exec "$@"', KEYMAP_OUTPUT_DIR]
# Orca's own start, less its launcher's refusal to run while another Orca of
# the same user runs anywhere (a developer's own screen reader, another run's
# test): the debug log and the settings of the launcher, from a preferences
# folder of this run's own, then Orca's main loop. Its process keeps the
# interpreter's name, so no launcher elsewhere takes it for the user's Orca.
#   python3 -c ORCA_MAIN PREFS_DIR DEBUG_FILE
ORCA_MAIN = """
import sys
from orca import debug, orca
debug.debugLevel = debug.LEVEL_ALL
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(sys.argv[2], "w")
manager = orca.getSettingsManager()
manager.activate(sys.argv[1], {})
sys.path.insert(0, manager.getPrefsDir())
sys.exit(orca.main())
"""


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
    keymaps = OWN_KEYMAP_FOLDER if os.access(KEYMAP_OUTPUT_DIR, os.W_OK) else []
    session.start("xvfb", [*keymaps, "Xvfb", "-displayfd", str(write_end), "-screen", "0", SCREEN,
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


def start_orca(session, debug_file):
    """Starts the session's own Orca, which writes every utterance to
    debug_file, whatever other Orca of the same user runs."""
    prefs = os.path.join(session.work_dir, "orca-prefs")
    os.makedirs(prefs)
    return session.start("orca", [sys.executable, "-c", ORCA_MAIN, prefs, debug_file])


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


def run_test(script, usage, require_tools, run_inside):
    """The command line of a test: APP SAMPLE_SERVER NETNS_ENTER outside, where
    the programs and tools are checked before the run goes into its private
    session; there, with --inside WORK_DIR APP SAMPLE_SERVER, run_inside runs."""
    arguments = sys.argv[1:]
    if arguments[:1] == ["--inside"]:
        run_inside(*arguments[1:4])
        return
    if len(arguments) != 3:
        print(usage)
        sys.exit(2)
    app, server, enter = arguments
    for program in (app, server, enter):
        if not os.access(program, os.X_OK):
            fail(f"{program} is not built")
    require_tools()
    script_values()
    enter_private_session(script, [app, server], enter)


def enter_private_session(script, arguments, enter):
    """Runs script again with --inside and arguments in a private network
    namespace (through enter) and D-Bus session, with buses and sockets of its
    own apart from any other run, and a home of its own; exits with its exit
    code once nothing of that home runs any more."""
    probe = subprocess.run([enter, "--probe"], capture_output=True, text=True, check=False)
    if probe.returncode != 0:
        skip(f"cannot make a private network namespace here: {probe.stderr.strip()}")
    work_dir = tempfile.mkdtemp(prefix="tallybrook-a11y-")
    try:
        os.environ.update(private_home(work_dir))
        sys.stdout.flush()
        status = subprocess.run([enter, "dbus-run-session", "--", sys.executable,
                                 os.path.abspath(script), "--inside", work_dir, *arguments],
                                check=False).returncode
        left = stop_private_home_processes(os.environ["HOME"])
        if left:
            fail(f"still running {LEFTOVER_TIMEOUT} s after the session: {left}")
    finally:
        shutil.rmtree(work_dir, ignore_errors=True)
    sys.exit(status)


def private_home(work_dir):
    """Makes a home in work_dir and returns the environment that points HOME,
    the XDG base directories and XDG_RUNTIME_DIR at it: a window manager, the
    buses, dconf, speech-dispatcher and Orca started with it keep their
    settings, caches and sockets there, never in the user's own home."""
    home = os.path.join(work_dir, "home")
    environment = {"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                   "XDG_CACHE_HOME": os.path.join(home, ".cache"),
                   "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
                   "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
                   "XDG_RUNTIME_DIR": os.path.join(work_dir, "runtime")}
    os.mkdir(home, 0o700)
    os.mkdir(environment["XDG_RUNTIME_DIR"], 0o700)
    for name in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"):
        os.makedirs(environment[name])
    return environment


def private_home_processes(home):
    """The ids of the processes other than this one that run with home."""
    entry = b"HOME=" + os.fsencode(home)
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) == os.getpid():
            continue
        try:
            with open(f"/proc/{name}/environ", "rb") as environ:
                if entry in environ.read().split(b"\0"):
                    found.append(int(name))
        except OSError:
            pass
    return found


def stop_private_home_processes(home):
    """Waits for the processes of home to end, stops those still there past
    LEFTOVER_TIMEOUT and returns their command lines (empty if none was left)."""
    deadline = time.monotonic() + LEFTOVER_TIMEOUT
    while private_home_processes(home) and time.monotonic() < deadline:
        time.sleep(POLL_INTERVAL)
    left = []
    for pid in private_home_processes(home):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                command = cmdline.read().replace(b"\0", b" ").decode(errors="replace")
            left.append(f"{pid}: {command}")
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    return left
