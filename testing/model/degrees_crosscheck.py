"""Differential test: DegreesFromSimulator (through degrees_cli) against the exact
decimal model (degrees_model.py).

Generates a reproducible stream of positions - random values with any number of
decimals, values a hair either side of every carry (seconds, minutes, degrees), of the
rounding ties, of the range edges and of 180 degrees east and west - writes each value
in many ways the grammar allows (signs, blanks, leading and trailing zeros, the point
moved by an exponent) with several separators, mixes in texts that are not numbers, and
compares every text, every error's field and message.

  python3 degrees_crosscheck.py --cli build/.../degrees_cli --cases 20000 --seed 1

Exit status 1 on any mismatch (or if the driver misbehaves), 0 otherwise.
"""

from __future__ import annotations

import argparse
import os
import random
import shlex
import subprocess
import sys
from collections import Counter
from decimal import Decimal

sys.dont_write_bytecode = True   # keep the source tree free of __pycache__
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import degrees_model as dm  # noqa: E402

SEPARATORS = [b"."] * 10 + [b","] * 6 + ["\u066b".encode(), "\u00b7".encode(), b""]
NOT_NUMBERS = [b"", b" ", b".", b",", b"-", b"+", b"e5", b"1e", b"1e+", b"1 2", b"1..2", b"1,,2", b"0x10",
               b"inf", b"nan", b"\t1", b"1\t", b"1_000", "\uff11".encode(), b"--1", b"+-1", b"1e2e3",
               b"N", b"51 28 40", b"\x00", b"1\x00"]


def digits(rnd: random.Random, n: int) -> str:
    return "".join(rnd.choice("0123456789") for _ in range(n))


def decimals_count(rnd: random.Random) -> int:
    return rnd.choice([0, 1, 2, 3, 4, 4, 4, 5, 5, 6, 7, 8, 10, 12, 20, rnd.randint(0, 80), rnd.randint(100, 400)])


def tail(rnd: random.Random) -> str:
    """Decimals placed after a value's first four, where the rounding is decided."""
    return rnd.choice([
        "", "0", "4", "5", "6", "9", "49", "50", "51", "5" + "0" * rnd.randint(1, 40),
        "5" + "0" * rnd.randint(1, 40) + "1", "4" + "9" * rnd.randint(1, 40),
        "9" * rnd.randint(1, 30), "0" * rnd.randint(1, 30) + "1", digits(rnd, rnd.randint(1, 60)),
    ])


def random_magnitude(rnd: random.Random, whole_max: int) -> Decimal:
    whole = rnd.randint(0, whole_max)
    return Decimal(f"{whole}.{digits(rnd, decimals_count(rnd))}0")


def near(rnd: random.Random, point: int) -> Decimal:
    """A value a hair either side of an integer number of seconds (or on it)."""
    first4 = rnd.choice(["0000", "0000", "9999", "0001", "9998", digits(rnd, 4)])
    base = point - 1 if point > 0 and first4.startswith("9") and rnd.random() < 0.8 else point
    return Decimal(f"{base}.{first4}{tail(rnd)}0")


