#!/usr/bin/env python3
"""Writes the calculator's web page from the windows' Designer files.

    generate.py --source-dir DIR --module-dir DIR --font TTF --out DIR

Reads ui/zavcalc.ui and ui/Zavcalc_about.ui (geometry, captions, object names,
accessible names, buddies, tab order, option groups, pickers and their items, menus)
and writes index.html beside the page's own script, style sheet, icons, font, web app
manifest and service worker, so that the page and the window cannot drift apart:
change a .ui file and the next build moves the page with it.

Python standard library only; the font subset is made by fontTools' pyftsubset when a
TTF is given (Debian: fonttools, python3-brotli).
"""
import argparse
import base64
import hashlib
import html
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# The menu bar's height in the window's render: the client area starts below it.
MENU_BAR_HEIGHT = 18
# The main window's client area under the menu bar, as the window sizes itself.
CLIENT_WIDTH, CLIENT_HEIGHT = 636, 370
# The title bar drawn over a dialog's client area.
DIALOG_CAPTION_HEIGHT = 22

# Characters kept in the font subset: what the page's captions and any number,
# message or pasted text is likely to hold; anything else falls back to a system font.
FONT_UNICODES = "U+0020-007E,U+00A0-00FF,U+2018-201F,U+2026,U+2032,U+2033,U+02DA"

# The form for a finger (zavcalc.css uses it below the designed width and on touch
# screens): the window's groups one under another in its reading order, on a grid of
# five columns (a caption, degrees, minutes, seconds, a letter). A row names what
# stands in each column, "." for nothing, and a name over several columns spans them;
# a row of one name spans the grid. A row starting with "|" lies over the row above:
# the other degrees style's fields and captions, shown in place of the ones they
# cover while those are greyed; a row "-" is a little space. On a wide touch screen
# "left" and "right" stand side by side. Every control and caption of the form has
# its place here.
TOUCH_COLUMNS = 5
TOUCH_LAYOUT = (
    ("top", ["Label16"]),
    ("left", [
        "degrees",
        ". Label2 Label3 Label4 .",
        "| . Label5 Label6 Label6 .",
        "Lattitude latd1 latm1 lats Lat_pickBox",
        "| . latd2 latm2 latm2 .",
        "Label1 lond1 lonm1 lons Lon_pickBox",
        "| . lond2 lonm2 lonm2 .",
        "Calcllbtn Calcllbtn Calcllbtn Reset_btn Reset_btn",
        "Label7 Label7 zavlat1 zavlat1 zavlat1",
        "Label8 Label8 zavlon1 zavlon1 zavlon1",
        "-",
    ]),
    ("right", [
        "RadioGroup1",
        "Label9",
        "Label10 off_brg off_brg . .",
        "Label11 off_dist off_dist . .",
        "offcalc_btn offcalc_btn offcalc_btn . .",
        "-",
        "Label12",
        "Label13",
        "Label14 Label14 zav_off_lat zav_off_lat zav_off_lat",
        "Label15 Label15 zav_off_long zav_off_long zav_off_long",
        "-",
        "Label20",
        ". Label17 Label18 Label19 .",
        ". GoutLatd GoutLatm GoutLats GoutLatns",
        ". GoutLond GoutLonm GoutLons GoutLonew",
        "copyall_btn",
    ]),
    ("bottom", ["-", "Button1"]),
)
# Controls of the finger layout alone, outside the window's design: iOS gives no
# context menu on a long press, so copying every result gets a button of its own.
TOUCH_ONLY = {"copyall_btn": "Copy all results"}

# The keyboard a phone shows: a decimal pad where a minus sign or a letter adds
# nothing (the pickers carry the hemisphere, the bearing the direction); the degrees
# keep the full keyboard, since a signed degree ("-0.0015") is a common way to write S
# and W, and the pickers hold letters.
DECIMAL_KEYBOARD = ("latm1", "lats", "lonm1", "lons", "latm2", "lonm2", "off_brg", "off_dist")

