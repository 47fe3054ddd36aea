#!/usr/bin/python3
"""Runs the Windows zip's program under Wine against the Linux sandbox gateway.

Unpacks the zip into a temporary folder and starts, each by itself and stopped by its own
process id: an X server on a free display (Xvfb -displayfd), the openbox window manager, the
sandbox on a free port, a relay on the port the program was built for (GATEWAY_PORT), which
records each request target and passes it on to the sandbox unchanged, and zibsms.exe under
Wine with a WINEPREFIX of its own. Then types the sandbox's demo account with the real keyboard
(xdotool), presses the credit panel's Get with Space, and checks that the sandbox received
exactly the typed values and that the window's result box holds the sandbox's reply, read
through the clipboard after Tab selects the whole reply. The prefix is made with the fonts the
tests' prefixes get (set-up-wine-prefix), and a picture of the screen with the reply shown is
saved beside the zip, as ZIP's name with "-on-wine.png".

Usage: zip_end_to_end.py ZIP SANDBOX_PROGRAM GATEWAY_PORT
"""

import http.client
import http.server
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import zipfile

# The private desktop's helpers are the AT-SPI test's: each started by itself, ended with this
# run, and stopped by its own process id.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui", "atspi"))
import atspi_desktop as desktop  # noqa: E402

USERNAME = "demo"
PASSWORD = "demo"
EXPECTED_TARGET = f"/zibweb/f_getusercredit.aspx?username={USERNAME}&password={PASSWORD}"
EXPECTED_REPLY = "credit: 100"
SET_UP_PREFIX = os.path.join(os.path.dirname(os.path.abspath(__file__)), "set-up-wine-prefix")
WINDOW_TITLE = "Quillmere ZIBSMS API - HTTP Tarnel Sample"
# Tab order from the password box: the send panel's five boxes, its Send button and result box,
# the status panel's smsdid box, Get and result box, then the credit panel's Get.
TABS_FROM_PASSWORD_TO_CREDIT_BUTTON = 11
# Wine's first start in a new prefix sets the prefix up, which takes a while on a busy machine.
START_SECONDS = 120
REPLY_SECONDS = 30
# After a reply the window drops what comes from outside until it has been quiet for a while, a
# second at the most, as it drops what came during the call.
INPUT_AGAIN_SECONDS = 1.5


class CheckFailed(Exception):
    pass


def wait_for(what, seconds, probe):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        result = probe()
        if result:
            return result
        time.sleep(0.2)
    raise CheckFailed(f"gave up waiting for {what} after {seconds} s")


class Relay(http.server.ThreadingHTTPServer):
    """Passes each GET on to the sandbox as it came, and keeps its request target."""

    def __init__(self, port, sandbox_port):
        self.sandbox_port = sandbox_port
        self.targets = []
        self.replied = 0
        super().__init__(("127.0.0.1", port), RelayHandler)

    def wait_for_input_again(self):
        """Waits for the reply to have gone back to the program and for it to take input again."""
        wait_for("the reply to reach the program", REPLY_SECONDS, lambda: self.replied)
        time.sleep(INPUT_AGAIN_SECONDS)


class RelayHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.server.targets.append(self.path)
        upstream = http.client.HTTPConnection("127.0.0.1", self.server.sandbox_port, timeout=10)
        upstream.request("GET", self.path)
        reply = upstream.getresponse()
        body = reply.read()
        self.send_response(reply.status)
        self.send_header("Content-Type", reply.getheader("Content-Type", "text/plain"))
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        self.server.replied += 1

    def log_message(self, format, *args):
        pass


def start_sandbox(helpers, program, env):
    sandbox = helpers.start("sandbox", [program, "--exit-with-parent", "0"], env)

    def banner_port():
        found = re.search(r"http://127\.0\.0\.1:(\d+)", helpers.log_tail("sandbox"))
        if sandbox.poll() is not None:
            raise CheckFailed("the sandbox ended:\n" + helpers.log_tail("sandbox"))
        return found and int(found.group(1))

    return wait_for("the sandbox's banner", START_SECONDS, banner_port)


def xdotool(env, *args):
    return subprocess.run(
        ["xdotool", *args], env=env, check=True, capture_output=True, text=True
    ).stdout


def clipboard(env):
    result = subprocess.run(
        ["xclip", "-o", "-selection", "clipboard"], env=env, capture_output=True, text=True
    )
    return result.stdout if result.returncode == 0 else None


def find_window(env, program):
    def search():
        if program.poll() is not None:
            raise CheckFailed(f"zibsms.exe ended with status {program.returncode}")
        result = subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--name", WINDOW_TITLE],
            env=env, capture_output=True, text=True,
        )
        return result.stdout.split()[0] if result.stdout.split() else None

    return wait_for("the window", START_SECONDS, search)


