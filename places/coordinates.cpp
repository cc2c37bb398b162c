#include "places/coordinates.h"

#include "places/record.h"

#include <cstdint>

namespace places {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A decimal number as its digits, the point after the first `whole` of them.
struct Decimal {
    bool negative = false;
    std::string digits;
    std::size_t whole = 0;
};

// [+|-]digits[separator digits], at least one digit.
std::optional<Decimal> parse(std::string_view text, std::string_view separator)
{
    Decimal d;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        d.negative = text[i++] == '-';
    while (i < text.size() && isDigit(text[i]))
        d.digits += text[i++];
    d.whole = d.digits.size();
    if (i < text.size() && !separator.empty() && text.substr(i, separator.size()) == separator) {
        i += separator.size();
        while (i < text.size() && isDigit(text[i]))
            d.digits += text[i++];
    }
    // An exponent, as the calculator writes a value too large for its fixed form
    // ("3.59999988490285E41"): the point moves, the digits stay.
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e') && !d.digits.empty()) {
        ++i;
        bool down = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            down = text[i++] == '-';
        long exponent = 0;
        const std::size_t first = i;
        for (; i < text.size() && isDigit(text[i]) && exponent <= 400; ++i)
            exponent = exponent * 10 + (text[i] - '0');
        if (i == first || i != text.size() || exponent > 400)
            return std::nullopt;
        if (down) {
            if (static_cast<std::size_t>(exponent) > d.whole) {
                d.digits.insert(0, static_cast<std::size_t>(exponent) - d.whole, '0');
                d.whole = 0;
            } else {
                d.whole -= static_cast<std::size_t>(exponent);
            }
        } else {
            d.whole += static_cast<std::size_t>(exponent);
            if (d.whole > d.digits.size())
                d.digits.append(d.whole - d.digits.size(), '0');
        }
    }
    if (i != text.size() || d.digits.empty())
        return std::nullopt;
    return d;
}

// The whole part without leading zeros ("" for zero).
std::string_view wholePart(const Decimal& d)
{
    std::string_view w = std::string_view(d.digits).substr(0, d.whole);
    while (!w.empty() && w.front() == '0')
        w.remove_prefix(1);
    return w;
}

