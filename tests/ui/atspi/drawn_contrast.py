#!/usr/bin/python3
"""Measures the window's captions as an X screen draws them: on a private Xvfb with the default
fonts, under the style's light palette and qt6ct's "darker" one, at scale 1 and 2.

For each caption (a label that names a box) it takes the caption's place from AT-SPI and its
pixels from a screenshot of the root window (ImageMagick's import), and compares the glyph pixel
that differs most from the frame's fill (the caption's most common pixel) with that fill by the
WCAG contrast ratio. Fails if any is below 4.5 to 1.

Usage: drawn_contrast.py [--keep FOLDER] WINDOW_HOST
  --keep  also keep each screenshot (PPM) and a table of the figures in FOLDER
"""

import argparse
import os
import sys

import atspi_desktop as desktop

# The window's X screen at each scale: room for the window without scrolling.
RUNS = (
    ("light, scale 1", {}, "1280x1024x24"),
    ("darker, scale 1", {"ZIBSMS_PALETTE": "darker"}, "1280x1024x24"),
    ("light, scale 2", {"QT_SCALE_FACTOR": "2"}, "2560x2048x24"),
    ("darker, scale 2", {"ZIBSMS_PALETTE": "darker", "QT_SCALE_FACTOR": "2"}, "2560x2048x24"),
)
REQUIRED_PROGRAMS = dict(desktop.REQUIRED_PROGRAMS, **{"import": "imagemagick"})


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--keep", help="keep the screenshots and figures here")
    parser.add_argument("window_host", help="the atspi_window_host program")
    args = parser.parse_args()
    if desktop.lacks_requirements(REQUIRED_PROGRAMS):
        return 1
    failed = 0
    for label, window_env, screen in RUNS:
        arguments = ["--run", label, "--scale", window_env.get("QT_SCALE_FACTOR", "1")]
        arguments += ["--keep", os.path.abspath(args.keep)] if args.keep else []
        status = desktop.run_on_desktop(
            args.window_host,
            desktop.CANNED_REPLIES,
            lambda _helpers, env: desktop.run_checks("drawn_contrast_checks.py", arguments, env),
            screen=screen,
            window_env=window_env,
        )
        failed += status != 0
    print(f"drawn contrast: {failed} of {len(RUNS)} runs failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
