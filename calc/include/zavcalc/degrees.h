// Simulator arc-seconds back to degrees, minutes, seconds and a hemisphere letter,
// as a chart writes them.
//
// The arithmetic is exact decimal arithmetic on the typed texts: no binary floating
// point is involved anywhere, so the seconds are the typed value's own digits
// (185320.0000 gives 51 28 40.0000, where the window's offset output, holding
// single precision, shows 40.0058).
//
// Number grammar: the one every field uses (ParseNumber in calc; blank means the
// space character U+0020 only; sep is the NumberFormat's decimal separator):
//   blank* [+|-] mantissa [ (E|e) [+|-] digit+ ] blank*
//   mantissa = digit+ | digit+ sep digit* | sep digit+
// The exponent is read exactly: "1.8532e5" is 185320, "1296000e-3" is 1296. However
// large or long the exponent and the digits, the work stays linear in the text's
// length and allocates nothing for the value (a value past the range is known from
// the place of its first nonzero digit).
//
// Legal (with sep "."):
//   "185320.0000", " -3600 ", "+.5", "5.", "1.8532E5", "0e999999999", "007"
//   "3600.123456789012345678901234567890" (any number of decimals)
// Illegal (not numbers, thrown as EFieldError with the texts' usual message
// "'<text>' is not a valid floating point value"):
//   "", " ", ".", "-", "1 2", "1,5" (with sep "."), "1e", "e5", "0x10", "inf", "\t1"
// Out of range (EFieldError "'<text>' is outside the range -324000 to 324000" or
// "'<text>' is outside the range 0 to 1296000"):
//   latitude "324000.00001", "-324000.0001", "1e6"; longitude "-0.00001", "1296000.00001"
//
// Rules:
//   - The ranges are checked on the exact typed value, before any rounding: latitude
//     -324000 to 324000 (the poles) inclusive, longitude 0 to 1296000 inclusive.
//     324000.00001 is refused although it would round to 324000.0000; "-0" is zero
//     and so a longitude in range, "-0.00001" is not.
//   - Latitude: the letter is N above 0 and S below; the absolute value is split.
//   - Longitude is counted eastward: up to 648000 (inclusive) it is east, as typed;
//     above 648000 it is west, as 1296000 minus the typed value (computed exactly,
//     then rounded). 0, 648000 and 1296000 are east. The side is decided on the
//     exact value: 648000.00001 is "180 0 0.0000 W".
//   - Seconds get 4 decimals: exact when the value has at most 4, otherwise rounded
//     half away from zero on the absolute value (5.31005 gives 5.3101, -5.31005 gives
//     5.3101 S). The rounding carries into minutes and degrees: 59.99996 seconds is
//     the next minute, 3599.99996 the next degree.
//   - Zero has no side: when the value written is 0 0 0.0000 the letter is N or E,
//     whatever the sign or side of the exact value (-0, -0.00004 and 1295999.99996
//     all give zero with N or E), as a number written as zero has no sign.
//   - Degrees and minutes are whole numbers without padding ("51", "0"); the seconds
//     always have 4 decimals after the NumberFormat's separator ("40.0000",
//     "5,3100" with ",").
// The latitude is read and checked first, then the longitude.
#pragma once

#include "zavcalc/errors.h"
#include "zavcalc/numberformat.h"

#include <string>
#include <string_view>
#include <utility>

namespace calc {

enum class SimulatorField { latitude, longitude };

// A degrees conversion failed because of one field: a text that is not a number, or a
// value outside the field's range. message() is the error box's text (no field name in
// it); field() says which text it was.
class EFieldError : public Exception {
public:
    EFieldError(SimulatorField field, std::string message)
        : Exception(std::move(message)), field_(field) {}
    SimulatorField field() const noexcept { return field_; }

private:
    SimulatorField field_;
};

struct SimulatorDegrees {
    std::string latDegrees, latMinutes, latSeconds, latLetter,
                lonDegrees, lonMinutes, lonSeconds, lonLetter;
};

// Simulator arc-seconds (latitude signed, north positive; longitude counted eastward
// 0..1,296,000) as a chart writes them, by the rules above. Throws EFieldError.
SimulatorDegrees DegreesFromSimulator(std::string_view latitude, std::string_view longitude,
                                      const NumberFormat& format = {});

}  // namespace calc
