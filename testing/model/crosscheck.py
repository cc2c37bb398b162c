"""Differential test: the calc library (through calc_cli) against zavmodel.py.

Generates a reproducible stream of conversions and offsets - realistic positions,
hostile number texts, boundary values of every width, odd hemisphere texts and
separators, references chained from conversions or set directly - runs each case
through the model and through the library, and reports every difference in result
texts, error kind and message, or the reference left behind.

  /usr/bin/python3 crosscheck.py --cli build/.../calc_cli --cases 100000 --seed 1

Exit status 1 on any mismatch (or if the CLI misbehaves), 0 otherwise.
"""

from __future__ import annotations

import argparse
import os
import random
import shlex
import struct
import subprocess
import sys
import time
from collections import Counter
from fractions import Fraction

import numpy as np

sys.dont_write_bytecode = True   # keep the source tree free of __pycache__
import zavmodel as zm  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))
import known_answers  # noqa: E402

# ---------------------------------------------------------------------------
# Text generators. Each takes the random source and the decimal separator.

SEPARATORS = [b"."] * 14 + [b","] * 3 + ["\u066b".encode(), "\u00b7".encode(), b""]
LAT_HEMIS = [b"N"] * 6 + [b"S"] * 6 + [b" ", b"", b"n", b"s", b"W", b"E", b"N ", b" S", b"NS",
                                         "\u00d1".encode(), b"\tS"]
LON_HEMIS = [b"E"] * 6 + [b"W"] * 6 + [b"", b"w", b" W", b"W ", b"e", b"N", b"WW", b"\x00W"]

# Exact decimal texts of values at the edges of each width: the largest finite
# value, the point where rounding starts to overflow, and a hair either side.
def _dec(fr: Fraction, digits: int = 60) -> str:
    """A decimal text for the positive rational fr with `digits` significant digits
    (truncated), or exact when fr has a short decimal expansion."""
    e = len(str(fr.numerator)) - len(str(fr.denominator))
    while Fraction(10) ** e > fr:
        e -= 1
    while Fraction(10) ** (e + 1) <= fr:
        e += 1
    scaled = fr / Fraction(10) ** (e - digits + 1)
    q = scaled.numerator // scaled.denominator
    s = str(q)
    return f"{s[0]}.{s[1:]}e{e}"


def _edge_texts() -> list[str]:
    out = []
    for mant_bits, max_exp, min_q in ((24, 128, -149), (53, 1024, -1074), (64, 16384, -16445)):
        top = Fraction(2) ** max_exp
        half_ulp = Fraction(2) ** (max_exp - mant_bits - 1)
        largest = top - 2 * half_ulp
        threshold = top - half_ulp
        for v in (largest, threshold, threshold - Fraction(1, 10 ** 6) * half_ulp,
                  threshold + Fraction(1, 10 ** 6) * half_ulp, top):
            out.append(_dec(v, 70))
        out.append(_dec(largest, 25))
        out.append(_dec(threshold, 25))
        least = Fraction(2) ** min_q
        for v in (least, least / 2, least / 2 + least / 10 ** 6, least / 2 - least / 10 ** 6,
                  least * 3 / 2, Fraction(2) ** (min_q + mant_bits - 1)):
            out.append(_dec(v, 70))
    # The int32 edges of whole degrees.
    out += ["2147483520", "2147483583", "2147483584", "2147483647", "2147483648",
            "-2147483648", "-2147483649", "-2147483776", "-2147483777", "2147483904"]
    return out


EDGE_TEXTS = _edge_texts()

# (mantissa bits, least normal exponent, exponent past the largest) of single,
# double and extended.
WIDTHS = ((24, -126, 128), (53, -1022, 1024), (64, -16382, 16384))


