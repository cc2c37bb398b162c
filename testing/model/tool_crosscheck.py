"""Differential test of zavcalc-cli, the command-line tool, against zavmodel.py.

The same generated entries as crosscheck.py (realistic positions, hostile number texts,
boundary values, odd hemisphere texts), written as the tool's batch lines: fields
separated by tabs, so every text goes through exactly as written. Conversions and
offsets are chained as in the window: each successful conversion is the reference of
the lines after it, in the model and in the tool alike. Each line's output must be the
model's texts, tab-separated, or the tool's ERROR line for the model's error:
"ERROR: line N", the field at fault where the tool names one (", latitude minutes"),
": " and the error box's text (the message, with a full stop after a last character
above "."), control characters written as \\xHH, perhaps a note on the decimal
separator after it. In a batch an offset after a failed conversion fails too, naming
that conversion's line, until a conversion succeeds. The tool reads a lower-case
hemisphere letter as its capital and refuses other odd texts with an ERROR line naming
the field (the model, like the window, compares them as they are): the model gets the
letter the tool reads.

  /usr/bin/python3 tool_crosscheck.py --tool build/.../zavcalc-cli --cases 20000 [--emulator CMD]

Exit status 1 on any mismatch (or if the tool misbehaves), 0 otherwise.
"""

from __future__ import annotations

import argparse
import random
import shlex
import subprocess
import sys

sys.dont_write_bytecode = True   # keep the source tree free of __pycache__
import crosscheck as cc  # noqa: E402
import zavmodel as zm  # noqa: E402

# Separators the tool takes on its command line on every platform.
TOOL_SEPARATORS = [b".", b","]
UNITS = {"nm": b"nm", "feet": b"ft", "metres": b"m"}


def error_box_text(message: bytes) -> bytes:
    return message + b"." if message and message[-1] > ord(".") else message


FIELDS = [b"latitude degrees", b"latitude minutes", b"latitude seconds", b"longitude degrees",
          b"longitude minutes", b"longitude seconds", b"distance", b"bearing"]


def escaped(text: bytes) -> bytes:
    """Control characters as the tool shows them in an ERROR line."""
    out = bytearray()
    i = 0
    while i < len(text):
        c = text[i]
        if c < 0x20 or c == 0x7F:
            out += b"\\x%02X" % c
        elif c == 0xC2 and i + 1 < len(text) and 0x80 <= text[i + 1] <= 0x9F:
            out += b"\\x%02X\\x%02X" % (c, text[i + 1])
            i += 1
        else:
            out.append(c)
        i += 1
    return bytes(out)


def is_error_line(got: bytes, line: int, expect: bytes) -> bool:
    """Whether `got` is the tool's ERROR line on line `line` for the error `expect`
    ("ERROR: " and the error box's text)."""
    head = b"ERROR: line %d" % line
    if not got.startswith(head):
        return False
    rest = got[len(head):]
    if rest.startswith(b", "):
        name = next((f for f in FIELDS if rest[2:].startswith(f + b": ")), None)
        if name is None:
            return False
        rest = rest[2 + len(name):]
    text = b": " + escaped(expect[len(b"ERROR: "):])
    if not rest.startswith(text):
        return False
    rest = rest[len(text):]
    return rest == b"" or rest.startswith(b" (the decimal separator is '")


def usable(*texts: bytes) -> bool:
    """A field of a tab-separated line may hold anything but a tab or a line end."""
    return not any(c in t for t in texts for c in (b"\t", b"\n", b"\r"))


def tool_letter(text: bytes, letters: bytes):
    """A picker text as the tool reads it: a letter of `letters` in either case as the
    capital, a picker's blank item ("" or " ") as it is; None for any other text,
    which the tool refuses."""
    if text in (b"", b" "):
        return text
    if len(text) == 1 and text.upper() in (letters[:1], letters[1:]):
        return text.upper()
    return None


def letter_error(field: bytes) -> bytes:
    """The expectation of an ERROR line naming a refused hemisphere text."""
    return b"LETTER:" + field


