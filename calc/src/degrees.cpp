#include "zavcalc/degrees.h"

#include "numtext.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <string>

namespace calc {
namespace {

// Everything below counts in ten-thousandths of an arc-second: a result with its four
// decimals is one whole number, and every carry is integer division.
constexpr std::int64_t kUnitsPerSecond = 10000;
constexpr std::int64_t kUnitsPerMinute = 60 * kUnitsPerSecond;
constexpr std::int64_t kUnitsPerDegree = 60 * kUnitsPerMinute;

constexpr std::int64_t kPoleSeconds = 324000;         // 90 degrees
constexpr std::int64_t kHalfCircleSeconds = 648000;   // 180 degrees
constexpr std::int64_t kFullCircleSeconds = 1296000;  // 360 degrees

// A typed value as the rounding and the range checks need it, read from the text's
// digits alone. Only what matters at four decimals is kept: the whole seconds, the
// first four decimals, the fifth, and whether any digit after the fifth is nonzero.
struct ExactValue {
    bool negative = false;     // a minus sign was typed (also on a zero)
    bool zero = true;          // every digit is 0
    bool tooLarge = false;     // 10,000,000 or more: past every range, nothing else is set
    std::int64_t whole = 0;    // the integer part of the magnitude
    std::int64_t first4 = 0;   // the first four decimals as an integer (0..9999)
    int fifth = 0;             // the fifth decimal
    bool restNonzero = false;  // a nonzero digit after the fifth decimal

    bool fractionNonzero() const { return first4 != 0 || fifth != 0 || restNonzero; }
    // The magnitude truncated to four decimals, in units.
    std::int64_t truncated() const { return whole * kUnitsPerSecond + first4; }
    // Half away from zero: the magnitude rounds up from the fifth decimal's 5.
    std::int64_t rounded() const { return truncated() + (fifth >= 5 ? 1 : 0); }
    // Whether the part of the magnitude past four decimals is more than half a unit.
    bool aboveHalf() const { return fifth > 5 || (fifth == 5 && restNonzero); }
    // Whether the magnitude is above `seconds`.
    bool above(std::int64_t seconds) const
    {
        return tooLarge || whole > seconds || (whole == seconds && fractionNonzero());
    }
};

ExactValue readExact(const detail::NumberSpans& spans)
{
    // The digits are integer then fraction, one sequence; the point stands before
    // index `point` of it (the exponent moves it), so digit i has the place value
    // 10^(point - 1 - i). Indices outside the sequence are zeros.
    const auto integerSize = static_cast<long long>(spans.integer.size());
    const long long size = integerSize + static_cast<long long>(spans.fraction.size());
    const long long point = integerSize + spans.exponent;
    const auto digitAt = [&](long long i) -> int {
        if (i < 0 || i >= size)
            return 0;
        const char c = i < integerSize ? spans.integer[static_cast<std::size_t>(i)]
                                       : spans.fraction[static_cast<std::size_t>(i - integerSize)];
        return c - '0';
    };

    ExactValue v;
    v.negative = spans.negative;
    long long first = 0;
    while (first < size && digitAt(first) == 0)
        ++first;
    if (first == size)
        return v;
    v.zero = false;
    // The leading digit's place decides the magnitude's size before any digit is
    // added up, so a huge exponent costs nothing.
    if (point - 1 - first >= 7) {
        v.tooLarge = true;
        return v;
    }
    for (long long i = first; i < point; ++i)  // at most 7 digits, zeros past the end
        v.whole = v.whole * 10 + digitAt(i);
    for (long long j = 1; j <= 4; ++j)
        v.first4 = v.first4 * 10 + digitAt(point - 1 + j);
    v.fifth = digitAt(point + 4);
    for (long long i = point + 5 < first ? first : point + 5; i < size && !v.restNonzero; ++i)
        v.restNonzero = digitAt(i) != 0;
    return v;
}

[[noreturn]] void throwOutOfRange(SimulatorField field, std::string_view text, const char* range)
{
    std::string message;
    message.reserve(text.size() + 48);
    message += '\'';
    message += text;
    message += "' is outside the range ";
    message += range;
    throw EFieldError(field, std::move(message));
}

ExactValue readField(SimulatorField field, std::string_view text, const NumberFormat& format)
{
    detail::NumberSpans spans;
    if (!detail::scanNumber(text, format.decimalSeparator, spans))
        throw EFieldError(field, detail::NotANumberMessage(text));
    return readExact(spans);
}

std::string wholeText(std::int64_t n)
{
    std::array<char, 24> buf;
    const auto end = std::to_chars(buf.data(), buf.data() + buf.size(), n).ptr;
    return std::string(buf.data(), end);
}

// Splits `units` (the rounded absolute value) into the three texts.
void split(std::int64_t units, const NumberFormat& format, std::string& degrees,
           std::string& minutes, std::string& seconds)
{
    degrees = wholeText(units / kUnitsPerDegree);
    units %= kUnitsPerDegree;
    minutes = wholeText(units / kUnitsPerMinute);
    units %= kUnitsPerMinute;
    seconds = wholeText(units / kUnitsPerSecond);
    seconds += format.decimalSeparator;
    const auto decimals = static_cast<int>(units % kUnitsPerSecond);
    const char four[4] = {static_cast<char>('0' + decimals / 1000), static_cast<char>('0' + decimals / 100 % 10),
                          static_cast<char>('0' + decimals / 10 % 10), static_cast<char>('0' + decimals % 10)};
    seconds.append(four, 4);
}

}  // namespace

SimulatorDegrees DegreesFromSimulator(std::string_view latitude, std::string_view longitude,
                                      const NumberFormat& format)
{
    const ExactValue lat = readField(SimulatorField::latitude, latitude, format);
    if (lat.above(kPoleSeconds))
        throwOutOfRange(SimulatorField::latitude, latitude, "-324000 to 324000");
    const ExactValue lon = readField(SimulatorField::longitude, longitude, format);
    if ((lon.negative && !lon.zero) || lon.above(kFullCircleSeconds))
        throwOutOfRange(SimulatorField::longitude, longitude, "0 to 1296000");

    SimulatorDegrees out;
    const std::int64_t latUnits = lat.rounded();
    split(latUnits, format, out.latDegrees, out.latMinutes, out.latSeconds);
    out.latLetter = lat.negative && latUnits != 0 ? "S" : "N";

    // West of 180 degrees the value is the full circle minus the typed one, rounded
    // as a whole: with t the truncated units and r the rest below one unit, it is
    // full - t - r, which rounds half away from zero to full - t unless r is more
    // than half a unit.
    std::int64_t lonUnits;
    bool west = lon.above(kHalfCircleSeconds);
    if (west)
        lonUnits = kFullCircleSeconds * kUnitsPerSecond - lon.truncated() - (lon.aboveHalf() ? 1 : 0);
    else
        lonUnits = lon.rounded();
    if (lonUnits == 0)
        west = false;
    split(lonUnits, format, out.lonDegrees, out.lonMinutes, out.lonSeconds);
    out.lonLetter = west ? "W" : "E";
    return out;
}

}  // namespace calc
