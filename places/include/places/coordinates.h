// Decimal degrees for GeoJSON and KML, from the texts the calculator printed.
//
// The work is exact decimal arithmetic on the digits of the texts (no binary floating
// point), then one rounding: kDegreeDecimals decimals, half away from zero. Nine are
// more than enough to give back the four decimals of the arc-seconds: a degree text is
// within 0.5e-9 degrees (1.8e-6 arc-seconds) of the exact value, so times 3600 and
// rounded to four decimals it is the printed text again, even read into a double.
// Trailing zeros are left out ("51.5", "0", "-0.001475"); zero has no sign.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace places {

inline constexpr int kDegreeDecimals = 9;

// A simulator latitude in arc-seconds (signed, north positive), as degrees.
// `separator` is the decimal separator the text was written with; the result always
// has '.'. Nothing when the text is not [-]digits[separator digits][E[-]digits] (the
// exponent, up to 400, is how the calculator writes a value too large for four
// decimals).
std::optional<std::string> LatitudeDegrees(std::string_view arcSeconds, std::string_view separator);

// A simulator longitude in arc-seconds, counted eastward, as degrees between -180
// and 180 for the usual 0 to 1,296,000: the value over 3600, less 360 when that is
// above 180. (Other values, which a conversion does not refuse, are divided the same
// way and wrapped no further.)
std::optional<std::string> LongitudeDegrees(std::string_view arcSeconds, std::string_view separator);

// Degrees, minutes, seconds and a hemisphere letter (what `degrees` prints: whole
// degrees and minutes, seconds with decimals) as signed degrees, S and W negative.
std::optional<std::string> DegreesFromDms(std::string_view degrees, std::string_view minutes,
                                          std::string_view seconds, std::string_view letter,
                                          std::string_view separator);

// A record's point as [lon, lat] degree texts: the printed LAT and LON of a reference
// or an offset, the eight texts of a position. Nothing for a failed record, or where
// the texts are not numbers.
struct Point {
    std::string longitude, latitude;
};
struct Record;
std::optional<Point> PointOf(const Record& record, std::string_view separator);

}  // namespace places
