"""Independent executable model of the calculator's arithmetic.

Written separately from the C++ library so the two can be compared result for
result. Every value is held in the width the program holds it in:

  * extended  -> np.longdouble (x87 80-bit on x86-64 Linux; numpy's arithmetic on
                 it compiles to x87 instructions, round to nearest even, 64-bit
                 significand)
  * double    -> np.float64
  * single    -> np.float32

Rounding from extended to double or single is done by numpy's casts, which are
plain C casts from long double and so round once, directly from the extended
value (checked in selftest()).

Texts are handled as bytes so that multi-byte decimal separators and stray bytes
behave exactly like in the library, which works on UTF-8 std::string.

Run with Debian's /usr/bin/python3 (python3-numpy).
"""

from __future__ import annotations

import math
import struct
import sys
from fractions import Fraction

import numpy as np

# Exact decimals of extended values run to thousands of digits.
if hasattr(sys, "set_int_max_str_digits"):
    sys.set_int_max_str_digits(0)

L = np.longdouble
F64 = np.float64
F32 = np.float32

if np.finfo(L).nmant != 63 or np.finfo(L).maxexp != 16384:
    raise SystemExit("zavmodel needs np.longdouble to be the x87 80-bit format")


# ---------------------------------------------------------------------------
# Errors: the class names match the C++ exception classes, so the harness can
# compare the kind of failure as well as its message.

class ModelError(Exception):
    kind = "Exception"

    def __init__(self, message: bytes | None):
        super().__init__(message)
        self.message = message  # None: message text not modelled, compare kind only


class ConvertError(ModelError):
    kind = "EConvertError"


class OverflowErr(ModelError):
    kind = "EOverflow"

    def __init__(self):
        super().__init__(b"Floating point overflow")


class InvalidOpErr(ModelError):
    kind = "EInvalidOp"

    def __init__(self):
        super().__init__(b"Invalid floating point operation")


class ZeroDivideErr(ModelError):
    kind = "EZeroDivide"

    def __init__(self):
        super().__init__(b"Floating point division by zero")


class NoUnitError(ModelError):
    kind = "Exception"

    def __init__(self):
        # The library's wording for this case is its own choice; only the kind of
        # failure and where it happens are modelled.
        super().__init__(None)


# ---------------------------------------------------------------------------
# Exact construction and decomposition of extended values.

_EXT_MANT_BITS = 64
_EXT_MIN_Q = -16445          # exponent of the smallest subnormal, 2**-16445
_EXT_LIMIT = 1 << 16384      # first power of two past the largest finite value


def _ext_from_int_exp(m: int, q: int) -> np.longdouble:
    """The extended value m * 2**q; m < 2**64 and the value must be representable."""
    assert 0 <= m < (1 << 64)
    hi, lo = divmod(m, 1 << 32)
    # Both halves are below 2**32, so each float and each longdouble step is exact.
    v = L(float(hi)) * L(4294967296.0) + L(float(lo))
    assert v.dtype == L
    r = np.ldexp(v, q)
    assert r.dtype == L
    return r


def _round_half_even_div(n: int, d: int) -> int:
    q, r = divmod(n, d)
    if 2 * r > d or (2 * r == d and q & 1):
        q += 1
    return q


def ext_from_fraction(v: Fraction) -> np.longdouble | None:
    """Nearest extended to v (ties to even), subnormals included; None on overflow."""
    if v == 0:
        return L(0.0)
    neg = v < 0
    n, d = abs(v.numerator), v.denominator
    # k = floor(log2(n/d))
    k = n.bit_length() - d.bit_length()
    if (n << max(0, -k)) < (d << max(0, k)):
        k -= 1
    q = max(k - (_EXT_MANT_BITS - 1), _EXT_MIN_Q)
    if q >= 0:
        m = _round_half_even_div(n, d << q)
    else:
        m = _round_half_even_div(n << -q, d)
    if m == (1 << 64):
        m >>= 1
        q += 1
    if q >= 0 and (m << q) >= _EXT_LIMIT:
        return None
    r = _ext_from_int_exp(m, q)
    return -r if neg else r


