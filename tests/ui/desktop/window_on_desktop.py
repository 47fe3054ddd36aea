#!/usr/bin/python3
"""Checks the window's frame and the reply window's place on a desktop of the test's own.

Starts, each by itself and stopped by its own process id: an X server on a free display
(Xvfb -displayfd), the openbox window manager and the window host (the window against a loopback
server), natively or, with --wine, as a Windows program under Wine. Then:

- the main window keeps its size, whatever asks it to maximize or resize: the window manager
  (EWMH maximize and full screen requests, a double click on the title bar), a resize request,
  and under Wine the system's own maximize command (WM_SYSCOMMAND SC_MAXIMIZE); natively its size
  limits are its size and it stays a normal window, and under Wine its Win32 style has neither a
  sizing border nor a maximize box, and Windows has it neither maximized nor resized;
- each panel's reply window, opened from its result box with Enter, lies on the screen, frame
  included, and leaves the main window's title bar and the panel it came from in view.

Both windows are measured as the X server sees them, and under Wine as Windows sees them too
(window_probe.exe). --picture saves the screen with the main window and a reply window open.
With --scale, Qt scales the window until its table is larger than the screen: the window then
fits the screen, and keeps its size as above.

Usage: window_on_desktop.py [--wine WINE_RUN --prefix PREFIX --probe WINDOW_PROBE]
                            [--picture PNG] [--scale FACTOR] WINDOW_HOST
(a Wine session belongs to one display, so the test's programs run in a prefix of their own)
"""

import argparse
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

# The private desktop's helpers are the AT-SPI test's: each started by itself, ended with this
# run, and stopped by its own process id.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "atspi"))
import atspi_desktop as private_desktop  # noqa: E402

