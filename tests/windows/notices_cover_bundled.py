#!/usr/bin/python3
"""Checks that the Windows zip carries a notice for every component it bundles.

The components: each library of the zip's Qt DLLs and plugins that Qt's attribution files name
(found from what ninja recorded of Qt's build: the sources and headers that went into those
DLLs), Qt itself, curl (linked into zibsms.exe) and the MinGW-w64 runtime DLLs. Fails naming
each component whose notice is not in the zip.

Usage: notices_cover_bundled.py QT_SOURCE QT_BUILD ZIP
"""

import os
import subprocess
import sys
import zipfile

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools")
# A DLL of the zip (by name) and the notice it needs, beside those of Qt's bundled libraries.
NOTICES = {
    "zibsms.exe": ["curl-COPYING.txt"],
    "Qt6Core.dll": ["Qt-LGPL-3.0.txt", "Qt-GPL-3.0.txt", "Qt-SOURCE.txt"],
    "Qt6Gui.dll": ["Qt-LGPL-3.0.txt", "Qt-GPL-3.0.txt", "Qt-SOURCE.txt"],
    "Qt6Widgets.dll": ["Qt-LGPL-3.0.txt", "Qt-GPL-3.0.txt", "Qt-SOURCE.txt"],
    "qwindows.dll": ["Qt-LGPL-3.0.txt", "Qt-GPL-3.0.txt", "Qt-SOURCE.txt"],
    "qwindowsvistastyle.dll": ["Qt-LGPL-3.0.txt", "Qt-GPL-3.0.txt", "Qt-SOURCE.txt"],
    "libstdc++-6.dll": ["MinGW-w64-GCC-runtime.txt"],
    "libgcc_s_seh-1.dll": ["MinGW-w64-GCC-runtime.txt"],
    "libwinpthread-1.dll": ["MinGW-w64-winpthreads.txt"],
}


def qt_build_path(path_in_zip):
    """Where a Qt DLL of the zip lies in Qt's build folder."""
    parts = path_in_zip.split("/")[1:]
    return "/".join(["bin", *parts] if len(parts) == 1 else ["plugins", *parts])


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    qt_source, qt_build, zip_path = sys.argv[1:]
    with zipfile.ZipFile(zip_path) as archive:
        names = archive.namelist()
    top = names[0].split("/")[0]
    files = {name[len(top) + 1:] for name in names}
    binaries = [name for name in names if name.endswith((".dll", ".exe"))]

    missing = []
    for binary in binaries:
        base = os.path.basename(binary)
        if base not in NOTICES:
            missing.append(f"{binary}: no notice is known for it")
        for notice in NOTICES.get(base, []):
            if f"licenses/{notice}" not in files:
                missing.append(f"{binary}: licenses/{notice}")

    qt_dlls = [qt_build_path(name) for name in binaries if NOTICES.get(
        os.path.basename(name), [""])[0].startswith("Qt-")]
    bundled = subprocess.run(
        [os.path.join(TOOLS, "third-party-notices"), "bundled", qt_source, qt_build, *qt_dlls],
        check=True, capture_output=True, text=True).stdout.split()
    if not bundled:
        missing.append("Qt's build names no bundled component at all: is it Qt's build folder?")
    for component in bundled:
        if f"licenses/Qt-bundled/{component}.txt" not in files:
            missing.append(f"{component} (bundled in Qt): licenses/Qt-bundled/{component}.txt")

    print(f"{len(binaries)} binaries, {len(bundled)} components bundled in Qt: "
          + " ".join(bundled))
    if missing:
        print("Notices missing from the zip:\n  " + "\n  ".join(missing), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
