#!/usr/bin/python3
"""The window as a screen reader meets it, through the AT-SPI bus of this environment.

Run by atspi_desktop.py, which provides the display, the buses and the window. Types into the
password box with the real keyboard (xdotool), selects it all and types over it, and fails if
any AT-SPI event, any query of the box or any name, description or text in the window's tree
shows a typed character. Presses the credit panel's Get button with Space, presses Tab and reads
the reply from the object that then has the focus. Tabs once round the window and checks that
each text box it reaches reports its whole text as the selection, one attribute run over it and
one line at the caret, so that a screen reader reads the selection and the line whole. Presses
the queue panel's Get by its AT-SPI action, and the send panel's with the focus in a text box,
types a dead key and a letter there while the window host holds the send, and checks that the
composed letter does not land once the call returns. Checks that the top-level window is a frame
named by its caption. Copies and cuts the password box through AT-SPI and checks that the
clipboard and the box stay as they were; inserts text with lengths other than its own, and asks
for the extents of ranges outside the text, which the window must answer at once; makes calls
with too few arguments, which it must refuse.
"""

import argparse
import contextlib
import os
import subprocess
import sys
import threading
import time

import pyatspi
from gi.repository import Atspi, Gio, GLib

APPLICATION_NAME = "Quillmere ZIBSMS API - HTTP Tarnel Sample"
WINDOW_CAPTION = APPLICATION_NAME + " v1.2"
# Typed into the password box, the second over the first once it is selected. Mixed case, a
# digit and a symbol each, and no character of the canned reply: wherever a string may show the
# box's content, each of these characters is looked for on its own.
PASSWORDS = ("Qz7#Vw", "Jx%4Ky")
TYPED_CHARACTERS = sorted(set("".join(PASSWORDS)))
# How long the window may take to answer a key or a query on a loaded machine. Every wait ends
# as soon as its condition holds.
WAIT_SECONDS = 20
# Per check, the rest is counted rather than listed.
DETAIL_LINES = 40
# The recipient box's default text as the box draws it and so answers clients, its final CR LF
# as two spaces, and the numbers a screen reader must read when Tab reaches it.
RECIPIENT_NUMBERS = "85299887766,85299887765"
RECIPIENT_DEFAULT = RECIPIENT_NUMBERS + "  "
# The Tab chain's stops: eight input boxes, four buttons and four result boxes.
TAB_STOPS = 16
# What a check puts on the clipboard, through the user name box, before it copies or cuts the
# password box: what the clipboard must still hold after.
CLIPBOARD_TEXT = "on the clipboard"
# insertText's length against the text it comes with: (text, length, what the box must take).
# The whole text, and no more, where the length is larger.
INSERT_LENGTHS = (
    ("ab", 40, "ab"),
    ("ab", 2**31 - 1, "ab"),
    ("ab", 2, "ab"),
    ("abc", 2, "ab"),
    ("ab", 0, ""),
    ("ab", -1, ""),
)
# Text ranges that reach past the text or start before it: (start, end).
ODD_RANGES = ((0, 2**31 - 1), (-(2**31), 2), (2**31 - 2, 2**31 - 1), (-5, -2))
# AT-SPI's screen coordinates, and no clipping, as getBoundedRanges takes them.
ATSPI_COORD_SCREEN = 0
CLIP_NONE = 0
# The answer for a range that has no extents.
NO_EXTENTS = (-1, -1, 0, 0)
# Calls with fewer arguments than they take, made on the user name box by a client of its own:
# (interface, call, arguments).
SHORT_CALLS = (
    ("org.a11y.atspi.Text", "GetText", None),
    ("org.a11y.atspi.Text", "GetRangeExtents", GLib.Variant("(ii)", (0, 1))),
    ("org.a11y.atspi.EditableText", "InsertText", GLib.Variant("(i)", (0,))),
    ("org.a11y.atspi.EditableText", "CopyText", None),
    ("org.a11y.atspi.Component", "GetExtents", None),
    ("org.freedesktop.DBus.Properties", "GetAll", GLib.Variant("(s)", ("org.a11y.atspi.Text",))),
)

# Every edit of EditableText, with arguments that would change any text: read-only text must
# refuse each one and stay as it was. The first is the insertion that once let the reply window
# grow lines that its copy then read past.
READ_ONLY_EDITS = (
    ("insert_text", (5, "\n" * 12 + "INJECTED", 20)),
    ("cut_text", (0, 3)),
    ("delete_text", (0, 3)),
    ("set_text_contents", ("INJECTED",)),
    ("paste_text", (0,)),
)
# Put in the user name box for the per-character queries: Han, an emoji (two UTF-16 units) and
# ASCII.
MIXED_TEXT = "藍柚😀 ok"

BOUNDARIES = {
    name: getattr(pyatspi, "TEXT_BOUNDARY_" + name)
    for name in (
        "CHAR",
        "WORD_START",
        "WORD_END",
        "SENTENCE_START",
        "SENTENCE_END",
        "LINE_START",
        "LINE_END",
    )
}
GRANULARITIES = {
    name: getattr(pyatspi, "TEXT_GRANULARITY_" + name)
    for name in ("CHAR", "WORD", "SENTENCE", "LINE", "PARAGRAPH")
}


class CheckError(Exception):
    """The window could not be reached or driven at all: the remaining checks cannot run."""


