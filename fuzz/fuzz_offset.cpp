// OffsetPosition from a varying reference position.
//
// Input: a control byte (bits 0-1: distance unit, none/feet/metres/nautical miles;
// bits 2-3: decimal separator; bit 4: leave stale floating-point flags raised; bit 5:
// take the reference from the next bytes as two raw doubles instead of as a position
// on the globe), sixteen reference bytes, then the distance, bearing and latitude
// hemisphere texts separated by '\n'.
//
// Checks: a text that is not a number fails with the conversion error quoting it
// (distance first); a value beyond a double fails with overflow; then a missing unit
// fails with its own message; otherwise the call returns ten well-formed texts or one
// of the documented floating-point errors, never changes the reference, gives the same
// answer twice, and for an ordinary move (reference within 70 degrees of the equator,
// at most 600 nautical miles) always succeeds with a position that is consistent in
// both of its forms and lies at the entry's bearing and distance.
#include "oracle.h"

#include "fpflags.h"
#include "zavcalc/position.h"
#include "trig.h"

#include <cfenv>
#include <cstring>

namespace {

// The program's degrees per radian: a double, not the exact 180/pi.
constexpr double kDegreesPerRadian = 57.2957795;

const char* const kNoUnit = "No distance unit is selected: choose Feet, Metres or Naut. Miles";

// A result text made by FormatFixed4: its own value formats back to it.
long double checkFixed(const std::string& text, const calc::NumberFormat& format)
{
    calc::Extended v = 0.0;
    const auto parse = [&] { v = calc::ParseNumber(text, format); };
    FUZZ_CHECK(fuzz::parsesOrQuotes(parse, text), text);
    FUZZ_CHECK(fuzz::referenceFormat(v, format.decimalSeparator) == text, text);
    return reference::toLongDouble(v);
}

// A result text made by IntToStr.
long long checkInt(const std::string& text)
{
    const std::size_t first = !text.empty() && text[0] == '-' ? 1 : 0;
    FUZZ_CHECK(text.size() > first && text.size() - first <= 10, text);
    FUZZ_CHECK(text[first] != '0' || text.size() == 1, text);  // no leading zeros, no "-0"
    for (std::size_t i = first; i < text.size(); ++i)
        FUZZ_CHECK(text[i] >= '0' && text[i] <= '9', text);
    const long long v = std::atoll(text.c_str());
    FUZZ_CHECK(v >= INT32_MIN && v <= INT32_MAX, text);
    return v;
}

// Degrees, minutes and seconds of one angle: same sign throughout, minutes and
// seconds below 60, and together the angle in arc-seconds (a single-precision value).
void checkDms(const std::string& d, const std::string& m, const std::string& s,
              long double arcSeconds, const calc::NumberFormat& format)
{
    const long long deg = checkInt(d), min = checkInt(m);
    const long double sec = checkFixed(s, format);
    FUZZ_CHECK(min >= -59 && min <= 59 && std::fabs(sec) <= 60, m + " " + s);
    FUZZ_CHECK((deg >= 0 && min >= 0 && sec >= 0) || (deg <= 0 && min <= 0 && sec <= 0), d + " " + m + " " + s);
    const long double total = deg * 3600.0L + min * 60.0L + sec;
    FUZZ_CHECK(std::fabs(total - arcSeconds) <= std::fabs(arcSeconds) * 0x1p-23L + 0.0002L, d + " " + m + " " + s);
}

bool sameResult(const calc::OffsetResult& a, const calc::OffsetResult& b)
{
    return a.latitude == b.latitude && a.longitude == b.longitude && a.latDegrees == b.latDegrees &&
           a.latMinutes == b.latMinutes && a.latSeconds == b.latSeconds && a.lonDegrees == b.lonDegrees &&
           a.lonMinutes == b.lonMinutes && a.lonSeconds == b.lonSeconds && a.latLetter == b.latLetter &&
           a.lonLetter == b.lonLetter;
}

}  // namespace

