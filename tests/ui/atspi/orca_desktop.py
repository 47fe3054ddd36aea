#!/usr/bin/python3
"""Runs the Orca checks: the real Orca screen reader against the window, on a desktop of the
test's own.

On the private desktop of atspi_desktop.py it starts, before the window, a speech-dispatcher of
its own whose one output module appends each text it is given to a file, and Orca with a
preferences folder of its own that writes every utterance to its debug log as it speaks. Orca
runs in a PID namespace of its own: it refuses to start while any other process of this user is
called "orca". Then it runs orca_checks.py and passes its exit status on.

Usage: orca_desktop.py [--transcript FILE] [--orca-log FILE] WINDOW_HOST
  --transcript  also write what Orca said at each step to FILE
  --orca-log    keep Orca's whole debug log in FILE
"""

import argparse
import os
import shutil
import sys

import atspi_desktop as desktop

# What the window's loopback server answers, in turn; the request after them fails.
CREDIT_REPLY = "credit: 100"
# A queue reply longer than anything a screen reader should read out at once: its lines end in
# CR LF as a gateway's page does, and its second is wider than the reply window, which wraps it.
QUEUE_REPLY = (
    "queue: 42 messages\r\n"
    + "message 1: waiting for 2031-01-01 00:00, from quillmere to 85299887766,85299887765,"
    + " 85299887764 and 85299887763, in three parts\r\n"
    + "".join(f"message {number}: waiting for 2031-01-01 00:00\r\n" for number in range(2, 43))
)
# The queue's next reply, asked for while the reply window shows the first.
NEXT_QUEUE_REPLY = "queue: 0 messages"
REPLIES = [CREDIT_REPLY, QUEUE_REPLY, NEXT_QUEUE_REPLY]

REQUIRED_PROGRAMS = dict(
    desktop.REQUIRED_PROGRAMS,
    **{
        "orca": "orca",
        "speech-dispatcher": "speech-dispatcher",
        "/usr/lib/speech-dispatcher-modules/sd_generic": "speech-dispatcher",
        "unshare": "util-linux",
    },
)

# Orca's debug log is written through a buffer; a line at a time lets the checks read each
# utterance as soon as it is spoken.
ORCA_CUSTOMIZATIONS = "import orca.debug; orca.debug.debugFile.reconfigure(line_buffering=True)\n"

SPEECHD_CONFIG = """AddModule "file" "sd_generic" "file.conf"
DefaultModule "file"
AudioOutputMethod "libao"
"""
# The generic module runs this for each text, with $DATA quoted for the shell.
SPEECHD_FILE_MODULE = """GenericExecuteSynth "printf '%s\\\\n' '$DATA' >> {spoken}"
GenericLanguage "en" "en" "utf-8"
AddVoice "en" "MALE1" "file"
DefaultVoice "file"
"""
# The output module opens a sound device even though it plays nothing: libao's null one.
LIBAO_CONFIG = "default_driver=null\n"
ORCA_READY = "ORCA: Starting registry"


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as file:
        file.write(text)


class OrcaRun:
    """Where this run's speech goes: the dispatcher's file and Orca's debug log."""

    def __init__(self, folder):
        self.folder = folder
        self.spoken = os.path.join(folder, "spoken.txt")
        self.debug_log = os.path.join(folder, "orca-debug.log")
        self.socket = os.path.join(folder, "speechd.sock")

    def start(self, helpers, env):
        self.start_speech_dispatcher(helpers, env)
        self.start_orca(helpers, env)

    def start_speech_dispatcher(self, helpers, env):
        config = os.path.join(self.folder, "speechd")
        write(os.path.join(config, "speechd.conf"), SPEECHD_CONFIG)
        write(
            os.path.join(config, "modules", "file.conf"),
            SPEECHD_FILE_MODULE.format(spoken=self.spoken),
        )
        home = os.path.join(self.folder, "speechd-home")
        write(os.path.join(home, ".libao"), LIBAO_CONFIG)
        argv = ["speech-dispatcher", "--run-single", "--timeout", "0", "--config-dir", config]
        argv += ["--communication-method", "unix_socket", "--socket-path", self.socket]
        argv += ["--log-dir", os.path.join(self.folder, "speechd-logs")]
        helpers.start("speech-dispatcher", argv, dict(env, HOME=home))
        desktop.wait_for(
            lambda: os.path.exists(self.socket),
            "speech-dispatcher did not open its socket",
            helpers,
            "speech-dispatcher",
        )
        env["SPEECHD_ADDRESS"] = "unix_socket:" + self.socket

    def start_orca(self, helpers, env):
        prefs = os.path.join(self.folder, "orca-prefs")
        write(os.path.join(prefs, "orca-customizations.py"), ORCA_CUSTOMIZATIONS)
        argv = ["unshare", "--pid", "--fork", "--mount-proc", "--kill-child"]
        if os.geteuid() != 0:
            # A PID namespace takes a user namespace of its own unless made by root.
            argv.append("--map-current-user")
        argv += ["orca", "-u", prefs, "--debug-file", self.debug_log]
        helpers.start("orca", argv, env)
        desktop.wait_for(self.orca_ready, "Orca did not start", helpers, "orca")

    def orca_ready(self):
        try:
            with open(self.debug_log, errors="replace") as log:
                return ORCA_READY in log.read()
        except FileNotFoundError:
            return False


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--transcript", help="write what Orca said at each step here")
    parser.add_argument("--orca-log", help="keep Orca's debug log here")
    parser.add_argument("window_host", help="the atspi_window_host program")
    args = parser.parse_args()

    if desktop.lacks_requirements(REQUIRED_PROGRAMS):
        return 1

    def before_window(helpers, env):
        OrcaRun(helpers.folder).start(helpers, env)

    def checks(helpers, env):
        run = OrcaRun(helpers.folder)
        arguments = ["--debug-log", run.debug_log, "--spoken", run.spoken]
        arguments += ["--credit-reply", CREDIT_REPLY, "--queue-reply", QUEUE_REPLY]
        arguments += ["--next-queue-reply", NEXT_QUEUE_REPLY]
        arguments += ["--window-log", helpers.log_path("window")]
        if args.transcript:
            arguments += ["--transcript", os.path.abspath(args.transcript)]
        status = desktop.run_checks("orca_checks.py", arguments, env)
        if args.orca_log:
            shutil.copyfile(run.debug_log, args.orca_log)
        return status

    return desktop.run_on_desktop(args.window_host, REPLIES, checks, before_window)


if __name__ == "__main__":
    sys.exit(main())