def dispatch_pending():
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def pump_until(condition, seconds=WAIT_SECONDS):
    """Dispatches AT-SPI events until the condition holds; False if it did not in time."""
    deadline = time.monotonic() + seconds
    while True:
        dispatch_pending()
        if condition():
            dispatch_pending()
            return True
        if time.monotonic() > deadline:
            return False
        time.sleep(0.02)


def press(*xdotool_arguments):
    """Real keyboard input, to whatever has the X input focus."""
    subprocess.run(["xdotool", *xdotool_arguments], check=True, stdin=subprocess.DEVNULL)


def type_text(text):
    press("type", "--delay", "40", text)


def walk(accessible):
    yield accessible
    for child in accessible:
        if child is not None:
            yield from walk(child)


def interfaces(accessible):
    return set(accessible.get_interfaces())


def has_state(accessible, state):
    return accessible.getState().contains(state)


def state_names(accessible):
    return [state.value_nick for state in accessible.getState().getStates()]


def text_of(accessible):
    return accessible.queryText().getText(0, -1)


def length_of(accessible):
    return accessible.queryText().characterCount


def identity(accessible):
    return accessible.path


def describe(accessible):
    try:
        description = f"{accessible.getRoleName()} {accessible.name!r}"
        parent = accessible.parent
        if parent is not None and parent.getRole() != pyatspi.ROLE_APPLICATION:
            description += f" in {parent.getRoleName()} {parent.name!r}"
        return description
    except GLib.Error:
        return "(an object that is gone)"


class RecordedEvent:
    """What an event carried, taken as it arrived: its objects may be gone later."""

    def __init__(self, event):
        self.type = str(event.type)
        self.source_id = identity(event.source)
        self.source = describe(event.source)
        self.detail1 = event.detail1
        self.detail2 = event.detail2
        data = event.any_data
        self.data_text = data if isinstance(data, str) else None
        self.data_object = None
        if isinstance(data, Atspi.Accessible):
            self.data_object = (
                identity(data),
                data.name or "",
                data.description or "",
                describe(data),
            )

    def heading(self):
        return (
            f"event {self.type} from {self.source} (detail1={self.detail1}, detail2={self.detail2})"
        )

    def __str__(self):
        data = repr(self.data_text) if self.data_object is None else self.data_object[3]
        return f"{self.heading()} any_data={data}"


class EventLog:
    def __init__(self, dump):
        self.events = []
        self.dump = dump

    def __call__(self, event):
        recorded = RecordedEvent(event)
        self.events.append(recorded)
        if self.dump:
            print(recorded, flush=True)


class Leaks:
    """Typed characters found where the password box's content could show."""

    def __init__(self):
        self.found = []

    def check(self, where, text, baseline=""):
        """Flags each typed character that the text holds more often than its baseline does."""
        text, baseline = text or "", baseline or ""
        extra = [
            character
            for character in TYPED_CHARACTERS
            if text.count(character) > baseline.count(character)
        ]
        if extra:
            self.found.append(f"{where}: {text!r} holds {' '.join(extra)}")


def properties(accessible):
    """The strings a screen reader reads from an object without being asked for a range."""
    found = {
        "name": accessible.name or "",
        "description": accessible.description or "",
        "attributes": "; ".join(accessible.getAttributes()),
    }
    if "Text" in interfaces(accessible):
        found["text"] = text_of(accessible)
    return found


def snapshot(root):
    root.clear_cache()
    return {
        identity(accessible): (describe(accessible), properties(accessible))
        for accessible in walk(root)
    }


def tree_leaks(before, after):
    leaks = Leaks()
    for key, (description, found) in after.items():
        baseline = before.get(key, ("", {}))[1]
        for name, text in found.items():
            leaks.check(f"tree: {description}, {name}", text, baseline.get(name, ""))
    return leaks.found


def print_tree(title, root):
    root.clear_cache()
    print(f"== accessibility tree {title}")
    print_subtree(root, 0)
    print(flush=True)


def print_subtree(accessible, depth):
    line = f"{accessible.getRoleName()} name={accessible.name!r}"
    line += f" description={accessible.description!r}"
    line += f" states={state_names(accessible)} interfaces={sorted(interfaces(accessible))}"
    if "Text" in interfaces(accessible):
        line += f" text={text_of(accessible)!r}"
    print("  " * depth + line)
    for child in accessible:
        if child is not None:
            print_subtree(child, depth + 1)


# Every string a screen reader can ask the password box for: query -> (baseline key, text). The
# baseline key names the query of the empty box that answers the same question before typing.
def box_answers(box):
    box.clear_cache()
    answers = {
        "name": ("name", box.name),
        "description": ("description", box.description),
        "attributes": ("attributes", "; ".join(box.getAttributes())),
    }
    found = interfaces(box)
    if "Text" in found:
        answers.update(text_answers(box.queryText()))
    if "Value" in found:
        answers.update(value_answers(box))
    if "Action" in found:
        answers.update(action_answers(box.queryAction()))
    return answers


def ask(query, *arguments):
    """A query's answer, or None where the window does not implement the query."""
    try:
        return query(*arguments)
    except GLib.Error:
        return None


