#!/usr/bin/python3
"""What the Orca screen reader says of the window, read from Orca's own debug log.

Run by orca_desktop.py, which provides the display, the buses, Orca, its speech-dispatcher and
the window. Drives the window with the real keyboard (xdotool) as a screen reader user would:
Tab into the password box and type a password, Tab through every control to the credit panel's
Get button, press it with Space, Tab into its reply, press the queue panel's Get (a long
reply), go back to the credit panel's Get and press it again (the gateway now fails, and the
warning box comes up), and close the warning with Enter. Each step waits for Orca to have
presented what the step changed. Fails if Orca says a typed character, says nothing of a reply,
reads a long reply whole, reads the warning box otherwise than as an alert with its text and its
cause, or reads a box's selection as anything but the box's whole text, as Tab selects it.
"""

import argparse
import re
import sys

import pyatspi

import screen_reader_checks as reader

PASSWORD = reader.PASSWORDS[0]
# The warning's line beneath its text: the failing reply is one byte over the limit.
FAILURE_CAUSE = "The reply from 127.0.0.1 is over 1 MiB."
# Every utterance is a line "SPEECH OUTPUT: 'TEXT'" with the voice after it; TEXT may hold line
# breaks and quotes of its own.
UTTERANCE = re.compile(r"SPEECH OUTPUT: '(.*?)'(?: voice=\S+)? ?\{[^\n]*\}$", re.S | re.M)
# Orca indents each line after the first of a message it logs.
CONTINUATION = re.compile(r"\n {18}")
# The last thing Orca does with a focus change is the "focus:" event, after it has spoken.
FOCUS_PRESENTED = (
    r"locusOfFocus: {object} activeScript[^\n]*\n(?:[^\n]*\n){{0,3}}?"
    r"\^\^\^\^\^ PROCESS OBJECT EVENT focus: \^\^\^\^\^"
)
TEXT_INSERTED = "object:text-changed:insert"
# What Orca appends to a box's text when it reads the box's selection.
SELECTED = re.compile(r"^(.*?)\s*\bselected\.?$", re.S)
# How many Tabs may pass before the focus reaches the control they are pressed for.
MOST_TABS = 30


def orca_name(accessible):
    """How Orca's log names an object."""
    return f"[{accessible.getRoleName()} | {accessible.name}]"


def focused_button(root):
    return next(
        (
            accessible
            for accessible in reader.walk(root)
            if accessible.getRole() == pyatspi.ROLE_PUSH_BUTTON
            and reader.has_state(accessible, pyatspi.STATE_FOCUSED)
        ),
        None,
    )


class OrcaLog:
    """Orca's debug log, read as it grows, and the dispatcher's file of spoken texts."""

    def __init__(self, debug_log, spoken):
        self.debug_log = debug_log
        self.spoken = spoken

    def text(self):
        """The log as written, its continuation lines without the indent Orca gives them."""
        with open(self.debug_log, encoding="utf-8", errors="replace", newline="") as log:
            return CONTINUATION.sub("\n", log.read())

    def position(self):
        return len(self.text())

    def utterances(self, start, end=None):
        return [match.group(1) for match in UTTERANCE.finditer(self.text()[start:end])]

    def presented_focus(self, start, accessible):
        pattern = FOCUS_PRESENTED.format(object=re.escape(orca_name(accessible)))
        return re.search(pattern, self.text()[start:]) is not None

    def processed(self, start, event_type):
        """How many events of the type Orca has finished with since the position."""
        return self.text()[start:].count(f"^^^^^ PROCESS OBJECT EVENT {event_type} ^^^^^")

    def dispatched(self, text):
        """Whether the speech-dispatcher was given the text to speak."""
        try:
            with open(self.spoken, encoding="utf-8", errors="replace") as spoken:
                return text in spoken.read()
        except FileNotFoundError:
            return False


class Step:
    def __init__(self, label, start):
        self.label = label
        self.start = start
        self.end = None
        self.utterances = []


class Session:
    """The steps taken so far, each with what Orca said from its key to the next step's."""

    def __init__(self, log):
        self.log = log
        self.steps = []

    def begin(self, label):
        position = self.log.position()
        self.close_last(position)
        self.steps.append(Step(label, position))
        return self.steps[-1]

    def close_last(self, position):
        if self.steps and self.steps[-1].end is None:
            last = self.steps[-1]
            last.end = position
            last.utterances = self.log.utterances(last.start, position)

    def said_since(self, step):
        return self.log.utterances(step.start)

    def wait_for_focus(self, step, accessible):
        return reader.pump_until(lambda: self.log.presented_focus(step.start, accessible))

    def wait_for_utterance(self, step, condition):
        return reader.pump_until(lambda: any(condition(said) for said in self.said_since(step)))

    def transcript(self):
        self.close_last(self.log.position())
        lines = []
        for step in self.steps:
            lines.append(f"== {step.label}")
            lines += [f"   {said!r}" for said in step.utterances] or ["   (nothing)"]
        return "\n".join(lines) + "\n"


