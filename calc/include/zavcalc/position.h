// The two calculations behind the main window's "Calculate" buttons.
//
// Both take the texts exactly as typed and return the texts to show. The arithmetic
// is exact to the last digit: typed degrees/minutes/seconds and the offset
// decomposition are single precision, stored results are double, and every
// intermediate expression is evaluated in x87 extended precision (the hardware's or
// our software type inside the library, the same bits), each rounding at the step
// that names it. Do not "simplify" an expression here without checking the
// known answers (testing/known_answers.tsv) and the model cross-check.
//
// Errors (all derived from calc::Exception, see zavcalc/errors.h):
//   EConvertError  a field is not a number; the first such field in reading order.
//   EOverflow      a typed value does not fit the width it is stored in (single for
//                  position entries, double for distance and bearing), or a result
//                  does not fit a double.
//   EInvalidOp     a whole number of degrees does not fit a 32-bit integer.
//   Exception      OffsetPosition with no distance unit selected.
// When a call throws, the reference position is left exactly as it was.
#pragma once

#include "zavcalc/numberformat.h"

#include <string>

namespace calc {

enum class DegreesStyle { ddmmss, ddmmmm };
enum class DistanceStyle { none, feet, metres, nauticalMiles };

// Latitude is the typed magnitude in degrees (never negated for south); longitude is
// counted eastward in degrees, normally 0..360 (a typed west longitude is stored as
// 360 minus it).
struct ReferencePosition {
    double latitude = 0.0;
    double longitude = 0.0;
};

// In the DD MM.MM style the seconds texts are not read at all.
struct PositionEntry {
    DegreesStyle style = DegreesStyle::ddmmmm;
    std::string latDegrees, latMinutes, latSeconds, lonDegrees, lonMinutes, lonSeconds;
    std::string latHemisphere, lonHemisphere;
};

// Simulator coordinates in arc-seconds: latitude signed (north positive), longitude
// counted eastward.
struct PositionResult {
    std::string latitude, longitude;
};

struct OffsetEntry {
    std::string distance, bearing;  // bearing: true, in degrees
    DistanceStyle unit = DistanceStyle::none;
    std::string latHemisphere;      // the picker's text at the time of the offset
};

struct OffsetResult {
    std::string latitude, longitude, latDegrees, latMinutes, latSeconds,
                lonDegrees, lonMinutes, lonSeconds, latLetter, lonLetter;
};

// Hemisphere texts are compared whole and case-sensitively. ConvertPosition counts
// every latitude text other than "N" as south and every longitude text other than "W"
// as east; OffsetPosition counts every latitude text other than "S" as north. So a
// blank latitude picker is south for the conversion but north for the offset. The two
// rules are ours on purpose: each calculation asks only the question it needs.

// Parses the entry (latitude degrees, longitude degrees, latitude minutes, longitude
// minutes, then the seconds in the DD MM SS style), stores the position into
// `reference` and returns the simulator coordinates. No range is enforced: negative
// values, 60 or more minutes, degrees past 90/180 all go through as typed.
PositionResult ConvertPosition(const PositionEntry& entry, ReferencePosition& reference,
                               const NumberFormat& format = {});

// The position at the entry's bearing and distance from `reference`, by a flat-earth
// (mid-latitude) approximation with one nautical mile per minute of latitude and
// 6080 feet per nautical mile. Parses the distance first, then the bearing.
OffsetResult OffsetPosition(const OffsetEntry& entry, const ReferencePosition& reference,
                            const NumberFormat& format = {});

}  // namespace calc
