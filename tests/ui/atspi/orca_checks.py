#!/usr/bin/python3
"""What the Orca screen reader says of the window, read from Orca's own debug log.

Run by orca_desktop.py, which provides the display, the buses, Orca, its speech-dispatcher and
the window. Drives the window with the real keyboard (xdotool) as a screen reader user would:
Tab into the password box and type a password, Tab through every control to the credit panel's
Get button, press it with Space, Tab into its reply, press the queue panel's Get (a long
reply), Tab into its box and read on in it with flat review's next word, open the whole reply
with Enter, read its next lines with Down and its last ones with say-all,
press the queue panel's Get as an accessibility client does (a new reply, while the focus is in
the reply window), close the window with Escape, go back to the credit panel's Get and press it
again (the gateway now fails, and the warning box comes up), and close the warning with Enter.
Each step waits for Orca to have presented what the step changed. Fails if Orca says a typed
character, says nothing of a reply, reads a long reply whole (announced or on focus), reads the
warning box otherwise than as an alert with the panel's plain name, its text and its cause, reads a box's
selection as anything but the box's whole text, as Tab selects it, says a thing twice or a value
before its name on Tab, names a box or panel by its caption alone, says nothing of an empty
reply box, reads the reply window by pieces of its lines, misses or repeats a reply that arrives
while the reply window has the focus, or if the window logs a key that waited on the bus or a
caret set out of range.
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
UTTERANCE = re.compile(r"SPEECH OUTPUT: '(.*?)'(?: voice=\S+)? ?\[?\{[^\n]*\}\]?$", re.S | re.M)
# Orca indents each line after the first of a message it logs.
CONTINUATION = re.compile(r"\n {18}")
# The last thing Orca does with a focus change is the "focus:" event, after it has spoken.
FOCUS_PRESENTED = (
    r"locusOfFocus: {object} activeScript[^\n]*\n(?:[^\n]*\n){{0,3}}?"
    r"\^\^\^\^\^ PROCESS OBJECT EVENT focus: \^\^\^\^\^"
)
TEXT_INSERTED = "object:text-changed:insert"
# Each piece of text Orca's say-all reads, as it logs it before speaking it.
SAID_ALL = re.compile(r"DEFAULT SAY ALL: \[[^\]]*\] '(.*?)' \(\d+-\d+, current", re.S)
# What Orca appends to a box's text when it reads the box's selection.
SELECTED = re.compile(r"^(.*?)\s*\bselected\.?$", re.S)
# How many Tabs may pass before the focus reaches the control they are pressed for.
MOST_TABS = 30
# What Orca says for each box and panel: the visible caption's word, then plain words.
PLAIN_BOX_NAMES = (
    "recipient, phone numbers",
    "content, message body",
    "langeng, language flag",
    "dos, send time",
    "senderid, sender name",
    "smsdid, message ID",
)
PLAIN_PANEL_NAMES = (
    "f_sendsms, send an SMS",
    "f_getsmsdstatus, status of a sent SMS",
    "f_getusercredit, account credit",
    "f_getserverqueue, server queue",
)
EMPTY_BOX = "no reply yet"
# Orca's echo of a key this run presses, such as 'tab ' or 'left shift '.
KEY_ECHO = re.compile(r"^(tab|left shift|space|return|escape|plus|down) $")
# At most this much is said as the focus reaches a box with a long reply.
MOST_SAID_ON_FOCUS = 200
# What the window must never log: a key that waited for the bus's time-out, a caret set beyond
# the text.
WINDOW_LOG_FAULTS = ("keyEventError", "setPosition: Position")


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


def spoken(utterances):
    """What Orca said, without its echo of the keys pressed."""
    return [said for said in utterances if not KEY_ECHO.match(said)]


class Run:
    def __init__(self, session, window, replies):
        self.session = session
        self.window = window
        self.credit_reply, self.queue_reply, self.next_queue_reply = replies
        self.selection_problems = []
        self.reply_problems = []
        self.warning_problems = []
        self.repeat_problems = []
        self.brief_problems = []
        self.reply_window_problems = []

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
        self.check_said_once(step, focused)
        return focused

    def check_said_once(self, step, focused):
        """On a move, nothing is said twice, and a box's value comes once, after its name."""
        said = spoken(self.session.said_since(step))
        repeated = sorted({text for text in said if said.count(text) > 1})
        if repeated:
            self.repeat_problems.append(f"{step.label}: Orca said {repeated} more than once")
        if "Text" not in reader.interfaces(focused):
            return
        value = reader.text_of(focused).strip()
        if not value or len(value) > MOST_SAID_ON_FOCUS:
            return
        with_value = [at for at, text in enumerate(said) if text.startswith(value)]
        with_name = [at for at, text in enumerate(said) if focused.name in text]
        if len(with_value) != 1 or not with_name or with_value[0] < with_name[0]:
            self.repeat_problems.append(
                f"{step.label}: Orca said {said}: the value {value!r} not once, after the name"
            )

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

    def check_brief_on_focus(self, step, box, first_line):
        """Tab into a box with a long reply reads its first line and how much there is."""
        said = spoken(self.session.said_since(step))
        heard = " ".join(said)
        lines = len(self.queue_reply.rstrip("\r\n").split("\r\n"))
        for expected in (first_line, f"{lines} lines", "Enter"):
            if expected not in heard:
                self.brief_problems.append(f"{step.label}: Orca said {said}: no {expected!r}")
        if len(heard) > MOST_SAID_ON_FOCUS:
            self.brief_problems.append(
                f"{step.label}: Orca said {len(heard)} characters of {reader.describe(box)}: {said}"
            )

    def review_words(self, box, count):
        """Orca's flat review reads on in the box word by word (keypad 6, the next word), through
        the whole reply, not only the line that focus read."""
        step = self.session.begin(f"Review the next {count} words in {reader.describe(box)}")
        expected = self.queue_reply.split()[1 : count + 1]
        for _ in range(count):
            reader.press("key", "KP_Right")
            reader.pump_until(lambda: False, seconds=0.5)
        words = lambda: [said.strip() for said in spoken(self.session.said_since(step))]
        if not reader.pump_until(lambda: words()[-count:] == expected):
            self.brief_problems.append(f"flat review's next words said {words()}, not {expected}")

    def open_reply_window(self, box, function):
        """Enter in a result box; the window it opens, once Orca has presented it."""
        step = self.session.begin(f"Enter on {reader.describe(box)}")
        reader.press("key", "Return")
        application = self.window.parent
        title = f"{function} reply"
        if not reader.pump_until(lambda: self.reply_window(application, title) is not None):
            raise reader.CheckError(f"Enter on {reader.describe(box)} opened no active {title!r}")
        reply_window = self.reply_window(application, title)
        step.label += f": {reader.describe(reply_window)}"
        if not self.session.wait_for_focus(step, reply_window):
            raise reader.CheckError(f"Orca never presented {reader.describe(reply_window)}")
        heard = " ".join(spoken(self.session.said_since(step)))
        first_line = self.queue_reply.split("\r\n")[0]
        if title not in heard or first_line not in heard:
            self.reply_window_problems.append(
                f"the reply window was read {heard!r}: no {title!r} or {first_line!r}"
            )
        return reply_window

    @staticmethod
    def reply_window(application, title):
        return next(
            (
                accessible
                for accessible in application
                if accessible is not None
                and accessible.name == title
                and reader.has_state(accessible, pyatspi.STATE_ACTIVE)
            ),
            None,
        )

    def read_next_lines(self, reply_window, count):
        """Down reads each next line of the reply whole, however the window wraps it."""
        lines = self.queue_reply.split("\r\n")
        for line in lines[1 : count + 1]:
            step = self.session.begin(f"Down in {reader.describe(reply_window)}")
            reader.press("key", "Down")
            if not self.session.wait_for_utterance(step, lambda said: bool(spoken([said]))):
                self.reply_window_problems.append(f"Down said nothing; the line is {line!r}")
                continue
            reader.pump_until(lambda: False, seconds=0.3)
            said = spoken(self.session.said_since(step))
            if [text.strip() for text in said] != [line]:
                self.reply_window_problems.append(f"Down read {said}, not the line {line!r}")

    def say_all(self, reply_window, from_last):
        """Orca's say-all (KP_Add) from the last lines reads the reply window to its end, line by
        line. (From the start, Orca may stop a long say-all of its own accord on a busy machine.)"""
        lines = self.queue_reply.rstrip("\r\n").split("\r\n")
        reader.press("key", "ctrl+End")
        for _ in range(from_last):
            reader.press("key", "Up")
        reader.pump_until(lambda: False, seconds=0.5)
        step = self.session.begin(f"Say all in {reader.describe(reply_window)}")
        reader.press("key", "KP_Add")

        def read():
            log = self.session.log.text()[step.start :]
            return [piece.strip() for piece in SAID_ALL.findall(log)]

        if not reader.pump_until(lambda: lines[-1] in read()):
            self.reply_window_problems.append(
                f"say-all never reached the last line {lines[-1]!r}: it read {read()[-3:]}"
            )
        pieces = [piece for piece in read() if piece not in lines]
        if pieces:
            self.reply_window_problems.append(f"say-all read pieces of lines: {pieces}")

    def new_reply_in_window(self, button, reply_window):
        """The panel's Get pressed as a client presses it while the reply window has the focus:
        the window shows the new reply, and Orca says it there, once."""
        step = self.session.begin(f"Press action on {reader.describe(button)}, focus in the window")
        action = button.queryAction()
        press = next(at for at in range(action.nActions) if action.getName(at) == "Press")
        action.doAction(press)
        expected = self.next_queue_reply
        if not reader.pump_until(lambda: reader.text_of(reply_window) == expected):
            self.reply_window_problems.append(
                f"the open reply window shows {reader.text_of(reply_window)!r}, not {expected!r}"
            )
            return
        self.session.wait_for_utterance(step, lambda said: expected in said)
        reader.pump_until(lambda: False, seconds=0.5)
        said = spoken(self.session.said_since(step))
        if sum(text.count(expected) for text in said) != 1:
            self.reply_window_problems.append(
                f"the new reply {expected!r} arriving in the focused window was said {said}"
            )
        if any(self.queue_reply.split("\r\n")[0] in text for text in said):
            self.reply_window_problems.append(f"Orca read the old reply: {said}")

    def close_reply_window(self, box):
        step = self.session.begin("Escape in the reply window")
        reader.press("key", "Escape")
        if not reader.pump_until(lambda: reader.has_state(box, pyatspi.STATE_FOCUSED)):
            raise reader.CheckError(f"Escape did not give {reader.describe(box)} the focus back")
        if not self.session.wait_for_focus(step, box):
            raise reader.CheckError(f"Orca never presented the focus back on {box.name}")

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
        for expected in ("alert", "account credit: f_getusercredit error", FAILURE_CAUSE, "OK push button"):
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

    def name_problems(self):
        """Orca names each box and panel by its caption and plain words, and an empty reply box
        says so."""
        heard = [said for step in self.session.steps for said in step.utterances]
        problems = [
            f"no box was named {name!r}"
            for name in PLAIN_BOX_NAMES
            if not any(said.startswith(name + " text") for said in heard)
        ]
        problems += [
            f"no panel was named {name!r}"
            for name in PLAIN_PANEL_NAMES
            if not any(said.startswith(name + " panel") for said in heard)
        ]
        for step in self.session.steps:
            if "to text 'Reply to Send SMS'" in step.label and not any(
                EMPTY_BOX in said for said in step.utterances
            ):
                problems.append(f"{step.label}: Orca said {step.utterances}, no {EMPTY_BOX!r}")
        return problems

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