# The controls the page's script works with, by what they do: the script names none of
# them itself but takes them from here, written into the page, so a control renamed in
# Designer stops the build, naming it, instead of breaking the page when it runs. Each
# group gives its .ui file ("main" or "about") and the class its controls must have.
# Entries and results are keyed by calc's own names for them (the binding's), in the
# order the page shows and copies them; the options by the names of calc's styles.
SCRIPT_NAMES = {
    "styles": ("main", "QRadioButton", {"ddmmss": "ddmmss", "ddmmmm": "ddmmmm"}),
    "units": ("main", "QRadioButton", {"feet": "Feet_btn", "metres": "Metres_btn", "nauticalMiles": "Miles_btn"}),
    "positionEntry": ("main", "QLineEdit", {
        "ddmmss": {"latDegrees": "latd1", "latMinutes": "latm1", "latSeconds": "lats",
                   "lonDegrees": "lond1", "lonMinutes": "lonm1", "lonSeconds": "lons"},
        "ddmmmm": {"latDegrees": "latd2", "latMinutes": "latm2", "lonDegrees": "lond2", "lonMinutes": "lonm2"}}),
    "hemispheres": ("main", "QComboBox", {"latHemisphere": "Lat_pickBox", "lonHemisphere": "Lon_pickBox"}),
    "offsetEntry": ("main", "QLineEdit", {"bearing": "off_brg", "distance": "off_dist"}),
    "conversionResults": ("main", "QLineEdit", {"latitude": "zavlat1", "longitude": "zavlon1"}),
    "offsetResults": ("main", "QLineEdit", {
        "latitude": "zav_off_lat", "longitude": "zav_off_long",
        "latDegrees": "GoutLatd", "latMinutes": "GoutLatm", "latSeconds": "GoutLats", "latLetter": "GoutLatns",
        "lonDegrees": "GoutLond", "lonMinutes": "GoutLonm", "lonSeconds": "GoutLons", "lonLetter": "GoutLonew"}),
    "buttons": ("main", "QPushButton", {"convert": "Calcllbtn", "offset": "offcalc_btn", "reset": "Reset_btn",
                                        "exit": "Button1"}),
    "actions": ("main", "QAction", {"exit": "Exit1", "about": "About1"}),
    "aboutBox": ("about", "QDialog", "TAboutBox"),
    "aboutOK": ("about", "QPushButton", "OKButton"),
}


class Widget:
    def __init__(self, node, parent=None):
        self.cls = node.get("class")
        self.name = node.get("name")
        self.parent = parent
        self.props = {}
        for prop in node.findall("property"):
            self.props[prop.get("name")] = prop
        self.children = [Widget(child, self) for child in node.findall("widget")]
        self.actions = [a.get("name") for a in node.findall("addaction")]
        self.items = []
        # Placement in the finger layout (see TOUCH_LAYOUT) and attributes it needs.
        self.touch = ""
        self.touch_attrs = ""
        for item in node.findall("item"):
            text = item.find("property[@name='text']/string")
            self.items.append(text.text or "" if text is not None else "")

    def string(self, name, default=None):
        prop = self.props.get(name)
        if prop is None:
            return default
        node = prop.find("string")
        if node is None:
            node = prop.find("cstring")
        return (node.text or "") if node is not None else default

    def flag(self, name):
        prop = self.props.get(name)
        return prop is not None and prop.findtext("bool") == "true"

    def enum(self, name):
        prop = self.props.get(name)
        return prop.findtext("enum") if prop is not None else None

    def rect(self):
        r = self.props["geometry"].find("rect")
        return tuple(int(r.findtext(k)) for k in ("x", "y", "width", "height"))

    def walk(self):
        yield self
        for child in self.children:
            yield from child.walk()


def load(path):
    root = ET.parse(path).getroot()
    top = Widget(root.find("widget"))
    tabstops = [t.text for t in root.findall("tabstops/tabstop")]
    actions = {a.get("name"): a.find("property[@name='text']/string").text
               for a in root.iter("action")}
    return top, tabstops, actions


def esc(text):
    return html.escape(text, quote=True)


def box(widget):
    x, y, w, h = widget.rect()
    return f"left:{x}px;top:{y}px;width:{w}px;height:{h}px{widget.touch}"


def mnemonic(caption):
    """'&File' -> ('File', '<u>F</u>ile', 'F'); '&&' is a plain '&'."""
    plain, marked, key, i = "", "", None, 0
    while i < len(caption):
        c = caption[i]
        if c == "&" and i + 1 < len(caption):
            nxt = caption[i + 1]
            i += 2
            plain += nxt
            if nxt == "&":
                marked += esc("&")
            else:
                key = key or nxt.upper()
                marked += f"<u>{esc(nxt)}</u>"
            continue
        plain += c
        marked += esc(c)
        i += 1
    return plain, marked, key


def attrs(**values):
    out = []
    for key, value in values.items():
        if value is None or value is False:
            continue
        key = key.rstrip("_").replace("_", "-")
        out.append(key if value is True else f'{key}="{esc(str(value))}"')
    return (" " + " ".join(out)) if out else ""


def spoken_name(visible, name):
    """The window's accessible name, led by the visible caption where the name does not
    hold it already: a speech user says what they see (WCAG 2.5.3)."""
    if not name or not visible:
        return name
    plain = " ".join(visible.split())
    return name if plain.lower() in name.lower() else f"{plain}, {name}"


