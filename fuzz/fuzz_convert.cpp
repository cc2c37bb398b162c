// ConvertPosition on any entry.
//
// Input: a control byte (bit 0: DD MM SS style; bits 1-2: decimal separator; bit 3:
// leave stale floating-point flags raised before the call), sixteen bytes that are
// the reference position before the call (any bit pattern), then the fields separated
// by '\n': latitude degrees, minutes, seconds, longitude degrees, minutes, seconds,
// latitude hemisphere, longitude hemisphere.
//
// Checks: the call fails exactly when a field read is not a number (conversion error
// quoting the first one in reading order) or does not fit a single (overflow), and
// then leaves the reference bit-for-bit as it was; otherwise the reference holds the
// typed position, the two texts are its arc-seconds with the hemisphere rules applied,
// and in the DD MM.MM style the seconds fields make no difference.
#include "oracle.h"

#include "fpflags.h"
#include "zavcalc/position.h"

#include <cfenv>
#include <cstring>

namespace {

struct Expected {
    enum Kind { success, notANumber, overflow } kind = success;
    std::string badText;
    float values[6] = {};  // latD, lonD, latM, lonM, latS, lonS
};

Expected predict(const calc::PositionEntry& e, const calc::NumberFormat& format)
{
    const bool seconds = e.style == calc::DegreesStyle::ddmmss;
    const std::string* order[] = {&e.latDegrees, &e.lonDegrees, &e.latMinutes,
                                  &e.lonMinutes, &e.latSeconds, &e.lonSeconds};
    Expected x;
    for (int k = 0; k < (seconds ? 6 : 4); ++k) {
        const auto v = fuzz::referenceParse(*order[k], format.decimalSeparator);
        if (!v) {
            x.kind = Expected::notANumber;
            x.badText = *order[k];
            return x;
        }
        x.values[k] = static_cast<float>(*v);
        if (std::isinf(x.values[k])) {
            x.kind = Expected::overflow;
            return x;
        }
    }
    return x;
}

// |got - (d + m/60 + s/3600)|, allowing for rounding of the terms and the sum.
bool near(double got, long double sum, long double magnitudes)
{
    return std::fabs(got - sum) <= magnitudes * 0x1p-51L + std::fabs(sum) * 0x1p-52L;
}

}  // namespace

FUZZ_TARGET(data, size)
{
    const unsigned control = data[0];
    const calc::NumberFormat format = fuzz::formatFromBits(control >> 1);
    calc::ReferencePosition before{};
    std::memcpy(&before, data + 1, std::min<std::size_t>(sizeof before, size - 1));
    const std::size_t skip = std::min<std::size_t>(1 + sizeof before, size);
    const auto f = fuzz::splitFields(
        std::string_view(reinterpret_cast<const char*>(data) + skip, size - skip), 8);

    calc::PositionEntry entry;
    entry.style = (control & 1) ? calc::DegreesStyle::ddmmss : calc::DegreesStyle::ddmmmm;
    entry.latDegrees = f[0];
    entry.latMinutes = f[1];
    entry.latSeconds = f[2];
    entry.lonDegrees = f[3];
    entry.lonMinutes = f[4];
    entry.lonSeconds = f[5];
    entry.latHemisphere = f[6];
    entry.lonHemisphere = f[7];

    const Expected x = predict(entry, format);
    calc::ReferencePosition reference = before;
    if (control & 8)
        calc::detail::raiseAllErrorFlags();
    calc::PositionResult result;
    try {
        result = calc::ConvertPosition(entry, reference, format);
        FUZZ_CHECK(x.kind == Expected::success, "returned instead of failing");
    } catch (const calc::EConvertError& e) {
        FUZZ_CHECK(x.kind == Expected::notANumber, e.what());
        FUZZ_CHECK(e.message() == fuzz::quoteError(x.badText), e.message());
    } catch (const calc::EOverflow& e) {
        FUZZ_CHECK(x.kind == Expected::overflow, e.what());
        FUZZ_CHECK(e.message() == "Floating point overflow", e.message());
    } catch (const std::exception& e) {
        fuzz::fail("undocumented exception", e.what());
    }
    if (x.kind != Expected::success) {
        FUZZ_CHECK(std::memcmp(&reference, &before, sizeof before) == 0, "reference changed on failure");
        return 0;
    }

    // The stored position is the typed one, each term with its own sign.
    const float* v = x.values;
    const long double latSum = (v[0] + v[2] / 60.0L) + v[4] / 3600.0L;
    const long double lonSum = (v[1] + v[3] / 60.0L) + v[5] / 3600.0L;
    const long double latMag = std::fabs(v[0]) + std::fabs(v[2] / 60.0L) + std::fabs(v[4] / 3600.0L);
    const long double lonMag = std::fabs(v[1]) + std::fabs(v[3] / 60.0L) + std::fabs(v[5] / 3600.0L);
    FUZZ_CHECK(std::isfinite(reference.latitude) && std::isfinite(reference.longitude), "");
    FUZZ_CHECK(near(reference.latitude, latSum, latMag), "latitude");
    if (entry.lonHemisphere == "W")
        FUZZ_CHECK(near(reference.longitude, 360.0L - lonSum, lonMag + 360), "west longitude");
    else
        FUZZ_CHECK(near(reference.longitude, lonSum, lonMag), "east longitude");

    // The texts are the stored position in arc-seconds (the product of a double and
    // 3600 is exact in extended, so one double multiplication rounds it the same way).
    const double magnitude = reference.latitude * 3600.0;
    const double simLatitude = entry.latHemisphere == "N" ? magnitude : 0.0 - magnitude;
    double simLongitude = reference.longitude * 3600.0;
    if (simLongitude == 1296000.0)
        simLongitude = 0.0;
    fuzz::checkFormatted(simLatitude, result.latitude, format);
    fuzz::checkFormatted(simLongitude, result.longitude, format);

    if (entry.style == calc::DegreesStyle::ddmmmm) {
        calc::PositionEntry other = entry;
        other.latSeconds = "not read";
        other.lonSeconds = "";
        calc::ReferencePosition again = before;
        const calc::PositionResult r2 = calc::ConvertPosition(other, again, format);
        FUZZ_CHECK(r2.latitude == result.latitude && r2.longitude == result.longitude, "seconds read");
        FUZZ_CHECK(std::memcmp(&again, &reference, sizeof again) == 0, "seconds read");
    }
    return 0;
}