def ext_to_fraction(x) -> Fraction:
    """Exact rational value of a finite extended (or double/single) value."""
    x = L(x) if not isinstance(x, np.longdouble) else x
    if not np.isfinite(x):
        raise ValueError("not finite")
    if x == 0:
        return Fraction(0)
    mant, exp = np.frexp(x)          # mant in [0.5, 1), exact
    m = np.ldexp(abs(mant), 64)      # integer below 2**64, exact
    hi = np.floor(m / L(4294967296.0))
    lo = m - hi * L(4294967296.0)
    mi = int(float(hi)) * 4294967296 + int(float(lo))
    val = Fraction(mi) * (Fraction(2) ** (int(exp) - 64))
    return -val if mant < 0 else val


# Nearest extended values of the reciprocals. One IEEE division of two exact
# operands is correctly rounded, so L(1)/L(60) must give the same bits; selftest()
# checks that.
C_1_60 = ext_from_fraction(Fraction(1, 60))
C_1_3600 = ext_from_fraction(Fraction(1, 3600))
C_1_6080 = ext_from_fraction(Fraction(1, 6080))
C_1_1852 = ext_from_fraction(Fraction(1, 1852))
DEGREES_PER_RADIAN = F64(57.2957795)   # Python's float() of a literal is correctly rounded
X_DPR = L(DEGREES_PER_RADIAN)

X0 = L(0.0)
X_HALF = L(0.5)
X60 = L(60.0)
X180 = L(180.0)
X360 = L(360.0)
X3600 = L(3600.0)


# ---------------------------------------------------------------------------
# Rounding to the storage widths, with the overflow condition.

def _chk(v):
    assert v.dtype == L, v.dtype
    return v


def to_double(x) -> np.float64:
    x = _chk(x)
    with np.errstate(over="ignore"):
        r = np.array([x], dtype=L).astype(F64)[0]
    if np.isinf(r) and np.isfinite(x):
        raise OverflowErr()
    return r


def to_single(x) -> np.float32:
    x = _chk(x)
    with np.errstate(over="ignore"):
        r = np.array([x], dtype=L).astype(F32)[0]
    if np.isinf(r) and np.isfinite(x):
        raise OverflowErr()
    return r


def trunc_int32(x) -> int:
    """Float to whole number, truncating; out of the 32-bit range is an invalid op."""
    if not np.isfinite(x):
        raise InvalidOpErr()
    t = int(ext_to_fraction(L(x)))   # int() of a Fraction truncates toward zero
    if not (-(1 << 31) <= t < (1 << 31)):
        raise InvalidOpErr()
    return t


def X(v) -> np.longdouble:
    """Widen a double/single/int to extended exactly."""
    if isinstance(v, int):
        return ext_from_fraction(Fraction(v))
    r = np.array([v]).astype(L)[0]
    return r


# ---------------------------------------------------------------------------
# Number text.

_DIGITS = b"0123456789"


def convert_error(text: bytes) -> ConvertError:
    return ConvertError(b"'" + text + b"' is not a valid floating point value")