FUZZ_TARGET(data, size)
{
    const unsigned control = data[0];
    const calc::NumberFormat format = fuzz::formatFromBits(control >> 2);
    std::uint8_t raw[16] = {};
    std::memcpy(raw, data + 1, std::min<std::size_t>(sizeof raw, size - 1));
    const std::size_t skip = std::min<std::size_t>(1 + sizeof raw, size);
    const auto f = fuzz::splitFields(
        std::string_view(reinterpret_cast<const char*>(data) + skip, size - skip), 3);

    calc::ReferencePosition reference;
    if (control & 32) {
        std::memcpy(&reference, raw, sizeof reference);
        // Only finite positions can ever be stored.
        if (!std::isfinite(reference.latitude))
            reference.latitude = 0;
        if (!std::isfinite(reference.longitude))
            reference.longitude = 0;
    } else {
        std::int16_t lat;
        std::uint16_t lon;
        std::memcpy(&lat, raw, 2);
        std::memcpy(&lon, raw + 2, 2);
        reference.latitude = lat / 364.0;   // within about 90 degrees
        reference.longitude = lon / 182.0;  // 0 to 360
    }
    const calc::ReferencePosition before = reference;

    calc::OffsetEntry entry;
    entry.unit = static_cast<calc::DistanceStyle>(control & 3);
    entry.distance = f[0];
    entry.bearing = f[1];
    entry.latHemisphere = f[2];

    // What must go wrong, in order.
    std::string convertError, otherError;
    double distance = 0, bearing = 0;
    for (auto [text, out] : {std::pair{&entry.distance, &distance}, std::pair{&entry.bearing, &bearing}}) {
        const auto v = fuzz::referenceParse(*text, format.decimalSeparator);
        if (!v) {
            convertError = fuzz::quoteError(*text);
            break;
        }
        *out = static_cast<double>(*v);
        if (std::isinf(*out)) {
            otherError = "Floating point overflow";
            break;
        }
    }
    if (convertError.empty() && otherError.empty() && entry.unit == calc::DistanceStyle::none)
        otherError = kNoUnit;
    const bool mustFail = !convertError.empty() || !otherError.empty();

    const double nm = entry.unit == calc::DistanceStyle::feet     ? distance / 6080
                      : entry.unit == calc::DistanceStyle::metres ? distance / 1852
                                                                  : distance;
    const bool ordinary = !mustFail && std::fabs(reference.latitude) <= 70 && reference.longitude >= 0 &&
                          reference.longitude <= 360 && std::fabs(nm) <= 600;

    if (control & 16)
        calc::detail::raiseAllErrorFlags();
    calc::OffsetResult result;
    bool returned = false;
    try {
        result = calc::OffsetPosition(entry, reference, format);
        returned = true;
    } catch (const calc::EConvertError& e) {
        FUZZ_CHECK(e.message() == convertError, e.message());
    } catch (const calc::EOverflow& e) {
        FUZZ_CHECK(convertError.empty() && !ordinary, e.what());
        FUZZ_CHECK(otherError.empty() || otherError == e.message(), e.message());
    } catch (const calc::EInvalidOp& e) {
        FUZZ_CHECK(!mustFail && !ordinary, e.what());
        FUZZ_CHECK(e.message() == "Invalid floating point operation", e.message());
    } catch (const calc::EMathError& e) {
        fuzz::fail("undocumented floating-point error", e.what());
    } catch (const calc::Exception& e) {
        FUZZ_CHECK(otherError == kNoUnit && e.message() == otherError, e.message());
    } catch (const std::exception& e) {
        fuzz::fail("undocumented exception", e.what());
    }
    FUZZ_CHECK(std::memcmp(&reference, &before, sizeof before) == 0, "reference changed");
    FUZZ_CHECK(returned || !ordinary, "an ordinary move failed");
    if (!returned)
        return 0;
    FUZZ_CHECK(!mustFail, "returned instead of failing");

    const calc::OffsetResult again = calc::OffsetPosition(entry, reference, format);
    FUZZ_CHECK(sameResult(result, again), "second call differs");

    const long double simLat = checkFixed(result.latitude, format);
    const long double simLon = checkFixed(result.longitude, format);
    FUZZ_CHECK(result.latLetter == "N" || result.latLetter == "S", result.latLetter);
    FUZZ_CHECK(result.lonLetter == "E" || result.lonLetter == "W", result.lonLetter);
    // The letters agree with the signed coordinates (up to the rounding of the text).
    FUZZ_CHECK(result.latLetter == "N" ? simLat >= 0 : simLat <= 0, result.latitude);
    FUZZ_CHECK(result.lonLetter == "W" ? simLon >= 648000 : simLon <= 648000.0001L, result.longitude);
    checkDms(result.latDegrees, result.latMinutes, result.latSeconds, std::fabs(simLat), format);
    checkDms(result.lonDegrees, result.lonMinutes, result.lonSeconds,
             result.lonLetter == "W" ? 1296000 - simLon : simLon, format);

    if (ordinary) {
        // Flat earth: the move north in minutes of latitude is cos(bearing) times the
        // distance, the move east is sin(bearing) times it, scaled by the mean latitude.
        FUZZ_CHECK(simLon >= 0 && simLon <= 1296000, result.longitude);
        const double r = static_cast<double>(bearing / static_cast<long double>(kDegreesPerRadian));
        const long double startLat = (entry.latHemisphere == "S" ? -3600.0L : 3600.0L) * reference.latitude;
        const long double north = (simLat - startLat) / 60;
        long double east = simLon - reference.longitude * 3600.0L;
        if (east > 648000)
            east -= 1296000;
        if (east < -648000)
            east += 1296000;
        const long double midLat = (startLat + simLat) / 2 / 3600;
        east = east / 60 * std::cos(static_cast<double>(midLat / kDegreesPerRadian));
        const long double tolerance = 1e-5L + std::fabs(nm) * 1e-9L;
        // Our correctly rounded sine and cosine, not the C library's: some (MinGW's)
        // are far off for large arguments, and a typed bearing may be anything.
        FUZZ_CHECK(std::fabs(north - calc::detail::correctlyRoundedCos(r) * nm) <= tolerance, result.latitude);
        FUZZ_CHECK(std::fabs(east - calc::detail::correctlyRoundedSin(r) * nm) <= tolerance, result.longitude);
    }
    return 0;
}
