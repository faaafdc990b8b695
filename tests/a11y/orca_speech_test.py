#!/usr/bin/env python3
"""What the Orca screen reader says about the window, on the real AT-SPI bus.

Runs the real tallybrook binary on a private Xvfb display under openbox, with a
private D-Bus session and accessibility bus, against the sample service in a
private network namespace (where it holds 127.0.0.1:80), with Orca itself
listening, its own whatever other Orca the user runs. Speech goes to
speech-dispatcher, configured in the run's own home to synthesise nothing and
to play through libao's null driver. Orca writes every utterance to its debug
log as a "SPEECH OUTPUT" line; the log is a terminal of this test's own, so
that Orca writes it line by line, and each step waits for what Orca must say
after it:

  a. at start: the focused name box ("Player name");
  b. after Enter: how many skills came for the player, that none did (a
     player without rows), or that the service gave no answer (once it is gone);
  c. after Tab into the grid and Down: the first row's skill, level and exp;
  d. while a slow service holds a lookup: "Looking up" and the name, and
     Enters pressed meanwhile send no request of their own.

Ctrl+Q then ends the window with exit code 0.

    orca_speech_test.py APP SAMPLE_SERVER NETNS_ENTER

Exits 77 (skipped) when a tool is missing or no namespace can be made here.
"""

import os
import re
import shutil
import signal
import subprocess
import threading
import time
import tty
import urllib.parse

from a11y_support import (check, fail, find_libexec, page_rows, POLL_INTERVAL, run_test,
                          script_values, SERVICE_ENDPOINT, Session, skip, start_accessibility_bus,
                          start_display, start_orca, start_server, START_TIMEOUT, wait_for)

SPEECH_TIMEOUT = 20  # seconds for Orca to say what a step makes it say
EXIT_TIMEOUT = 10
TYPE_DELAY_MS = 30
SPEECH_LINE = re.compile(r"SPEECH OUTPUT: '(.*?)' ?(?:\{.*\})?$")
# speech-dispatcher: no synthesiser, no sound device.
SPEECHD_CONF = """AudioOutputMethod "libao"
AudioLibaoDriver "null"
AddModule "silent" "sd_generic" "silent.conf"
DefaultModule "silent"
"""
SILENT_MODULE_CONF = 'GenericExecuteSynth "true"\n'
SLOW_LOOKUP_MS = 3000
QUEUED_ENTERS = 3


def require_tools():
    for tool, package in (("dbus-run-session", "dbus"), ("Xvfb", "xvfb"), ("xdotool", "xdotool"),
                          ("unshare", "util-linux"), ("openbox", "openbox"), ("orca", "orca"),
                          ("speech-dispatcher", "speech-dispatcher")):
        if shutil.which(tool) is None:
            skip(f"'{tool}' is not installed (Debian: {package})")
    for daemon in ("at-spi-bus-launcher", "at-spi2-registryd"):
        if find_libexec(daemon) is None:
            skip(f"'{daemon}' is not installed (Debian: at-spi2-core)")
    if not any(os.path.exists(os.path.join(directory, "spd_libao.so"))
               for directory in ("/usr/lib/x86_64-linux-gnu/speech-dispatcher",
                                 "/usr/lib/speech-dispatcher")):
        skip("speech-dispatcher's libao output is not installed "
             "(Debian: speech-dispatcher-audio-plugins libao4)")


class Speech:
    """Orca's debug log, read line by line from a terminal as Orca writes it."""

    def __init__(self, work_dir):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        self.path = os.ttyname(self.slave)
        self.log = open(os.path.join(work_dir, "orca-debug.log"), "w", encoding="utf-8")
        self.spoken = []
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        pending = b""
        while True:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                return
            if not chunk:
                return
            pending += chunk
            *lines, pending = pending.split(b"\n")
            for raw in lines:
                line = raw.decode("utf-8", errors="replace").rstrip("\r")
                self.log.write(line + "\n")
                found = SPEECH_LINE.search(line)
                if found:
                    with self.lock:
                        self.spoken.append(found.group(1))

    def mark(self):
        with self.lock:
            return len(self.spoken)

    def since(self, mark):
        with self.lock:
            return self.spoken[mark:]

    def expect(self, what, mark, *texts):
        """Waits until the utterances since mark hold every one of texts."""
        def heard():
            said = " | ".join(self.since(mark))
            return all(text in said for text in texts)
        deadline = time.monotonic() + SPEECH_TIMEOUT
        while not heard():
            if time.monotonic() > deadline:
                print(f"Orca said since: {self.since(mark)}")
                fail(f"{what}: Orca did not say {list(texts)} within {SPEECH_TIMEOUT} s")
            time.sleep(POLL_INTERVAL)
        print(f"ok    {what}: Orca said {self.since(mark)}")

    def close(self):
        os.close(self.slave)
        self.reader.join(timeout=5)
        os.close(self.master)
        self.log.close()


def write_speech_settings(config_home):
    config = os.path.join(config_home, "speech-dispatcher")
    os.makedirs(os.path.join(config, "modules"))
    with open(os.path.join(config, "speechd.conf"), "w", encoding="utf-8") as conf:
        conf.write(SPEECHD_CONF)
    with open(os.path.join(config, "modules", "silent.conf"), "w", encoding="utf-8") as conf:
        conf.write(SILENT_MODULE_CONF)
    return config