def text_answers(text):
    count = text.characterCount
    questions = {"getText(0, -1)": (text.getText, 0, -1)}
    for start in range(count + 1):
        for end in range(start, count + 1):
            questions[f"getText({start}, {end})"] = (text.getText, start, end)
    # Every offset a caret can take, the one after the last character too: a screen reader asks
    # there whenever the caret is at the end.
    for offset in range(count + 1):
        for name, boundary in BOUNDARIES.items():
            for query in (text.getTextAtOffset, text.getTextBeforeOffset, text.getTextAfterOffset):
                questions[f"{query.__name__}({offset}, {name})"] = (
                    first_of(query),
                    offset,
                    boundary,
                )
        for name, granularity in GRANULARITIES.items():
            questions[f"getStringAtOffset({offset}, {name})"] = (
                first_of(text.getStringAtOffset),
                offset,
                granularity,
            )
        questions[f"getCharacterAtOffset({offset})"] = (character_at(text), offset)
    for index in range(text.getNSelections()):
        start, end = text.getSelection(index)
        questions[f"getText of selection {index} ({start}, {end})"] = (text.getText, start, end)
    answers = {query: (query, ask(*question)) for query, question in questions.items()}
    # Text attributes describe the font and the like: the empty box's are the baseline for all.
    for offset in range(max(count, 1)):
        run = ask(attribute_run, text.obj, offset)
        answers[f"getAttributeRun({offset})"] = ("getAttributeRun(0)", run)
    return answers


def first_of(query):
    """For the queries that answer a string with the offsets it spans."""
    return lambda *arguments: query(*arguments)[0]


def attribute_run(accessible, offset):
    attributes = Atspi.Text.get_attribute_run(accessible, offset, True)[0] or {}
    return "; ".join(f"{name}:{value}" for name, value in sorted(attributes.items()))


def character_at(text):
    def query(offset):
        code = text.getCharacterAtOffset(offset)
        return chr(code) if 0 < code < 0x110000 else ""

    return query


def value_answers(box):
    return {
        "Value currentValue": ("Value currentValue", str(box.queryValue().currentValue)),
        "Value text": ("Value text", Atspi.Value.get_text(box)),
    }


def action_answers(action):
    answers = {}
    for index in range(action.nActions):
        for part, query in (
            ("name", action.getName),
            ("description", action.getDescription),
            ("key binding", action.getKeyBinding),
        ):
            key = f"action {index} {part}"
            answers[key] = (key, query(index))
    return answers


def query_leaks(stage, answers, baseline, leaks):
    for query, (key, text) in answers.items():
        leaks.check(f"{stage}, {query}", text, baseline.get(key, ("", ""))[1])


def event_leaks(events, baseline, box_id):
    leaks = Leaks()
    names = {key: found for key, (_, found) in baseline.items()}
    for event in events:
        where = event.heading()
        source = names.get(event.source_id, {})
        if event.data_text is not None:
            leaks.check(where + " any_data", event.data_text, event_baseline(event.type, source))
        if event.data_object is not None:
            key, name, description, _ = event.data_object
            known = names.get(key, {})
            leaks.check(where + " any_data's name", name, known.get("name", ""))
            leaks.check(
                where + " any_data's description", description, known.get("description", "")
            )
        if event.source_id == box_id:
            for detail, value in (("detail1", event.detail1), ("detail2", event.detail2)):
                if 0 < value < 0x110000 and chr(value) in TYPED_CHARACTERS:
                    leaks.found.append(f"{where}: {detail} is the code of {chr(value)!r}")
    return leaks.found


def event_baseline(event_type, source):
    """What an event's string may hold anyway: a name change or a window event names the object."""
    if event_type.startswith("object:property-change:accessible-description"):
        return source.get("description", "")
    if event_type.startswith(("object:property-change:accessible-name", "window:")):
        return source.get("name", "")
    return ""


def find_application():
    desktop = pyatspi.Registry.getDesktop(0)
    found = []

    def appeared():
        found[:] = [app for app in desktop if app is not None and app.name == APPLICATION_NAME]
        return bool(found) and found[0].childCount > 0

    if not pump_until(appeared):
        names = [app.name for app in desktop if app is not None]
        raise CheckError(
            f"no application named {APPLICATION_NAME!r} with a window came up on the AT-SPI bus;"
            f" it has {names}"
        )
    return found[0]


def wait_for_window(application):
    """The top-level window, once the window manager has made it active and it has a focus."""
    window = application[0]
    if not pump_until(
        lambda: has_state(window, pyatspi.STATE_ACTIVE) and focused_in(window) is not None
    ):
        raise CheckError(
            f"the window {describe(window)} never became active with a focused control"
        )
    return window


def focused_in(root):
    return next(
        (accessible for accessible in walk(root) if has_state(accessible, pyatspi.STATE_FOCUSED)),
        None,
    )


def focus(accessible):
    """Moves the focus as a screen reader's "focus this object" does."""
    accessible.queryComponent().grabFocus()
    return pump_until(lambda: has_state(accessible, pyatspi.STATE_FOCUSED))


def find_password_box(window):
    boxes = [
        accessible
        for accessible in walk(window)
        if "Text" in interfaces(accessible)
        and (accessible.name or "").lower().startswith("password")
    ]
    if len(boxes) != 1:
        texts = [
            describe(accessible) for accessible in walk(window) if "Text" in interfaces(accessible)
        ]
        raise CheckError(
            f'expected one text object named "password...", found {len(boxes)} among {texts}'
        )
    return boxes[0]


