#!/usr/bin/python3
"""The captions' contrast on the X screen the window is on; run by drawn_contrast.py."""

import argparse
import os
import sys
import tempfile

import pyatspi

import screen_reader_checks as reader
from screen_pixels import hex_of, most_distinct, screenshot

READABLE = 4.5


def captions(window):
    return [
        accessible
        for accessible in reader.walk(window)
        if accessible.getRole() == pyatspi.ROLE_LABEL
        and accessible.getRelationSet()
        and any(
            relation.getRelationType() == pyatspi.RELATION_LABEL_FOR
            for relation in accessible.getRelationSet()
        )
    ]


def measure(window, shot, scale):
    """Qt gives a control's place in its own pixels, which the scale makes larger on the screen."""
    figures = []
    for caption in captions(window):
        extents = caption.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        box = tuple(
            value * scale for value in (extents.x, extents.y, extents.width, extents.height)
        )
        fill, glyph, ratio = most_distinct(shot, box)
        figures.append((caption.name, glyph, fill, ratio))
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--run", required=True, help="what this run draws under")
    parser.add_argument("--keep", help="keep the screenshot and figures here")
    parser.add_argument("--scale", type=int, default=1, help="the window's QT_SCALE_FACTOR")
    args = parser.parse_args()
    try:
        window = reader.wait_for_window(reader.find_application())
        # The window manager maps the window and Qt paints it; a moment for the last paint.
        reader.pump_until(lambda: False, seconds=1)
        folder = args.keep or tempfile.mkdtemp(prefix="zibsms-contrast-")
        os.makedirs(folder, exist_ok=True)
        name = args.run.replace(", ", "-").replace(" ", "")
        figures = measure(window, screenshot(os.path.join(folder, name + ".ppm")), args.scale)
    except reader.CheckError as error:
        print(f"FAIL {args.run}: {error}")
        return 1
    lines = [
        f"{args.run}: {caption!r} {hex_of(glyph)} on {hex_of(fill)}: {ratio:.2f} to 1"
        for caption, glyph, fill, ratio in figures
    ]
    if args.keep:
        with open(os.path.join(folder, name + ".txt"), "w") as table:
            table.write("\n".join(lines) + "\n")
    low = [line for line, figure in zip(lines, figures) if figure[3] < READABLE]
    print("\n".join(lines))
    if not figures:
        print(f"FAIL {args.run}: no caption found")
        return 1
    print(("FAIL " if low else "PASS ") + f"{args.run}: every caption reads at {READABLE} to 1")
    return 1 if low else 0


if __name__ == "__main__":
    sys.exit(main())