def start_silent_speech(session, environment):
    """Starts speech-dispatcher, set up in the config folder of environment's
    home, for an Orca started with the same environment."""
    config = write_speech_settings(environment["XDG_CONFIG_HOME"])
    session.start("speech-dispatcher", ["speech-dispatcher", "--run-single", "--timeout", "0",
                                        "--config-dir", config], env=environment)


def xdotool(*arguments):
    subprocess.run(["xdotool", *arguments], check=True, timeout=START_TIMEOUT)


def look_up(speech, name):
    xdotool("key", "--clearmodifiers", "ctrl+a")
    xdotool("type", "--delay", str(TYPE_DELAY_MS), "--", name)
    mark = speech.mark()
    xdotool("key", "Return")
    return mark


def stop_orca(session):
    for name, process, _ in session.processes:
        if name == "orca" and process.poll() is None:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(timeout=EXIT_TIMEOUT)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


def drip_requests(session):
    return session.log("drip").count("dripping")


def check_slow_lookup(session, speech, player):
    """d. A lookup that the service holds SLOW_LOOKUP_MS: Orca says "Looking up"
    while it waits, and QUEUED_ENTERS Enters pressed meanwhile, which Orca
    hears first and hands back, send no request of their own."""
    drip = os.environ.get("TALLYBROOK_DRIP_SERVER", "")
    if not os.access(drip, os.X_OK):
        fail("TALLYBROOK_DRIP_SERVER names no tallybrook-drip-server")
    session.start("drip", [drip, "--finish-after", str(SLOW_LOOKUP_MS), SERVICE_ENDPOINT])
    wait_for("the slow server listened",
             lambda: session.log("drip").startswith("listening on "), START_TIMEOUT)
    mark = look_up(speech, player)
    began = time.monotonic()
    wait_for("the slow lookup's request arrived", lambda: drip_requests(session) >= 1,
             START_TIMEOUT)
    speech.expect("d. while the lookup waits", mark, f"Looking up {player}")
    heard_after = time.monotonic() - began
    check(heard_after * 1000 < SLOW_LOOKUP_MS,
          f"'Looking up' heard {heard_after:.1f} s into a {SLOW_LOOKUP_MS / 1000:.0f} s lookup")
    for _ in range(QUEUED_ENTERS):
        xdotool("key", "Return")
    check((time.monotonic() - began) * 1000 < SLOW_LOOKUP_MS,
          f"{QUEUED_ENTERS} Enters pressed while the lookup waited")
    speech.expect("d. after the slow lookup", mark, f"No skills found for {player}")
    # Orca hands keys back a while after they came; a lookup they ran would
    # have asked the server by now.
    time.sleep(SLOW_LOOKUP_MS / 1000)
    requests = drip_requests(session)
    check(requests == 1, f"the slow lookup and the Enters made meanwhile sent {requests} requests")


def run_inside(work_dir, app, server):
    session = Session(work_dir)
    speech = None
    try:
        start_display(session)
        session.start("openbox", ["openbox"])
        start_accessibility_bus(session)
        values = script_values()
        player, rows = values["FullPlayer"], int(values["FullPlayerRows"])
        start_server(session, server)
        expected = page_rows(values["HiscoresURLPath"], urllib.parse.quote(player))
        check(len(expected) == rows, f"the page of '{player}' holds {len(expected)} rows")
        start_silent_speech(session, os.environ)
        speech = Speech(work_dir)
        start_orca(session, speech.path)
        wait_for("Orca started speaking", lambda: speech.mark() > 0, START_TIMEOUT)

        mark = speech.mark()
        window = session.start("app", [app],
                               env=dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1"))
        speech.expect("a. at start", mark, "Player name")
        subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--class", "^tallybrook$",
                        "windowfocus", "--sync"], check=True, timeout=START_TIMEOUT)

        mark = look_up(speech, player)
        speech.expect("b. after Enter with rows", mark, f"{rows} skills for {player}")

        # Needs the grid to tell Orca of the row it moved to.
        mark = speech.mark()
        xdotool("key", "Tab")
        time.sleep(1)
        xdotool("key", "Down")
        speech.expect("c. Tab into the grid, then Down", mark, *expected[0])
        mark = speech.mark()
        xdotool("key", "Tab")
        # The whole name, as the focus arrives, not one character short.
        speech.expect("Tab back to the name box", mark, "Player name", f"{player} selected")

        unknown = values["UnknownPlayer"]
        mark = look_up(speech, unknown)
        speech.expect("b. after Enter without rows", mark, f"No skills found for {unknown}")

        for name, process, _ in session.processes:
            if name == "server":
                process.terminate()
                process.wait(timeout=EXIT_TIMEOUT)
        few = values["FewPlayer"]
        mark = look_up(speech, few)
        speech.expect("b. after Enter without a server", mark, "No answer from the hiscore service")

        check_slow_lookup(session, speech, player)

        xdotool("key", "ctrl+q")
        try:
            status = window.wait(timeout=EXIT_TIMEOUT)
        except subprocess.TimeoutExpired:
            fail(f"Ctrl+Q did not end the window within {EXIT_TIMEOUT} s")
        check(status == 0, f"Ctrl+Q ended the window with exit code {status}")
        stop_orca(session)
        print("all speech checks passed")
    except SystemExit as status:
        if status.code not in (0, None):
            session.print_logs()
        raise
    finally:
        stop_orca(session)
        session.stop()
        if speech is not None:
            speech.close()


if __name__ == "__main__":
    run_test(__file__, __doc__, require_tools, run_inside)