def exact_decimal(fr: Fraction, sci: bool) -> str:
    """The exact decimal text of a dyadic rational (every dyadic is a finite decimal)."""
    neg = fr < 0
    fr = abs(fr)
    den = fr.denominator
    k = 0
    while den % 2 == 0:
        den //= 2
        k += 1
    assert den == 1, "not dyadic"
    # fr = n / 2**k = n * 5**k / 10**k
    n = fr.numerator * 5 ** k
    text = str(n)
    if sci:
        body = text.rstrip("0") or "0"
        exp10 = len(text) - 1 - k
        out = body[0] + ("." + body[1:] if len(body) > 1 else "") + f"e{exp10}"
    elif k == 0:
        out = text
    else:
        text = text.rjust(k + 1, "0")
        out = text[:-k] + "." + text[-k:]
    return ("-" if neg else "") + out


def boundary_text(rng: random.Random, sep: bytes) -> bytes:
    """A value on, or a hair off, a rounding boundary of single, double or extended.

    Rounding to single from extended must happen once: a text whose extended value is
    a few extended ulps off a single midpoint tells a direct rounding from one that
    goes through double."""
    mant, emin, emax = rng.choice(WIDTHS)
    r = rng.random()
    if r < 0.75:
        e = rng.randint(-24, 40)                     # everyday magnitudes
    elif r < 0.85:
        e = emax - 1                                 # near the largest value
    else:
        e = rng.randint(emin - mant, emin + 1) if mant < 64 else rng.randint(-150, -120)
    ulp_e = max(e, emin) - (mant - 1)
    m = rng.getrandbits(mant - 1) | ((1 << (mant - 1)) if e >= emin else 0)
    y = Fraction(m) * Fraction(2) ** ulp_e
    mid = y + Fraction(2) ** (ulp_e - 1)
    if mant < 64:
        # a few extended ulps either side of the midpoint (or on it)
        ext_ulp = Fraction(2) ** (e - 63 if e >= -16382 else -16445)
        v = mid + rng.randint(-3, 3) * ext_ulp
        text = exact_decimal(v, rng.random() < 0.3)
    else:
        # an extended midpoint, exactly or nudged by a tiny decimal amount
        text = exact_decimal(mid, rng.random() < 0.3)
        nudge = rng.choice(["", "", "1", "9", "0001", "5"])
        if nudge and "e" not in text:
            text = (text if "." in text else text + ".") + "0" * rng.randint(0, 6) + nudge
        elif nudge == "" and rng.random() < 0.5 and "e" not in text:
            text = text[:-1] + str(max(0, int(text[-1]) - 1))
    if rng.random() < 0.5:
        text = "-" + text if not text.startswith("-") else text[1:]
    return text.encode().replace(b".", sep) if sep else text.encode()


ZERO_TEXTS = [b"0", b"-0", b"+0", b"-0.0", b"-0e9", b"-1e-9999", b"-.0", b"0e-5", b" -0 ",
              b"-000", b"-1e-50", b"1e-50", b"-1e-400"]


def digits(rng: random.Random, lo: int, hi: int) -> str:
    return "".join(rng.choice("0123456789") for _ in range(rng.randint(lo, hi)))


def realistic(rng: random.Random, sep: bytes, hi: int, decimals: int) -> bytes:
    whole = rng.randint(0, hi)
    if decimals and rng.random() < 0.7:
        frac = digits(rng, 1, decimals)
        return str(whole).encode() + sep + frac.encode()
    return str(whole).encode()