def label_html(w, prefix="", controls=()):
    text = w.string("text", "")
    buddy = w.string("buddy")
    wid = prefix + w.name
    # Only a control takes a <label for>; a label buddied to another label is text.
    buddy = prefix + buddy if buddy in controls else None
    fmt = w.enum("textFormat")
    # The two labels the window gives a larger font in its constructor (the title and
    # "Offsets"); the .ui file leaves every font to the window.
    size = {"Label16": 19, "Label9": 13}.get(w.name)
    style = box(w) + (f";font-size:{size}px" if size else "")
    cls = "label wrap" if w.flag("wordWrap") else "label"
    if w.props.get("pixmap") is not None:
        # Fetched when the About box first shows, not before the form paints.
        return (f'<img id="{wid}" class="picture" src="about.png" loading="lazy"'
                f'{attrs(alt=w.string("accessibleName", ""))} style="{box(w)}">')
    if fmt == "Qt::RichText":
        # Our own design file: its markup is the label's content. The link gets the
        # label's accessible name.
        content = text
        name = w.string("accessibleName")
        if name:
            content = content.replace("<a ", f'<a aria-label="{esc(name)}" ', 1)
        return f'<span id="{wid}" class="{cls}" style="{style}">{content}</span>'
    more = w.touch_attrs
    if wid == "Label16":
        return f'<h1 id="{wid}" class="{cls}"{more} style="{style}">{esc(text)}</h1>'
    if buddy:
        return f'<label id="{wid}" for="{buddy}" class="{cls}"{more} style="{style}">{esc(text)}</label>'
    return f'<span id="{wid}" class="{cls}"{more} style="{style}">{esc(text)}</span>'


def edit_html(w, in_tab_order, caption=None):
    return (f'<input type="text" id="{w.name}" class="edit"'
            f'{attrs(aria_label=spoken_name(caption, w.string("accessibleName")), tabindex=None if in_tab_order else "-1")}'
            f' value="{esc(w.string("text", ""))}" autocomplete="off" spellcheck="false"'
            f'{attrs(inputmode="decimal" if w.name in DECIMAL_KEYBOARD else None)}{w.touch_attrs}'
            f' style="{box(w)}">')


def combo_html(w):
    items = "".join(
        f'<li role="option" aria-selected="false"'
        f'{attrs(aria_label="blank" if item == " " else "empty" if item == "" else None)}>{esc(item)}</li>'
        for item in w.items)
    first = w.string("currentText", w.items[0] if w.items else "")
    return (f'<div class="combo" style="{box(w)}">'
            f'<input type="text" id="{w.name}" role="combobox" aria-autocomplete="none"'
            f' aria-expanded="false" aria-controls="{w.name}-list"'
            f'{attrs(aria_label=w.string("accessibleName"))} value="{esc(first)}"'
            f' autocomplete="off" autocapitalize="characters" spellcheck="false">'
            f'<span class="arrow" aria-hidden="true"></span>'
            f'<ul id="{w.name}-list" role="listbox" class="list" hidden'
            f'{attrs(aria_label=w.string("accessibleName"))}>{items}</ul></div>')


def button_html(w, extra="", prefix=""):
    plain, marked, _ = mnemonic(w.string("text", ""))
    name = spoken_name(plain, w.string("accessibleName"))
    return (f'<button type="button" id="{prefix}{w.name}" class="push"'
            f'{attrs(aria_label=name if name and name != plain else None)}{extra}'
            f' style="{box(w)}">{marked}</button>')


def group_html(g):
    title = g.string("title", "")
    options = []
    for o in g.children:
        options.append(
            f'<label class="option" style="{box(o)}">'
            f'<input type="radio" id="{o.name}" name="{g.name}"'
            f'{attrs(aria_label=spoken_name(o.string("text", ""), o.string("accessibleName")))}>'
            f'<span>{esc(o.string("text", ""))}</span></label>')
    return (f'<div id="{g.name}" class="group" role="radiogroup"'
            f' aria-labelledby="{g.name}-title" style="{box(g)}">'
            f'<span id="{g.name}-title" class="group-title">{esc(title)}</span>'
            + "".join(options) + "</div>")


def menus_html(bar, actions, by_name):
    out = [f'<div id="{bar.name}" class="menubar" role="menubar" aria-label="Menu">']
    # The bar is one tab stop, the first of the page (it comes first in reading order):
    # its first title takes the Tab key, and the arrow keys move along the bar.
    for at, menu_name in enumerate(bar.actions):
        menu = by_name[menu_name]
        _, marked, key = mnemonic(menu.string("title", ""))
        items = []
        for action in menu.actions:
            _, a_marked, a_key = mnemonic(actions[action])
            items.append(f'<button type="button" role="menuitem" id="{action}" class="menuitem"'
                         f' tabindex="-1"{attrs(data_key=a_key)}>{a_marked}</button>')
        out.append(
            f'<div class="menu-holder"><button type="button" role="menuitem" id="{menu.name}"'
            f' class="menutitle" tabindex="{0 if at == 0 else -1}" aria-haspopup="menu" aria-expanded="false"'
            f' aria-controls="{menu.name}-menu"{attrs(aria_keyshortcuts=f"Alt+{key}" if key else None)}>{marked}</button>'
            f'<div id="{menu.name}-menu" class="menu" role="menu" aria-labelledby="{menu.name}" hidden>'
            + "".join(items) + "</div></div>")
    out.append("</div>")
    return "".join(out)


