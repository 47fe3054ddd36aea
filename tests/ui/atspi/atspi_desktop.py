#!/usr/bin/python3
"""Runs the screen reader checks against the window on a desktop of the test's own.

Starts, each by itself and stopped by its own process id: an X server on a free display
(Xvfb -displayfd), the openbox window manager, a session bus, the AT-SPI bus and registry, and
the window host (the window against a loopback server). Then runs screen_reader_checks.py in
that environment and passes its exit status on. Nothing here touches another display, bus or
the user's settings (GSETTINGS_BACKEND=memory, XDG folders in a temporary folder), so any
number of these runs side by side.

Usage: atspi_desktop.py [--dump] WINDOW_HOST
  --dump  also print the accessibility tree before and after and every event as it arrives
"""

import argparse
import ctypes
import importlib.util
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

CANNED_REPLY = "credit: 100"
# Every request the checks make gets the canned reply: more than they make, since the window
# host answers any request past its replies with a warning box.
CANNED_REPLIES = [CANNED_REPLY] * 10
# How long the X server, a bus or a name may take to come up on a loaded machine.
START_SECONDS = 30
# The private X screen: width x height x depth.
SCREEN = "1280x1024x24"

# What this run needs, and the Debian package that brings it.
REQUIRED_PROGRAMS = {
    "Xvfb": "xvfb",
    "openbox": "openbox",
    "dbus-daemon": "dbus-daemon",
    "dbus-send": "dbus-bin",
    "xdotool": "xdotool",
    "setxkbmap": "x11-xkb-utils",
    "/usr/libexec/at-spi-bus-launcher": "at-spi2-core",
    "/usr/libexec/at-spi2-registryd": "at-spi2-core",
}

A11Y_BUS = ["--dest=org.a11y.Bus", "/org/a11y/bus"]
PR_SET_PDEATHSIG = 1
PR_SET_CHILD_SUBREAPER = 36
libc = ctypes.CDLL(None, use_errno=True)


class SetupError(Exception):
    """The desktop could not be set up: the checks never ran."""


def missing_requirements(programs):
    missing = [
        f"{program} (Debian package {package})"
        for program, package in programs.items()
        if shutil.which(program) is None
    ]
    if importlib.util.find_spec("pyatspi") is None:
        missing.append(f"the pyatspi module for {sys.executable} (Debian package python3-pyatspi)")
    return missing


def lacks_requirements(programs):
    """Says what of the programs and pyatspi this machine lacks, if anything: True then."""
    missing = missing_requirements(programs)
    if missing:
        print("FAIL: this test needs " + "; ".join(missing) + ". tools/install-deps installs them.")
    return bool(missing)


class Helpers:
    """The programs this run starts, each with its log in the run's folder."""

    def __init__(self, folder):
        self.folder = folder
        self.started = []

    def start(self, name, argv, env, **options):
        with open(self.log_path(name), "w") as log:
            process = subprocess.Popen(
                argv,
                env=env,
                stdin=subprocess.DEVNULL,
                stdout=log,
                stderr=log,
                preexec_fn=end_with_parent,
                **options,
            )
        self.started.append((name, process))
        return process

    def log_path(self, name):
        return os.path.join(self.folder, name + ".log")

    def log_tail(self, name, lines=30):
        with open(self.log_path(name), errors="replace") as log:
            return "".join(log.readlines()[-lines:])

    def exit_status(self, name):
        return next(process.poll() for started, process in self.started if started == name)

    def stop_all(self):
        for _, process in reversed(self.started):
            stop(process)
        stop_orphans()


def end_with_parent():
    """Should this run be killed outright, its helpers go too."""
    libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)