def parse_number(text: bytes, sep: bytes = b".") -> np.longdouble:
    """Text to extended; raises ConvertError like the program's text-to-float."""
    n = len(text)
    i = 0
    while i < n and text[i] == 0x20:
        i += 1
    neg = False
    if i < n and text[i] in b"+-":
        neg = text[i] == 0x2D
        i += 1
    s = i
    while i < n and text[i] in _DIGITS:
        i += 1
    int_digits = text[s:i]
    frac_digits = b""
    if sep and text.startswith(sep, i):
        i += len(sep)
        s = i
        while i < n and text[i] in _DIGITS:
            i += 1
        frac_digits = text[s:i]
    if not int_digits and not frac_digits:
        raise convert_error(text)
    exp = 0
    if i < n and text[i] in b"Ee":
        i += 1
        eneg = False
        if i < n and text[i] in b"+-":
            eneg = text[i] == 0x2D
            i += 1
        s = i
        while i < n and text[i] in _DIGITS:
            i += 1
        if s == i:
            raise convert_error(text)
        exp = int(text[s:i])
        if eneg:
            exp = -exp
    while i < n and text[i] == 0x20:
        i += 1
    if i != n:
        raise convert_error(text)

    digits = (int_digits + frac_digits).lstrip(b"0")
    if not digits:
        return -L(0.0) if neg else L(0.0)
    mant = int(digits)
    e10 = exp - len(frac_digits)
    # Decimal magnitude: mant * 10**e10 lies in [10**(mag-1), 10**mag).
    mag = len(digits) + e10
    if mag > 4935:                   # certainly beyond 1.19e4932
        raise convert_error(text)
    if mag < -4952:                  # certainly below half the least subnormal (1.8e-4951)
        return -L(0.0) if neg else L(0.0)
    v = Fraction(mant) * Fraction(10) ** e10
    r = ext_from_fraction(v)
    if r is None:
        raise convert_error(text)
    return -r if neg else r


def _decimal18(x) -> tuple[int, int]:
    """(digits, e): |x| ~ digits * 10**(e - 17), digits with exactly 18 digits,
    nearest, ties to even."""
    v = abs(ext_to_fraction(x))
    # e = floor(log10(v))
    e = len(str(v.numerator)) - len(str(v.denominator))
    while Fraction(10) ** e > v:
        e -= 1
    while Fraction(10) ** (e + 1) <= v:
        e += 1
    scaled = v / (Fraction(10) ** (e - 17))
    dg = _round_half_even_div(scaled.numerator, scaled.denominator)
    if dg == 10 ** 18:
        dg = 10 ** 17
        e += 1
    return dg, e


def format_fixed4(x, sep: bytes = b".") -> bytes:
    """Fixed format, precision 15, 4 decimals."""
    x = L(x) if not isinstance(x, np.longdouble) else x
    if np.isnan(x):
        return b"NAN"
    if np.isinf(x):
        return b"INF" if x > 0 else b"-INF"
    zero = b"0" + sep + b"0000"
    if x == 0:
        return zero
    neg = x < 0
    dg, e = _decimal18(x)
    keep = min(15, e + 1 + 4)
    if keep < 0:
        return zero
    drop = 18 - keep
    q, r = divmod(dg, 10 ** drop)
    if 2 * r >= 10 ** drop:          # half away from zero, on the magnitude
        q += 1
    if q == 0:
        return zero
    s = e - 17 + drop                # value = q * 10**s
    sign = b"-" if neg else b""
    qs = str(q)
    int_digits = len(qs) + s
    if int_digits > 15:
        ds = qs.rstrip("0")
        exp10 = len(qs) - 1 + s
        mant = ds[0].encode() + (sep + ds[1:].encode() if len(ds) > 1 else b"")
        return sign + mant + b"E" + str(exp10).encode()
    assert s >= -4
    fixed = str(q * 10 ** (s + 4)).rjust(5, "0")
    return sign + fixed[:-4].encode() + sep + fixed[-4:].encode()


def int_to_str(v: int) -> bytes:
    return str(int(v)).encode()


# ---------------------------------------------------------------------------
# The two calculations.

class Reference:
    """The remembered position: two doubles."""

    def __init__(self, latitude=0.0, longitude=0.0):
        self.latitude = F64(latitude)
        self.longitude = F64(longitude)

    def copy(self):
        return Reference(self.latitude, self.longitude)


def _parse_single(text: bytes, sep: bytes) -> np.float32:
    return to_single(parse_number(text, sep))


def _parse_double(text: bytes, sep: bytes) -> np.float64:
    return to_double(parse_number(text, sep))