def carry_point(rnd: random.Random, whole_max: int) -> int:
    """A whole number of seconds at which the rounding carries: a minute or a degree."""
    unit = rnd.choice([60, 3600, 3600, 36000])
    return min(whole_max, rnd.randint(0, whole_max // unit) * unit)


def latitude_value(rnd: random.Random) -> Decimal:
    kind = rnd.random()
    if kind < 0.35:
        v = random_magnitude(rnd, 324000)
    elif kind < 0.7:
        v = near(rnd, carry_point(rnd, 324000))
    elif kind < 0.85:
        v = near(rnd, 324000)
    else:
        v = near(rnd, rnd.choice([0, 0, 1, 59, 60, 3599, 3600]))
    return -v if rnd.random() < 0.5 else v


def longitude_value(rnd: random.Random) -> Decimal:
    kind = rnd.random()
    if kind < 0.3:
        return random_magnitude(rnd, 1296000)
    if kind < 0.55:
        point = carry_point(rnd, 1296000)
        return near(rnd, point if rnd.random() < 0.5 else max(0, 1296000 - point))
    if kind < 0.9:
        return near(rnd, rnd.choice([0, 648000, 648000, 1296000, 1296000]))
    v = near(rnd, rnd.choice([0, 1296000]))   # negative or past the circle: mostly out of range
    return -v if rnd.random() < 0.5 else v


def write(rnd: random.Random, v: Decimal, sep: bytes) -> bytes:
    """One of the texts the grammar allows for the exact value v."""
    sign, digit_tuple, exponent = v.as_tuple()
    text = "".join(map(str, digit_tuple)).lstrip("0")
    scale = int(exponent)
    if not text:
        text, scale = "0", 0
    if rnd.random() < 0.3:   # trailing zeros
        n = rnd.randint(1, 6)
        text, scale = text + "0" * n, scale - n
    if rnd.random() < 0.2:   # leading zeros
        text = "0" * rnd.randint(1, 5) + text
    # Where the separator goes; the exponent makes up the rest.
    if not sep:
        point = len(text)
    elif rnd.random() < 0.6:
        point = max(0, len(text) + scale)  # the plain place, where it exists
        point = min(point, len(text))
    else:
        point = rnd.randint(0, len(text))
    written_exponent = scale + (len(text) - point)
    mantissa = text[:point]
    fraction = text[point:]
    out = mantissa.encode()
    if fraction or (sep and rnd.random() < 0.1):
        out += sep + fraction.encode()
    if not mantissa and not fraction:
        out = b"0"
    if written_exponent != 0 or rnd.random() < 0.05:
        e = rnd.choice([b"e", b"E"])
        sign_text = b"-" if written_exponent < 0 else rnd.choice([b"", b"+"])
        out += e + sign_text + b"0" * rnd.choice([0, 0, 0, 2]) + str(abs(written_exponent)).encode()
    if sign:
        out = b"-" + out
    elif rnd.random() < 0.1:
        out = rnd.choice([b"+", b"-"]) + out if v == 0 else b"+" + out
    if rnd.random() < 0.1:
        out = b" " * rnd.randint(1, 3) + out + b" " * rnd.randint(0, 2)
    return out


def field_text(rnd: random.Random, value: Decimal, sep: bytes) -> bytes:
    r = rnd.random()
    if r < 0.03:
        return rnd.choice(NOT_NUMBERS)
    if r < 0.04:   # the other common separator, a number only when it is ours
        return write(rnd, value, b"," if sep == b"." else b".")
    if r < 0.05:   # huge exponents: zero stays zero, anything else is out of range
        return rnd.choice([b"0e", b"1e", b"-0e", b"-5e"]) + b"9" * rnd.randint(1, 40)
    return write(rnd, value, sep)


def encode(text: bytes) -> str:
    return "x" + text.hex()


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--cli", required=True, help="the degrees_cli driver")
    ap.add_argument("--emulator", default="", help="command to run the driver under (QEMU, Wine)")
    ap.add_argument("--cases", type=int, default=20000)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()

    dm.selftest()
    rnd = random.Random(args.seed)
    cases = []
    for _ in range(args.cases):
        sep = rnd.choice(SEPARATORS)
        cases.append((field_text(rnd, latitude_value(rnd), sep), field_text(rnd, longitude_value(rnd), sep), sep))

    request = "".join(f"{encode(a)} {encode(b)} {encode(s)}\n" for a, b, s in cases)
    proc = subprocess.run(shlex.split(args.emulator) + [args.cli], input=request.encode(),
                          capture_output=True, timeout=600)
    if proc.returncode != 0:
        print(f"driver failed ({proc.returncode}): {proc.stderr.decode(errors='replace')}")
        return 1
    replies = proc.stdout.decode().splitlines()
    if len(replies) != len(cases):
        print(f"driver answered {len(replies)} of {len(cases)} requests")
        return 1

    outcomes: Counter[str] = Counter()
    mismatches = 0
    for (lat, lon, sep), reply in zip(cases, replies):
        try:
            expected = "OK " + " ".join(encode(t) for t in dm.degrees_from_simulator(lat, lon, sep))
            outcomes["W" if expected.endswith(encode(b"W")) else "E"] += 1
        except dm.FieldError as e:
            expected = f"ERR {e.field} {encode(e.message)}"
            outcomes["error " + e.field] += 1
        if reply != expected:
            mismatches += 1
            if mismatches <= 20:
                print(f"MISMATCH lat={lat!r} lon={lon!r} sep={sep!r}\n  library: {reply}\n  model:   {expected}")
    print(f"{len(cases)} cases, {mismatches} mismatches; outcomes: {dict(sorted(outcomes.items()))}")
    return 1 if mismatches else 0


if __name__ == "__main__":
    sys.exit(main())