def wine_env(folder):
    """A clean environment with a Wine prefix of its own in FOLDER, made with the fonts the tests'
    prefixes get."""
    env = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "HOME": folder,
        "WINEPREFIX": os.path.join(folder, "wineprefix"),
        "WINEDEBUG": "-all",
        "WINEDLLOVERRIDES": "mscoree,mshtml=",
        "no_proxy": "127.0.0.1,localhost",
        "NO_PROXY": "127.0.0.1,localhost",
    }
    made = subprocess.run([SET_UP_PREFIX], env=env, capture_output=True, text=True)
    if made.returncode != 0:
        raise CheckFailed(f"the Wine prefix could not be made:\n{made.stdout}{made.stderr}")
    return env


def start_desktop(helpers, env):
    """A private X display with openbox: env with its DISPLAY."""
    env = dict(env)
    env["DISPLAY"] = ":" + desktop.start_reporting(
        helpers,
        "xvfb",
        ["Xvfb", "-displayfd", "{fd}", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
        env,
    )
    desktop.start_window_manager(helpers, env)
    return env


def check_program(program_folder, sandbox_program, gateway_port, helpers, env, picture=None):
    """Starts program_folder's zibsms.exe on a display of its own and makes one Get; with a
    picture, saves the screen there once the reply shows."""
    env = start_desktop(helpers, env)
    sandbox_port = start_sandbox(helpers, sandbox_program, env)
    try:
        relay = Relay(gateway_port, sandbox_port)
    except OSError as error:
        raise CheckFailed(f"cannot listen on 127.0.0.1:{gateway_port}, the program's gateway "
                          f"port: {error}") from error
    threading.Thread(target=relay.serve_forever, daemon=True).start()
    try:
        started = time.monotonic()
        program = helpers.start(
            "zibsms", ["wine", os.path.join(program_folder, "zibsms.exe")], env,
            cwd=program_folder,
        )
        window = find_window(env, program)
        shown_after = time.monotonic() - started
        xdotool(env, "windowactivate", "--sync", window)
        time.sleep(1)
        xdotool(env, "type", "--delay", "50", USERNAME)
        xdotool(env, "key", "Tab")
        xdotool(env, "type", "--delay", "50", PASSWORD)
        xdotool(env, "key", "--delay", "50", *["Tab"] * TABS_FROM_PASSWORD_TO_CREDIT_BUTTON)
        xdotool(env, "key", "space")
        pressed = time.monotonic()
        wait_for("the request", REPLY_SECONDS, lambda: relay.targets)
        requested_after = time.monotonic() - pressed
        if relay.targets != [EXPECTED_TARGET]:
            raise CheckFailed(f"the sandbox received {relay.targets}, not [{EXPECTED_TARGET!r}]")
        relay.wait_for_input_again()
        xdotool(env, "key", "Tab")
        time.sleep(0.5)
        xdotool(env, "key", "ctrl+c")
        shown = wait_for(
            "the reply in the result box", REPLY_SECONDS,
            lambda: (text := clipboard(env)) == EXPECTED_REPLY and text,
        )
        print(
            f"zibsms.exe showed its window {shown_after:.1f} s after its start, sent "
            f"{relay.targets[0]} {requested_after:.2f} s after Space on Get, and shows {shown!r}"
        )
        if picture:
            subprocess.run(["import", "-window", "root", picture], env=env, check=True)
            print(f"the screen: {picture}")
    finally:
        relay.shutdown()
        relay.server_close()
        subprocess.run(["wineserver", "-k"], env=env, capture_output=True)


def run_check(zip_path, sandbox_program, gateway_port, folder, helpers):
    with zipfile.ZipFile(zip_path) as archive:
        archive.extractall(folder)
        top = {name.split("/")[0] for name in archive.namelist()}
    if len(top) != 1:
        raise CheckFailed(f"the zip holds more than one top folder: {sorted(top)}")
    program_folder = os.path.join(folder, top.pop())
    check_program(program_folder, sandbox_program, gateway_port, helpers, wine_env(folder),
                  os.path.splitext(zip_path)[0] + "-on-wine.png")


def run(check, description):
    """Runs check(argument, sandbox, port, folder, helpers) as this script's main."""
    if len(sys.argv) != 4:
        print(description, file=sys.stderr)
        return 2
    argument, sandbox_program, gateway_port = sys.argv[1], sys.argv[2], int(sys.argv[3])
    folder = tempfile.mkdtemp(prefix="zibsms-e2e-")
    helpers = desktop.Helpers(folder)
    try:
        check(argument, sandbox_program, gateway_port, folder, helpers)
        return 0
    except (CheckFailed, desktop.SetupError) as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        for name, _ in helpers.started:
            print(f"--- {name}.log\n{helpers.log_tail(name)}", file=sys.stderr)
        return 1
    finally:
        helpers.stop_all()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(run(run_check, __doc__))