// Compares two digit strings without leading zeros.
int compareWhole(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

// a - b for digit strings, a >= b, without leading zeros in the result ("" for 0).
std::string subtract(std::string_view a, std::string_view b)
{
    std::string r(a);
    int borrow = 0;
    for (std::size_t k = 0; k < r.size(); ++k) {
        const std::size_t i = r.size() - 1 - k;
        int v = (r[i] - '0') - borrow - (k < b.size() ? b[b.size() - 1 - k] - '0' : 0);
        borrow = v < 0;
        if (v < 0)
            v += 10;
        r[i] = static_cast<char>('0' + v);
    }
    const std::size_t first = r.find_first_not_of('0');
    return first == std::string::npos ? std::string() : r.substr(first);
}

// The value over 3600, rounded to kDegreeDecimals decimals, half away from zero, in
// the shortest form: long division digit by digit, each quotient digit in the place of
// the dividend digit it came from.
std::string degreesOf(const Decimal& d)
{
    const std::size_t places = d.whole + kDegreeDecimals + 1;  // one more, for the rounding
    std::string q;
    q.reserve(places + 1);
    std::uint32_t remainder = 0;
    for (std::size_t k = 0; k < places; ++k) {
        remainder = remainder * 10 + static_cast<std::uint32_t>(k < d.digits.size() ? d.digits[k] - '0' : 0);
        q += static_cast<char>('0' + remainder / 3600);
        remainder %= 3600;
    }
    // Half away from zero on the magnitude: the digit after the last one decides.
    const bool up = q.back() >= '5';
    q.pop_back();
    std::size_t whole = d.whole;
    if (up) {
        std::size_t i = q.size();
        while (i > 0 && q[i - 1] == '9')
            q[--i] = '0';
        if (i == 0) {
            q.insert(q.begin(), '1');
            ++whole;
        } else {
            ++q[i - 1];
        }
    }
    std::string_view w = std::string_view(q).substr(0, whole);
    std::string_view f = std::string_view(q).substr(whole);
    while (!w.empty() && w.front() == '0')
        w.remove_prefix(1);
    while (!f.empty() && f.back() == '0')
        f.remove_suffix(1);
    if (w.empty() && f.empty())
        return "0";  // zero has no sign
    std::string text;
    text.reserve(w.size() + f.size() + 3);
    if (d.negative)
        text += '-';
    if (w.empty())
        text += '0';
    else
        text.append(w);
    if (!f.empty()) {
        text += '.';
        text.append(f);
    }
    return text;
}

constexpr std::string_view kHalfTurn = "648000";   // 180 degrees in arc-seconds
constexpr std::string_view kFullTurn = "1296000";  // 360 degrees

// Above 180 degrees (exactly): the value less 360 degrees.
void wrap(Decimal& d)
{
    if (d.negative)
        return;
    const std::string_view w = wholePart(d);
    const std::string_view fraction = std::string_view(d.digits).substr(d.whole);
    const int c = compareWhole(w, kHalfTurn);
    if (c < 0 || (c == 0 && fraction.find_first_not_of('0') == std::string_view::npos))
        return;
    std::string digits;
    if (compareWhole(w, kFullTurn) >= 0) {
        // Still east of 0 (a value a conversion let through): the fraction stays.
        digits = subtract(w, kFullTurn);
    } else if (fraction.find_first_not_of('0') == std::string_view::npos) {
        d.negative = true;
        digits = subtract(kFullTurn, w);
    } else {
        // 1296000 - (w.f) = (1296000 - w - 1) . (10^n - f)
        d.negative = true;
        digits = subtract(subtract(kFullTurn, w), "1");
        std::string complement(fraction);
        int borrow = 0;
        for (std::size_t k = complement.size(); k-- > 0;) {
            int v = 0 - (complement[k] - '0') - borrow;
            borrow = v < 0;
            if (v < 0)
                v += 10;
            complement[k] = static_cast<char>('0' + v);
        }
        const std::size_t whole = digits.size();
        d.digits = digits + complement;
        d.whole = whole;
        return;
    }
    const std::size_t whole = digits.size();
    d.digits = digits + std::string(fraction);
    d.whole = whole;
}

// Whole degrees or minutes: digits only, short enough for the sum below.
std::optional<std::uint64_t> wholeNumber(std::string_view text)
{
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    std::uint64_t v = 0;
    for (const char c : text) {
        if (!isDigit(c))
            return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return v;
}

// The usual case without the long division: a value of at most 18 significant digits
// with at most nine decimals is a count of billionths of an arc-second in 64 bits, and
// over 3600 a count of billionths of a degree, rounded half away from zero. Nothing
// when the value is too long for that (the long division then does it).
std::optional<std::string> fastDegrees(bool negative, std::uint64_t n, std::size_t digits, std::size_t places,
                                       bool longitude)
{
    if (places > 9 || digits > 18)
        return std::nullopt;
    constexpr std::uint64_t kPowers[] = {1,          10,          100,          1000,          10000,
                                         100000,     1000000,     10000000,     100000000,     1000000000};
    const std::uint64_t scale = kPowers[9 - places];
    if (n > (std::uint64_t{1} << 62) / scale)
        return std::nullopt;
    std::uint64_t billionths = n * scale;  // of an arc-second
    constexpr std::uint64_t kHalfTurnB = 648000ull * 1000000000, kFullTurnB = 1296000ull * 1000000000;
    if (longitude && !negative && billionths > kHalfTurnB) {
        if (billionths >= kFullTurnB) {
            billionths -= kFullTurnB;
        } else {
            billionths = kFullTurnB - billionths;
            negative = true;
        }
    }
    const std::uint64_t degrees = (billionths + 1800) / 3600;  // half away from zero on the magnitude
    if (degrees == 0)
        return std::string("0");
    char buffer[32];
    char* end = buffer + sizeof buffer;
    char* p = end;
    std::uint64_t fraction = degrees % 1000000000;
    std::uint64_t whole = degrees / 1000000000;
    int decimals = 9;
    while (decimals > 0 && fraction % 10 == 0) {
        fraction /= 10;
        --decimals;
    }
    if (decimals > 0) {
        for (int k = 0; k < decimals; ++k) {
            *--p = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        *--p = '.';
    }
    do {
        *--p = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    if (negative)
        *--p = '-';
    return std::string(p, static_cast<std::size_t>(end - p));
}

std::optional<std::string> fastDegrees(const Decimal& d, bool longitude)
{
    if (d.digits.size() > 18)
        return std::nullopt;
    std::uint64_t n = 0;
    for (const char c : d.digits)
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    return fastDegrees(d.negative, n, d.digits.size(), d.digits.size() - d.whole, longitude);
}

// An arc-second text straight to degrees when it is short enough, without taking its
// digits apart first (the texts the calculator prints always are).
std::optional<std::string> fastText(std::string_view text, std::string_view separator, bool longitude)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    std::uint64_t n = 0;
    std::size_t digits = 0, places = 0;
    for (; i < text.size() && isDigit(text[i]) && digits < 19; ++i, ++digits)
        n = n * 10 + static_cast<std::uint64_t>(text[i] - '0');
    if (i < text.size() && !separator.empty() && text.substr(i, separator.size()) == separator) {
        i += separator.size();
        for (; i < text.size() && isDigit(text[i]) && digits < 19; ++i, ++digits, ++places)
            n = n * 10 + static_cast<std::uint64_t>(text[i] - '0');
    }
    if (i != text.size() || digits == 0)
        return std::nullopt;
    return fastDegrees(negative, n, digits, places, longitude);
}

}  // namespace

std::optional<std::string> LatitudeDegrees(std::string_view arcSeconds, std::string_view separator)
{
    if (std::optional<std::string> fast = fastText(arcSeconds, separator, false))
        return fast;
    const std::optional<Decimal> d = parse(arcSeconds, separator);
    if (!d)
        return std::nullopt;
    if (std::optional<std::string> fast = fastDegrees(*d, false))
        return fast;
    return degreesOf(*d);
}

std::optional<std::string> LongitudeDegrees(std::string_view arcSeconds, std::string_view separator)
{
    if (std::optional<std::string> fast = fastText(arcSeconds, separator, true))
        return fast;
    std::optional<Decimal> d = parse(arcSeconds, separator);
    if (!d)
        return std::nullopt;
    if (std::optional<std::string> fast = fastDegrees(*d, true))
        return fast;
    wrap(*d);
    return degreesOf(*d);
}

std::optional<std::string> DegreesFromDms(std::string_view degrees, std::string_view minutes,
                                          std::string_view seconds, std::string_view letter,
                                          std::string_view separator)
{
    const std::optional<std::uint64_t> deg = wholeNumber(degrees), min = wholeNumber(minutes);
    std::optional<Decimal> sec = parse(seconds, separator);
    if (!deg || !min || !sec || sec->negative || sec->whole > 9)
        return std::nullopt;
    bool negative = false;
    if (letter == "S" || letter == "W")
        negative = true;
    else if (letter != "N" && letter != "E")
        return std::nullopt;
    const std::uint64_t secondsWhole = sec->whole == 0 ? 0 : std::stoull(sec->digits.substr(0, sec->whole));
    Decimal total;
    total.negative = negative;
    total.digits = std::to_string(*deg * 3600 + *min * 60 + secondsWhole);
    total.whole = total.digits.size();
    total.digits += sec->digits.substr(sec->whole);
    if (std::optional<std::string> fast = fastDegrees(total, false))
        return fast;
    return degreesOf(total);
}

std::optional<Point> PointOf(const Record& record, std::string_view separator)
{
    if (record.failed)
        return std::nullopt;
    std::optional<std::string> lon, lat;
    switch (record.kind) {
    case Kind::reference:
    case Kind::offset:
        lat = LatitudeDegrees(record.latitude, separator);
        lon = LongitudeDegrees(record.longitude, separator);
        break;
    case Kind::position:
        lat = DegreesFromDms(record.latDegrees, record.latMinutes, record.latSeconds, record.latLetter, separator);
        lon = DegreesFromDms(record.lonDegrees, record.lonMinutes, record.lonSeconds, record.lonLetter, separator);
        break;
    case Kind::unknown:
        break;
    }
    if (!lat || !lon)
        return std::nullopt;
    return Point{std::move(*lon), std::move(*lat)};
}

}  // namespace places
