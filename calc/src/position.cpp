#include "zavcalc/position.h"

#include "fpflags.h"
#include "numtext.h"
#include "trig.h"

#include <cmath>

namespace calc {

using detail::clearErrorFlags;
using detail::cosine;
using detail::raiseOnErrorFlags;
using detail::settle;
using detail::sine;
using detail::toDouble;
using detail::toSingle;
using detail::truncToInt32;

namespace {

// Minutes and seconds are scaled by multiplying with the nearest extended values of
// these reciprocals, never by dividing: the last bit of many results depends on it.
constexpr Extended kPerMinute = Extended(1.0) / Extended(60.0);
constexpr Extended kPerSecond = Extended(1.0) / Extended(3600.0);
constexpr Extended kPerFoot = Extended(1.0) / Extended(6080.0);   // feet per nautical mile: 6080, not 6076.1
constexpr Extended kPerMetre = Extended(1.0) / Extended(1852.0);
// Our degrees-per-radian figure is the decimal to seven places, not 180/pi: every
// offset result depends on it.
constexpr double kDegreesPerRadian = 57.2957795;

constexpr double kFullCircleSeconds = 1296000.0;  // 360 * 3600

// A typed value, parsed in extended and then held in single precision.
float parseSingle(const std::string& text, const NumberFormat& format)
{
    const float value = toSingle(ParseNumber(text, format));
    raiseOnErrorFlags();
    return value;
}

double parseDouble(const std::string& text, const NumberFormat& format)
{
    const double value = toDouble(ParseNumber(text, format));
    raiseOnErrorFlags();
    return value;
}

// The distance in nautical miles. Every unit is listed, with no default, so that a
// new unit without a case is a compiler warning; no unit (or a value outside the
// enumeration) is an error the user can act on.
double toNauticalMiles(double distance, DistanceStyle unit)
{
    switch (unit) {
    case DistanceStyle::feet:
        return toDouble(distance * kPerFoot);
    case DistanceStyle::metres:
        return toDouble(distance * kPerMetre);
    case DistanceStyle::nauticalMiles:
        return distance;
    case DistanceStyle::none:
        break;
    }
    throw Exception("No distance unit is selected: choose Feet, Metres or Naut. Miles");
}

// Degrees, minutes and seconds of a single-precision angle. The seconds keep the
// single-precision rounding of `angle` (40.0058 where the exact angle gives 40), which
// is part of our results.
struct Dms {
    std::int32_t degrees;
    std::int32_t minutes;
    double seconds;
};

Dms decompose(float angle)
{
    const Extended a = angle;
    Dms r{};
    r.degrees = truncToInt32(a);
    r.minutes = truncToInt32((a - Extended(r.degrees)) * Extended(60.0));
    r.seconds = toDouble(a * Extended(3600.0) - (Extended(r.degrees) * Extended(3600.0) +
                                                 Extended(r.minutes) * Extended(60.0)));
    return r;
}

}  // namespace

PositionResult ConvertPosition(const PositionEntry& entry, ReferencePosition& reference,
                               const NumberFormat& format)
{
    clearErrorFlags();

    // Reading order: degrees, minutes, then seconds, latitude before longitude each
    // time; the first bad field is the one reported. The DD MM.MM style has no seconds
    // and never reads their texts.
    const float latD = parseSingle(entry.latDegrees, format);
    const float lonD = parseSingle(entry.lonDegrees, format);
    const float latM = parseSingle(entry.latMinutes, format);
    const float lonM = parseSingle(entry.lonMinutes, format);
    const bool hasSeconds = entry.style == DegreesStyle::ddmmss;
    const float latS = hasSeconds ? parseSingle(entry.latSeconds, format) : 0.0f;
    const float lonS = hasSeconds ? parseSingle(entry.lonSeconds, format) : 0.0f;

    // Each term keeps its own sign: no range is enforced on what was typed.
    const double latitude = toDouble((latM * kPerMinute + latD) + latS * kPerSecond);
    double longitude = toDouble((lonM * kPerMinute + lonD) + lonS * kPerSecond);
    if (entry.lonHemisphere == "W")
        longitude = toDouble(Extended(360.0) - longitude);

    double simLongitude = toDouble(longitude * Extended(3600.0));
    // Only the displayed value folds; the stored longitude may stay at 360.
    if (simLongitude == kFullCircleSeconds)
        simLongitude = 0.0;

    const double magnitude = toDouble(latitude * Extended(3600.0));
    // 0 - magnitude rather than -magnitude, so that zero stays +0.
    const double simLatitude = entry.latHemisphere == "N" ? magnitude : toDouble(Extended(0.0) - magnitude);
    raiseOnErrorFlags();

    reference.latitude = latitude;
    reference.longitude = longitude;
    return {FormatFixed4(simLatitude, format), FormatFixed4(simLongitude, format)};
}

OffsetResult OffsetPosition(const OffsetEntry& entry, const ReferencePosition& reference,
                            const NumberFormat& format)
{
    clearErrorFlags();

    const double distance = parseDouble(entry.distance, format);
    const double bearing = parseDouble(entry.bearing, format);

    const double nm = toNauticalMiles(distance, entry.unit);

    const Extended lat = reference.latitude;
    const Extended lon = reference.longitude;

    const double r = toDouble(bearing / Extended(kDegreesPerRadian));
    const double east = toDouble(Extended(sine(r)) * nm);
    double dLat = toDouble((Extended(cosine(r)) * kPerMinute) * nm);
    if (entry.latHemisphere == "S")
        dLat = -dLat;  // the reference latitude is a magnitude
    raiseOnErrorFlags();

    const double mid = toDouble(Extended(dLat) * Extended(0.5) + lat);
    const double midRadians = toDouble(mid / Extended(kDegreesPerRadian));
    const Extended quotient = settle(east / Extended(cosine(midRadians)));
    const double dLon = toDouble(quotient * kPerMinute);
    raiseOnErrorFlags();

    double newLat = toDouble(lat + dLat);
    raiseOnErrorFlags();

    const float a = toSingle(std::fabs(newLat));
    raiseOnErrorFlags();
    const Dms latDms = decompose(a);

    if (entry.latHemisphere == "S")
        newLat = -newLat;  // from here on signed, north positive
    const char latLetter = toSingle(newLat) >= 0.0f ? 'N' : 'S';

    double newLon = toDouble(lon + dLon);
    raiseOnErrorFlags();
    // Once each, in this order; exactly 360 stays 360.
    if (newLon > 360.0)
        newLon = toDouble(newLon - Extended(360.0));
    if (newLon < 0.0)
        newLon = toDouble(newLon + Extended(360.0));

    float v;
    char lonLetter;
    if (newLon > 180.0) {
        v = toSingle(Extended(360.0) - newLon);
        lonLetter = 'W';
    } else {
        v = toSingle(newLon);
        lonLetter = 'E';
    }
    raiseOnErrorFlags();
    const Dms lonDms = decompose(v);

    const double simLatitude = toDouble(newLat * Extended(3600.0));
    raiseOnErrorFlags();
    const double simLongitude = toDouble(newLon * Extended(3600.0));
    raiseOnErrorFlags();

    // Each text made in its place in the result.
    return OffsetResult{
        .latitude = FormatFixed4(simLatitude, format),
        .longitude = FormatFixed4(simLongitude, format),
        .latDegrees = IntToStr(latDms.degrees),
        .latMinutes = IntToStr(latDms.minutes),
        .latSeconds = FormatFixed4(latDms.seconds, format),
        .lonDegrees = IntToStr(lonDms.degrees),
        .lonMinutes = IntToStr(lonDms.minutes),
        .lonSeconds = FormatFixed4(lonDms.seconds, format),
        .latLetter = std::string(1, latLetter),
        .lonLetter = std::string(1, lonLetter),
    };
}

}  // namespace calc
