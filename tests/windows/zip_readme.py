#!/usr/bin/python3
"""Checks the README.txt and LICENSE.txt that a Windows user opens from the zip.

Both end every line with CRLF (Notepad on older Windows shows LF-only text as one line); the
README names the version, the gateway address the build was made for, the installer by its
name, and SmartScreen's warning for an unsigned program; the licence is the MIT licence.

Usage: zip_readme.py ZIP VERSION GATEWAY_BASE_URL
"""

import os
import sys
import zipfile


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    zip_path, version, gateway = sys.argv[1:]
    name = os.path.basename(zip_path)[: -len(".zip")]
    failures = []
    with zipfile.ZipFile(zip_path) as archive:
        texts = {file: archive.read(f"{name}/{file}") for file in ("README.txt", "LICENSE.txt")}
    for file, text in texts.items():
        if text.replace(b"\r\n", b"").count(b"\n") or text.replace(b"\r\n", b"").count(b"\r"):
            failures.append(f"{file} has a line that does not end in CRLF")
        if not text.endswith(b"\r\n"):
            failures.append(f"{file} does not end with CRLF")
    readme = texts["README.txt"].decode("ascii")
    for wanted in (f" {version}, for 64-bit Windows", f"the gateway at {gateway}\r\n",
                   f"{name}-setup.exe", "SmartScreen", "not signed"):
        if wanted not in readme:
            failures.append(f"README.txt lacks {wanted!r}")
    licence = texts["LICENSE.txt"].decode("ascii")
    for wanted in ("MIT License", "Copyright (c) 2026 the zibsms authors"):
        if wanted not in licence:
            failures.append(f"LICENSE.txt lacks {wanted!r}")
    if failures:
        print("\n".join(failures), file=sys.stderr)
        return 1
    print(f"{name}.zip: README.txt and LICENSE.txt in CRLF, for {version} at {gateway}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
