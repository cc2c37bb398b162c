"""Exact model of the degrees conversion: simulator arc-seconds to the texts a chart
writes, in Python's decimal arithmetic.

Written apart from the C++ (calc/src/degrees.cpp) so the two can be compared text for
text: here the typed text becomes one exact Decimal, the range checks compare it, the
west side subtracts it from the full circle in a context that traps any inexact step,
and the one rounding is decimal's ROUND_HALF_UP (half away from zero) to 0.0001.

Texts are bytes, as in zavmodel.py, so that multi-byte separators behave exactly as
in the library.
"""

from __future__ import annotations

import decimal
import re
from decimal import Decimal

LATITUDE = "latitude"
LONGITUDE = "longitude"

POLE = Decimal(324000)
HALF_CIRCLE = Decimal(648000)
FULL_CIRCLE = Decimal(1296000)
UNIT = Decimal("0.0001")

# A context wide enough for every value the generator writes, in which any rounding
# is an error: the model's only rounding is the quantize below.
_EXACT = decimal.Context(prec=decimal.MAX_PREC, Emax=decimal.MAX_EMAX, Emin=decimal.MIN_EMIN,
                         traps=[decimal.Inexact, decimal.Rounded, decimal.InvalidOperation,
                                decimal.Overflow, decimal.Underflow])


class FieldError(Exception):
    def __init__(self, field: str, message: bytes):
        super().__init__(field, message)
        self.field = field
        self.message = message


def _grammar(sep: bytes) -> re.Pattern[bytes]:
    """The number grammar of every field: blanks (spaces only), a sign, digits with
    the separator, an exponent, blanks; ASCII digits only."""
    if sep:
        mantissa = rb"(?P<int>[0-9]+)(?:" + re.escape(sep) + rb"(?P<frac>[0-9]*))?|" + re.escape(sep) + \
            rb"(?P<frac2>[0-9]+)"
    else:
        mantissa = rb"(?P<int>[0-9]+)"
    return re.compile(rb" *(?P<sign>[+-]?)(?:" + mantissa + rb")(?:[eE](?P<exp>[+-]?[0-9]+))? *")


def exact_value(text: bytes, sep: bytes) -> tuple[bool, Decimal] | None:
    """(minus sign typed, |value|) for a text in the grammar; None if it is not a
    number. A magnitude of 10^7 or more comes back as 10^7 (past every range)."""
    m = _grammar(sep).fullmatch(text)
    if m is None:
        return None
    negative = m.group("sign") == b"-"
    groups = m.groupdict()
    integer = groups["int"] or b""
    fraction = groups.get("frac") or groups.get("frac2") or b""
    exponent = int(m.group("exp") or b"0")
    digits = (integer + fraction).lstrip(b"0")
    if not digits:
        return negative, Decimal(0)
    # The leading digit's place; 10^7 and beyond is out of every range.
    if len(integer) - (len(integer + fraction) - len(digits)) - 1 + exponent >= 7:
        return negative, Decimal(10) ** 7
    value = Decimal(digits.decode()).scaleb(exponent - len(fraction), _EXACT)
    return negative, value


def _range_error(field: str, text: bytes, bounds: bytes) -> FieldError:
    return FieldError(field, b"'" + text + b"' is outside the range " + bounds)


def _texts(magnitude: Decimal, sep: bytes) -> list[bytes]:
    """Degrees, minutes and seconds of a magnitude already on 0.0001."""
    degrees, rest = divmod(magnitude, 3600)
    minutes, seconds = divmod(rest, 60)
    assert 0 <= minutes < 60 and 0 <= seconds < 60
    whole, _, decimals = f"{seconds:.4f}".partition(".")
    return [str(int(degrees)).encode(), str(int(minutes)).encode(), whole.encode() + sep + decimals.encode()]


def _round(value: Decimal) -> Decimal:
    return value.quantize(UNIT, rounding=decimal.ROUND_HALF_UP, context=decimal.Context(prec=50))


def degrees_from_simulator(latitude: bytes, longitude: bytes, sep: bytes = b".") -> list[bytes]:
    """The eight texts, or FieldError naming the first field in error."""
    lat = exact_value(latitude, sep)
    if lat is None:
        raise FieldError(LATITUDE, b"'" + latitude + b"' is not a valid floating point value")
    if lat[1] > POLE:
        raise _range_error(LATITUDE, latitude, b"-324000 to 324000")
    lon = exact_value(longitude, sep)
    if lon is None:
        raise FieldError(LONGITUDE, b"'" + longitude + b"' is not a valid floating point value")
    lon_negative, lon_magnitude = lon
    if (lon_negative and lon_magnitude != 0) or lon_magnitude > FULL_CIRCLE:
        raise _range_error(LONGITUDE, longitude, b"0 to 1296000")

    lat_rounded = _round(lat[1])
    lat_letter = b"S" if lat[0] and lat_rounded != 0 else b"N"
    if lon_magnitude <= HALF_CIRCLE:
        lon_rounded, lon_letter = _round(lon_magnitude), b"E"
    else:
        lon_rounded, lon_letter = _round(_EXACT.subtract(FULL_CIRCLE, lon_magnitude)), b"W"
        if lon_rounded == 0:
            lon_letter = b"E"
    return _texts(lat_rounded, sep) + [lat_letter] + _texts(lon_rounded, sep) + [lon_letter]


def selftest() -> None:
    """Known answers and the rules' own examples, before the model judges anything."""
    def run(lat: str, lon: str, sep: str = ".") -> str:
        return b" ".join(degrees_from_simulator(lat.encode(), lon.encode(), sep.encode())).decode()

    assert run("185320.0000", "1295994.6900") == "51 28 40.0000 N 0 0 5.3100 W"
    assert run("185320,0000", "1295994,69", ",") == "51 28 40,0000 N 0 0 5,3100 W"
    assert run("59.99996", "3599.99996") == "0 1 0.0000 N 1 0 0.0000 E"
    assert run("-0.00005", "1295994.68995") == "0 0 0.0001 S 0 0 5.3101 W"
    assert run("-0.00004", "1295999.99996") == "0 0 0.0000 N 0 0 0.0000 E"
    assert run("324000", "648000") == "90 0 0.0000 N 180 0 0.0000 E"
    assert run("-324000", "648000.00001") == "90 0 0.0000 S 180 0 0.0000 W"
    assert run("1.8532e5", "1296e3") == "51 28 40.0000 N 0 0 0.0000 E"
    for lat, lon, field in [("324000.00001", "0", LATITUDE), ("0", "-0.00001", LONGITUDE),
                            ("0", "1296000.00001", LONGITUDE), ("1e99", "0", LATITUDE),
                            ("x", "0", LATITUDE), ("0", "1,5", LONGITUDE)]:
        try:
            run(lat, lon)
        except FieldError as e:
            assert e.field == field, (lat, lon, e.field)
        else:
            raise AssertionError(f"no error for {lat} {lon}")


if __name__ == "__main__":
    selftest()
    print("degrees_model selftest passed")
