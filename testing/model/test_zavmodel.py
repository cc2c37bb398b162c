"""Known-answer tests for the model itself, before it is trusted as a reference.

The model must reproduce every case of testing/known_answers.tsv character for
character, and the checks below of what the table cannot say (references left
behind, error kinds, number texts).
Run: /usr/bin/python3 test_zavmodel.py [--known-answers PATH]
"""

import argparse
import os
import sys
from fractions import Fraction

import numpy as np

sys.dont_write_bytecode = True   # keep the source tree free of __pycache__
import zavmodel as zm  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))
import known_answers  # noqa: E402

ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
ap.add_argument("--known-answers", default=known_answers.DEFAULT_PATH)
args = ap.parse_args()

passed = 0
failed = 0


def check(name, got, want):
    global passed, failed
    if got == want:
        passed += 1
    else:
        failed += 1
        print(f"FAIL {name}: got {got!r}, want {want!r}")


# Offset results come in the order the window writes them: simulator latitude and
# longitude, latitude d/m/s, longitude d/m/s, then the two letters.
def b(*texts):
    return tuple(t.encode() for t in texts)


def conv(style, lat, lath, lon, lonh, ref, sep="."):
    """lat/lon: tuples of texts (deg, min[, sec])."""
    lat = list(lat) + ["0"] * (3 - len(lat))
    lon = list(lon) + ["0"] * (3 - len(lon))
    return zm.convert_position(style, *b(*lat), lath.encode(), *b(*lon), lonh.encode(),
                               ref, sep.encode())


def off(unit, dist, brg, lath, ref):
    return zm.offset_position(unit, dist.encode(), brg.encode(), lath.encode(), ref)


def error_of(fn, *args):
    try:
        fn(*args)
    except zm.ModelError as e:
        return (e.kind, e.message)
    return None


# ---- the table of known answers, in order, one reference as in the window -----
table_ref = zm.Reference()
for case in known_answers.load(args.known_answers):
    check(case.where, known_answers.run_model(case, table_ref), case.expected)

# ---- what the table cannot say ------------------------------------------------
greenwich = zm.Reference()
conv("ddmmss", ("51", "28", "40"), "N", ("0", "0", "5.31"), "W", greenwich)
check("greenwich ref lat", abs(Fraction(float(greenwich.latitude)) - (51 + Fraction(28, 60) + Fraction(40, 3600))) < Fraction(1, 10 ** 12), True)
check("greenwich ref lon", abs(float(greenwich.longitude) - 359.998525) < 1e-10, True)

r = zm.Reference()
zero_w = zm.Reference()
conv("ddmmss", ("0", "0", "0"), "N", ("0", "0", "0"), "W", zero_w)
check("zero west reference", float(zero_w.longitude), 360.0)
check("seconds not read in DD MM.MM",
      conv("ddmmmm", ("1", "0", "junk"), "N", ("2", "0", "junk"), "E", r), b("3600.0000", "7200.0000"))
check("empty degrees", error_of(conv, "ddmmss", ("", "0", "0"), "N", ("0", "0", "0"), "E", r),
      ("EConvertError", b"'' is not a valid floating point value"))
check("first bad field", error_of(conv, "ddmmss", ("abc", "0", "xyz"), "N", ("0", "0", "0"), "E", r),
      ("EConvertError", b"'abc' is not a valid floating point value"))
check("comma rejected", error_of(conv, "ddmmmm", ("1,5", "0"), "N", ("0", "0"), "E", r),
      ("EConvertError", b"'1,5' is not a valid floating point value"))
check("comma accepted", conv("ddmmmm", ("1,5", "0"), "N", ("0", "0"), "E", r, sep=","),
      b("5400,0000", "0,0000"))
before = (r.latitude, r.longitude)
error_of(conv, "ddmmss", ("5", "x", "0"), "N", ("0", "0", "0"), "E", r)
check("failure keeps reference", (r.latitude, r.longitude), before)

start = zm.Reference()
check("distance reported first", error_of(off, "nm", "d", "b", "N", start),
      ("EConvertError", b"'d' is not a valid floating point value"))
check("bearing reported", error_of(off, "nm", "1", "b", "N", start),
      ("EConvertError", b"'b' is not a valid floating point value"))
check("no unit", error_of(off, "none", "1", "1", "N", start)[0], "Exception")

# ---- number texts -----------------------------------------------------------
for t in ["12", " -3.5 ", "+.5", "5.", "1e3", "1.5E-2", "007", "1e+0004"]:
    check(f"accept {t!r}", isinstance(zm.parse_number(t.encode()), np.longdouble), True)
for t in ["", "   ", ".", "-", "1 2", "1,5", "1.2.3", "1e", "1e+", "e5", "0x10", "inf", "nan",
          "1_000", "\t1", "\uff11", "1e99999", "-1e4933"]:
    check(f"reject {t!r}", error_of(zm.parse_number, t.encode(), b"."),
          ("EConvertError", b"'" + t.encode() + b"' is not a valid floating point value"))
check("0.1 nearest", zm.ext_to_fraction(zm.parse_number(b"0.1")),
      zm.ext_to_fraction(np.longdouble(1.0) / np.longdouble(10.0)))
check("tiny to zero", zm.parse_number(b"1e-5000") == 0, True)
check("largest", zm.parse_number(b"1.18973149535723176502e4932") == np.finfo(np.longdouble).max, True)

check("fixed double rounding", zm.format_fixed4(np.longdouble(0.000049999999999999999998)), b"0.0001")
check("fixed 15 digits", zm.format_fixed4(np.float64(123456789012.34567)), b"123456789012.3460")
check("fixed negative tiny", zm.format_fixed4(np.float64(-0.00004)), b"0.0000")
check("fixed negative zero", zm.format_fixed4(np.float64(-0.0)), b"0.0000")
check("fixed half away", zm.format_fixed4(np.float64(0.5)) + zm.format_fixed4(np.float64(-0.00005)),
      b"0.5000-0.0001")
check("scientific", zm.format_fixed4(np.float64(123456789012345678.0)), b"1.23456789012346E17")
check("scientific round", zm.format_fixed4(np.float64(1e20)), b"1E20")
check("int", zm.int_to_str(-12) + zm.int_to_str(0), b"-120")

print(f"{passed} passed, {failed} failed")
sys.exit(1 if failed else 0)