def find_panel(window, word):
    """The panel whose name holds the word, and its one push button and one text box."""
    for accessible in walk(window):
        children = [child for child in accessible if child is not None]
        buttons = [child for child in children if child.getRole() == pyatspi.ROLE_PUSH_BUTTON]
        boxes = [child for child in children if "Text" in interfaces(child)]
        if word in (accessible.name or "").lower() and len(buttons) == 1 and len(boxes) == 1:
            return buttons[0], boxes[0]
    raise CheckError(f"no panel named for {word!r} with one push button and one text box")


def frame_problems(window):
    problems = []
    if window.getRoleName() != "frame":
        problems.append(
            f"the top-level window's role is {window.getRoleName()!r}, expected 'frame'"
        )
    if window.name != WINDOW_CAPTION:
        problems.append(
            f"the top-level window is named {window.name!r}, expected {WINDOW_CAPTION!r}"
        )
    return problems


def placement_problems(window):
    """The window opens at the centre of the screen, which openbox leaves it whole."""
    screen = subprocess.run(
        ["xdotool", "getdisplaygeometry"], capture_output=True, text=True, check=True
    ).stdout.split()
    width, height = int(screen[0]), int(screen[1])
    placed = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    centre_x = (width - placed.width) // 2
    centre_y = (height - placed.height) // 2
    if abs(placed.x - centre_x) > 1 or abs(placed.y - centre_y) > 1:
        return [
            f"the window is at {placed.x},{placed.y}, {placed.width} x {placed.height}, on a "
            f"{width} x {height} screen; its centre would be {centre_x},{centre_y}"
        ]
    return []


def type_into_password_box(box):
    """Types the first password, selects it all and types the second over it.

    Returns the box's answers after each step, and what went wrong with the typing itself."""
    if not focus(box):
        raise CheckError(f"the password box ({describe(box)}) did not take the focus")
    stages, problems = [], []
    first, second = PASSWORDS
    type_text(first)
    if not pump_until(lambda: length_of(box) == len(first)):
        problems.append(f"after typing {first!r} the box reports {length_of(box)} characters")
    stages.append((f"after typing {first!r}", box_answers(box)))
    press("key", "ctrl+a")
    whole = (0, len(first))
    if not pump_until(
        lambda: box.queryText().getNSelections() == 1 and box.queryText().getSelection(0) == whole
    ):
        problems.append(f"after Ctrl+A the box's selection is not {whole}")
    stages.append(("with all selected", box_answers(box)))
    type_text(second)
    if not pump_until(lambda: length_of(box) == len(second)):
        problems.append(
            f"after typing {second!r} over the selection the box reports {length_of(box)}"
            " characters"
        )
    stages.append((f"after typing {second!r} over it", box_answers(box)))
    return stages, problems


def clipboard_leaks(box, window, leaks):
    """A screen reader's copy of the password box, pasted into a box whose text can be read."""
    if "EditableText" not in interfaces(box):
        return
    target = next(
        accessible
        for accessible in walk(window)
        if "EditableText" in interfaces(accessible)
        and identity(accessible) != identity(box)
        and not has_state(accessible, pyatspi.STATE_READ_ONLY)
    )
    original = text_of(target)
    box.copy_text(0, length_of(box))
    target.paste_text(length_of(target))
    leaks.check(
        f"EditableText copyText of the password box, pasted into {describe(target)}",
        text_of(target),
        original,
    )
    target.set_text_contents(original)


def password_clipboard_problems(box, window):
    """copyText and cutText of the password box, with the clipboard set through the user name
    box and read back by pasting into it: as with Ctrl+C, neither changes the clipboard or the
    box. Then pasteText into the password box, which takes the clipboard's text."""
    with username_box(window) as user:
        user.set_text_contents(CLIPBOARD_TEXT)
        user.copy_text(0, len(CLIPBOARD_TEXT))
        length = length_of(box)
        problems = []
        for name, edit in (("copyText", box.copy_text), ("cutText", box.cut_text)):
            edit(0, 2)
            user.set_text_contents("")
            user.paste_text(0)
            if text_of(user) != CLIPBOARD_TEXT:
                problems.append(
                    f"after {name}(0, 2) of the password box the clipboard holds"
                    f" {text_of(user)!r}, expected {CLIPBOARD_TEXT!r}"
                )
            if length_of(box) != length:
                problems.append(
                    f"after {name}(0, 2) the password box holds {length_of(box)} characters,"
                    f" expected {length}"
                )
        box.paste_text(length)
        if length_of(box) != length + len(CLIPBOARD_TEXT):
            problems.append(
                f"pasted into the password box, the clipboard made {length_of(box)} characters,"
                f" expected {length + len(CLIPBOARD_TEXT)}"
            )
        box.delete_text(length, -1)
    return problems


@contextlib.contextmanager
def username_box(window):
    """The user name box, with its own text put back afterwards, whatever a check typed."""
    user = named(window, "username, user name")
    original = text_of(user)
    try:
        yield user
    finally:
        ask(user.set_text_contents, original)


def insert_length_problems(window):
    """insertText with each length of INSERT_LENGTHS into the user name box's "mn"."""
    problems = []
    with username_box(window) as user:
        for text, length, inserted in INSERT_LENGTHS:
            user.set_text_contents("mn")
            user.insert_text(0, text, length)
            if text_of(user) != inserted + "mn":
                problems.append(
                    f"insertText(0, {text!r}, {length}) made {text_of(user)!r},"
                    f" expected {inserted + 'mn'!r}"
                )
    return problems


