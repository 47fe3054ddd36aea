"""Pixels of an X screen as a screenshot holds them, and their contrast by WCAG 2.x."""

import collections
import subprocess


def screenshot(path, env=None):
    """The root window's pixels, through ImageMagick's import, kept at path as a PPM."""
    subprocess.run(
        ["import", "-window", "root", "-depth", "8", f"ppm:{path}"],
        check=True,
        stdin=subprocess.DEVNULL,
        env=env,
    )
    with open(path, "rb") as image:
        data = image.read()
    # A binary PPM: "P6", width, height, the largest value, one byte of white space, then pixels.
    fields = []
    at = 0
    while len(fields) < 4:
        while data[at : at + 1].isspace():
            at += 1
        start = at
        while not data[at : at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at + 1 :]


def linear(channel):
    channel /= 255
    return channel / 12.92 if channel <= 0.04045 else ((channel + 0.055) / 1.055) ** 2.4


def luminance(rgb):
    red, green, blue = (linear(channel) for channel in rgb)
    return 0.2126 * red + 0.7152 * green + 0.0722 * blue


def contrast(first, second):
    darker, lighter = sorted((luminance(first), luminance(second)))
    return (lighter + 0.05) / (darker + 0.05)


def pixels(shot, extents):
    width, height, data = shot
    x0, y0, w, h = extents
    for y in range(max(y0, 0), min(y0 + h, height)):
        for x in range(max(x0, 0), min(x0 + w, width)):
            at = 3 * (y * width + x)
            yield tuple(data[at : at + 3])


def most_distinct(shot, extents):
    """In the area, its fill (its most common pixel), the pixel that stands out from the fill
    the most, and their contrast."""
    counted = collections.Counter(pixels(shot, extents))
    fill = counted.most_common(1)[0][0]
    distinct = max(counted, key=lambda pixel: contrast(pixel, fill))
    return fill, distinct, contrast(distinct, fill)


def hex_of(rgb):
    return "#" + "".join(f"{channel:02x}" for channel in rgb)
