#!/usr/bin/python3
"""Installs the Windows installer's program under Wine, uses it, and uninstalls it.

In a new Wine prefix of its own: runs SETUP /S; checks the program's folder in Program Files,
the Start-menu shortcut to zibsms.exe and the Apps entry (the Uninstall key's DisplayName,
DisplayVersion, Publisher, DisplayIcon and UninstallString); runs the installed zibsms.exe's
end-to-end check (zip_end_to_end.py) against the Linux sandbox; then runs the UninstallString
with /S and checks that the prefix holds no file, folder or registry key that it did not hold
before the installation.

Usage: installer_end_to_end.py SETUP SANDBOX_PROGRAM GATEWAY_PORT
"""

import os
import re
import subprocess
import sys

from zip_end_to_end import CheckFailed, check_program, run, wine_env

TITLE = "Quillmere ZIBSMS API - HTTP Tarnel Sample"
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\zibsms"
INSTALL_FOLDER = r"C:\Program Files\zibsms"
SHORTCUT = rf"C:\ProgramData\Microsoft\Windows\Start Menu\Programs\{TITLE}\{TITLE}.lnk"
EXPECTED_VALUES = {
    "DisplayName": TITLE,
    "DisplayVersion": "1.01",
    "Publisher": "Quillmere",
    "DisplayIcon": INSTALL_FOLDER + r"\zibsms.exe",
    "UninstallString": f'"{INSTALL_FOLDER}\\Uninstall.exe"',
}
# Wine's own bookkeeping, which changes whenever a program runs: not the installer's doing.
WINE_CHANGES = re.compile(r"(?i)^(\.update-timestamp|drive_c/windows/|drive_c/users/[^/]+/"
                          r"(AppData/Local/Temp|Temp)/)")


def wine(env, *args, check=True):
    result = subprocess.run(["wine", *args], env=env, capture_output=True, text=True)
    if check and result.returncode != 0:
        raise CheckFailed(f"wine {' '.join(args)} ended with {result.returncode}:\n"
                          f"{result.stdout}{result.stderr}")
    return result


def linux_path(env, windows_path):
    drive, rest = windows_path.split(":", 1)
    assert drive == "C"
    return os.path.join(env["WINEPREFIX"], "drive_c", *rest.strip("\\").split("\\"))


def registry_values(env, key):
    """The values of a registry key as {name: data}, or None when the key is not there."""
    result = wine(env, "reg", "query", key, check=False)
    if result.returncode != 0:
        return None
    values = {}
    for line in result.stdout.splitlines():
        found = re.match(r"^\s+(\S+)\s+REG_\w+\s+(.*)$", line)
        if found:
            values[found.group(1)] = found.group(2).strip()
    return values


def prefix_state(env):
    """Every file and folder of the prefix, and every registry key, after Wine saved them."""
    subprocess.run(["wineserver", "-w"], env=env, check=True)
    prefix = env["WINEPREFIX"]
    entries = set()
    for folder, folders, files in os.walk(prefix):
        for name in folders + files:
            path = os.path.relpath(os.path.join(folder, name), prefix)
            if not WINE_CHANGES.match(path) and not path.endswith(".reg"):
                entries.add(path)
    for hive in ("system.reg", "user.reg"):
        with open(os.path.join(prefix, hive), encoding="utf-8", errors="replace") as file:
            entries |= {f"{hive}: {line.split(']')[0][1:]}" for line in file
                        if line.startswith("[")}
    return entries


def run_check(setup, sandbox_program, gateway_port, folder, processes):
    env = wine_env(folder)
    wine(env, "wineboot", "-i")
    before = prefix_state(env)

    wine(env, setup, "/S")
    # The comparison after the uninstall sees what an installation adds, or it would prove nothing.
    installed = prefix_state(env) - before
    for trace in ("drive_c/Program Files/zibsms/zibsms.exe", r"Uninstall\\zibsms"):
        if not any(trace in entry for entry in installed):
            raise CheckFailed(f"the prefix's state after the installation lacks {trace}")
    program_folder = linux_path(env, INSTALL_FOLDER)
    for name in ("zibsms.exe", "Qt6Core.dll", "platforms/qwindows.dll", "README.txt",
                 "LICENSE.txt", "licenses/Qt-LGPL-3.0.txt", "Uninstall.exe"):
        if not os.path.isfile(os.path.join(program_folder, name)):
            raise CheckFailed(f"the installer put no {name} into {INSTALL_FOLDER}")
    shortcut = linux_path(env, SHORTCUT)
    if not os.path.isfile(shortcut):
        raise CheckFailed(f"no Start-menu shortcut {SHORTCUT}")
    with open(shortcut, "rb") as file:
        link = file.read()
    # A shell link names its target in the ANSI code page, in UTF-16 or both.
    if b"zibsms.exe" not in link and "zibsms.exe".encode("utf-16-le") not in link:
        raise CheckFailed(f"{SHORTCUT} does not lead to zibsms.exe")
    values = registry_values(env, UNINSTALL_KEY)
    if values is None:
        raise CheckFailed(f"no Apps entry: {UNINSTALL_KEY} is missing")
    wrong = {name: values.get(name) for name, expected in EXPECTED_VALUES.items()
             if values.get(name) != expected}
    if wrong:
        raise CheckFailed(f"{UNINSTALL_KEY} holds {wrong}, expected {EXPECTED_VALUES}")
    print(f"installed into {INSTALL_FOLDER} with {SHORTCUT} and {UNINSTALL_KEY}: "
          + ", ".join(f"{name}={values[name]}" for name in EXPECTED_VALUES))

    check_program(program_folder, sandbox_program, gateway_port, processes, env)

    uninstaller = values["UninstallString"].strip('"')
    wine(env, uninstaller, "/S")
    after = prefix_state(env)
    left = sorted(after - before)
    if left:
        raise CheckFailed("the uninstaller left behind:\n  " + "\n  ".join(left))
    print(f"uninstalled with {uninstaller} /S: no file, folder, shortcut or registry key left")


if __name__ == "__main__":
    sys.exit(run(run_check, __doc__))
