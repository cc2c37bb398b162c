// TEMPORARY STAND-IN, not the arithmetic: enough to wire the command and run its
// tests until calc's own lands. Removed with this folder.
#include "zavcalc/degrees.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace calc {

namespace {

// Parses a number of arc seconds into whole ten-thousandths, so later range checks and splitting
// are exact integer work: "185024.4896" gives 1850244896.
long long tenThousandths(std::string_view text, const NumberFormat& format, SimulatorField field)
{
    std::string t(text);
    // With another separator, a dot must be refused here, or strtod would accept it.
    if (format.decimalSeparator != "." && t.find('.') != std::string::npos)
        throw EFieldError(field, "'" + std::string(text) + "' is not a valid number");
    if (const auto at = t.find(format.decimalSeparator); at != std::string::npos)
        t.replace(at, format.decimalSeparator.size(), ".");
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // Empty text needs its own test, since strtod stops at the terminator and would yield 0. A
    // second separator stays unreplaced and fails as trailing text.
    if (t.empty() || *end != '\0')
        throw EFieldError(field, "'" + std::string(text) + "' is not a valid number");
    return std::llround(v * 10000.0);
}

// Needs v non-negative, as remainders of a negative would be negative too. 1850244896 splits into
// 51, 23 and "44.4896"; %04lld keeps leading zeros in the fraction.
void split(long long v, std::string& d, std::string& m, std::string& s, const NumberFormat& format)
{
    d = std::to_string(v / 36000000);
    m = std::to_string(v / 600000 % 60);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%lld%s%04lld", v / 10000 % 60, format.decimalSeparator.c_str(), v % 10000);
    s = buffer;
}

}  // namespace

SimulatorDegrees DegreesFromSimulator(std::string_view latitude, std::string_view longitude,
                                      const NumberFormat& format)
{
    SimulatorDegrees r;
    const long long lat = tenThousandths(latitude, format, SimulatorField::latitude);
    // 90 degrees in ten-thousandths of a second; the poles themselves pass.
    if (std::llabs(lat) > 3240000000LL)
        throw EFieldError(SimulatorField::latitude, "latitude out of range");
    long long lon = tenThousandths(longitude, format, SimulatorField::longitude);
    if (lon < 0 || lon > 12960000000LL)
        throw EFieldError(SimulatorField::longitude, "longitude out of range");
    split(std::llabs(lat), r.latDegrees, r.latMinutes, r.latSeconds, format);
    r.latLetter = lat < 0 ? "S" : "N";
    // Exactly 180 degrees stays E, and a full 360 becomes 0 E. Input of 350 degrees turns into 10
    // W.
    r.lonLetter = lon > 6480000000LL && lon < 12960000000LL ? "W" : "E";
    if (r.lonLetter == "W")
        lon = 12960000000LL - lon;
    else if (lon == 12960000000LL)
        lon = 0;
    split(lon, r.lonDegrees, r.lonMinutes, r.lonSeconds, format);
    return r;
}

}  // namespace calc
