#include "numtext.h"

#include "errors.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <stdlib.h>

namespace calc {
namespace {

[[noreturn]] void throwNotANumber(std::string_view text)
{
    std::string message;
    message.reserve(text.size() + 40);
    message += '\'';
    message += text;
    message += "' is not a valid floating point value";
    throw EConvertError(std::move(message));
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Powers of ten that are exact in the 64-bit significand: 10^27 = 2^27 * 5^27 and
// 5^27 < 2^64.
constexpr int kMaxExactPow10 = 27;

constexpr std::array<long double, kMaxExactPow10 + 1> makePow10()
{
    std::array<long double, kMaxExactPow10 + 1> p{};
    long double v = 1.0L;
    for (auto& x : p) {
        x = v;
        v *= 10.0L;
    }
    return p;
}
constexpr auto kPow10 = makePow10();

// A "C" locale of our own, so the slow path of the parser never sees the user's
// regional settings whatever setlocale() has been told.
locale_t cLocale()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

}  // namespace

long double ParseNumber(std::string_view text, const NumberFormat& format)
{
    const std::string_view sep = format.decimalSeparator;
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n && text[i] == ' ')
        ++i;

    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';

    // Normalised copy ("-123.45e-6") for the slow path, and the first 19 significant
    // digits as an integer for the fast one.
    std::string plain;
    plain.reserve(n + 1);
    if (negative)
        plain += '-';
    std::uint64_t mantissa = 0;
    int significant = 0;      // significant digits seen (leading zeros excluded)
    int droppedDigits = 0;    // integer digits beyond the 19 kept in `mantissa`
    int fractionDigits = 0;   // fraction digits taken into `mantissa`
    bool truncated = false;   // a nonzero digit did not fit in `mantissa`
    int digits = 0;
    bool seenSeparator = false;
    for (;;) {
        if (i < n && isDigit(text[i])) {
            const char c = text[i++];
            plain += c;
            ++digits;
            if (significant == 0 && c == '0') {
                if (seenSeparator)
                    ++fractionDigits;
                continue;
            }
            if (significant < 19) {
                mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
                ++significant;
                if (seenSeparator)
                    ++fractionDigits;
            } else {
                if (!seenSeparator)
                    ++droppedDigits;
                if (c != '0')
                    truncated = true;
            }
        } else if (!seenSeparator && !sep.empty() && text.substr(i, sep.size()) == sep) {
            plain += '.';
            seenSeparator = true;
            i += sep.size();
        } else {
            break;
        }
    }
    if (digits == 0)
        throwNotANumber(text);

    long exponent = 0;
    bool exponentFits = true;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        plain += 'e';
        ++i;
        bool expNegative = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            expNegative = text[i] == '-';
            plain += text[i++];
        }
        int expDigits = 0;
        while (i < n && isDigit(text[i])) {
            plain += text[i];
            if (exponent < 100000)
                exponent = exponent * 10 + (text[i] - '0');
            else
                exponentFits = false;
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            throwNotANumber(text);
        if (expNegative)
            exponent = -exponent;
    }
    while (i < n && text[i] == ' ')
        ++i;
    if (i != n)
        throwNotANumber(text);

    // Fast path: both the integer and the power of ten are exact extended values, so
    // the one multiplication or division rounds once, to nearest, as a correct
    // conversion must.
    if (mantissa == 0 && !truncated)
        return negative ? -0.0L : 0.0L;
    if (!truncated && exponentFits) {
        const long scale = exponent + droppedDigits - fractionDigits;
        if (scale >= -kMaxExactPow10 && scale <= kMaxExactPow10) {
            const long double m = static_cast<long double>(mantissa);
            const long double v = scale >= 0 ? m * kPow10[static_cast<std::size_t>(scale)]
                                             : m / kPow10[static_cast<std::size_t>(-scale)];
            return negative ? -v : v;
        }
    }

    const long double v = strtold_l(plain.c_str(), nullptr, cLocale());
    if (std::isinf(v))
        throwNotANumber(text);
    return v;
}

namespace {

// The 18 significant digits of |value| and its decimal exponent, such that
// |value| ~= 0.d1d2...d18 * 10^exponent.
struct Decimal18 {
    std::array<char, 18> digits;
    int exponent;
};

Decimal18 toDecimal18(long double magnitude)
{
    // "%.17e" of the value: 18 significant digits, nearest, ties to even.
    char buf[64];
    std::to_chars_result r;
    const double asDouble = static_cast<double>(magnitude);
    if (static_cast<long double>(asDouble) == magnitude)
        r = std::to_chars(buf, buf + sizeof buf, asDouble, std::chars_format::scientific, 17);
    else
        r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 17);
    // buf: d.ddddddddddddddddde[+-]x...
    Decimal18 d{};
    d.digits[0] = buf[0];
    for (int k = 1; k < 18; ++k)
        d.digits[static_cast<std::size_t>(k)] = buf[k + 1];
    int e = 0;
    std::from_chars(buf + 20 + (buf[20] == '+' ? 1 : 0), r.ptr, e);
    d.exponent = e + 1;
    return d;
}

}  // namespace

std::string FormatFixed4(long double value, const NumberFormat& format)
{
    constexpr int kDecimals = 4;
    constexpr int kPrecision = 15;
    const std::string& sep = format.decimalSeparator;

    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";

    std::string zero = "0" + sep + "0000";
    if (value == 0)
        return zero;

    const bool negative = std::signbit(value);
    const Decimal18 d = toDecimal18(std::fabs(value));

    // Keep as many digits as reach the fourth decimal, 15 at most, and round half
    // away from zero on the digit after them.
    int exponent = d.exponent;
    const int keep = std::min(kPrecision, exponent + kDecimals);
    std::string kept;
    if (keep < 0)
        return zero;
    if (keep == 0) {
        if (d.digits[0] < '5')
            return zero;
        kept = "1";
        ++exponent;
    } else {
        kept.assign(d.digits.data(), static_cast<std::size_t>(keep));
        if (d.digits[static_cast<std::size_t>(keep)] >= '5') {
            int k = keep - 1;
            while (k >= 0 && kept[static_cast<std::size_t>(k)] == '9')
                kept[static_cast<std::size_t>(k--)] = '0';
            if (k >= 0) {
                ++kept[static_cast<std::size_t>(k)];
            } else {
                kept.insert(kept.begin(), '1');
                kept.pop_back();
                ++exponent;
            }
        }
    }
    while (!kept.empty() && kept.back() == '0')
        kept.pop_back();
    if (kept.empty())
        return zero;

    std::string out;
    if (negative)
        out += '-';
    if (exponent > kPrecision) {
        // Too many integer digits for fixed notation.
        out += kept[0];
        if (kept.size() > 1) {
            out += sep;
            out.append(kept, 1);
        }
        out += 'E';
        out += std::to_string(exponent - 1);
        return out;
    }
    const auto digitAt = [&](int pos) {  // pos 0 is the first digit of `kept`
        return pos >= 0 && pos < static_cast<int>(kept.size()) ? kept[static_cast<std::size_t>(pos)] : '0';
    };
    if (exponent <= 0) {
        out += '0';
    } else {
        for (int pos = 0; pos < exponent; ++pos)
            out += digitAt(pos);
    }
    out += sep;
    for (int k = 0; k < kDecimals; ++k)
        out += digitAt(exponent + k);
    return out;
}

std::string IntToStr(std::int32_t value) { return std::to_string(value); }

}  // namespace calc
