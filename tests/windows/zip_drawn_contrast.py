#!/usr/bin/python3
"""Measures the Windows zip's window as Wine draws it on an X screen.

Runs the zip's program under Wine against the Linux sandbox as zip_end_to_end.py does, types the
demo account, gets the credit, then Tabs through every control, taking a screenshot of the root
window (ImageMagick's import) at each stop, and rests the pointer on the credit panel's result
box. Fails if a caption's glyphs (the pixels of the title bar's hue) read below 4.5 to 1 on the
frame's fill, if the tool tip's text reads below 4.5 to 1 on its fill, or if a control that takes
the focus shows no mark of it at 3 to 1 (WCAG's contrast for what is not text) on the frame's
fill, as the pixels along the edge of what changes as the focus arrives.

Usage: zip_drawn_contrast.py ZIP SANDBOX_PROGRAM GATEWAY_PORT
"""

import colorsys
import os
import subprocess
import sys
import tempfile
import threading
import time
import zipfile

import zip_end_to_end as e2e

# On the path zip_end_to_end puts the AT-SPI tests' folder on.
import screen_pixels as screen  # noqa: E402

READABLE = 4.5
MARKED = 3.0
# The window's Tab stops.
TAB_STOPS = 16
CAPTIONS = 8


def tinted(pixel):
    """A pixel of the title bar's hue: blue, saturated, neither white nor black."""
    hue, lightness, saturation = colorsys.rgb_to_hls(*(channel / 255 for channel in pixel))
    return saturation > 0.3 and 0.5 < hue < 0.7 and 0.08 < lightness < 0.92


def blobs(shot, area, keep, gap=4):
    """Bounding boxes (x, y, width, height) of the groups of kept pixels, letters of a word one."""
    x0, y0, width, height = area
    kept = {
        (x, y)
        for y in range(y0, y0 + height)
        for x in range(x0, x0 + width)
        if keep(next(screen.pixels(shot, (x, y, 1, 1))))
    }
    found, seen = [], set()
    for start in sorted(kept):
        if start in seen:
            continue
        group, stack = [], [start]
        seen.add(start)
        while stack:
            x, y = stack.pop()
            group.append((x, y))
            for near in ((x + dx, y + dy) for dx in range(-gap, gap + 1) for dy in (-1, 0, 1)):
                if near in kept and near not in seen:
                    seen.add(near)
                    stack.append(near)
        xs, ys = [x for x, _ in group], [y for _, y in group]
        found.append((min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1))
    return found


def differing(first, second, area):
    x0, y0, width, height = area
    return {
        (x, y)
        for y in range(y0, y0 + height)
        for x in range(x0, x0 + width)
        if next(screen.pixels(first, (x, y, 1, 1))) != next(screen.pixels(second, (x, y, 1, 1)))
    }


def bounds(points):
    xs, ys = [x for x, _ in points], [y for _, y in points]
    return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


def focus_mark(before, focused, after, area):
    """Where the focus shows at a stop: what differs there both from the stop before and from
    the stop after; its mark, the pixels of that along its edge, and their contrast with the fill
    the control has without the focus."""
    own = differing(focused, before, area) & differing(focused, after, area)
    if not own:
        return None
    box = bounds(own)
    fill = screen.most_distinct(after, box)[0]
    x, y, width, height = box
    edge = [
        next(screen.pixels(focused, (px, py, 1, 1)))
        for px, py in own
        if min(px - x, py - y, x + width - 1 - px, y + height - 1 - py) < 2
    ]
    mark = max(edge, key=lambda pixel: screen.contrast(pixel, fill))
    return box, mark, fill, screen.contrast(mark, fill)


def figure(what, mark, fill, ratio):
    return f"{what}: {screen.hex_of(mark)} on {screen.hex_of(fill)}: {ratio:.2f} to 1"


def window_area(env, window):
    geometry = dict(
        line.split("=")
        for line in e2e.xdotool(env, "getwindowgeometry", "--shell", window).split()
    )
    return int(geometry["X"]), int(geometry["Y"]), int(geometry["WIDTH"]), int(geometry["HEIGHT"])


