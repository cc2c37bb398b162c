#include "numtext.h"

#include "decimal18.h"
#include "errors.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <stdlib.h>
#include <stdexcept>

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
// regional settings whatever setlocale() has been told. newlocale can fail (out of
// memory); then there is nothing safe to parse with.
locale_t cLocale()
{
    static const locale_t loc = [] {
        const locale_t made = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        if (made == static_cast<locale_t>(nullptr))
            throw std::runtime_error("cannot create the C locale for number conversion");
        return made;
    }();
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

namespace detail {

Decimal18 toDecimal18General(long double magnitude)
{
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
    for (std::size_t k = 1; k < 18; ++k)
        d.digits[k] = buf[k + 1];
    int e = 0;
    std::from_chars(buf + 20 + (buf[20] == '+' ? 1 : 0), r.ptr, e);
    d.exponent = e + 1;
    return d;
}

namespace {

using u128 = unsigned __int128;

constexpr std::array<u128, 39> makeU128Pow10()
{
    std::array<u128, 39> p{};
    u128 v = 1;
    for (auto& x : p) {
        x = v;
        v *= 10;
    }
    return p;
}
constexpr auto kU128Pow10 = makeU128Pow10();
constexpr std::uint64_t kLow18 = 100000000000000000ULL;   // 10^17
constexpr std::uint64_t kHigh18 = 1000000000000000000ULL; // 10^18

// round(m * 2^e * 10^k) with ties to even, exactly; false if it does not fit.
bool scaledRound(std::uint64_t m, int e, int k, u128& out)
{
    u128 q, rem, half;
    bool exactHalf;
    if (k >= 0) {
        if (k > 22)
            return false;
        u128 num = static_cast<u128>(m) * kU128Pow10[static_cast<std::size_t>(k)];  // < 2^127
        if (e >= 0) {
            if (e > 10)
                return false;
            out = num << e;
            return true;
        }
        if (-e >= 127)
            return false;
        const int s = -e;
        q = num >> s;
        rem = num & ((static_cast<u128>(1) << s) - 1);
        half = static_cast<u128>(1) << (s - 1);
    } else {
        if (e < 0 || e > 74 || -k > 38)
            return false;
        const u128 num = static_cast<u128>(m) << e;
        const u128 div = kU128Pow10[static_cast<std::size_t>(-k)];
        q = num / div;
        rem = num % div;
        // div is even for k < 0, so half is exact.
        half = div / 2;
    }
    exactHalf = rem == half;
    if (rem > half || (exactHalf && (q & 1) != 0))
        ++q;
    out = q;
    return true;
}

}  // namespace

Decimal18 toDecimal18(long double magnitude)
{
    const double x = static_cast<double>(magnitude);
    if (static_cast<long double>(x) != magnitude || !(x >= 1e-5 && x < 1e38))
        return toDecimal18General(magnitude);

    int binExp;
    const double frac = std::frexp(x, &binExp);  // x = frac * 2^binExp, frac in [0.5, 1)
    const auto m = static_cast<std::uint64_t>(std::ldexp(frac, 53));
    const int e = binExp - 53;

    // floor(log10(2^(binExp-1))), exact or one low for x in [2^(binExp-1), 2^binExp);
    // the loop below corrects it.
    int dec = ((binExp - 1) * 78913) >> 18;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const int k = 17 - dec;
        u128 n;
        if (!scaledRound(m, e, k, n))
            break;
        if (n < kLow18) {
            --dec;
            continue;
        }
        if (n > kHigh18) {
            ++dec;
            continue;
        }
        auto v = static_cast<std::uint64_t>(n);
        int exponent = dec + 1;
        if (v == kHigh18) {  // rounded up to the next power of ten
            v = kLow18;
            ++exponent;
        }
        Decimal18 d{};
        for (int i = 17; i >= 0; --i) {
            d.digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + v % 10);
            v /= 10;
        }
        d.exponent = exponent;
        return d;
    }
    return toDecimal18General(magnitude);
}

}  // namespace detail

std::string FormatFixed4(long double value, const NumberFormat& format)
{
    constexpr int kDecimals = 4;
    constexpr int kPrecision = 15;
    const std::string& sep = format.decimalSeparator;

    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";

    const auto zero = [&] { return "0" + sep + "0000"; };
    if (value == 0)
        return zero();

    const bool negative = std::signbit(value);
    const detail::Decimal18 d = detail::toDecimal18(std::fabs(value));

    // Keep as many digits as reach the fourth decimal, 15 at most, and round half
    // away from zero on the digit after them.
    int exponent = d.exponent;
    const int keep = std::min(kPrecision, exponent + kDecimals);
    if (keep < 0)
        return zero();
    std::array<char, kPrecision> kept{};
    int count = keep;
    if (keep == 0) {
        if (d.digits[0] < '5')
            return zero();
        kept[0] = '1';
        count = 1;
        ++exponent;
    } else {
        std::copy_n(d.digits.begin(), keep, kept.begin());
        if (d.digits[static_cast<std::size_t>(keep)] >= '5') {
            int k = keep - 1;
            while (k >= 0 && kept[static_cast<std::size_t>(k)] == '9')
                kept[static_cast<std::size_t>(k--)] = '0';
            if (k >= 0) {
                ++kept[static_cast<std::size_t>(k)];
            } else {
                // 99.99 -> 100.00: one more integer digit, the rest are zeros.
                kept[0] = '1';
                ++exponent;
            }
        }
    }
    while (count > 0 && kept[static_cast<std::size_t>(count - 1)] == '0')
        --count;
    if (count == 0)
        return zero();

    // At most: sign, 15 integer digits, separator, 4 decimals (or the
    // scientific form, which is shorter). Built in place so a short result needs
    // no allocation besides the returned string's own.
    std::array<char, 64> local;
    std::string wide;
    char* const begin = sep.size() <= 32 ? local.data()
                                         : (wide.resize(1 + kPrecision + sep.size() + kDecimals + 8), wide.data());
    char* const end = sep.size() <= 32 ? local.data() + local.size() : wide.data() + wide.size();
    char* p = begin;
    if (negative)
        *p++ = '-';
    if (exponent > kPrecision) {
        // Too many integer digits for fixed notation.
        *p++ = kept[0];
        if (count > 1) {
            p = std::copy(sep.begin(), sep.end(), p);
            p = std::copy_n(kept.data() + 1, count - 1, p);
        }
        *p++ = 'E';
        p = std::to_chars(p, end, exponent - 1).ptr;
    } else {
        const auto digitAt = [&](int pos) {  // pos 0 is the first kept digit
            return pos >= 0 && pos < count ? kept[static_cast<std::size_t>(pos)] : '0';
        };
        if (exponent <= 0)
            *p++ = '0';
        for (int pos = 0; pos < exponent; ++pos)
            *p++ = digitAt(pos);
        p = std::copy(sep.begin(), sep.end(), p);
        for (int k = 0; k < kDecimals; ++k)
            *p++ = digitAt(exponent + k);
    }
    return std::string(begin, p);
}

std::string IntToStr(std::int32_t value) { return std::to_string(value); }

}  // namespace calc