TITLE = "Quillmere ZIBSMS API - HTTP Tarnel Sample v1.2"
SCREEN = (0, 0, 1280, 1024)
REPLY = "queue: 2 messages\r\n120001 queued\r\n120002 queued"
# The table the window lays out, in twips, and each panel's place in it.
TABLE_TWIPS = (7680, 5625)
# That table in pixels at the window's own font, 15 twips to a pixel.
TABLE_PIXELS = (TABLE_TWIPS[0] // 15, TABLE_TWIPS[1] // 15)
# Each panel: its function, its frame in twips, and the Tabs that reach its button from the
# focus before it: the user name box at the start, then the result box of the panel before.
PANELS = [
    ("f_sendsms", (240, 1680, 3495, 3495), 7),
    ("f_getsmsdstatus", (3960, 1680, 3495, 1335), 2),
    ("f_getusercredit", (3960, 3120, 3495, 975), 1),
    ("f_getserverqueue", (3960, 4200, 3495, 975), 1),
]
# Style bits of a Win32 window.
WS_THICKFRAME = 0x00040000
WS_MAXIMIZEBOX = 0x00010000
WS_MINIMIZEBOX = 0x00020000
WS_SYSMENU = 0x00080000
WS_CAPTION = 0x00C00000
# Wine's first start in a new prefix sets the prefix up, which takes a while on a busy machine.
START_SECONDS = 120
REPLY_WINDOW_SECONDS = 20
# xdotool's --sync waits for good if what it waits for never comes.
COMMAND_SECONDS = 60
SETTLE_SECONDS = 1.0


class Rect:
    def __init__(self, left, top, width, height):
        self.left, self.top, self.width, self.height = left, top, width, height

    @property
    def right(self):
        return self.left + self.width

    @property
    def bottom(self):
        return self.top + self.height

    def intersects(self, other):
        return (self.left < other.right and other.left < self.right and
                self.top < other.bottom and other.top < self.bottom)

    def inside(self, other):
        return (other.left <= self.left and self.right <= other.right and
                other.top <= self.top and self.bottom <= other.bottom)

    def size(self):
        return (self.width, self.height)

    def __str__(self):
        return f"{self.width}x{self.height} at {self.left},{self.top}"


def run(env, *argv):
    return subprocess.run(
        argv, env=env, check=True, capture_output=True, text=True, timeout=COMMAND_SECONDS
    ).stdout


class Desktop:
    """The display, what runs on it, and how the two kinds of measure see its windows."""

    def __init__(self, env, helpers, wine_run, probe):
        self.env = env
        self.helpers = helpers
        self.wine_run = wine_run
        self.probe_program = probe

    def find(self, title, seconds=START_SECONDS):
        """The window of this title once the window host shows it."""
        found = []

        def shown():
            found[:] = subprocess.run(
                ["xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(title)}$"],
                env=self.env, capture_output=True, text=True,
            ).stdout.split()
            return bool(found)

        private_desktop.wait_for(
            shown, f"no window {title!r} after {seconds} s", self.helpers, "host", seconds
        )
        return found[0]

    def client(self, window):
        """The window's client area as the X server has it."""
        info = run(self.env, "xwininfo", "-id", window)
        value = {key: int(re.search(rf"{key}:\s+(-?\d+)", info).group(1))
                 for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")}
        return Rect(value["Absolute upper-left X"], value["Absolute upper-left Y"],
                    value["Width"], value["Height"])

    def frame(self, window):
        """The window with the frame the window manager draws around it."""
        client = self.client(window)
        extents = run(self.env, "xprop", "-id", window, "_NET_FRAME_EXTENTS")
        left, right, top, bottom = (int(n) for n in re.findall(r"\d+", extents.split("=")[-1]))
        return Rect(client.left - left, client.top - top, client.width + left + right,
                    client.height + top + bottom)

    def size_limits(self, window):
        hints = run(self.env, "xprop", "-id", window, "WM_NORMAL_HINTS")
        limits = [re.search(rf"program specified {kind} size: (\d+) by (\d+)", hints)
                  for kind in ("minimum", "maximum")]
        return [tuple(int(n) for n in found.groups()) if found else None for found in limits]

    def win32(self, title, *options):
        """What Windows knows of the window: its style and rectangles (see window_probe.cpp)."""
        line = run(self.env, self.wine_run, self.probe_program, *options, title).strip()
        fields = dict(pair.split("=") for pair in line.split())
        rect = lambda text: Rect(*(int(n) for n in re.split(r"[,x]", text)))
        return {"style": int(fields["style"], 16), "zoomed": fields["zoomed"] == "1",
                "window": rect(fields["window"]), "client": rect(fields["client"]), "line": line}

    def key(self, *keys):
        run(self.env, "xdotool", "key", "--delay", "80", *keys)
        time.sleep(0.3)


def panel_on_screen(client, twips):
    """A panel's place on the screen: the table's twips scaled to the client area, less a pixel
    on each side for the grid's rounding."""
    left, top, width, height = twips
    across, down = client.width / TABLE_TWIPS[0], client.height / TABLE_TWIPS[1]
    return Rect(client.left + round(left * across) + 1, client.top + round(top * down) + 1,
                round(width * across) - 2, round(height * down) - 2)


def check_style(desktop, failures):
    style = desktop.win32(TITLE)["style"]
    print(f"main window's Win32 style: 0x{style:08x}")
    for name, bit, wanted in [("WS_THICKFRAME", WS_THICKFRAME, False),
                              ("WS_MAXIMIZEBOX", WS_MAXIMIZEBOX, False),
                              ("WS_MINIMIZEBOX", WS_MINIMIZEBOX, True),
                              ("WS_SYSMENU", WS_SYSMENU, True),
                              ("WS_CAPTION", WS_CAPTION, True)]:
        if bool(style & bit == bit) != wanted:
            failures.append(f"{name} is {'clear' if wanted else 'set'} in 0x{style:08x}")


def check_keeps_its_size(desktop, window, failures):
    shown = desktop.client(window)
    print(f"main window: client {shown}, frame {desktop.frame(window)}")
    if desktop.wine_run:
        check_style(desktop, failures)
        print(f"  as Windows has it: {desktop.win32(TITLE)['line']}")
    else:
        minimum, maximum = desktop.size_limits(window)
        if not (minimum == maximum == shown.size()):
            failures.append(f"size limits {minimum} to {maximum}, not the size {shown.size()}")
    frame = desktop.frame(window)
    requests = [
        ("the window manager's maximize",
         lambda: run(desktop.env, "wmctrl", "-i", "-r", window, "-b",
                     "add,maximized_vert,maximized_horz")),
        # Its middle: openbox closes a window on a double click on its icon, at the left.
        ("a double click on the title bar",
         lambda: run(desktop.env, "xdotool", "mousemove",
                     str(frame.left + frame.width // 2), str((frame.top + shown.top) // 2),
                     "click", "--repeat", "2", "--delay", "80", "1")),
        ("the window manager's full screen",
         lambda: run(desktop.env, "wmctrl", "-i", "-r", window, "-b", "add,fullscreen")),
        ("a resize to 900 x 700", lambda: run(desktop.env, "xdotool", "windowsize", window,
                                              "900", "700")),
    ]
    if desktop.wine_run:
        requests.append(("WM_SYSCOMMAND SC_MAXIMIZE", lambda: desktop.win32(TITLE, "--maximize")))
    for name, request in requests:
        request()
        time.sleep(SETTLE_SECONDS)
        after = desktop.client(window)
        if after.size() != shown.size():
            failures.append(f"after {name} the client area is {after}, not {shown.size()}")
        state = run(desktop.env, "xprop", "-id", window, "_NET_WM_STATE")
        # Under Wine the X window's state is Wine's, which Qt does not see; Windows' is checked.
        if not desktop.wine_run and re.search("MAXIMIZED|FULLSCREEN", state):
            failures.append(f"after {name} the window is no normal window: {state.strip()}")
        if desktop.wine_run:
            seen = desktop.win32(TITLE)
            if seen["zoomed"] or seen["client"].size() != shown.size():
                failures.append(f"after {name} Windows has {seen['line']}")
        print(f"  after {name}: client {after}")
        for state in ("maximized_vert,maximized_horz", "fullscreen"):
            run(desktop.env, "wmctrl", "-i", "-r", window, "-b", f"remove,{state}")


def check_fits_the_screen(desktop, window, scale, failures):
    """A table larger than the screen scrolls in a window as large as the screen leaves room
    for, give or take the pixel a scaled frame's edge may round to."""
    client = desktop.client(window)
    frame = desktop.frame(window)
    table = (round(TABLE_PIXELS[0] * scale), round(TABLE_PIXELS[1] * scale))
    print(f"at scale {scale}: the table {table[0]}x{table[1]}, the window's frame {frame}")
    slack = math.ceil(scale)
    screen = Rect(-slack, -slack, SCREEN[2] + 2 * slack, SCREEN[3] + 2 * slack)
    if not frame.inside(screen):
        failures.append(f"at scale {scale} the window's frame, {frame}, is off the screen")
    if client.width >= table[0] and client.height >= table[1]:
        failures.append(f"at scale {scale} the client area {client} holds the whole table")


def check_reply_window(desktop, window, function, twips, failures, picture):
    main_client = desktop.client(window)
    main_frame = desktop.frame(window)
    title_bar = Rect(main_frame.left, main_frame.top, main_frame.width,
                     main_client.top - main_frame.top)
    panel = panel_on_screen(main_client, twips)
    desktop.key("Return")
    reply_window = desktop.find(f"{function} reply", REPLY_WINDOW_SECONDS)
    time.sleep(SETTLE_SECONDS)
    reply_frame = desktop.frame(reply_window)
    print(f"{function} reply window: frame {reply_frame}; its panel {panel}")
    seen = [("as X has it", reply_frame)]
    if desktop.wine_run:
        as_windows = desktop.win32(f"{function} reply")
        print(f"  as Windows has it: {as_windows['line']}")
        seen.append(("as Windows has it", as_windows["window"]))
    for how, frame in seen:
        if not frame.inside(Rect(*SCREEN)):
            failures.append(f"the {function} reply window {how}, {frame}, is off the screen")
        if frame.intersects(title_bar):
            failures.append(f"the {function} reply window {how}, {frame}, covers the title bar")
        if frame.intersects(panel):
            failures.append(f"the {function} reply window {how}, {frame}, covers its panel")
    if picture and function == "f_getusercredit":
        run(desktop.env, "import", "-window", "root", picture)
        print(f"  the screen: {picture}")
    desktop.key("Escape")


def run_checks(args, folder, helpers):
    env = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "HOME": folder,
        "no_proxy": "127.0.0.1,localhost",
        "NO_PROXY": "127.0.0.1,localhost",
    }
    if args.wine:
        env["ZIBSMS_WINEPREFIX"] = args.prefix
    if "ASAN_OPTIONS" in os.environ:
        # libxkbcommon-x11, which only the xcb platform loads, copies keymap names out of X
        # replies with strndup: valid, but not terminated as the strict string check wants.
        env["ASAN_OPTIONS"] = os.environ["ASAN_OPTIONS"] + ":strict_string_checks=0"
    if "UBSAN_OPTIONS" in os.environ:
        env["UBSAN_OPTIONS"] = os.environ["UBSAN_OPTIONS"]
    if args.scale:
        # Wine hands the program a QT_* variable only when it is named WINEQT_*.
        env[("WINE" if args.wine else "") + "QT_SCALE_FACTOR"] = str(args.scale)
    screen = f"{SCREEN[2]}x{SCREEN[3]}x24"
    env["DISPLAY"] = ":" + private_desktop.start_reporting(
        helpers, "xvfb", ["Xvfb", "-displayfd", "{fd}", "-screen", "0", screen, "-nolisten", "tcp"],
        env,
    )
    private_desktop.start_window_manager(helpers, env)
    replies = [REPLY] * len(PANELS)
    if args.wine:
        argv = [args.wine, args.window_host, *replies]
    else:
        argv = [args.window_host, "-platform", "xcb", *replies]
    host = helpers.start("host", argv, env)
    desktop = Desktop(env, helpers, args.wine, args.probe)
    try:
        window = desktop.find(TITLE)
        run(env, "xdotool", "windowactivate", "--sync", window)
        time.sleep(SETTLE_SECONDS)
        failures = []
        check_keeps_its_size(desktop, window, failures)
        if args.scale:
            check_fits_the_screen(desktop, window, args.scale, failures)
            return failures
        run(env, "xdotool", "windowactivate", "--sync", window)
        time.sleep(SETTLE_SECONDS)
        for function, twips, tabs in PANELS:
            desktop.key(*["Tab"] * tabs)
            desktop.key("space")
            time.sleep(SETTLE_SECONDS)
            desktop.key("Tab")
            check_reply_window(desktop, window, function, twips, failures, args.picture)
        if host.poll() is not None:
            failures.append(f"the window host ended with status {host.returncode}")
        return failures
    finally:
        if args.wine:
            subprocess.run(["wineserver", "-k"], env=dict(env, WINEPREFIX=args.prefix),
                           capture_output=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--wine", help="the build's wine-run, to run the host under Wine")
    parser.add_argument("--prefix", help="the Wine prefix of this test alone, with --wine")
    parser.add_argument("--probe", help="window_probe.exe, with --wine")
    parser.add_argument("--picture", help="where to save a picture of the screen")
    parser.add_argument("--scale", type=float,
                        help="Qt's scale factor, for a table larger than the screen: the window "
                             "fits the screen and keeps its size; no reply windows")
    parser.add_argument("window_host")
    args = parser.parse_args()
    if not (bool(args.wine) == bool(args.prefix) == bool(args.probe)):
        parser.error("--wine, --prefix and --probe go together")
    folder = tempfile.mkdtemp(prefix="zibsms-desktop-")
    helpers = private_desktop.Helpers(folder)
    try:
        failures = run_checks(args, folder, helpers)
    except (private_desktop.SetupError, subprocess.CalledProcessError,
            subprocess.TimeoutExpired) as error:
        failures = [f"{error} {getattr(error, 'stderr', '') or ''}".strip()]
    finally:
        helpers.stop_all()
    for failure in failures:
        print(f"FAILED: {failure}")
    if failures:
        for name, _ in helpers.started:
            print(f"--- {name}.log\n{helpers.log_tail(name)}")
    shutil.rmtree(folder, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