def place_for_touch(path, widgets):
    """Sets each widget's place in the finger layout from TOUCH_LAYOUT as a CSS grid
    area: --at on one column, --at-wide where a wide screen's two columns differ.
    Rows are counted in units of 13 px, so the two columns stand independently: a
    caption takes 2, a field or button 4, an option group 6. Returns the places of
    the controls outside the design (TOUCH_ONLY)."""
    wanted = set(widgets) | set(TOUCH_ONLY)
    units = {"QLabel": 2, "QGroupBox": 6}
    places = {}
    # Where the next row starts on one column (row) and on a wide screen (wide_row),
    # where "left" and "right" start at the same row.
    row = wide_row = 1
    sides_start, sides_end = None, []
    for part, rows in TOUCH_LAYOUT:
        if part in ("left", "right"):
            sides_start = wide_row if sides_start is None else sides_start
            wide_row = sides_start
        elif sides_end:
            wide_row = max(sides_end)
        above, above_at = None, None
        for text in rows:
            over = text.startswith("| ")
            cells = text[2:].split() if over else text.split()
            if text == "-":
                row, wide_row = row + 1, wide_row + 1
                continue
            if len(cells) == 1:
                cells = cells * TOUCH_COLUMNS
            if len(cells) != TOUCH_COLUMNS:
                sys.exit(f"generate.py: the finger layout's row {text!r} has not {TOUCH_COLUMNS} columns")
            spans = []
            for col, name in enumerate(cells, 1):
                if name == ".":
                    continue
                if spans and spans[-1][0] == name and spans[-1][1] + spans[-1][2] == col:
                    spans[-1][2] += 1
                else:
                    spans.append([name, col, 1])
            for name, _, _ in spans:
                if name not in wanted:
                    sys.exit(f"{path}: the finger layout places {name}, which the form lacks")
                if name in places:
                    sys.exit(f"generate.py: the finger layout places {name} twice")
            height = max(units.get(widgets[n].cls, 4) if n in widgets else 4 for n, _, _ in spans)
            at, wide_at = (above_at if over else (row, wide_row))
            def area(start, col, span):
                return f"{start}/{col}/span {height}" + ("" if span == 1 else f"/{span}" if span < 0 else f"/span {span}")

            for name, col, span in spans:
                whole = span == TOUCH_COLUMNS
                if part in ("top", "bottom"):
                    col, span = 1, -1
                style = f";--at:{area(at, col, span)}"
                if part == "right":
                    style += f";--at-wide:{area(wide_at, col + TOUCH_COLUMNS + 1, span)}"
                elif wide_at != at:
                    style += f";--at-wide:{area(wide_at, col, span)}"
                if part in ("top", "bottom"):
                    style += ";--justify:center"
                elif not whole and name in widgets and widgets[name].cls == "QLabel":
                    style += ";--justify:start"
                places[name] = style
            # Over the row above: what lies under these cells belongs to the first
            # degrees style ("a"), these to the second ("b").
            if over:
                for name, col, span in spans:
                    widgets[name].touch_attrs = ' data-alt="b"'
                    for under, ucol, uspan in above:
                        if ucol < col + span and col < ucol + uspan and under in widgets:
                            widgets[under].touch_attrs = ' data-alt="a"'
                continue
            above, above_at = spans, (row, wide_row)
            row, wide_row = row + height, wide_row + height
        if part in ("left", "right"):
            sides_end.append(wide_row)
    missing = sorted(wanted - set(places))
    if missing:
        sys.exit(f"generate.py: the finger layout has no place for {', '.join(missing)}")
    for name, widget in widgets.items():
        widget.touch = places[name]
    return {name: places[name] for name in TOUCH_ONLY}


def main_window(path):
    top, tabstops, actions = load(path)
    central = next(c for c in top.children if c.name == "centralwidget")
    bar = next(c for c in top.children if c.cls == "QMenuBar")
    by_name = {w.name: w for w in top.walk()}
    names = [w.name for w in central.children]
    doubled = sorted({n for n in names if names.count(n) > 1})
    if doubled:
        sys.exit(f"{path}: names used twice in the form: {', '.join(doubled)}")
    touch_only = place_for_touch(path, {w.name: w for w in central.children})
    missing = [name for name in DECIMAL_KEYBOARD if name not in by_name]
    if missing:
        sys.exit(f"{path}: no field {', '.join(missing)} for the decimal keyboard")

    order = {name: i for i, name in enumerate(tabstops)}
    groups = [c for c in central.children if c.cls == "QGroupBox"]
    for g in groups:
        places = sorted(order[o.name] for o in g.children)
        if places != list(range(places[0], places[0] + len(places))):
            sys.exit(f"{path}: the options of {g.name} are not next to each other in the tab order")

    # Labels first (they take no focus), then every control in the designed tab order:
    # the document's order is the Tab key's, with no positive tabindex. A group's
    # options take the place of its first option.
    labels = [w for w in central.children if w.cls == "QLabel"]
    controls = {w.name for w in top.walk() if w.cls not in ("QLabel", "QWidget", "QGroupBox", "QFrame")}
    fixed = [label_html(w, controls=controls) for w in labels]
    # A field's visible caption: the text of the label whose buddy it is.
    captions = {w.string("buddy"): w.string("text", "") for w in labels if w.string("buddy")}
    placed = []
    for w in central.children:
        if w.cls == "QLabel":
            continue
        if w.cls == "QGroupBox":
            key = min(order[o.name] for o in w.children)
            placed.append((key, group_html(w)))
        elif w.cls == "QLineEdit":
            stop = w.enum("focusPolicy") not in ("Qt::ClickFocus", "Qt::NoFocus")
            placed.append((order.get(w.name, len(order)), edit_html(w, stop, captions.get(w.name))))
        elif w.cls == "QComboBox":
            placed.append((order[w.name], combo_html(w)))
        elif w.cls == "QPushButton":
            placed.append((order[w.name], button_html(w)))
        else:
            sys.exit(f"{path}: no page control for {w.cls} {w.name}")
    controls = [text for _, text in sorted(placed, key=lambda p: p[0])]
    # After every designed control, so the designed tab order comes first.
    for name, caption in TOUCH_ONLY.items():
        controls.append(f'<button type="button" id="{name}" class="push touch-only"'
                        f' style="{touch_only[name][1:]}">{esc(caption)}</button>')

    title = top.string("windowTitle", "")
    body = (f'<div id="{top.name}" class="form" style="width:{CLIENT_WIDTH}px;'
            f'height:{CLIENT_HEIGHT + MENU_BAR_HEIGHT}px">'
            f'<header class="menuarea" style="height:{MENU_BAR_HEIGHT}px">{menus_html(bar, actions, by_name)}</header>'
            f'<main id="{central.name}" class="client" style="top:{MENU_BAR_HEIGHT}px;'
            f'width:{CLIENT_WIDTH}px;height:{CLIENT_HEIGHT}px">'
            + "".join(fixed) + "".join(controls) + "</main></div>")
    return title, body