def nasty(rng: random.Random, sep: bytes) -> bytes:
    r = rng.random()
    if r < 0.08:
        return rng.choice(EDGE_TEXTS).encode().replace(b".", sep or b".")
    if r < 0.10:
        return rng.choice(ZERO_TEXTS).replace(b".", sep or b".")
    if r < 0.12:
        return rng.choice([b"", b" ", b"   ", b".", b"-", b"+", b"e5", b"1e", b"1e+", b"0x10",
                           b"inf", b"nan", b"1_000", b"\t1", "\uff11".encode(), b"1 2", b"--1",
                           b"+-1", b"1.2.3", b"1,5", b"1.5", b" 1,5 ", b"1e5.5", b"1E-", b".e1",
                           b"5.", b"+.5", b"-.0", b"-0", b"0", b"007", b"1e+0004", b"\xd9",
                           b"1\xd9", b"1\xd9\xab5", b"\xab5", b"1\xc2", b"1 ", b"  -3.5  "])
    parts = [b" " * rng.choice([0, 0, 0, 1, 2])]
    parts.append(rng.choice([b"", b"", b"", b"-", b"+"]))
    idig = digits(rng, 0, rng.choice([3, 6, 20, 40]))
    if rng.random() < 0.2:
        idig = "0" * rng.randint(1, 5) + idig
    parts.append(idig.encode())
    if rng.random() < 0.6:
        parts.append(sep if sep else b".")
        parts.append(digits(rng, 0, rng.choice([2, 8, 25, 45])).encode())
    if rng.random() < 0.35:
        parts.append(rng.choice([b"E", b"e"]))
        parts.append(rng.choice([b"", b"", b"+", b"-"]))
        ex = rng.choice([digits(rng, 1, 2), digits(rng, 1, 3), str(rng.randint(30, 45)),
                         str(rng.randint(300, 330)), str(rng.randint(4920, 4960)),
                         digits(rng, 1, 12), "0" * rng.randint(1, 4) + digits(rng, 1, 2)])
        parts.append(ex.encode())
    parts.append(b" " * rng.choice([0, 0, 0, 1, 3]))
    text = b"".join(parts)
    if rng.random() < 0.07 and text:
        pos = rng.randrange(len(text) + 1)
        junk = rng.choice([b"x", b",", b".", b" ", b"e", b"+", b"-", b"\t", b"\xd9\xab", b"0", b"\xc2"])
        text = text[:pos] + junk + text[pos:]
    return text


def angle_text(rng: random.Random, sep: bytes, hi: int, decimals: int) -> bytes:
    r = rng.random()
    if r < 0.04:
        return boundary_text(rng, sep)
    if r < 0.6:
        return realistic(rng, sep, hi, decimals)
    if r < 0.7:
        t = realistic(rng, sep, hi, decimals)
        return rng.choice([b"-", b" ", b"+", b""]) + t + rng.choice([b"", b" "])
    if r < 0.8:
        # Random value printed with many digits, to hit rounding boundaries.
        v = rng.uniform(-hi * 1.5, hi * 1.5)
        return repr(v).encode().replace(b".", sep or b".") if sep else str(int(v)).encode()
    return nasty(rng, sep)


def distance_text(rng: random.Random, sep: bytes, unit: str) -> bytes:
    r = rng.random()
    scale = {"nm": 500, "feet": 3_000_000, "metres": 1_000_000, "none": 100}[unit]
    if r < 0.55:
        v = rng.uniform(0, scale) if rng.random() < 0.8 else rng.uniform(0, 5)
        t = f"{v:.{rng.randint(0, 6)}f}".encode()
        return t.replace(b".", sep) if sep else t.split(b".")[0]
    if r < 0.62:
        return rng.choice([b"0", b"-0", b"1", b"60", b"6080", b"1852", b"-1", b"10800", b"5400"])
    if r < 0.66:
        return boundary_text(rng, sep)
    if r < 0.72:
        # Far beyond any sensible distance: overflow and invalid-operation paths.
        return f"{rng.choice(['', '-'])}{rng.randint(1, 9)}e{rng.randint(5, 330)}".encode()
    return nasty(rng, sep)


def bearing_text(rng: random.Random, sep: bytes) -> bytes:
    r = rng.random()
    if r < 0.2:
        return rng.choice([b"0", b"90", b"180", b"270", b"360", b"45", b"-90", b"720", b"200"])
    if r < 0.3:
        return f"{rng.choice(['', '-'])}{rng.randint(1, 9)}e{rng.randint(3, 300)}".encode()
    return angle_text(rng, sep, 360, 6)


# ---------------------------------------------------------------------------
# References.

def _near(rng: random.Random, x: float) -> float:
    """x moved by a few units in the last place."""
    v = np.float64(x)
    for _ in range(rng.randint(0, 4)):
        v = np.nextafter(v, np.float64(rng.choice([-np.inf, np.inf])))
    return float(v)