def range_extents_problems(window):
    """getRangeExtents of each of ODD_RANGES in the user name box: no extents, answered at once;
    then the window still answers the whole text's extents."""
    problems = []
    with username_box(window) as user:
        user.set_text_contents("mn")
        text = user.queryText()
        for start, end in ODD_RANGES:
            extents = ask(text.getRangeExtents, start, end, pyatspi.DESKTOP_COORDS)
            if extents != NO_EXTENTS:
                problems.append(
                    f"getRangeExtents({start}, {end}) answered {extents}, expected {NO_EXTENTS}"
                )
        whole = ask(text.getRangeExtents, 0, 2, pyatspi.DESKTOP_COORDS)
        if whole is None or whole[2] <= 0 or whole[3] <= 0:
            problems.append(f"afterwards getRangeExtents(0, 2) answered {whole}")
    return problems


def utf16_units(text):
    units = text.encode("utf-16-le")
    return [int.from_bytes(units[at : at + 2], "little") for at in range(0, len(units), 2)]


def is_high_surrogate(unit):
    return 0xD800 <= unit < 0xDC00


def is_low_surrogate(unit):
    return 0xDC00 <= unit < 0xE000


def code_point_at(units, offset):
    """The code point at a UTF-16 offset, as AT-SPI counts offsets, also inside a pair."""
    if is_low_surrogate(units[offset]) and offset > 0 and is_high_surrogate(units[offset - 1]):
        offset -= 1
    unit = units[offset]
    if is_high_surrogate(unit) and offset + 1 < len(units) and is_low_surrogate(units[offset + 1]):
        return 0x10000 + ((unit - 0xD800) << 10) + (units[offset + 1] - 0xDC00)
    return unit


def utf16_slice(text, start, end):
    units = text.encode("utf-16-le")
    return units[2 * start : 2 * end].decode("utf-16-le", errors="replace")


def text_objects(application):
    return [
        accessible
        for window in application
        if window is not None
        for accessible in walk(window)
        if "Text" in interfaces(accessible)
    ]


def open_reply_window(window):
    """Enter in the credit panel's result box, which holds a reply: its reply window."""
    application = window.parent
    _, reply_box = find_panel(window, "credit")
    if not focus(reply_box):
        raise CheckError(f"{describe(reply_box)} did not take the focus")
    press("key", "Return")
    if not pump_until(lambda: application.childCount > 1):
        raise CheckError("Enter in the credit panel's result box opened no reply window")
    return application[application.childCount - 1]


def read_only_edit_problems(objects, reply_window):
    """Each edit of READ_ONLY_EDITS on each read-only text: refused, the text as it was. Then the
    reply window's text selected and copied with the keyboard: the window still answers."""
    problems = []
    for accessible in objects:
        if not has_state(accessible, pyatspi.STATE_READ_ONLY):
            continue
        before = text_of(accessible)
        for edit, arguments in READ_ONLY_EDITS:
            answer = ask(getattr(accessible, edit), *arguments)
            if answer is not False:
                problems.append(f"{edit}{arguments} of {describe(accessible)} answered {answer}")
            if text_of(accessible) != before:
                problems.append(
                    f"{edit}{arguments} of {describe(accessible)} made it {text_of(accessible)!r}"
                )
    if not focus(reply_window):
        return problems + [f"{describe(reply_window)} did not take the focus"]
    press("key", "ctrl+a", "ctrl+c")
    dispatch_pending()
    reply_window.clear_cache()
    if ask(text_of, reply_window) is None:
        problems.append("after Ctrl+A and Ctrl+C the reply window no longer answers")
    return problems


def character_problems(objects):
    """getCharacterAtOffset at every offset of every text: the code point that starts there."""
    problems = []
    for accessible in objects:
        text = accessible.queryText()
        units = utf16_units(text_of(accessible))
        if len(units) != text.characterCount:
            problems.append(
                f"{describe(accessible)} reads {len(units)} UTF-16 units but counts"
                f" {text.characterCount}"
            )
            continue
        for offset in range(len(units)):
            found = ask(text.getCharacterAtOffset, offset)
            if found != code_point_at(units, offset):
                problems.append(
                    f"getCharacterAtOffset({offset}) of {describe(accessible)} is {found},"
                    f" expected {code_point_at(units, offset)}"
                )
    return problems


def extents_of(accessible):
    return tuple(accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS))


def overlaps(first, second):
    x1, y1, w1, h1 = first
    x2, y2, w2, h2 = second
    return x1 < x2 + w2 and x2 < x1 + w1 and y1 < y2 + h2 and y2 < y1 + h1


