#!/usr/bin/env python3
"""The Orca test beside another Orca of the same user, as on the desktop of
someone whose own screen reader runs.

Starts that other Orca first, the way a user does (the orca launcher), on a
display, D-Bus session and home of its own, and checks that the launcher's
test for a running Orca finds it. Then runs orca_speech_test.py, which must
still pass. Afterwards the other Orca must still run and must have said
nothing about the window. Where the user's own Orca runs already, the
launcher would refuse a second one: the test then runs beside the user's, and
checks that it still runs afterwards.

    other_orca_test.py APP SAMPLE_SERVER NETNS_ENTER

Exits 77 (skipped) when a tool is missing or no namespace can be made here.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile

from a11y_support import (check, fail, private_home, Session, skip, start_display,
                          stop_private_home_processes, START_TIMEOUT, wait_for)
from orca_speech_test import require_tools, Speech, start_silent_speech

SPEECH_TEST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "orca_speech_test.py")
SPEECH_TEST_TIMEOUT = 150  # seconds, within the ctest limit of the whole test
# What the other Orca would say had it seen the window.
WINDOW_WORDS = ("tallybrook", "player name", "skills")


def start_session_bus(session, environment):
    """Starts a D-Bus session bus of its own and returns its address."""
    read_end, write_end = os.pipe()
    session.start("other-bus", ["dbus-daemon", "--session", "--nofork",
                                f"--print-address={write_end}"],
                  env=environment, pass_fds=(write_end,))
    os.close(write_end)
    with os.fdopen(read_end) as address_pipe:
        address = address_pipe.readline().strip()
    if not address:
        fail("the other Orca's D-Bus session bus did not start")
    return address


def orcas_of_this_user():
    """What the orca launcher checks before it starts: the user's processes
    named orca, those that have ended but are not yet reaped too."""
    result = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"],
                            capture_output=True, text=True, check=False)
    return [int(pid) for pid in result.stdout.split()]


def runs(pid):
    """Whether the process pid runs (and has not just ended unreaped)."""
    try:
        with open(f"/proc/{pid}/stat", encoding="utf-8") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def start_other_orca(session):
    """The other Orca with what it needs to speak, all of its own; returns its
    process and its utterances."""
    environment = dict(os.environ, **private_home(session.work_dir))
    start_display(session)
    environment["DISPLAY"] = os.environ.pop("DISPLAY")
    environment["DBUS_SESSION_BUS_ADDRESS"] = start_session_bus(session, environment)
    start_silent_speech(session, environment)
    speech = Speech(session.work_dir)
    orca = session.start("other-orca", ["orca", "--debug-file", speech.path], env=environment)
    wait_for("the other Orca started speaking", lambda: speech.mark() > 0, START_TIMEOUT)
    check(orca.pid in orcas_of_this_user(),
          f"the orca launcher's check for another Orca finds the other one ({orca.pid})")
    return orca, speech, environment["HOME"]


def run_speech_test(arguments):
    """Runs the speech test in a process group of its own: one that overruns
    is stopped with all it started (its session, display, Orca and app)."""
    test = subprocess.Popen([sys.executable, SPEECH_TEST, *arguments], start_new_session=True)
    try:
        return test.wait(timeout=SPEECH_TEST_TIMEOUT)
    except subprocess.TimeoutExpired:
        os.killpg(test.pid, signal.SIGTERM)
        test.wait()
        fail(f"orca_speech_test.py did not end within {SPEECH_TEST_TIMEOUT} s")
    return None


def main():
    arguments = sys.argv[1:]
    if len(arguments) != 3:
        print(__doc__)
        sys.exit(2)
    require_tools()
    work_dir = tempfile.mkdtemp(prefix="tallybrook-other-orca-")
    session = Session(work_dir)
    speech = None
    home = None
    try:
        others = [pid for pid in orcas_of_this_user() if runs(pid)]
        if others:
            print(f"this user's Orca runs already ({others}): the test runs beside it")
        else:
            orca, speech, home = start_other_orca(session)
            others = [orca.pid]
            mark = speech.mark()
        sys.stdout.flush()
        status = run_speech_test(arguments)
        if status == 77:
            skip("orca_speech_test.py skipped")
        check(status == 0, f"orca_speech_test.py passed beside the other Orca (exit code {status})")
        check(all(runs(pid) for pid in others), f"the other Orca still runs ({others})")
        if speech is not None:
            said = speech.since(mark)
            heard = [text for text in said if any(word in text.lower() for word in WINDOW_WORDS)]
            check(not heard, f"the other Orca said nothing about the window meanwhile: {heard}")
        print("the Orca test passes beside another Orca and leaves it alone")
    except SystemExit as exit_status:
        if exit_status.code not in (0, None):
            session.print_logs()
        raise
    finally:
        session.stop()
        if speech is not None:
            speech.close()
        left = stop_private_home_processes(home) if home else []
        shutil.rmtree(work_dir, ignore_errors=True)
        if left:
            fail(f"still running after the other Orca's session: {left}")


if __name__ == "__main__":
    main()