def random_reference(rng: random.Random) -> zm.Reference:
    r = rng.random()
    if r < 0.3:
        lat = rng.uniform(0, 90)
        lon = rng.uniform(0, 360)
    elif r < 0.55:
        lat = _near(rng, rng.choice([0.0, 0.0, -0.0, 90.0, 89.99999, 1e-300, 5e-324, 45.0, 0.01]))
        lon = _near(rng, rng.choice([0.0, -0.0, 180.0, 360.0, 359.9999999, 0.0000001, 179.99999, 90.0]))
    elif r < 0.7:
        # A simulator coordinate on a tie of the fourth decimal, for the rounding.
        n = rng.randint(0, 3_240_000_000)
        lat = float(Fraction(2 * n + 1, 20000) / 3600)
        n = rng.randint(0, 12_960_000_000)
        lon = float(Fraction(2 * n + 1, 20000) / 3600)
        lat, lon = _near(rng, lat), _near(rng, lon)
    elif r < 0.8:
        lat = _near(rng, rng.choice([2147483520.0, 2147483583.0, 2147483584.0, 2147483647.0,
                                     2147483648.0, 1e9, 3e8, 1e12, 3.4028234663852886e38]))
        lon = _near(rng, rng.choice([2147483520.0 + 360, -2147483648.0, -2147483800.0, 540.0,
                                     -360.0, -0.5, 720.0, 1e9]))
    else:
        bits_lat = rng.getrandbits(64)
        lat = struct.unpack("<d", struct.pack("<Q", bits_lat))[0]
        if lat != lat or abs(lat) == float("inf") or abs(lat) > 1e40:
            lat = rng.uniform(-1000, 1000)
        lon = rng.uniform(-720, 1080)
    return zm.Reference(lat, lon)


# ---------------------------------------------------------------------------
# Cases.

def hx(b: bytes) -> str:
    return b.hex()


class Case:
    __slots__ = ("request", "label", "expect")

    def __init__(self, request: str, label: str, expect: str):
        self.request = request
        self.label = label
        self.expect = expect


def model_reply(fn, ref: zm.Reference) -> str:
    try:
        texts = fn()
    except zm.ModelError as e:
        msg = "*" if e.message is None else e.message.hex()
        return f"ERR\t{e.kind}\t{msg}\t{zm.double_hex(ref.latitude)}\t{zm.double_hex(ref.longitude)}"
    return "\t".join(["OK"] + [t.hex() for t in texts] +
                     [zm.double_hex(ref.latitude), zm.double_hex(ref.longitude)])


def conversion_case(style, lat, lath, lon, lonh, sep, ref) -> Case:
    req = "\t".join(["C", "ss" if style == "ddmmss" else "mm",
                     hx(lat[0]), hx(lat[1]), hx(lat[2]), hx(lath),
                     hx(lon[0]), hx(lon[1]), hx(lon[2]), hx(lonh), hx(sep),
                     zm.double_hex(ref.latitude), zm.double_hex(ref.longitude)])
    label = (f"Convert {style} lat={[t for t in lat]} {lath!r} lon={[t for t in lon]} {lonh!r} "
             f"sep={sep!r} ref=({float(ref.latitude)!r}, {float(ref.longitude)!r})")
    expect = model_reply(lambda: zm.convert_position(style, lat[0], lat[1], lat[2], lath,
                                                     lon[0], lon[1], lon[2], lonh, ref, sep), ref)
    return Case(req, label, expect)


def offset_case(unit, dist, brg, lath, sep, ref) -> Case:
    req = "\t".join(["O", unit, hx(dist), hx(brg), hx(lath), hx(sep),
                     zm.double_hex(ref.latitude), zm.double_hex(ref.longitude)])
    label = (f"Offset unit={unit} dist={dist!r} brg={brg!r} latH={lath!r} sep={sep!r} "
             f"ref=({float(ref.latitude)!r}, {float(ref.longitude)!r})")
    expect = model_reply(lambda: zm.offset_position(unit, dist, brg, lath, ref, sep), ref)
    return Case(req, label, expect)