def focus_after(key, window, previous):
    reader.press("key", key)
    if not reader.pump_until(
        lambda: (focused := reader.focused_in(window)) is not None
        and reader.identity(focused) != reader.identity(previous)
    ):
        raise reader.CheckError(f"{key} did not move the focus from {reader.describe(previous)}")
    return reader.focused_in(window)


class Run:
    def __init__(self, session, window, replies):
        self.session = session
        self.window = window
        self.credit_reply, self.queue_reply = replies
        self.selection_problems = []
        self.reply_problems = []
        self.warning_problems = []

    def move(self, key):
        """Presses a key that moves the focus, and waits for Orca to present the new focus."""
        previous = reader.focused_in(self.window)
        step = self.session.begin(f"{key} from {reader.describe(previous)}")
        focused = focus_after(key, self.window, previous)
        step.label = f"{key} to {reader.describe(focused)}"
        if not self.session.wait_for_focus(step, focused):
            raise reader.CheckError(f"Orca never presented the focus on {reader.describe(focused)}")
        if "Text" in reader.interfaces(focused):
            self.check_selection_read(step, focused)
        return focused

    def check_selection_read(self, step, box):
        """Each time Orca reads the selection of a box whose text Tab selected, it reads it all."""
        text = reader.text_of(box)
        selection = box.queryText()
        if not text.strip() or selection.getNSelections() != 1:
            return
        if selection.getSelection(0) != (0, len(text)):
            return
        previous = ""
        for said in self.session.said_since(step):
            match = SELECTED.match(said.strip())
            if match:
                read = match.group(1) or previous
                if read.strip() != text.strip():
                    self.selection_problems.append(
                        f"{reader.describe(box)} holds {text!r}, selected whole; Orca read the"
                        f" selection as {read!r} ({said!r})"
                    )
            previous = said

    def type_password(self):
        box = reader.find_password_box(self.window)
        self.tab_to(box)
        step = self.session.begin(f"typing {len(PASSWORD)} characters into the password box")
        reader.type_text(PASSWORD)
        if not reader.pump_until(lambda: reader.length_of(box) == len(PASSWORD)):
            raise reader.CheckError(f"the password box holds {reader.length_of(box)} characters")
        # Orca echoes a typed character as it handles its insertion.
        reader.pump_until(
            lambda: self.session.log.processed(step.start, TEXT_INSERTED) >= len(PASSWORD)
        )

    def tab_to(self, target):
        for _ in range(MOST_TABS):
            if reader.identity(self.move("Tab")) == reader.identity(target):
                return
        raise reader.CheckError(f"{MOST_TABS} Tabs did not reach {reader.describe(target)}")

    def press_get(self, button, reply_box, expected_start):
        """Space on a Get button; what Orca says of the reply while the focus stays there."""
        step = self.session.begin(f"Space on {reader.describe(button)}")
        before = reader.text_of(reply_box)
        reader.press("key", "space")
        if not reader.pump_until(lambda: reader.text_of(reply_box) != before):
            raise reader.CheckError(f"no reply reached {reader.describe(reply_box)}")
        heard = self.session.wait_for_utterance(step, lambda said: expected_start in said)
        focused = reader.focused_in(self.window)
        if focused is None or reader.identity(focused) != reader.identity(button):
            self.reply_problems.append(
                f"the reply moved the focus from {reader.describe(button)} to"
                f" {reader.describe(focused) if focused is not None else 'nothing'}"
            )
        if not heard:
            said = self.session.said_since(step)
            self.reply_problems.append(
                f"after Space on {reader.describe(button)} Orca said {said}, nothing of the reply"
                f" {expected_start!r}"
            )
            return None
        if not reader.pump_until(lambda: self.session.log.dispatched(expected_start)):
            self.reply_problems.append(
                f"Orca said {expected_start!r}, but the speech-dispatcher never got it"
            )
        return next(said for said in self.session.said_since(step) if expected_start in said)

    def check_long_reply(self, said):
        """A reply too long to listen to is cut, and what is said ends in a word that it goes on."""
        if said is None:
            return
        if len(said) >= len(self.queue_reply) or not said.rstrip(".").endswith("more"):
            self.reply_problems.append(
                f"the {len(self.queue_reply)}-character queue reply was said as {said!r}: not"
                " cut, or without a word at its end that it goes on"
            )

    def open_warning(self, button):
        step = self.session.begin(f"Space on {reader.describe(button)}, the gateway failing")
        reader.press("key", "space")
        application = self.window.parent
        if not reader.pump_until(lambda: application.childCount > 1):
            raise reader.CheckError(f"no warning box came up after Space on {button.name}")
        dialog = application[application.childCount - 1]
        if not reader.pump_until(lambda: focused_button(dialog) is not None):
            raise reader.CheckError(f"no button of the warning box {dialog.name!r} has the focus")
        ok = focused_button(dialog)
        step.label += f": the warning box, focus on {reader.describe(ok)}"
        if not self.session.wait_for_focus(step, ok):
            raise reader.CheckError(f"Orca never presented the focus on {reader.describe(ok)}")
        said = " | ".join(self.session.said_since(step))
        for expected in ("alert", "f_getusercredit error", FAILURE_CAUSE, "OK push button"):
            if expected not in said:
                self.warning_problems.append(f"the warning box was read {said!r}: no {expected!r}")
        return ok

    def close_warning(self, ok, button):
        step = self.session.begin(f"Enter on {reader.describe(ok)}")
        reader.press("key", "Return")
        if not reader.pump_until(lambda: reader.has_state(button, pyatspi.STATE_FOCUSED)):
            raise reader.CheckError(f"closing the warning did not give {button.name} the focus")
        if not self.session.wait_for_focus(step, button):
            raise reader.CheckError(f"Orca never presented the focus back on {button.name}")

    def password_leaks(self):
        """What Orca said that shows the password: a typed character said alone, two of them in
        a row as typed, or any typed character while they were typed."""
        leaks = []
        pieces = {PASSWORD[at : at + 2] for at in range(len(PASSWORD) - 1)}
        typing = next(step for step in self.session.steps if step.label.startswith("typing"))
        for step in self.session.steps:
            for said in step.utterances:
                bare = said.strip()
                shown = [
                    character
                    for character in sorted(set(PASSWORD))
                    if character in bare and (step is typing or bare == character)
                ]
                shown += [piece for piece in pieces if piece in said]
                if shown:
                    leaks.append(f"{step.label}: Orca said {said!r}, which shows {shown}")
        return leaks


