"""The window as a screen reader sees it, over AT-SPI (the desktop's accessibility bus).

Started by x11_screen_reader.sh inside its own D-Bus session and X server:
    screen_reader_journey.py PATH/TO/Zav_calc PATH/TO/known_answers.tsv

Every control the window shows must be named by what it is for: named at all, no two
alike, never by the text or value it holds, and the same names after the values have
changed. Then a conversion and the offset from it are done as a screen reader user does
them: each control found by its name, texts typed through the editable-text interface,
options and buttons worked through their actions, and the results read back through the
text interface. The conversion and the offset are the first `convert dms` case of the
known answers and the offset that follows it, with their expected texts.
"""

import os
import subprocess
import sys
import time

import pyatspi

# What a user works or reads: everything else (labels, panels, the frame) only names
# and groups these. (The items of a list are named by their text, as they should be.)
CONTROL_ROLES = {
    pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_COMBO_BOX,
    pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_MENU_ITEM,
    pyatspi.ROLE_PUSH_BUTTON,
    pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_SPIN_BUTTON,
    pyatspi.ROLE_TEXT,
}

# The names the journey works the window by.
STYLE_SECONDS = "Degrees style DD MM SS"
SECONDS_FIELDS = {  # known-answer field of a `convert dms` case -> entry field
    2: "Latitude degrees, DD MM SS",
    3: "Latitude minutes, DD MM SS",
    4: "Latitude seconds, DD MM SS",
    6: "Longitude degrees, DD MM SS",
    7: "Longitude minutes, DD MM SS",
    8: "Longitude seconds, DD MM SS",
}
LAT_PICKER = "Latitude hemisphere"
LON_PICKER = "Longitude hemisphere"
CONVERT = "Calculate position"
CONVERSION_RESULTS = ["Simulator latitude, arc-seconds", "Simulator longitude, arc-seconds"]
UNITS = {"ft": "Distance in feet", "m": "Distance in metres", "nm": "Distance in nautical miles"}
BEARING = "Offset true bearing, degrees"
DISTANCE = "Offset distance"
OFFSET = "Calculate offset"
OFFSET_RESULTS = [
    "Offset simulator latitude, arc-seconds",
    "Offset simulator longitude, arc-seconds",
    "Offset latitude degrees",
    "Offset latitude minutes",
    "Offset latitude seconds",
    "Offset latitude hemisphere",
    "Offset longitude degrees",
    "Offset longitude minutes",
    "Offset longitude seconds",
    "Offset longitude hemisphere",
]

TIMEOUT = 20.0


class Failure(Exception):
    pass