def parse_case(text: bytes, sep: bytes) -> Case:
    req = "\t".join(["P", hx(text), hx(sep)])
    try:
        expect = "OK\t" + zm.ext_hex(zm.parse_number(text, sep))
    except zm.ModelError as e:
        expect = f"ERR\t{e.kind}\t{e.message.hex()}"
    return Case(req, f"ParseNumber {text!r} sep={sep!r}", expect)


def format_case(x: np.longdouble, sep: bytes) -> Case:
    h = zm.ext_hex(x)
    req = "\t".join(["F", h, hx(sep)])
    return Case(req, f"FormatFixed4 {h} ({x!r}) sep={sep!r}", "OK\t" + zm.format_fixed4(x, sep).hex())


def int_case(v: int) -> Case:
    return Case(f"I\t{v}", f"IntToStr {v}", "OK\t" + zm.int_to_str(v).hex())


def format_value(rng: random.Random) -> np.longdouble:
    """An extended value chosen to stress the fixed format."""
    r = rng.random()
    sign = rng.choice([1, -1])
    if r < 0.2:
        # Random value of any everyday magnitude, double or extended.
        v = rng.uniform(1, 10) * 10.0 ** rng.randint(-8, 22)
        x = zm.X(np.float64(v)) if rng.random() < 0.5 else zm.ext_from_fraction(
            Fraction(v) + Fraction(rng.getrandbits(40), 10 ** rng.randint(12, 30)))
    elif r < 0.4:
        # A decimal whose first dropped digit is 5: a tie in the 18-digit form when short.
        intd = digits(rng, 1, rng.choice([1, 4, 8, 11, 12, 13, 14, 15, 16]))
        fr = digits(rng, 0, 6)
        text = intd + fr
        keep = min(15, len(intd.lstrip("0") or "0") + 4) if intd.strip("0") else 4
        # put the 5 right after the last kept digit
        full = (intd + "." + fr + "0" * 20)
        cut = full.index(".") + 1 + 4 if keep == len(intd.lstrip("0") or "0") + 4 else keep + (len(intd) - len(intd.lstrip("0")))
        full = full.replace(".", "")
        pos = cut - 1 if "." not in full else cut
        dec = full[:pos] + "5" + digits(rng, 0, 3) if rng.random() < 0.3 else full[:pos] + "5"
        value = Fraction(int(dec)) / Fraction(10) ** (pos + 1 - len(intd))
        x = zm.ext_from_fraction(value)
        del text
    elif r < 0.55:
        # 18-digit rounding carries into the kept digits: d.dddd4999...9xx
        intd = str(rng.randint(0, 10 ** rng.randint(0, 10)))
        nines = rng.randint(10, 16)
        dec = intd + digits(rng, 4, 4) + "4" + "9" * nines + digits(rng, 1, 4)
        value = Fraction(int(dec)) / Fraction(10) ** (len(dec) - len(intd))
        x = zm.ext_from_fraction(value)
    elif r < 0.65:
        # Around the switch to scientific form.
        value = Fraction(10 ** 15) - Fraction(rng.randint(-10 ** 5, 10 ** 5), 10 ** rng.randint(0, 6))
        x = zm.ext_from_fraction(value * rng.choice([1, 1, 10, 1000, 10 ** 20]))
    elif r < 0.75:
        # Anything from random bits: subnormals, huge, NaN and infinities.
        raw = rng.getrandbits(80)
        if rng.random() < 0.5:
            raw |= 1 << 63                        # keep the integer bit set (a valid encoding)
        exp = (raw >> 64) & 0x7FFF
        if exp not in (0, 0x7FFF) and not raw & (1 << 63):
            raw |= 1 << 63
        x = zm.ext_from_hex(f"{raw:020x}")
        if exp == 0x7FFF and rng.random() < 0.7:
            x = np.longdouble(np.inf) if rng.random() < 0.5 else np.longdouble(np.nan)
        if exp == 0 and raw & (1 << 63):
            x = zm.ext_from_hex(f"{raw & ~(1 << 63):020x}")  # pseudo-denormals are not produced
        return x
    elif r < 0.85:
        # Tiny values around the last decimal.
        value = Fraction(rng.randint(1, 10 ** 6), 10 ** rng.randint(4, 12))
        x = zm.ext_from_fraction(value)
    else:
        # Exact dyadic ties in doubles: odd multiples of 1/32 have a 5 in the fifth decimal.
        x = zm.X(np.float64((2 * rng.randint(0, 10 ** 9) + 1) / 32.0))
    return x * np.longdouble(sign)