def window_log_faults(window_log):
    with open(window_log, encoding="utf-8", errors="replace") as log:
        return [
            line.rstrip()
            for line in log
            if any(fault in line for fault in WINDOW_LOG_FAULTS)
        ]


def run(log, replies, transcript_path, window_log):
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
        first_line = checks.queue_reply.split("\r\n")[0]
        said = checks.press_get(queue_button, queue_box, first_line)
        checks.check_long_reply(said)
        checks.tab_to(queue_box)
        checks.check_brief_on_focus(session.steps[-1], queue_box, first_line)
        checks.review_words(queue_box, 3)
        reply_window = checks.open_reply_window(queue_box, "f_getserverqueue")
        checks.read_next_lines(reply_window, 2)
        checks.say_all(reply_window, 3)
        checks.new_reply_in_window(queue_button, reply_window)
        checks.close_reply_window(queue_box)
        for _ in range(3):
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
    report.add("On Tab, Orca says each thing once, a value after its name", checks.repeat_problems)
    report.add(
        "Orca names boxes and panels in plain words and says an empty box is empty",
        checks.name_problems(),
    )
    report.add(
        "Tab into a long reply reads its first line and how much there is", checks.brief_problems
    )
    report.add(
        "Orca reads the reply window by the reply's lines and its new reply there, once",
        checks.reply_window_problems,
    )
    report.add(
        "The window logs no key that waited on the bus and no caret out of range",
        window_log_faults(window_log),
    )
    return report.summarise()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--debug-log", required=True, help="Orca's debug log")
    parser.add_argument("--spoken", required=True, help="the speech-dispatcher's file of texts")
    parser.add_argument("--credit-reply", required=True, help="the first canned reply")
    parser.add_argument("--queue-reply", required=True, help="the second canned reply")
    parser.add_argument("--next-queue-reply", required=True, help="the third canned reply")
    parser.add_argument("--window-log", required=True, help="what the window writes")
    parser.add_argument("--transcript", help="write what Orca said at each step here")
    args = parser.parse_args()
    try:
        return run(
            OrcaLog(args.debug_log, args.spoken),
            (args.credit_reply, args.queue_reply, args.next_queue_reply),
            args.transcript,
            args.window_log,
        )
    except reader.CheckError as error:
        print(f"FAIL: {error}")
        return 1


if __name__ == "__main__":
    sys.exit(main())