def convert_position(style: str, lat_d: bytes, lat_m: bytes, lat_s: bytes, lat_h: bytes,
                     lon_d: bytes, lon_m: bytes, lon_s: bytes, lon_h: bytes,
                     ref: Reference, sep: bytes = b".") -> tuple[bytes, bytes]:
    """style 'ddmmss' or 'ddmmmm'. Updates ref only on success."""
    ld = _parse_single(lat_d, sep)
    od = _parse_single(lon_d, sep)
    lm = _parse_single(lat_m, sep)
    om = _parse_single(lon_m, sep)
    if style == "ddmmss":
        ls = _parse_single(lat_s, sep)
        os_ = _parse_single(lon_s, sep)
    else:
        ls = F32(0.0)
        os_ = F32(0.0)

    lat = to_double(_chk((X(lm) * C_1_60 + X(ld)) + X(ls) * C_1_3600))
    lon = to_double(_chk((X(om) * C_1_60 + X(od)) + X(os_) * C_1_3600))
    if lon_h == b"W":
        lon = to_double(_chk(X360 - X(lon)))

    sim_lon = to_double(_chk(X(lon) * X3600))
    if sim_lon == F64(1296000.0):
        sim_lon = F64(0.0)
    magnitude = to_double(_chk(X(lat) * X3600))
    if lat_h == b"N":
        sim_lat = magnitude
    else:
        sim_lat = to_double(_chk(X0 - X(magnitude)))

    out = (format_fixed4(X(sim_lat), sep), format_fixed4(X(sim_lon), sep))
    ref.latitude = lat
    ref.longitude = lon
    return out


def _dms(value: np.float32) -> tuple[int, int, np.float64]:
    """Whole degrees, whole minutes and double seconds of a single-precision angle."""
    deg = trunc_int32(value)
    xv = X(value)
    minutes = trunc_int32(_chk((xv - X(deg)) * X60))
    seconds = to_double(_chk(xv * X3600 - (X(deg) * X3600 + X(minutes) * X60)))
    return deg, minutes, seconds


def offset_position(unit: str, distance: bytes, bearing: bytes, lat_h: bytes,
                    ref: Reference, sep: bytes = b".") -> tuple[bytes, ...]:
    """unit: 'none', 'feet', 'metres' or 'nm'. Never changes ref."""
    D = _parse_double(distance, sep)
    B = _parse_double(bearing, sep)
    if unit == "feet":
        nm = to_double(_chk(X(D) * C_1_6080))
    elif unit == "metres":
        nm = to_double(_chk(X(D) * C_1_1852))
    elif unit == "nm":
        nm = D
    else:
        raise NoUnitError()

    r = to_double(_chk(X(B) / X_DPR))
    sin_r = F64(math.sin(float(r)))   # glibc sin/cos on a double, as the library uses
    cos_r = F64(math.cos(float(r)))
    east = to_double(_chk(X(sin_r) * X(nm)))
    d_lat = to_double(_chk((X(cos_r) * C_1_60) * X(nm)))
    south = lat_h == b"S"
    if south:
        d_lat = -d_lat

    ref_lat = X(ref.latitude)
    mid = to_double(_chk(X(d_lat) * X_HALF + ref_lat))
    arg = to_double(_chk(X(mid) / X_DPR))
    cos_mid = F64(math.cos(float(arg)))
    if cos_mid == 0:
        raise InvalidOpErr() if east == 0 else ZeroDivideErr()
    d_lon = to_double(_chk((X(east) / X(cos_mid)) * C_1_60))
    new_lat = to_double(_chk(ref_lat + X(d_lat)))

    a = to_single(_chk(abs(X(new_lat))))
    lat_deg, lat_min, lat_sec = _dms(a)

    if south:
        new_lat = -new_lat
    lat_letter = b"N" if to_single(X(new_lat)) >= 0 else b"S"

    new_lon = to_double(_chk(X(ref.longitude) + X(d_lon)))
    if new_lon > 360:
        new_lon = to_double(_chk(X(new_lon) - X360))
    if new_lon < 0:
        new_lon = to_double(_chk(X(new_lon) + X360))

    if new_lon > 180:
        v = to_single(_chk(X360 - X(new_lon)))
        lon_letter = b"W"
    else:
        v = to_single(X(new_lon))
        lon_letter = b"E"
    lon_deg, lon_min, lon_sec = _dms(v)

    sim_lat = to_double(_chk(X(new_lat) * X3600))
    sim_lon = to_double(_chk(X(new_lon) * X3600))

    return (format_fixed4(X(sim_lat), sep), format_fixed4(X(sim_lon), sep),
            int_to_str(lat_deg), int_to_str(lat_min), format_fixed4(X(lat_sec), sep),
            int_to_str(lon_deg), int_to_str(lon_min), format_fixed4(X(lon_sec), sep),
            lat_letter, lon_letter)