def fixed_cases(table: list) -> tuple[list[Case], list[str]]:
    """The table of known answers first, so a broken build fails loudly, then the
    fixed cases the table cannot hold (references set directly, no unit, separators).
    Also returns the table cases where the model itself disagrees with the table."""
    cases = []
    model_wrong = []
    ref = zm.Reference()
    for k in table:
        kind, a = known_answers.entry(k)
        before = ref.copy()
        if kind == "convert":
            style, latd, latm, lats, lath, lond, lonm, lons, lonh = a
            cases.append(conversion_case(style, [latd, latm, lats], lath, [lond, lonm, lons], lonh,
                                         b".", ref))
        else:
            unit, dist, brg, lath = a
            cases.append(offset_case(unit, dist, brg, lath, b".", ref))
        got = known_answers.run_model(k, before)
        if got != k.expected:
            model_wrong.append(f"{k.where}: model {got!r}, table {k.expected!r}")
    for lat, lath, lon, lonh, style in (
            (["1", "0", "x"], "N", ["2", "0", "y"], "E", "ddmmmm"),
            (["", "0", "0"], "N", ["0", "0", "0"], "E", "ddmmss"),
            (["a", "0", "b"], "N", ["0", "0", "0"], "E", "ddmmss"),
            (["1,5", "0", "0"], "N", ["0", "0", "0"], "E", "ddmmmm")):
        r = zm.Reference()
        cases.append(conversion_case(style, [t.encode() for t in lat], lath.encode(),
                                     [t.encode() for t in lon], lonh.encode(), b".", r))
    r = zm.Reference()
    cases.append(conversion_case("ddmmmm", [b"1,5", b"0", b"0"], b"N", [b"0", b"0", b"0"], b"E", b",", r))
    r = zm.Reference(0.0, 360.0)
    cases.append(offset_case("nm", b"0", b"0", b"N", b".", r))
    cases.append(offset_case("nm", b"d", b"b", b"N", b".", zm.Reference()))
    cases.append(offset_case("none", b"1", b"1", b"N", b".", zm.Reference()))
    cases.append(offset_case("none", b"x", b"1", b"N", b".", zm.Reference()))
    return cases, model_wrong


def _near_double_midpoint(x: np.ndarray, within: int) -> np.ndarray:
    """Mask of extended values within `within` extended ulps of a midpoint between
    two doubles: there, one extended ulp of error anywhere before the rounding
    changes the stored double."""
    d = x.astype(np.float64).astype(np.longdouble)
    resid = np.abs(x - d)
    mant, exp = np.frexp(x)
    ext_ulp = np.ldexp(np.ones_like(x), exp - 64)
    half_double_ulp = np.ldexp(np.ones_like(x), exp - 54)
    return (np.abs(resid - half_double_ulp) <= within * ext_ulp) & (x != 0)


def _exact_single_text(v: np.float32) -> bytes:
    return exact_decimal(Fraction(float(v)), False).encode()