def wait_for(what, probe, timeout=TIMEOUT):
    """The first true value `probe` returns, trying for `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(0.05)


def load_cases(path):
    """The known answers as (command fields, expected texts), in file order."""
    cases = []
    with open(path, encoding="utf-8") as tsv:
        for line in tsv:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            arrow = fields.index("=>")
            cases.append((fields[1:arrow], fields[arrow + 1:]))
    return cases


def journey_cases(cases):
    """The first conversion in the DD MM SS style that succeeds, and the offset from it."""
    for (command, expected), (after, after_expected) in zip(cases, cases[1:]):
        if (command[:2] == ["convert", "dms"] and not expected[0].startswith("ERROR")
                and after[0] == "offset" and not after_expected[0].startswith("ERROR")):
            return (command, expected), (after, after_expected)
    raise Failure("the known answers hold no DD MM SS conversion followed by an offset")


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def descendants(node, only_showing=False):
    """Depth first; with `only_showing`, nothing inside what is not shown (a closed list)."""
    for child in node:
        if child is None or (only_showing and not showing(child)):
            continue
        yield child
        yield from descendants(child, only_showing)


def held_text(node):
    """What a control holds: its text, else its value; None when it has neither."""
    try:
        text = node.queryText()
        return text.getText(0, text.characterCount)
    except NotImplementedError:
        pass
    try:
        return str(node.queryValue().currentValue)
    except NotImplementedError:
        return None


class Window:
    def __init__(self, frame):
        self.frame = frame

    def controls(self):
        return [n for n in descendants(self.frame, only_showing=True) if n.getRole() in CONTROL_ROLES]

    def control(self, name, role=None):
        found = [n for n in self.controls() if n.name == name and (role is None or n.getRole() == role)]
        if len(found) != 1:
            raise Failure(f"{len(found)} controls named '{name}', expected one")
        return found[0]

    def check_names(self):
        """Every control named by its purpose; returns the names."""
        names = []
        for node in self.controls():
            name, role = node.name, node.getRoleName()
            if not name.strip():
                raise Failure(f"a {role} has no name")
            held = held_text(node)
            if held is not None and held.strip() and name.strip() == held.strip():
                raise Failure(f"a {role} is named by what it holds: '{name}'")
            if node.getRole() == pyatspi.ROLE_COMBO_BOX:
                items = [i.name for i in descendants(node) if i.getRole() == pyatspi.ROLE_LIST_ITEM]
                if name in items:
                    raise Failure(f"a combo box is named by one of its items: '{name}'")
            names.append(name)
        repeated = sorted({n for n in names if names.count(n) > 1})
        if repeated:
            raise Failure(f"controls share a name: {repeated}")
        return sorted(names)

    def act(self, name, *actions):
        node = self.control(name)
        action = node.queryAction()
        available = [action.getName(i) for i in range(action.nActions)]
        for wanted in actions:
            if wanted in available:
                action.doAction(available.index(wanted))
                return
        raise Failure(f"'{name}' offers {available}, none of {list(actions)}")

    def choose(self, name):
        node = self.control(name)
        if not node.getState().contains(pyatspi.STATE_CHECKED):
            self.act(name, "Toggle", "Press")
        wait_for(f"'{name}' to be chosen", lambda: node.getState().contains(pyatspi.STATE_CHECKED))

    def type_into(self, node, text, label):
        node.queryEditableText().setTextContents(text)
        wait_for(f"'{label}' to read '{text}'", lambda: held_text(node) == text)

    def type(self, name, text):
        self.type_into(self.control(name), text, name)

    def pick(self, picker_name, letter):
        """The letter typed into the picker's own edit field, as a user may type it."""
        picker = self.control(picker_name, pyatspi.ROLE_COMBO_BOX)
        edits = [c for c in picker if c is not None and c.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY)]
        if len(edits) != 1:
            raise Failure(f"'{picker_name}' has {len(edits)} edit fields, expected one")
        self.type_into(edits[0], letter, f"{picker_name}'s edit field")

    def read(self, name):
        return held_text(self.control(name))

    def press_and_read(self, button, results):
        # Empty until the button is pressed, so what is read next is the button's doing.
        if self.read(results[0]):
            raise Failure(f"'{results[0]}' shows '{self.read(results[0])}' before '{button}'")
        self.act(button, "Press")
        wait_for(f"'{button}' to show a result", lambda: self.read(results[0]))
        return [self.read(name) for name in results]


def expect(what, actual, expected):
    if actual != expected:
        raise Failure(f"{what}: read {actual}, expected {expected}")
    print(f"ok: {what}: {actual}")


def find_window(process):
    desktop = pyatspi.Registry.getDesktop(0)

    def frame():
        if process.poll() is not None:
            raise Failure(f"Zav_calc exited with status {process.returncode}")
        for app in desktop:
            if app is None or app.name != "Zav_calc":
                continue
            for child in app:
                if child is not None and child.getRole() == pyatspi.ROLE_FRAME and showing(child):
                    return child
        return None

    return Window(wait_for("the window on the accessibility bus", frame))


def run(app, answers):
    (convert, converted), (offset, offset_results) = journey_cases(load_cases(answers))
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    process = subprocess.Popen([app], env=env)
    try:
        window = find_window(process)
        names_before = window.check_names()
        print(f"ok: {len(names_before)} controls, each named by its purpose")

        window.choose(STYLE_SECONDS)
        for field, name in SECONDS_FIELDS.items():
            window.type(name, convert[field])
        window.pick(LAT_PICKER, convert[5])
        window.pick(LON_PICKER, convert[9])
        expect("conversion " + " ".join(convert[2:]),
               window.press_and_read(CONVERT, CONVERSION_RESULTS), converted)

        unit, bearing, distance, lat_letter = offset[1:5]
        window.choose(UNITS[unit])
        window.type(BEARING, bearing)
        window.type(DISTANCE, distance)
        window.pick(LAT_PICKER, lat_letter)
        expect("offset " + " ".join(offset[1:]),
               window.press_and_read(OFFSET, OFFSET_RESULTS), offset_results)

        # Names say what a control is for, so the values just changed leave them be.
        names_after = window.check_names()
        expect("the controls' names after the journey", names_after, names_before)
    finally:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        run(sys.argv[1], sys.argv[2])
    except Failure as failure:
        print(f"FAIL: {failure}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