def dialog_frame(dialog_id, caption, width, height, content, extra=""):
    return (f'<dialog id="{dialog_id}" class="window" aria-labelledby="{dialog_id}-caption"{extra}'
            f' style="width:{width}px;height:{height + DIALOG_CAPTION_HEIGHT}px">'
            f'<div class="caption" style="height:{DIALOG_CAPTION_HEIGHT}px">'
            f'<span id="{dialog_id}-caption">{esc(caption)}</span>'
            f'<button type="button" class="closebox" tabindex="-1" aria-label="Close">&#x2715;</button></div>'
            f'<div class="client" style="top:{DIALOG_CAPTION_HEIGHT}px;width:{width}px;height:{height}px">'
            f'{content}</div></dialog>')


# The About box's controls share names with the main window's (Label1 to Label5): in
# the one page their ids carry the box's name in front, "AboutBox-Label1".
ABOUT_PREFIX = "AboutBox-"


def about_box(path):
    top, _, _ = load(path)
    _, _, w, h = top.rect()

    def render(widget):
        if widget.cls == "QFrame":
            return (f'<div id="{ABOUT_PREFIX}{widget.name}" class="panel" style="{box(widget)}">'
                    + "".join(render(c) for c in widget.children) + "</div>")
        if widget.cls == "QLabel":
            return label_html(widget, ABOUT_PREFIX, controls)
        if widget.cls == "QPushButton":
            return button_html(widget, ' data-default="true"' if widget.flag("default") else "", ABOUT_PREFIX)
        sys.exit(f"{path}: no page control for {widget.cls} {widget.name}")

    controls = {w.name for w in top.walk() if w.cls == "QPushButton"}
    # The box's one tab stop is OK, its only control; the mail link takes the focus
    # as a link does.
    content = "".join(render(c) for c in top.children)
    return dialog_frame(top.name, top.string("windowTitle", ""), w, h, content)


def error_box():
    # Drawn like the window's message box: an error icon, the message, and "OK".
    content = ('<svg class="erroricon" width="32" height="32" viewBox="0 0 32 32" aria-hidden="true">'
               '<circle cx="16" cy="16" r="15" fill="#e0301e"/>'
               '<path d="M10 10 22 22M22 10 10 22" stroke="#fff" stroke-width="3.5"/></svg>'
               '<p id="ErrorText" class="message"></p>'
               '<button type="button" id="ErrorOK" class="push">OK</button>')
    return dialog_frame("ErrorBox", "", 320, 74, content,
                        ' role="alertdialog" aria-describedby="ErrorText"')


# Icons, PNG ----------------------------------------------------------------------

def read_xpm(path):
    text = open(path, encoding="ascii").read()
    strings, i = [], 0
    while True:
        start = text.find('"', i)
        if start < 0:
            break
        end = text.find('"', start + 1)
        strings.append(text[start + 1:end])
        i = end + 1
    width, height, colours, cpp = (int(v) for v in strings[0].split()[:4])
    palette = {}
    for line in strings[1:1 + colours]:
        key, rest = line[:cpp], line[cpp:].split()
        value = rest[rest.index("c") + 1]
        palette[key] = None if value.lower() == "none" else (
            int(value[1:3], 16), int(value[3:5], 16), int(value[5:7], 16))
    rows = strings[1 + colours:1 + colours + height]
    return width, height, [[palette[row[x * cpp:(x + 1) * cpp]] for x in range(width)] for row in rows]


