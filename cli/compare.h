// How far an offset is from the true position: the point at the same bearing and
// distance from the same reference on the WGS84 ellipsoid (GeographicLib), beside the
// calculator's own flat-earth answer.
#pragma once

#include "zavcalc/position.h"

#include <string>

namespace cli {

enum class Compare {
    none,
    geodesic,  // the shortest path, GeographicLib::Geodesic
    rhumb,     // a constant heading, GeographicLib::Rhumb
};

// Whether this build has GeographicLib (a Windows build may not).
bool CompareAvailable();

// The three texts an offset line gets with --compare: the true position's simulator
// latitude and longitude in arc-seconds (four decimals, latitude signed north
// positive, longitude counted eastward), and the distance in metres (three decimals)
// from it to the calculator's position, all with the format's decimal separator.
//
// The reference is the one the offset starts from, its latitude signed by the
// offset's rule (south only for the latitude text "S"); a nautical mile is 1852 m and
// a foot 0.3048 m. Where the true position has no answer (a rhumb line past a pole),
// all three are kNoTruePosition; where the calculator's own latitude is past a pole,
// the distance is.
struct TruePosition {
    std::string latitude, longitude, metresOff;
};
inline constexpr const char* kNoTruePosition = "none";

TruePosition CompareOffset(Compare how, const calc::ReferencePosition& reference, const calc::OffsetEntry& entry,
                           const calc::OffsetResult& result, const calc::NumberFormat& format);

}  // namespace cli
