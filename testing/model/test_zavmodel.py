"""Known-answer tests for the model itself, before it is trusted as a reference.

The expected texts are hand-checked results of the original program's documented
examples; the model must reproduce every one of them character for character.
Run: /usr/bin/python3 test_zavmodel.py
"""

import sys
from fractions import Fraction

import numpy as np

sys.dont_write_bytecode = True   # keep the source tree free of __pycache__
import zavmodel as zm  # noqa: E402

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


# ---- conversions ----------------------------------------------------------
greenwich = zm.Reference()
check("greenwich", conv("ddmmss", ("51", "28", "40"), "N", ("0", "0", "5.31"), "W", greenwich),
      b("185320.0000", "1295994.6900"))
check("greenwich ref lat", abs(Fraction(float(greenwich.latitude)) - (51 + Fraction(28, 60) + Fraction(40, 3600))) < Fraction(1, 10 ** 12), True)
check("greenwich ref lon", abs(float(greenwich.longitude) - 359.998525) < 1e-10, True)

sydney = zm.Reference()
check("sydney", conv("ddmmmm", ("33", "56.32"), "S", ("151", "10.62"), "E", sydney),
      b("-122179.2000", "544237.2000"))

r = zm.Reference()
check("single minutes", conv("ddmmmm", ("0", "45.6789"), "N", ("0", "0"), "E", r)[0], b"2740.7341")
check("76 minutes", conv("ddmmss", ("12", "34", "56.78"), "N", ("98", "76", "54.32"), "E", r),
      b("45296.7800", "357414.3200"))
check("own signs", conv("ddmmss", ("-10", "30", "0"), "N", ("0", "0", "0"), "E", r)[0], b"-34200.0000")

zero_w = zm.Reference()
check("zero west folds", conv("ddmmss", ("0", "0", "0"), "N", ("0", "0", "0"), "W", zero_w)[1], b"0.0000")
check("zero west reference", float(zero_w.longitude), 360.0)
check("180 west", conv("ddmmss", ("0", "0", "0"), "N", ("180", "0", "0"), "W", r)[1], b"648000.0000")
check("zero south", conv("ddmmss", ("0", "0", "0"), "S", ("0", "0", "0"), "E", r)[0], b"0.0000")
check("blank latitude picker is south", conv("ddmmss", ("1", "0", "0"), " ", ("0", "0", "0"), "E", r)[0],
      b"-3600.0000")
check("lower-case w is east", conv("ddmmss", ("0", "0", "0"), "N", ("1", "0", "0"), "w", r)[1], b"3600.0000")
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

# ---- offsets ----------------------------------------------------------------
check("1 nm east across 0", off("nm", "1", "90", "N", greenwich),
      b("185320.0000", "91.0263", "51", "28", "40.0058", "0", "1", "31.0263", "N", "E"))
check("10000 ft NE", off("feet", "10000", "45", "N", greenwich),
      b("185389.7803", "106.7534", "51", "29", "49.7827", "0", "1", "46.7534", "N", "E"))
check("10000 ft NE, picker S", off("feet", "10000", "45", "S", greenwich),
      b("-185250.2197", "106.7058", "51", "27", "30.2151", "0", "1", "46.7058", "S", "E"))
check("5000 m north, south", off("metres", "5000", "0", "S", sydney),
      b("-122017.2129", "544237.2000", "33", "53", "37.2089", "151", "10", "37.2070", "S", "E"))
check("3 nm 200", off("nm", "3", "200", "S", sydney),
      b("-122348.3447", "544162.9739", "33", "59", "8.3505", "151", "9", "22.9944", "S", "E"))
start = zm.Reference()
check("zero move", off("nm", "0", "0", "N", start),
      b("0.0000", "0.0000", "0", "0", "0.0000", "0", "0", "0.0000", "N", "E"))
check("1 nm south from origin", off("nm", "1", "180", "N", start),
      b("-60.0000", "1296000.0000", "0", "1", "0.0000", "0", "0", "0.0000", "S", "W"))
check("1 nm east from origin", off("nm", "1", "90", "N", start),
      b("0.0000", "60.0000", "0", "0", "0.0000", "0", "1", "0.0000", "S", "E"))
res = off("nm", "0", "0", "N", zero_w)
check("from stored 360", res[1:2] + res[5:8] + res[9:], b("1296000.0000", "0", "0", "0.0000", "W"))
dateline = zm.Reference()
conv("ddmmmm", ("0", "0"), "N", ("179", "59"), "E", dateline)
check("past the date line", off("nm", "60", "90", "N", dateline),
      b("0.0000", "651540.0000", "0", "0", "0.0000", "179", "0", "59.9854", "S", "W"))
tenth = zm.Reference()
conv("ddmmmm", ("0", "0.6"), "N", ("0", "0"), "E", tenth)
check("across the equator", off("nm", "2", "180", "N", tenth),
      b("-84.0000", "1296000.0000", "0", "1", "24.0000", "0", "0", "0.0000", "S", "W"))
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
