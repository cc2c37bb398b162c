#include "zavcalc/movement.h"

#include "fpflags.h"
#include "numtext.h"
#include "trig.h"

namespace calc {

namespace {

// The offset calculation's own figures (position.cpp): the reciprocals of 6080 and
// 1852, and the degrees-per-radian figure to seven places.
constexpr Extended kPerFoot = Extended(1.0) / Extended(6080.0);
constexpr Extended kPerMetre = Extended(1.0) / Extended(1852.0);
constexpr double kDegreesPerRadian = 57.2957795;

double parseDouble(const std::string& text, const NumberFormat& format)
{
    const double value = detail::toDouble(ParseNumber(text, format));
    detail::raiseOnErrorFlags();
    return value;
}

// Every unit listed with no default, as in the offset calculation: no unit (or a
// value outside the enumeration) is the same error.
double toNauticalMiles(double distance, DistanceStyle unit)
{
    switch (unit) {
    case DistanceStyle::feet:
        return detail::toDouble(distance * kPerFoot);
    case DistanceStyle::metres:
        return detail::toDouble(distance * kPerMetre);
    case DistanceStyle::nauticalMiles:
        return distance;
    case DistanceStyle::none:
        break;
    }
    throw Exception("No distance unit is selected: choose Feet, Metres or Naut. Miles");
}

}  // namespace

OffsetMovement OffsetMovementOf(const OffsetEntry& entry, const NumberFormat& format)
{
    using detail::toDouble;
    detail::clearErrorFlags();
    const double distance = parseDouble(entry.distance, format);
    const double bearing = parseDouble(entry.bearing, format);
    const double nm = toNauticalMiles(distance, entry.unit);
    const double r = toDouble(bearing / Extended(kDegreesPerRadian));
    OffsetMovement movement;
    movement.east = toDouble(Extended(detail::sine(r)) * nm);
    movement.north = toDouble(Extended(detail::cosine(r)) * nm);
    detail::raiseOnErrorFlags();
    return movement;
}

}  // namespace calc