def write_png(path, pixels, scale):
    """Nearest-neighbour enlargement (the icon's pixels stay crisp), RGBA."""
    rows = []
    for row in pixels:
        line = bytearray()
        for p in row:
            line += bytes((*p, 255) if p else (0, 0, 0, 0)) * scale
        rows.extend([bytes(line)] * scale)
    width, height = len(pixels[0]) * scale, len(pixels) * scale
    raw = b"".join(b"\x00" + r for r in rows)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n"
                  + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
                  + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


# The page ------------------------------------------------------------------------

PAGE = """<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="description" content="Zav! offset calculator: geographic positions to simulator coordinates and offset positions.">
<meta name="theme-color" content="#efefef">
<title>{title}</title>
<link rel="manifest" href="{manifest}">
<link rel="license" href="{licences}">
<link rel="icon" type="image/png" sizes="192x192" href="{icon}">
<link rel="apple-touch-icon" href="{icon}">
<link rel="stylesheet" href="{css}" integrity="{css_integrity}">
<script src="{core}" integrity="{core_integrity}" defer></script>
<script src="{results}" integrity="{results_integrity}" defer></script>
<script src="{script}" integrity="{script_integrity}" defer></script>
<script id="zavcalc-build" type="application/json">{build}</script>
</head>
<body>
<!-- generated by web/generate.py from ui/zavcalc.ui and ui/Zavcalc_about.ui -->
<div id="stage">{window}</div>
<div id="Announcer" role="status" style="position:absolute;width:1px;height:1px;overflow:hidden;clip-path:inset(50%);white-space:nowrap"></div>
{about}
{error}
{disk_notice}
</body>
</html>
"""

# A browser does not let a page opened from a disk (file://) load its files by
# address, so the calculator could not load and Calculate could only fail: the page
# says so instead of showing the form. Inline, as the page's other scripts are the
# ones that cannot load there. The one-file page (data-one-file) works from a disk.
DISK_NOTICE = """<script>
if (location.protocol === 'file:' && document.documentElement.dataset.oneFile !== 'true') {
  const note = document.createElement('main');
  note.id = 'DiskNotice';
  note.style.cssText = 'max-width:36em;margin:2em auto;padding:0 1em;font-size:15px;line-height:1.4';
  note.innerHTML = '<h1 style="font-size:20px">This page must be served over HTTP or HTTPS</h1>'
    + '<p>It was opened from a disk (a file:// address), and a browser does not let a page opened'
    + ' that way load the calculator it is made of.</p>'
    + '<p>To use ZavCalc from a disk, open the one-file page instead: <b>zavcalc-&lt;version&gt;.html</b>,'
    + ' from the same release as this folder. It works opened from a disk, with no network.</p>'
    + '<p>To publish this folder, put it on any web server or static HTTPS host.</p>';
  document.body.replaceChildren(note);
  document.documentElement.dataset.ready = 'disk';
}
</script>"""

STATIC_FILES = ["zavcalc.css", "zavcalc-results.js", "zavcalc-page.js", "LICENSES.txt"]
MODULE_FILES = ["zavcalc-core.js", "zavcalc-core.wasm"]
FONT_FILE = "liberation-sans.woff2"


def names_the_script_needs(ui):
    """The ids the page's script asks for by name, each $('...'): the page's own, which
    this generator writes (the error box, the build's data). A .ui object's name quoted
    in any of the page's scripts stops the build: they take those from SCRIPT_NAMES
    (calc's names for what they hold may be quoted, "ddmmss" being both)."""
    for name in (n for n in STATIC_FILES if n.endswith(".js")):
        script = without_comment_lines(open(os.path.join(HERE, name), encoding="utf-8").read())
        quoted = set(re.findall(r"""['"`]([\w-]+)['"`]""", script)) & names_in_the_ui(ui) - calc_names()
        if quoted:
            sys.exit(f"generate.py: {name} names {', '.join(sorted(quoted))} from the .ui itself;"
                     f" it takes them from the page's names (SCRIPT_NAMES)")
    script = without_comment_lines(open(os.path.join(HERE, "zavcalc-page.js"), encoding="utf-8").read())
    return re.findall(r"\$\('([\w-]+)'\)", script)


def ui_classes(path):
    """Every object of a .ui file by its name: its class (QAction for an action)."""
    root = ET.parse(path).getroot()
    classes = {w.get("name"): w.get("class") for w in root.iter("widget")}
    classes.update({a.get("name"): "QAction" for a in root.iter("action")})
    return classes


def script_names(ui):
    """SCRIPT_NAMES as the page's ids, each checked against its .ui file."""
    files = {"main": os.path.join(ui, "zavcalc.ui"), "about": os.path.join(ui, "Zavcalc_about.ui")}
    classes = {form: ui_classes(path) for form, path in files.items()}

    def ids(form, cls, names, role):
        if isinstance(names, dict):
            return {key: ids(form, cls, name, f"{role}.{key}") for key, name in names.items()}
        found = classes[form].get(names)
        if found is None:
            sys.exit(f"{files[form]}: the page's script needs the {cls} {names} ({role}), which the form lacks"
                     f" (renamed in Designer? then rename it in generate.py's SCRIPT_NAMES too)")
        if found != cls:
            sys.exit(f"{files[form]}: the page's script needs {names} ({role}) to be a {cls}, not a {found}")
        return (ABOUT_PREFIX if form == "about" and cls != "QDialog" else "") + names

    return {role: ids(form, cls, names, role) for role, (form, cls, names) in SCRIPT_NAMES.items()}