# ---------------------------------------------------------------------------

def ext_hex(x) -> str:
    """Sign/exponent then significand, as 20 hex digits (big-endian)."""
    return np.array([x], dtype=L).tobytes()[:10][::-1].hex()


def ext_from_hex(h: str) -> np.longdouble:
    raw = bytes.fromhex(h)[::-1] + bytes(np.dtype(L).itemsize - 10)
    return np.frombuffer(raw, dtype=L)[0]


def double_hex(v) -> str:
    return struct.pack(">d", float(v)).hex()


def double_from_hex(h: str) -> np.float64:
    return F64(struct.unpack(">d", bytes.fromhex(h))[0])


def selftest() -> None:
    """Checks of the numpy behaviour the model relies on."""
    one = L(1.0)
    # Reciprocal constants: correctly rounded quotient == exact rounding of 1/n.
    for c, n in ((C_1_60, 60), (C_1_3600, 3600), (C_1_6080, 6080), (C_1_1852, 1852)):
        assert c.dtype == L and c == one / L(float(n)), n
        assert abs(ext_to_fraction(c) - Fraction(1, n)) <= Fraction(1, n) * Fraction(1, 2 ** 64)
    # Casts from extended round once: 1 + 2**-24 + 2**-60 goes up in single,
    # whereas going through double would tie and round down to 1.
    x = one + np.ldexp(one, -24) + np.ldexp(one, -60)
    assert to_single(x) == F32(1.0) + F32(2.0 ** -23)
    y = one + np.ldexp(one, -53) + np.ldexp(one, -63)
    assert to_double(y) == 1.0 + 2.0 ** -52
    # Extended arithmetic really is 64-bit: 1 + 2**-63 is representable.
    assert one + np.ldexp(one, -63) != one
    assert (one + np.ldexp(one, -64)) == one
    # Round trip of exact construction.
    for fr in (Fraction(1, 3), Fraction(10) ** 4000, Fraction(1, 10 ** 4940), Fraction(7, 2 ** 16445)):
        e = ext_from_fraction(fr)
        assert e is not None and e.dtype == L
        assert abs(ext_to_fraction(e) - fr) <= fr * Fraction(1, 2 ** 63) or fr < Fraction(1, 2 ** 16380)
    for v in (L(0.0), -L(0.0), np.finfo(L).max, C_1_60, -C_1_3600, np.ldexp(L(1.0), -16445)):
        assert ext_hex(v) == ext_hex(ext_from_hex(ext_hex(v)))
        assert ext_from_hex(ext_hex(v)) == v
    assert ext_hex(L(1.0)) == "3fff8000000000000000"
    assert ext_from_fraction(Fraction(2) ** 16384) is None
    assert ext_from_fraction(Fraction(2) ** 16384 - Fraction(2) ** 16319) is None
    assert ext_from_fraction(Fraction(2) ** 16384 - Fraction(2) ** 16319 - 1) == np.finfo(L).max


if __name__ == "__main__":
    selftest()
    print("zavmodel selftest ok")