def sensitive_pool(seed: int, size: int = 200000) -> tuple[list, list]:
    """Inputs whose results sit on a knife edge of double rounding, found by a
    vectorised search: conversions whose latitude sum, and feet/metres distances
    whose nautical miles, land within a few extended ulps of a double midpoint."""
    g = np.random.default_rng(seed)
    L = np.longdouble
    d = g.uniform(-200, 200, size).astype(np.float32)
    m = g.uniform(0, 60, size).astype(np.float32)
    sec = g.uniform(0, 60, size).astype(np.float32)
    sec[: size // 2] = 0
    total = (m.astype(L) * zm.C_1_60 + d.astype(L)) + sec.astype(L) * zm.C_1_3600
    hit = np.nonzero(_near_double_midpoint(total, 8))[0]
    conv = [(_exact_single_text(d[i]), _exact_single_text(m[i]), _exact_single_text(sec[i])) for i in hit]

    dist = g.uniform(0, 2e6, size) * 10.0 ** g.integers(-3, 4, size)
    offs = []
    for unit, c in (("feet", zm.C_1_6080), ("metres", zm.C_1_1852)):
        nm = dist.astype(L) * c
        for i in np.nonzero(_near_double_midpoint(nm, 3))[0]:
            offs.append((unit, exact_decimal(Fraction(float(dist[i])), False).encode()))
    return conv, offs


def random_cases(rng: random.Random, n: int) -> list[Case]:
    cases = []
    ref = zm.Reference()
    edge_conv, edge_offs = sensitive_pool(rng.getrandbits(32))
    while len(cases) < n:
        sep = rng.choice(SEPARATORS)
        kind = rng.random()
        if kind < 0.03 and sep == b".":
            # Knife-edge inputs from the search above.
            if rng.random() < 0.5:
                lat = rng.choice(edge_conv)
                lon = rng.choice(edge_conv)
                style = "ddmmss" if lat[2] != b"0" or lon[2] != b"0" or rng.random() < 0.5 else "ddmmmm"
                cases.append(conversion_case(style, list(lat), rng.choice(LAT_HEMIS), list(lon),
                                             rng.choice(LON_HEMIS), sep, ref))
            else:
                unit, dist = rng.choice(edge_offs)
                cases.append(offset_case(unit, dist, bearing_text(rng, sep), rng.choice(LAT_HEMIS),
                                         sep, ref.copy()))
            continue
        if kind < 0.06:
            cases.append(parse_case(rng.choice([boundary_text, nasty])(rng, sep), sep))
            continue
        if kind < 0.12:
            cases.append(format_case(format_value(rng), sep))
            continue
        if kind < 0.125:
            cases.append(int_case(rng.choice([0, -1, 1, 2 ** 31 - 1, -2 ** 31, rng.randint(-2 ** 31, 2 ** 31 - 1)])))
            continue
        if kind < 0.14:
            # Signs of zero survive into the stored reference.
            style = rng.choice(["ddmmss", "ddmmmm"])
            z = lambda: rng.choice(ZERO_TEXTS).replace(b".", sep or b".")
            cases.append(conversion_case(style, [z(), z(), z()], rng.choice(LAT_HEMIS),
                                         [z(), z(), z()], rng.choice(LON_HEMIS), sep, ref))
            continue
        if kind < 0.45 * 0.86 + 0.14:
            style = rng.choice(["ddmmss", "ddmmmm"])
            hostile = rng.random() < 0.3
            if style == "ddmmss":
                lat = [angle_text(rng, sep, 90, 2) if not hostile or rng.random() < 0.5 else nasty(rng, sep),
                       angle_text(rng, sep, 59, 1), angle_text(rng, sep, 59, 4)]
                lon = [angle_text(rng, sep, 180, 2), angle_text(rng, sep, 59, 1),
                       angle_text(rng, sep, 59, 4) if not hostile else nasty(rng, sep)]
            else:
                lat = [angle_text(rng, sep, 90, 1), angle_text(rng, sep, 59, 6),
                       nasty(rng, sep) if rng.random() < 0.3 else b"0"]
                lon = [angle_text(rng, sep, 180, 1), angle_text(rng, sep, 59, 6),
                       nasty(rng, sep) if rng.random() < 0.3 else b"0"]
            if rng.random() < 0.1:
                ref = random_reference(rng)
            # The chain: a successful conversion becomes the next reference.
            cases.append(conversion_case(style, lat, rng.choice(LAT_HEMIS), lon, rng.choice(LON_HEMIS),
                                         sep, ref))
        else:
            if rng.random() < 0.3:
                ref = random_reference(rng)
            unit = rng.choice(["nm", "nm", "feet", "metres", "metres", "feet", "none"])
            cases.append(offset_case(unit, distance_text(rng, sep, unit), bearing_text(rng, sep),
                                     rng.choice(LAT_HEMIS), sep, ref.copy()))
    return cases


# ---------------------------------------------------------------------------

def decode_reply(line: str) -> str:
    """Human-readable form of a reply line."""
    f = line.split("\t")
    out = [f[0]]
    for x in f[1:]:
        if len(x) == 16 and f[0] in ("OK", "ERR"):
            try:
                out.append(f"{zm.double_from_hex(x)!r}")
                continue
            except ValueError:
                pass
        try:
            out.append(repr(bytes.fromhex(x).decode("utf-8", "backslashreplace")))
        except ValueError:
            out.append(x)
    return " ".join(out)


def matches(expect: str, got: str) -> bool:
    if expect == got:
        return True
    e, g = expect.split("\t"), got.split("\t")
    # A message the model does not pin down ("*") matches any message of that kind.
    return (len(e) == len(g) == 5 and e[0] == g[0] == "ERR" and e[2] == "*"
            and e[1] == g[1] and e[3:] == g[3:])


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--cli", required=True, help="path of the calc_cli executable")
    ap.add_argument("--emulator", default="",
                    help="command that runs it, e.g. 'qemu-aarch64 -L /usr/aarch64-linux-gnu' or 'wine64'")
    ap.add_argument("--cases", type=int, default=100000, help="number of random cases")
    ap.add_argument("--seed", type=int, default=20240601)
    ap.add_argument("--show", type=int, default=40, help="mismatches to print in full")
    ap.add_argument("--known-answers", default=known_answers.DEFAULT_PATH)
    args = ap.parse_args()

    zm.selftest()
    t0 = time.time()
    rng = random.Random(args.seed)
    fixed, model_wrong = fixed_cases(known_answers.load(args.known_answers))
    for line in model_wrong:
        print("MODEL DISAGREES WITH THE TABLE " + line)
    cases = fixed + random_cases(rng, args.cases)
    t1 = time.time()
    proc = subprocess.run(shlex.split(args.emulator) + [args.cli], input="".join(c.request + "\n" for c in cases),
                          capture_output=True, text=True, check=False)
    t2 = time.time()
    if proc.returncode != 0:
        print(f"calc_cli exited with {proc.returncode}: {proc.stderr}")
        return 1
    replies = proc.stdout.split("\n")
    if replies and replies[-1] == "":
        replies.pop()
    if len(replies) != len(cases):
        print(f"calc_cli gave {len(replies)} replies for {len(cases)} requests")
        return 1

    kinds = Counter()
    bad = 0
    bad_kinds = Counter()
    for c, got in zip(cases, replies):
        kinds[c.request[0] + ":" + c.expect.split("\t")[1 if c.expect.startswith("ERR") else 0]] += 1
        if not matches(c.expect, got):
            bad += 1
            bad_kinds[c.request[0] + ":" + got.split("\t")[0] + "/" + c.expect.split("\t")[0]] += 1
            if bad <= args.show:
                print(f"MISMATCH {c.label}\n  model:   {decode_reply(c.expect)}\n  library: {decode_reply(got)}")
    print(f"cases: {len(cases)} (seed {args.seed}); outcomes: "
          + ", ".join(f"{k}={v}" for k, v in sorted(kinds.items())))
    if bad:
        print("mismatch kinds: " + ", ".join(f"{k}={v}" for k, v in sorted(bad_kinds.items())))
    print(f"model {t1 - t0:.1f}s, library {t2 - t1:.1f}s")
    print(f"{len(cases) - bad} passed, {bad} failed")
    return 1 if bad or model_wrong else 0


if __name__ == "__main__":
    sys.exit(main())