def first_offset_problem(accessible, box):
    """getOffsetAtPoint at the middle of the first character, where it shows, answers 0."""
    text = accessible.queryText()
    x, y, width, height = text.getCharacterExtents(0, pyatspi.DESKTOP_COORDS)
    middle = (x + width // 2, y + height // 2)
    if width <= 0 or not overlaps((*middle, 1, 1), box):
        return None
    offset = ask(text.getOffsetAtPoint, *middle, pyatspi.DESKTOP_COORDS)
    if offset != 0:
        return f"getOffsetAtPoint{middle} of {describe(accessible)}'s first character is {offset}"
    return None


def bounded_ranges(connection, name, accessible, box):
    """getBoundedRanges over a box, asked on the bus itself: libatspi's own call ends this
    process as soon as it gets ranges. None where no answer came."""
    arguments = GLib.Variant("(iiiiuuu)", (*box, ATSPI_COORD_SCREEN, CLIP_NONE, CLIP_NONE))
    try:
        (ranges,) = bus_call(
            connection, name, accessible.path, "org.a11y.atspi.Text", "GetBoundedRanges", arguments
        )
    except GLib.Error:
        return None
    return [(start, end, content) for start, end, content, _ in ranges]


def bounded_range_problems(objects):
    """getBoundedRanges over each text object's own extents is answered, each range reading its
    text, and some range where there is text. getOffsetAtPoint finds the first character where it
    shows, and getRangeExtents of the whole text lies on the object."""
    connection, name = window_on_atspi_bus(objects[0])
    problems = []
    for accessible in objects:
        whole = text_of(accessible)
        box = extents_of(accessible)
        found = bounded_ranges(connection, name, accessible, box)
        if found is None:
            problems.append(f"getBoundedRanges over {describe(accessible)} got no answer")
            continue
        for start, end, content in found:
            if content != utf16_slice(whole, start, end):
                problems.append(
                    f"getBoundedRanges over {describe(accessible)} gave ({start}, {end})"
                    f" reading {content!r}"
                )
        if whole and not found:
            problems.append(f"getBoundedRanges over {describe(accessible)} gave {found}")
        if whole:
            offset_problem = first_offset_problem(accessible, box)
            if offset_problem:
                problems.append(offset_problem)
            extents = ask(accessible.queryText().getRangeExtents, 0, -1, pyatspi.DESKTOP_COORDS)
            if extents is None or extents[2] <= 0 or extents[3] <= 0 or not overlaps(extents, box):
                problems.append(
                    f"getRangeExtents(0, -1) of {describe(accessible)} is {extents}, the object"
                    f" {box}"
                )
    return problems


def text_call_problems(window):
    """The AT-SPI text calls on every text object of the application, the reply window's too."""
    user = named(window, "username, user name")
    original = text_of(user)
    user.set_text_contents(MIXED_TEXT)
    reply_window = open_reply_window(window)
    objects = text_objects(window.parent)
    if not any(identity(accessible) == identity(reply_window) for accessible in objects):
        return [f"the reply window {describe(reply_window)} has no text"]
    problems = character_problems(objects) + bounded_range_problems(objects)
    problems += read_only_edit_problems(objects, reply_window)
    press("key", "Escape")
    user.set_text_contents(original)
    return problems


def bus_call(connection, name, path, interface, call, arguments=None):
    return connection.call_sync(
        name, path, interface, call, arguments, None, Gio.DBusCallFlags.NONE, 1000 * WAIT_SECONDS
    ).unpack()


def window_on_atspi_bus(accessible):
    """A connection of this check's own to the AT-SPI bus, and the window's name there."""
    session = Gio.bus_get_sync(Gio.BusType.SESSION)
    (address,) = bus_call(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress")
    flags = (
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
        | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
    )
    connection = Gio.DBusConnection.new_for_address_sync(address, flags)
    bus = ("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus")
    (names,) = bus_call(connection, *bus, "ListNames")
    pid = accessible.get_process_id()
    for name in names:
        if name.startswith(":") and bus_call(
            connection, *bus, "GetConnectionUnixProcessID", GLib.Variant("(s)", (name,))
        ) == (pid,):
            return connection, name
    raise CheckError(f"the window (process {pid}) has no name on the AT-SPI bus")


def short_call_problems(window):
    """Each of SHORT_CALLS is answered with an error, and the window answers on."""
    user = named(window, "username, user name")
    connection, name = window_on_atspi_bus(user)
    problems = []
    for interface, call, arguments in SHORT_CALLS:
        try:
            answer = bus_call(connection, name, user.path, interface, call, arguments)
            problems.append(f"{interface}.{call} with too few arguments answered {answer}")
        except GLib.Error as error:
            if not Gio.DBusError.is_remote_error(error):
                problems.append(f"{interface}.{call} with too few arguments: {error.message}")
    user.clear_cache()
    if ask(lambda: user.name) != "username, user name":
        problems.append("afterwards the window no longer answers")
    return problems


def reply_problems(window, reply):
    """Space on the credit panel's Get, then Tab: the focused object must read the reply."""
    button, reply_box = find_panel(window, "credit")
    if not focus(button):
        return [f"the Get button ({describe(button)}) did not take the focus"]
    press("key", "space")

    application = window.parent

    def answered():
        return text_of(reply_box) != "" or application.childCount > 1

    if not pump_until(answered):
        return [f"no reply reached {describe(reply_box)} after Space on {describe(button)}"]
    if text_of(reply_box) == "":
        return [f"a second window came up instead of the reply: {describe(application[1])}"]
    press("key", "Tab")

    def moved():
        focused = focused_in(window)
        return focused is not None and identity(focused) != identity(button)

    if not pump_until(moved):
        return [f"Tab did not move the focus from {describe(button)}"]
    focused = focused_in(window)
    if "Text" not in interfaces(focused):
        return [
            f"after Tab the focus is on {describe(focused)}, which has no text;"
            f" expected the reply {reply!r}"
        ]
    if text_of(focused) != reply:
        return [
            f"after Tab the focus is on {describe(focused)}, which reads {text_of(focused)!r};"
            f" expected {reply!r}"
        ]
    return unanswered_queries(focused)


def named(window, name):
    """The control of that name; its caption, which a screen reader names it by, has it too."""
    return next(
        accessible
        for accessible in walk(window)
        if accessible.name == name and accessible.getRole() != pyatspi.ROLE_LABEL
    )


def press_action(button):
    """Presses the button by its AT-SPI action; False if it offers none."""
    action = button.queryAction()
    names = [action.getName(index) for index in range(action.nActions)]
    if "Press" not in names:
        return False
    return action.doAction(names.index("Press"))


def press_action_problems(window, reply):
    """The queue panel's Get pressed by its AT-SPI action, as voice control and switch access do."""
    button, reply_box = find_panel(window, "queue")
    if not press_action(button):
        return [f"{describe(button)} offers no Press action"]
    if not pump_until(lambda: text_of(reply_box) == reply):
        return [f"{describe(reply_box)} reads {text_of(reply_box)!r} after the Press action"]
    return []


def compose(*keys):
    """Dead keys and a letter, with a layout that has them, as a user of one types."""
    press("key", *keys)


def composed_during_call_problems(window, reply):
    """Send pressed by its AT-SPI action while the focus stays in the sender ID box; then, while
    the send is held, an acute dead key and "e" typed: the box must not take the "é"."""
    folder = os.environ["ZIBSMS_HOLD_FOLDER"]
    box, reply_box = named(window, "senderid, sender name"), named(window, "Reply to Send SMS")
    original = text_of(box)
    if not focus(box):
        return [f"{describe(box)} did not take the focus"]
    subprocess.run(["setxkbmap", "-layout", "us", "-variant", "intl"], check=True)
    try:
        if not press_action(named(window, "Send SMS")):
            return ["the Send button offers no Press action"]
        arrived = os.path.join(folder, "send-arrived")
        if not pump_until(lambda: os.path.exists(arrived)):
            return ["the send's request never reached the server"]
        compose("dead_acute", "e")
        with open(os.path.join(folder, "send-release"), "w"):
            pass
        if not pump_until(lambda: text_of(reply_box) == reply):
            return [f"{describe(reply_box)} reads {text_of(reply_box)!r}, not the reply"]
        problems = []
        if text_of(box) != original:
            problems.append(f"after the call {describe(box)} reads {text_of(box)!r}")
        box.set_text_contents(original)
        compose("dead_acute", "e")
        if not pump_until(lambda: "é" in text_of(box)):
            problems.append(f"typed after the call, the dead key made {text_of(box)!r}")
        box.set_text_contents(original)
        return problems
    finally:
        subprocess.run(["setxkbmap", "-layout", "us"], check=True)


def held_sends(folder):
    """How many sends reached the server: each adds a line to "send-arrived"."""
    try:
        with open(os.path.join(folder, "send-arrived")) as arrived:
            return len(arrived.readlines())
    except FileNotFoundError:
        return 0


def release_sends_later(folder, seconds):
    """Lets the held send go after a while, from a thread: meanwhile this check may be waiting
    for the window, which answers no call until the send returns."""
    path = os.path.join(folder, "send-release")
    timer = threading.Timer(seconds, lambda: open(path, "w").close())
    timer.start()
    return timer


def clear_held_sends(folder):
    for name in ("send-arrived", "send-release"):
        try:
            os.remove(os.path.join(folder, name))
        except FileNotFoundError:
            pass


def press_during_mouse_call_problems(window, reply):
    """Send clicked with the mouse, and its AT-SPI Press made while the send is held, by a client
    that follows the focus as a screen reader does: it asks about the focus the click moved, and
    gets its answers only once the call returns, just before its press arrives. The press is
    dropped, and one request goes out."""
    folder = os.environ["ZIBSMS_HOLD_FOLDER"]
    clear_held_sends(folder)
    button, reply_box = named(window, "Send SMS"), named(window, "Reply to Send SMS")
    action = button.queryAction()
    names = [action.getName(index) for index in range(action.nActions)]
    if "Press" not in names:
        return ["the Send button offers no Press action"]
    x, y, width, height = button.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    press("mousemove", str(x + width // 2), str(y + height // 2), "click", "1")
    try:
        timer = release_sends_later(folder, 1.0)
        if not pump_until(lambda: held_sends(folder) == 1):
            return ["the mouse click on Send sent nothing"]
        action.doAction(names.index("Press"))
        timer.join()
        problems = []
        if not pump_until(lambda: text_of(reply_box) == reply):
            problems.append(f"{describe(reply_box)} reads {text_of(reply_box)!r}, not the reply")
        # A press that went through would send a tenth of a second after the call.
        pump_until(lambda: held_sends(folder) > 1, seconds=2)
        if held_sends(folder) != 1:
            problems.append(f"one click and a press during its call sent {held_sends(folder)} times")
        return problems
    finally:
        clear_held_sends(folder)


def attribute_span(accessible, offset):
    """Where the attribute run at the offset starts and ends."""
    _, start, end = Atspi.Text.get_attribute_run(accessible, offset, True)
    return start, end


def reading_problems(box):
    """What a screen reader would read short in a box that Tab has just reached."""
    text = box.queryText()
    whole = text.getText(0, -1)
    if not whole:
        return []
    count = text.characterCount
    caret = text.caretOffset
    problems = []
    selections = [text.getSelection(index) for index in range(text.getNSelections())]
    if selections != [(0, count)]:
        problems.append(f"the selection is {selections}, expected [(0, {count})]")
    for start, end in selections:
        if text.getText(start, end) != whole:
            problems.append(f"the selection reads {text.getText(start, end)!r}")
    for offset in sorted({0, caret, count}):
        span = attribute_span(box, offset)
        if span != (0, count):
            problems.append(f"the attribute run at {offset} is {span}, expected (0, {count})")
    line = tuple(text.getTextAtOffset(caret, pyatspi.TEXT_BOUNDARY_LINE_START))
    if line != (whole, 0, count):
        problems.append(
            f"the line at the caret ({caret}) is {line}, expected ({whole!r}, 0, {count})"
        )
    return [f"{describe(box)}: {problem}" for problem in problems]


def tab_round_problems(window):
    """Tab once round the window, reading each text box the focus reaches."""
    problems, reached = [], set()
    for _ in range(TAB_STOPS):
        before = focused_in(window)
        press("key", "Tab")

        def moved():
            focused = focused_in(window)
            return focused is not None and identity(focused) != identity(before)

        if not pump_until(moved):
            return problems + [f"Tab did not move the focus from {describe(before)}"]
        focused = focused_in(window)
        if "Text" in interfaces(focused):
            reached.add(text_of(focused))
            problems.extend(reading_problems(focused))
    if RECIPIENT_DEFAULT not in reached:
        problems.append(f"no text box that Tab reached holds {RECIPIENT_DEFAULT!r}: {reached}")
    return problems


def unanswered_queries(box):
    """The reading queries at the start and the end of the box that got no answer."""
    text = box.queryText()
    unanswered = []
    for offset in (0, text.characterCount):
        for name, boundary in BOUNDARIES.items():
            if ask(first_of(text.getTextAtOffset), offset, boundary) is None:
                unanswered.append(f"getTextAtOffset({offset}, {name}) of {describe(box)}")
    return unanswered


class Report:
    def __init__(self):
        self.outcomes = []

    def add(self, check, problems):
        self.outcomes.append((check, list(problems)))

    def summarise(self):
        """Prints every check's outcome and returns the exit status."""
        for check, problems in self.outcomes:
            print(
                ("FAIL " if problems else "PASS ")
                + check
                + (f" ({len(problems)} found)" if problems else "")
            )
            for problem in problems[:DETAIL_LINES]:
                print("     " + problem)
            if len(problems) > DETAIL_LINES:
                print(f"     ... and {len(problems) - DETAIL_LINES} more")
        failed = sum(1 for _, problems in self.outcomes if problems)
        print(f"screen reader checks: {failed} of {len(self.outcomes)} failed", flush=True)
        return 1 if failed else 0


def run(reply, dump):
    log = EventLog(dump)
    pyatspi.Registry.registerEventListener(log, "object", "window", "focus")
    application = find_application()
    window = wait_for_window(application)
    if dump:
        print_tree("as the window starts", application)
    report = Report()
    report.add("the top-level window is a frame named by its caption", frame_problems(window))
    report.add("the window opens at the centre of the screen", placement_problems(window))

    box = find_password_box(window)
    tree_before = snapshot(application)
    empty_box = box_answers(box)
    first_event = len(log.events)
    stages, typing_problems = type_into_password_box(box)
    report.add(
        "the password box takes typing, Ctrl+A and typing over the selection", typing_problems
    )
    leaks = Leaks()
    for stage, answers in stages:
        query_leaks(stage, answers, empty_box, leaks)
    clipboard_leaks(box, window, leaks)
    report.add(
        "copyText and cutText of the password box leave the clipboard and the box as they were",
        password_clipboard_problems(box, window),
    )
    report.add(
        "insertText inserts no more than the text it is given",
        insert_length_problems(window),
    )

    report.add(
        "Space on the credit panel's Get, then Tab, reaches the reply",
        reply_problems(window, reply),
    )
    report.add(
        "each text box that Tab reaches reads as one line, its whole text selected",
        tab_round_problems(window),
    )
    report.add(
        "the Press action on the queue panel's Get brings its reply",
        press_action_problems(window, reply),
    )
    report.add(
        "text composed with a dead key during a call does not land after it",
        composed_during_call_problems(window, reply),
    )
    report.add(
        "a Press during a call that a mouse click started sends nothing more",
        press_during_mouse_call_problems(window, reply),
    )
    dispatch_pending()
    report.add(
        "no AT-SPI event shows a typed character",
        event_leaks(log.events[first_event:], tree_before, identity(box)),
    )
    report.add("no query of the password box shows a typed character", leaks.found)
    report.add(
        "no name, description, attribute or text in the tree shows a typed character",
        tree_leaks(tree_before, snapshot(application)),
    )
    report.add(
        "text calls on every text object, the reply window's too, answer rightly and at once;"
        " read-only text takes no edit",
        text_call_problems(window),
    )
    # Last: in a window that loops on such a range or ends on such a call, nothing after it
    # could be answered.
    report.add(
        "getRangeExtents answers at once for offsets outside the text",
        range_extents_problems(window),
    )
    report.add(
        "calls with too few arguments are refused, and the window answers on",
        short_call_problems(window),
    )
    if dump:
        print_tree("at the end", application)
    return report.summarise()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--reply", required=True, help="the loopback server's canned reply")
    parser.add_argument("--dump", action="store_true", help="print the tree and every event")
    args = parser.parse_args()
    if set(args.reply) & set(TYPED_CHARACTERS):
        print(f"FAIL: the canned reply {args.reply!r} shares characters with the typed passwords")
        return 1
    try:
        return run(args.reply, args.dump)
    except CheckError as error:
        print(f"FAIL: {error}")
        return 1


if __name__ == "__main__":
    sys.exit(main())
