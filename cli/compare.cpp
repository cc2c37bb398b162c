// --compare: the true position of an offset on the WGS84 ellipsoid, by GeographicLib.
#include "compare.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

#ifdef ZAVCALC_CLI_COMPARE
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/Rhumb.hpp>
#endif

namespace cli {

#ifdef ZAVCALC_CLI_COMPARE

namespace {

// A text the calculation has already read as a number, as a double: blanks around
// it, a '+' sign and the decimal separator are what the window's grammar allows and
// from_chars does not. False for anything else.
bool readNumber(std::string_view text, const std::string& separator, double& value)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return false;
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::string plain(text);
    if (separator != ".") {
        const std::size_t at = plain.find(separator);
        if (at != std::string::npos)
            plain.replace(at, separator.size(), ".");
    }
    const char* end = plain.data() + plain.size();
    const auto [stop, error] = std::from_chars(plain.data(), end, value);
    return error == std::errc() && stop == end && std::isfinite(value);
}

// `value` with `decimals` decimals and the format's separator; never "-0.000".
std::string fixed(double value, int decimals, const std::string& separator)
{
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text = error == std::errc() ? std::string(buffer, end) : std::string(kNoTruePosition);
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    const std::size_t dot = text.find('.');
    if (dot != std::string::npos)
        text.replace(dot, 1, separator);
    return text;
}

}  // namespace

bool CompareAvailable()
{
    return true;
}

TruePosition CompareOffset(Compare how, const calc::ReferencePosition& reference, const calc::OffsetEntry& entry,
                           const calc::OffsetResult& result, const calc::NumberFormat& format)
{
    const TruePosition none{kNoTruePosition, kNoTruePosition, kNoTruePosition};
    const std::string& separator = format.decimalSeparator;
    double distance = 0, bearing = 0, calcLatitude = 0, calcLongitude = 0;
    if (!readNumber(entry.distance, separator, distance) || !readNumber(entry.bearing, separator, bearing) ||
        !readNumber(result.latitude, separator, calcLatitude) || !readNumber(result.longitude, separator, calcLongitude))
        return none;
    // International units: the difference then includes what the calculator's
    // 6,080-ft nautical mile adds.
    const double metresPer = entry.unit == calc::DistanceStyle::feet            ? 0.3048
                             : entry.unit == calc::DistanceStyle::nauticalMiles ? 1852.0
                                                                                : 1.0;
    const double latitude = entry.latHemisphere == "S" ? -reference.latitude : reference.latitude;
    double lat2 = 0, lon2 = 0;
    if (how == Compare::rhumb)
        GeographicLib::Rhumb::WGS84().Direct(latitude, reference.longitude, bearing, distance * metresPer, lat2, lon2);
    else
        GeographicLib::Geodesic::WGS84().Direct(latitude, reference.longitude, bearing, distance * metresPer, lat2,
                                                lon2);
    if (!std::isfinite(lat2) || !std::isfinite(lon2) || std::abs(lat2) > 90)
        return none;
    if (lon2 < 0)
        lon2 += 360;
    TruePosition t{fixed(lat2 * 3600, 4, separator), fixed(lon2 * 3600, 4, separator), kNoTruePosition};
    // The calculator's own latitude can run past a pole, where no point lies to
    // measure to.
    if (std::abs(calcLatitude) <= 90 * 3600) {
        double metresOff = 0;
        GeographicLib::Geodesic::WGS84().Inverse(lat2, lon2, calcLatitude / 3600, calcLongitude / 3600, metresOff);
        if (std::isfinite(metresOff))
            t.metresOff = fixed(metresOff, 3, separator);
    }
    return t;
}

#else

bool CompareAvailable()
{
    return false;
}

TruePosition CompareOffset(Compare, const calc::ReferencePosition&, const calc::OffsetEntry&,
                           const calc::OffsetResult&, const calc::NumberFormat&)
{
    return {kNoTruePosition, kNoTruePosition, kNoTruePosition};
}

#endif

}  // namespace cli
