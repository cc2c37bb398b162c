"""Reads known_answers.tsv, the one table of known answers (its header describes it),
and runs its cases through the Python model of the arithmetic."""

from __future__ import annotations

import os

import zavmodel as zm

DEFAULT_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "known_answers.tsv")

UNITS = {b"ft": "feet", b"m": "metres", b"nm": "nm"}


class Case:
    __slots__ = ("line", "name", "command", "expected")

    def __init__(self, line: int, name: str, command: list[bytes], expected: list[bytes]):
        self.line, self.name, self.command, self.expected = line, name, command, expected

    @property
    def where(self) -> str:
        return f"known_answers.tsv:{self.line} ({self.name})"

    @property
    def is_convert(self) -> bool:
        return self.command[0] == b"convert"


def load(path: str = DEFAULT_PATH) -> list[Case]:
    cases = []
    with open(path, "rb") as f:
        for number, raw in enumerate(f.read().split(b"\n"), start=1):
            if not raw or raw.startswith(b"#"):
                continue
            fields = raw.split(b"\t")
            if b"=>" not in fields:
                raise ValueError(f"{path}:{number}: no '=>'")
            arrow = fields.index(b"=>")
            c = Case(number, fields[0].decode(), fields[1:arrow], fields[arrow + 1:])
            want = 10 if c.command[1:2] == [b"dms"] else 8
            ok = ((c.is_convert and len(c.command) == want and len(c.expected) in (1, 2)) or
                  (c.command[0] == b"offset" and len(c.command) == 5 and len(c.expected) in (1, 10)))
            if not ok:
                raise ValueError(f"{path}:{number}: malformed case")
            cases.append(c)
    if not cases:
        raise ValueError(f"{path}: no cases")
    return cases


def entry(case: Case):
    """The model call for a case: (function, arguments without reference and separator)."""
    cmd = case.command
    if case.is_convert:
        if cmd[1] == b"dms":
            latd, latm, lats, lath, lond, lonm, lons, lonh = cmd[2:10]
            return "convert", ("ddmmss", latd, latm, lats, lath, lond, lonm, lons, lonh)
        latd, latm, lath, lond, lonm, lonh = cmd[2:8]
        return "convert", ("ddmmmm", latd, latm, b"0", lath, lond, lonm, b"0", lonh)
    unit, bearing, distance, lath = cmd[1:5]
    return "offset", (UNITS[unit], distance, bearing, lath)


def run_model(case: Case, ref: zm.Reference, sep: bytes = b".") -> list[bytes]:
    """The model's texts for a case, in the table's order, or ["ERROR: message"]."""
    kind, args = entry(case)
    try:
        if kind == "convert":
            return list(zm.convert_position(*args, ref, sep))
        t = zm.offset_position(*args, ref, sep)
        # The model answers in the window's writing order; the table lists each
        # coordinate's letter after its seconds.
        return [t[0], t[1], t[2], t[3], t[4], t[8], t[5], t[6], t[7], t[9]]
    except zm.ModelError as e:
        return [b"ERROR: " + (e.message or b"")]