def stop(process):
    if process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def parent_of(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            # The command name in parentheses may hold spaces: the parent's id follows it.
            return int(stat.read().rsplit(")", 1)[1].split()[1])
    except (OSError, IndexError, ValueError):
        return None


def stop_orphans():
    """Stops what a helper left behind: as a subreaper this process inherits it."""
    orphans = [
        int(pid) for pid in os.listdir("/proc") if pid.isdigit() and parent_of(pid) == os.getpid()
    ]
    for pid in orphans:
        os.kill(pid, signal.SIGTERM)
    deadline = time.monotonic() + 5
    for pid in orphans:
        while os.waitpid(pid, os.WNOHANG) == (0, 0):
            if time.monotonic() > deadline:
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
                break
            time.sleep(0.05)


def read_line_from(read_end, what, helpers, name):
    """The first line a helper writes to the pipe it was handed, once it is ready."""
    received = b""
    deadline = time.monotonic() + START_SECONDS
    while not received.endswith(b"\n"):
        ready, _, _ = select.select([read_end], [], [], max(0, deadline - time.monotonic()))
        chunk = os.read(read_end, 4096) if ready else b""
        if not chunk:
            raise SetupError(f"{what} did not start:\n{helpers.log_tail(name)}")
        received += chunk
    os.close(read_end)
    return received.decode().strip()


def start_reporting(helpers, name, argv_with_fd, env):
    """Starts a helper that writes one line to a descriptor once it is ready, and reads it."""
    read_end, write_end = os.pipe()
    argv = [arg.replace("{fd}", str(write_end)) for arg in argv_with_fd]
    helpers.start(name, argv, env, pass_fds=(write_end,))
    os.close(write_end)
    return read_line_from(read_end, name, helpers, name)


def dbus_send(env, bus, *arguments):
    result = subprocess.run(
        ["dbus-send", bus, "--print-reply=literal", *arguments],
        env=env,
        capture_output=True,
        text=True,
        check=False,
    )
    return result.stdout.strip() if result.returncode == 0 else None


def wait_for(condition, what, helpers, name, seconds=START_SECONDS):
    """Waits until condition() holds; gives up, saying what, once the helper `name` has ended or
    the seconds have passed."""
    deadline = time.monotonic() + seconds
    while not condition():
        if helpers.exit_status(name) is not None or time.monotonic() > deadline:
            raise SetupError(f"{what}:\n{helpers.log_tail(name)}")
        time.sleep(0.05)


def wait_for_name(env, bus, name, helpers, owner):
    """Waits until a name is owned on a bus; asking does not start the name's service."""

    def owned():
        answer = dbus_send(
            env,
            bus,
            "--dest=org.freedesktop.DBus",
            "/org/freedesktop/DBus",
            "org.freedesktop.DBus.NameHasOwner",
            f"string:{name}",
        )
        return answer == "boolean true"

    wait_for(owned, f"{owner} did not take {name}", helpers, owner)


def private_environment(folder):
    env = dict(os.environ, GSETTINGS_BACKEND="memory")
    # The window chooses its platform on its command line; the offscreen one CTest sets for the
    # other window tests has no accessibility bridge.
    env.pop("QT_QPA_PLATFORM", None)
    for variable in ("XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"):
        path = os.path.join(folder, variable.lower())
        os.makedirs(path, mode=0o700)
        env[variable] = path
    # Where the window host and the checks meet to hold a send while the checks type (see
    # window_host.cpp).
    env["ZIBSMS_HOLD_FOLDER"] = os.path.join(folder, "hold")
    os.makedirs(env["ZIBSMS_HOLD_FOLDER"])
    return env


def start_window_manager(helpers, env):
    """Starts openbox and waits until it manages windows: a window mapped before then may stay
    unmapped for good."""
    helpers.start("openbox", ["openbox", "--sm-disable"], env)

    def managing():
        found = subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True, text=True
        )
        return "window id" in found.stdout

    wait_for(managing, "openbox did not take the display", helpers, "openbox")