def calc_names(table=SCRIPT_NAMES):
    """The keys of SCRIPT_NAMES at every depth: calc's names and the script's roles."""
    names = set()
    for key, value in table.items():
        names.add(key)
        value = value[2] if isinstance(value, tuple) else value
        if isinstance(value, dict):
            names |= calc_names(value)
    return names


def names_in_the_ui(ui):
    return {name for path in ("zavcalc.ui", "Zavcalc_about.ui") for name in ui_classes(os.path.join(ui, path))}


def without_comment_lines(script):
    """Our scripts without their whole-line comments and their lines' indentation, which
    are for their readers: the page's files stay within their budget. A line inside a
    template literal that spans lines keeps its text whole."""
    kept = []
    in_template = False
    for line in script.splitlines(keepends=True):
        if in_template:
            kept.append(line)
        elif not line.lstrip().startswith("//"):
            kept.append(line.lstrip(" "))
        # Our scripts write no backtick inside a string or a comment of their own.
        if line.count("`") % 2:
            in_template = not in_template
    return "".join(kept)


# Emscripten's own JavaScript optimiser, which the module's build already runs: its
# whitespace pass prints the script again from its syntax tree, with nothing else changed.
ACORN_OPTIMIZER = "/usr/share/emscripten/tools/acorn-optimizer.js"


def minified(script, name):
    """The page's script as the page loads it: its whitespace and comments left out."""
    with tempfile.TemporaryDirectory() as scratch:
        source = os.path.join(scratch, name)
        with open(source, "w", encoding="utf-8") as f:
            f.write(script)
        env = dict(os.environ, NODE_PATH=os.environ.get("NODE_PATH", "/usr/share/nodejs"))
        made = subprocess.run(["node", ACORN_OPTIMIZER, source, "minifyWhitespace"],
                              capture_output=True, encoding="utf-8", env=env)
    if made.returncode != 0 or not made.stdout.strip():
        sys.exit(f"generate.py: {ACORN_OPTIMIZER} could not shorten {name}: {made.stderr.strip()}")
    return made.stdout


def without_style_comments(css):
    """The style sheet without its comments and indentation, for the same budget."""
    css = re.sub(r"/\*.*?\*/", "", css, flags=re.S)
    css = "".join(line.strip(" ") + "\n" for line in css.splitlines() if line.strip())
    # A line end after a brace, a semicolon or a comma separates nothing.
    return re.sub(r"([{};,])\n", r"\1", css)


def check_form_size_in_style(css):
    """The style sheet's media queries that depend on the form's size: the finger layout
    below its width, and the frame drawn around it with 12 px to spare on each side. A
    form made larger here must move them too."""
    queries = {
        f"(max-width: {CLIENT_WIDTH - 0.02:g}px)": "the finger layout, below the form's width",
        f"(min-width: {CLIENT_WIDTH + 24}px) and (min-height: {CLIENT_HEIGHT + MENU_BAR_HEIGHT + 24}px)":
            "the frame around the form",
    }
    for query, what in queries.items():
        if f"@media {query}" not in css:
            sys.exit(f"generate.py: zavcalc.css has no @media {query} for {what}"
                     f" ({CLIENT_WIDTH}x{CLIENT_HEIGHT + MENU_BAR_HEIGHT} px)")