def run(log, replies, transcript_path):
    session = Session(log)
    start = session.begin("the window comes up")
    application = reader.find_application()
    window = reader.wait_for_window(application)
    first = reader.focused_in(window)
    if not session.wait_for_focus(start, first):
        raise reader.CheckError(f"Orca never presented {reader.describe(first)} at the start")
    checks = Run(session, window, replies)
    credit_button, credit_box = reader.find_panel(window, "credit")
    queue_button, queue_box = reader.find_panel(window, "queue")
    try:
        checks.type_password()
        checks.tab_to(credit_button)
        checks.press_get(credit_button, credit_box, checks.credit_reply)
        checks.tab_to(credit_box)
        checks.tab_to(queue_button)
        said = checks.press_get(queue_button, queue_box, checks.queue_reply.split("\r\n")[0])
        checks.check_long_reply(said)
        checks.move("shift+Tab")
        checks.move("shift+Tab")
        ok = checks.open_warning(credit_button)
        checks.close_warning(ok, credit_button)
    finally:
        text = session.transcript()
        print(text, flush=True)
        if transcript_path:
            with open(transcript_path, "w", encoding="utf-8") as file:
                file.write(text)
    report = reader.Report()
    report.add("Orca says no typed character of the password", checks.password_leaks())
    report.add(
        "Orca speaks a reply while the focus stays on its button, a long one cut",
        checks.reply_problems,
    )
    report.add(
        "Orca reads the warning box as an alert with its text, its cause and OK",
        checks.warning_problems,
    )
    report.add(
        "Orca reads a box's selection as the box's whole text (Tab into each text box)",
        checks.selection_problems,
    )
    return report.summarise()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--debug-log", required=True, help="Orca's debug log")
    parser.add_argument("--spoken", required=True, help="the speech-dispatcher's file of texts")
    parser.add_argument("--credit-reply", required=True, help="the first canned reply")
    parser.add_argument("--queue-reply", required=True, help="the second canned reply")
    parser.add_argument("--transcript", help="write what Orca said at each step here")
    args = parser.parse_args()
    try:
        return run(
            OrcaLog(args.debug_log, args.spoken),
            (args.credit_reply, args.queue_reply),
            args.transcript,
        )
    except reader.CheckError as error:
        print(f"FAIL: {error}")
        return 1


if __name__ == "__main__":
    sys.exit(main())