def measure(env, window, relay, folder):
    problems, lines = [], []
    area = window_area(env, window)
    shoot = lambda name: screen.screenshot(os.path.join(folder, name + ".ppm"), env)
    e2e.xdotool(env, "windowactivate", "--sync", window)
    time.sleep(1)
    e2e.xdotool(env, "type", "--delay", "50", e2e.USERNAME)
    e2e.xdotool(env, "key", "Tab")
    e2e.xdotool(env, "type", "--delay", "50", e2e.PASSWORD)
    e2e.xdotool(env, "key", "--delay", "50", *["Tab"] * e2e.TABS_FROM_PASSWORD_TO_CREDIT_BUTTON)
    e2e.xdotool(env, "key", "space")
    relay.wait_for_input_again()
    # Stop 0 is the credit panel's Get; stops 1 to 16 go round to it again, stop 17 one past.
    stops = [shoot("stop00")]
    for stop in range(1, TAB_STOPS + 2):
        e2e.xdotool(env, "key", "Tab")
        time.sleep(0.5)
        stops.append(shoot(f"stop{stop:02d}"))

    captions = [box for box in blobs(stops[0], area, tinted) if box[2] > 8 and box[3] < 20]
    if len(captions) != CAPTIONS:
        problems.append(f"{len(captions)} captions found, not {CAPTIONS}")
    for box in captions:
        fill, glyph, ratio = screen.most_distinct(stops[0], box)
        lines.append(figure(f"caption at {box[:2]}", glyph, fill, ratio))
        if ratio < READABLE:
            problems.append(lines[-1])

    marks = {}
    for stop in range(1, TAB_STOPS + 1):
        marks[stop] = focus_mark(stops[stop - 1], stops[stop], stops[stop + 1], area)
        if marks[stop] is None:
            problems.append(f"Tab stop {stop}: nothing shows where the focus is")
            continue
        box, mark, fill, ratio = marks[stop]
        lines.append(figure(f"focus mark at Tab stop {stop} {box}", mark, fill, ratio))
        if ratio < MARKED:
            problems.append(lines[-1])
    # The stop after the credit panel's Get is its result box, which shows the reply.
    result_box = marks[1][0] if marks[1] else area

    before = shoot("before-tip")
    x, y, width, height = result_box
    e2e.xdotool(env, "mousemove", str(x + width // 2), str(y + height // 2))
    time.sleep(2.5)
    tip_shot = shoot("tool-tip")
    # The tip shows under the pointer, below the box, which the pointer may light up itself.
    below = (area[0], y + height + 1, area[2], area[1] + area[3] - (y + height + 1))
    changes = differing(before, tip_shot, below)
    tip = bounds(changes) if changes else None
    if tip is None:
        problems.append("no tool tip showed on the credit panel's result box")
    else:
        inner = (tip[0] + 3, tip[1] + 3, tip[2] - 6, tip[3] - 6)
        fill, glyph, ratio = screen.most_distinct(tip_shot, inner)
        lines.append(figure(f"tool tip {tip}", glyph, fill, ratio))
        if ratio < READABLE:
            problems.append(lines[-1])
    return problems, lines


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    zip_path, sandbox_program, gateway_port = sys.argv[1], sys.argv[2], int(sys.argv[3])
    with tempfile.TemporaryDirectory(prefix="zibsms-wine-contrast-") as folder:
        helpers = e2e.desktop.Helpers(folder)
        env = None
        try:
            with zipfile.ZipFile(zip_path) as archive:
                archive.extractall(folder)
                top = archive.namelist()[0].split("/")[0]
            env = e2e.start_desktop(helpers, e2e.wine_env(folder))
            relay = e2e.Relay(gateway_port, e2e.start_sandbox(helpers, sandbox_program, env))
            threading.Thread(target=relay.serve_forever, daemon=True).start()
            program = helpers.start(
                "zibsms", ["wine", os.path.join(folder, top, "zibsms.exe")], env,
                cwd=os.path.join(folder, top),
            )
            problems, lines = measure(env, e2e.find_window(env, program), relay, folder)
            relay.shutdown()
            relay.server_close()
        except (e2e.CheckFailed, e2e.desktop.SetupError) as error:
            print(f"FAIL: {error}")
            return 1
        finally:
            if env is not None:
                subprocess.run(["wineserver", "-k"], env=env, capture_output=True)
            helpers.stop_all()
    print("\n".join(lines))
    for problem in problems:
        print(f"FAIL {problem}")
    print(f"{len(problems)} problems" if problems else "PASS the window reads as Wine draws it")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