class Build:
    """The files this run writes, each named in the page with its version, so that a
    page, and the service worker, can never take one build's file for another's."""

    def __init__(self, out):
        self.out = out
        self.written = []

    def path(self, name):
        if name not in self.written:
            self.written.append(name)
        return os.path.join(self.out, name)

    def digest(self, name):
        with open(os.path.join(self.out, name), "rb") as f:
            return hashlib.sha256(f.read()).digest()

    def url(self, name):
        """The file's name with its version, as the page and the worker ask for it."""
        return f"{name}?v={self.digest(name).hex()[:16]}"

    def integrity(self, name):
        return "sha256-" + base64.b64encode(self.digest(name)).decode()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source-dir", default=os.path.dirname(HERE))
    parser.add_argument("--module-dir", help="folder holding zavcalc-core.js and .wasm")
    parser.add_argument("--font", help="Liberation Sans Regular TTF to subset")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    ui = os.path.join(args.source_dir, "ui")
    os.makedirs(args.out, exist_ok=True)
    build = Build(args.out)
    # First of all, as a rename in Designer is the likeliest slip.
    names = script_names(ui)
    title, window = main_window(os.path.join(ui, "zavcalc.ui"))
    about = about_box(os.path.join(ui, "Zavcalc_about.ui"))

    for name in STATIC_FILES:
        if name.endswith(".js"):
            with open(build.path(name), "w", encoding="utf-8") as out:
                out.write(minified(without_comment_lines(open(os.path.join(HERE, name), encoding="utf-8").read()), name))
        elif name.endswith(".css"):
            with open(build.path(name), "w", encoding="utf-8") as out:
                out.write(without_style_comments(open(os.path.join(HERE, name), encoding="utf-8").read()))
        else:
            shutil.copyfile(os.path.join(HERE, name), build.path(name))
    if args.module_dir:
        for name in MODULE_FILES:
            shutil.copyfile(os.path.join(args.module_dir, name), build.path(name))

    check_form_size_in_style(open(build.path("zavcalc.css"), encoding="utf-8").read())

    _, _, icon = read_xpm(os.path.join(ui, "resources", "MAINICON.xpm"))
    write_png(build.path("icon-192.png"), icon, 6)
    write_png(build.path("icon-512.png"), icon, 16)
    _, _, picture = read_xpm(os.path.join(ui, "resources", "about.xpm"))
    write_png(build.path("about.png"), picture, 1)

    if args.font:
        subprocess.run(["pyftsubset", args.font, f"--unicodes={FONT_UNICODES}",
                        "--flavor=woff2", "--layout-features=kern",
                        "--no-hinting", "--desubroutinize", "--drop-tables+=FFTM",
                        f"--output-file={build.path(FONT_FILE)}"],
                       check=True)
        # The style sheet asks for this build's font.
        css = open(build.path("zavcalc.css"), encoding="utf-8").read()
        if f'url("{FONT_FILE}")' not in css:
            sys.exit(f"generate.py: zavcalc.css does not load {FONT_FILE}")
        with open(build.path("zavcalc.css"), "w", encoding="utf-8") as out:
            out.write(css.replace(f'url("{FONT_FILE}")', f'url("{build.url(FONT_FILE)}")'))

    manifest = {
        "name": "ZavCalc", "short_name": "ZavCalc", "description": title,
        "start_url": "./", "scope": "./", "display": "standalone",
        "background_color": "#efefef", "theme_color": "#efefef",
        "icons": [{"src": build.url("icon-192.png"), "sizes": "192x192", "type": "image/png"},
                  {"src": build.url("icon-512.png"), "sizes": "512x512", "type": "image/png"}],
    }
    with open(build.path("manifest.webmanifest"), "w", encoding="utf-8") as out:
        json.dump(manifest, out, indent=1)

    module = {"names": names}
    if args.module_dir:
        module.update(wasm=build.url("zavcalc-core.wasm"), wasmIntegrity=build.integrity("zavcalc-core.wasm"))
    page = PAGE.format(
        title=esc(title), window=window.replace('src="about.png"', f'src="{esc(build.url("about.png"))}"'),
        disk_notice=DISK_NOTICE, about=about.replace('src="about.png"', f'src="{esc(build.url("about.png"))}"'), error=error_box(),
        manifest=esc(build.url("manifest.webmanifest")), licences=esc(build.url("LICENSES.txt")),
        icon=esc(build.url("icon-192.png")),
        font=esc(build.url(FONT_FILE) if args.font else FONT_FILE),
        css=esc(build.url("zavcalc.css")), css_integrity=build.integrity("zavcalc.css"),
        core=esc(build.url("zavcalc-core.js") if args.module_dir else "zavcalc-core.js"),
        core_integrity=build.integrity("zavcalc-core.js") if args.module_dir else "",
        script=esc(build.url("zavcalc-page.js")), script_integrity=build.integrity("zavcalc-page.js"),
        results=esc(build.url("zavcalc-results.js")), results_integrity=build.integrity("zavcalc-results.js"),
        build=json.dumps(module, separators=(",", ":")).replace("<", "\\u003c"))
    ids = re.findall(r' id="([^"]+)"', page)
    doubled = sorted({i for i in ids if ids.count(i) > 1})
    if doubled:
        sys.exit(f"generate.py: ids used twice in the page: {', '.join(doubled)}")
    missing = sorted(set(names_the_script_needs(ui)) - set(ids))
    if missing:
        sys.exit(f"generate.py: zavcalc-page.js needs ids the page lacks: {', '.join(missing)}")
    with open(build.path("index.html"), "w", encoding="utf-8") as out:
        out.write(page)

    # The service worker caches the files this run wrote, each checked against its hash
    # as it is fetched, in a cache named after all of them: a new build installs a new
    # worker, and a host that still hands out an older file fails the check instead of
    # mixing two builds.
    digest = hashlib.sha256()
    files = []
    for name in sorted(build.written):
        digest.update(name.encode() + b"\0" + build.digest(name))
        files.append({"url": "./" if name == "index.html" else build.url(name),
                      "integrity": build.integrity(name)})
    worker = without_comment_lines(open(os.path.join(HERE, "sw.js"), encoding="utf-8").read())
    worker = worker.replace("@VERSION@", digest.hexdigest()[:16])
    worker = worker.replace("@FILES@", json.dumps(files))
    with open(os.path.join(args.out, "sw.js"), "w", encoding="utf-8") as out:
        out.write(worker)


if __name__ == "__main__":
    main()