def generate(rng: random.Random, sep: bytes, n: int) -> list[tuple[bytes, bytes]]:
    """n (line, expected output) pairs, the reference chained through the model."""
    ref = zm.Reference()
    out = []
    while len(out) < n:
        typed_lat_h, typed_lon_h = rng.choice(cc.LAT_HEMIS), rng.choice(cc.LON_HEMIS)
        lat_h, lon_h = tool_letter(typed_lat_h, b"NS"), tool_letter(typed_lon_h, b"EW")
        if rng.random() < 0.45:
            style = rng.choice(["ddmmss", "ddmmmm"])
            hostile = rng.random() < 0.3
            pick = (lambda hi, d: cc.nasty(rng, sep) if hostile and rng.random() < 0.3
                    else cc.angle_text(rng, sep, hi, d))
            lat = [pick(90, 2), pick(59, 1), pick(59, 4)]
            lon = [pick(180, 2), pick(59, 1), pick(59, 4)]
            if style == "ddmmmm":
                lat[1], lon[1] = cc.angle_text(rng, sep, 59, 6), cc.angle_text(rng, sep, 59, 6)
            if not usable(*lat, *lon, typed_lat_h, typed_lon_h):
                continue
            if style == "ddmmss":
                line = [b"convert", b"dms", *lat, typed_lat_h, *lon, typed_lon_h]
            else:
                line = [b"convert", b"dm", lat[0], lat[1], typed_lat_h, lon[0], lon[1], typed_lon_h]
            if lat_h is None or lon_h is None:
                field = b"latitude hemisphere" if lat_h is None else b"longitude hemisphere"
                out.append((b"\t".join(line), letter_error(field)))
                continue
            call = lambda: zm.convert_position(style, lat[0], lat[1], lat[2] if style == "ddmmss" else b"0",
                                               lat_h, lon[0], lon[1],
                                               lon[2] if style == "ddmmss" else b"0", lon_h, ref, sep)
            order = None
        else:
            unit = rng.choice(["nm", "nm", "feet", "metres"])
            dist, brg = cc.distance_text(rng, sep, unit), cc.bearing_text(rng, sep)
            if not usable(dist, brg, typed_lat_h):
                continue
            line = [b"offset", UNITS[unit], brg, dist, typed_lat_h]
            if lat_h is None:
                out.append((b"\t".join(line), letter_error(b"latitude hemisphere")))
                continue
            call = lambda: zm.offset_position(unit, dist, brg, lat_h, ref, sep)
            # The tool writes each coordinate's letter after its seconds.
            order = [0, 1, 2, 3, 4, 8, 5, 6, 7, 9]
        try:
            texts = list(call())
            expect = b"\t".join(texts if order is None else [texts[i] for i in order])
        except zm.ModelError as e:
            expect = None if e.message is None else b"ERROR: " + error_box_text(e.message)
        out.append((b"\t".join(line), expect))
    return out


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--tool", required=True, help="path of the zavcalc-cli executable")
    ap.add_argument("--emulator", default="", help="command to run the tool under (QEMU, Wine)")
    ap.add_argument("--cases", type=int, default=20000, help="lines in all, shared by the separators")
    ap.add_argument("--seed", type=int, default=20261216)
    ap.add_argument("--show", type=int, default=20, help="mismatches to print in full")
    args = ap.parse_args()

    rng = random.Random(args.seed)
    bad = total = errors = 0
    for sep in TOOL_SEPARATORS:
        cases = generate(rng, sep, args.cases // len(TOOL_SEPARATORS))
        command = shlex.split(args.emulator) + [args.tool, "--decimal-separator", sep.decode()]
        proc = subprocess.run(command, input=b"".join(line + b"\n" for line, _ in cases),
                              capture_output=True, check=False)
        failed_conversion = 0
        if proc.returncode not in (0, 1):
            print(f"zavcalc-cli exited with {proc.returncode}: {proc.stderr[:500]!r}")
            return 1
        replies = proc.stdout.split(b"\n")
        if replies and replies[-1] == b"":
            replies.pop()
        if len(replies) != len(cases):
            print(f"zavcalc-cli gave {len(replies)} lines for {len(cases)} (separator {sep!r})")
            return 1
        for number, ((line, expect), got) in enumerate(zip(cases, replies), start=1):
            total += 1
            errors += got.startswith(b"ERROR: ")
            failed = expect is None or expect.startswith(b"ERROR: ") or expect.startswith(b"LETTER:")
            if expect is not None and expect.startswith(b"LETTER:"):
                # Refused before anything else is read, a held offset's too.
                ok = got.startswith(b"ERROR: line %d, %s: '" % (number, expect[len(b"LETTER:"):]))
            elif line.startswith(b"offset") and failed_conversion:
                ok = got == (b"ERROR: line %d: the conversion on line %d failed, so there is no reference "
                             b"for this offset" % (number, failed_conversion))
            elif expect is None:
                ok = got.startswith(b"ERROR: line %d" % number)
            elif failed:
                ok = is_error_line(got, number, expect)
            else:
                ok = got == expect
            if line.startswith(b"convert"):
                failed_conversion = number if failed else 0
            if not ok:
                bad += 1
                if bad <= args.show:
                    print(f"MISMATCH separator {sep!r}\n  line:  {line!r}\n  model: {expect!r}\n  tool:  {got!r}")
    print(f"{total} lines through zavcalc-cli ({errors} errors), {total - bad} as the model, {bad} not")
    return 1 if bad or total == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