def start_desktop(helpers, env, screen=SCREEN):
    env["DISPLAY"] = ":" + start_reporting(
        helpers,
        "Xvfb",
        # No auto-repeat: on a loaded machine a key held a little long would type twice.
        ["Xvfb", "-displayfd", "{fd}", "-screen", "0", screen, "-nolisten", "tcp", "-r"],
        env,
    )
    start_window_manager(helpers, env)
    env["DBUS_SESSION_BUS_ADDRESS"] = start_reporting(
        helpers,
        "dbus-daemon",
        ["dbus-daemon", "--session", "--nofork", "--print-address={fd}"],
        env,
    )
    helpers.start(
        "at-spi-bus-launcher", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env
    )
    wait_for_name(env, "--session", "org.a11y.Bus", helpers, "at-spi-bus-launcher")
    enabled = dbus_send(
        env,
        "--session",
        *A11Y_BUS,
        "org.freedesktop.DBus.Properties.Set",
        "string:org.a11y.Status",
        "string:IsEnabled",
        "variant:boolean:true",
    )
    if enabled is None:
        raise SetupError("org.a11y.Status IsEnabled could not be set on the session bus")
    # The window and the checks find the AT-SPI bus as on a desktop, through the session bus.
    a11y_address = dbus_send(env, "--session", *A11Y_BUS, "org.a11y.Bus.GetAddress")
    if not a11y_address:
        raise SetupError("the AT-SPI bus launcher gave no address")
    helpers.start("at-spi2-registryd", ["/usr/libexec/at-spi2-registryd"], env)
    wait_for_name(
        env, f"--bus={a11y_address}", "org.a11y.atspi.Registry", helpers, "at-spi2-registryd"
    )


def start_window(helpers, env, window_host, replies, window_env_extra=None):
    # Dead keys are composed by Qt's own compose table, whatever input method the user runs.
    window_env = dict(env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_IM_MODULE="compose")
    window_env.update(window_env_extra or {})
    if "ASAN_OPTIONS" in env:
        # libxkbcommon-x11, which only the xcb platform loads, copies keymap names out of X
        # replies with strndup: valid, but not terminated as the strict string check wants.
        window_env["ASAN_OPTIONS"] = env["ASAN_OPTIONS"] + ":strict_string_checks=0"
    helpers.start("window", [window_host, "-platform", "xcb", *replies], window_env)


def run_checks(script, arguments, env):
    """Runs a checks script of this folder with this run's environment; its exit status."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), script)
    argv = [sys.executable, "-B", path, *arguments]
    return subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, check=False).returncode


def print_window_output(helpers):
    exited = helpers.exit_status("window")
    output = helpers.log_tail("window")
    if exited is not None:
        print(f"The window exited with status {exited}.")
    if output:
        print(f"The window wrote:\n{output}")


def stop_on_signals():
    """CTest's time-out and Ctrl+C end the run through the clean-up below."""

    def leave(signum, _frame):
        sys.exit(128 + signum)

    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, leave)


def run_on_desktop(
    window_host, replies, checks, before_window=None, screen=SCREEN, window_env=None
):
    """Sets up the private desktop on an X screen of the size given, calls
    before_window(helpers, env) if given, starts the window answered by the replies in turn with
    the window_env variables added, and returns checks(helpers, env)'s exit status."""
    stop_on_signals()
    libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
    with tempfile.TemporaryDirectory(prefix="zibsms-atspi-") as folder:
        helpers = Helpers(folder)
        try:
            env = private_environment(folder)
            start_desktop(helpers, env, screen)
            if before_window is not None:
                before_window(helpers, env)
            start_window(helpers, env, window_host, replies, window_env)
            status = checks(helpers, env)
            if status != 0:
                print_window_output(helpers)
            return status
        except SetupError as error:
            print(f"FAIL: the private desktop could not be set up: {error}")
            return 1
        finally:
            helpers.stop_all()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--dump", action="store_true", help="print the tree and every event")
    parser.add_argument("window_host", help="the atspi_window_host program")
    args = parser.parse_args()

    if lacks_requirements(REQUIRED_PROGRAMS):
        return 1
    arguments = ["--reply", CANNED_REPLY] + (["--dump"] if args.dump else [])
    return run_on_desktop(
        args.window_host,
        CANNED_REPLIES,
        lambda _helpers, env: run_checks("screen_reader_checks.py", arguments, env),
    )


if __name__ == "__main__":
    sys.exit(main())
