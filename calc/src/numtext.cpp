#include "numtext.h"

#include "bigint.h"
#include "decimal18.h"
#include "zavcalc/errors.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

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

constexpr std::array<Extended, kMaxExactPow10 + 1> makePow10()
{
    std::array<Extended, kMaxExactPow10 + 1> p{};
    Extended v = 1.0;
    for (auto& x : p) {
        x = v;
        v *= Extended(10.0);
    }
    return p;
}
constexpr auto kPow10 = makePow10();

using u128 = unsigned __int128;
using detail::BigUint;

// Every midpoint between two adjacent extended values has fewer significant decimal
// digits than this (the smallest, 2^-16446, has about 11,500), so digits past it only
// tell whether the number lies above the truncated one.
constexpr std::size_t kMaxSignificantDigits = 11600;

// The nearest extended to digits * 10^scale (ties to even), digits being decimal
// digits without leading zeros; false if it is beyond the extended range. The digits
// are read into a big integer N; for scale >= 0 the value N * 10^scale is an integer
// whose top bits are taken directly, otherwise the quotient of N * 2^k by 5^-scale,
// with k chosen to give 66 to 68 bits, is formed by binary long division. Either way
// the bits below are folded into one sticky bit, so the result rounds exactly once.
bool exactDecimalToExtended(std::string_view digits, long long scale, bool negative, Extended& out)
{
    const auto count = static_cast<long long>(digits.size());
    // 10^(count - 1 + scale) <= value < 10^(count + scale); the largest finite
    // extended is about 1.19e4932 and half the least subnormal about 1.8e-4951.
    if (count - 1 + scale >= 4933)
        return false;
    if (count + scale < -4960) {
        out = negative ? -Extended(0.0) : Extended(0.0);
        return true;
    }
    BigUint n;
    for (std::size_t i = 0; i < digits.size();) {
        std::uint32_t chunk = 0, mul = 1;
        for (int k = 0; k < 9 && i < digits.size(); ++k, ++i) {
            chunk = chunk * 10 + static_cast<std::uint32_t>(digits[i] - '0');
            mul *= 10;
        }
        n.mulAdd(mul, chunk);
    }

    u128 mag;
    long long exp2;
    bool sticky;
    if (scale >= 0) {
        n.mulPow5(static_cast<long>(scale));
        const std::size_t width = n.bitWidth();
        const std::size_t from = width > 66 ? width - 66 : 0;
        mag = n.bitsFrom(from, std::min<std::size_t>(width, 66), sticky);
        exp2 = static_cast<long long>(from) + scale;
    } else {
        BigUint p(1);
        p.mulPow5(static_cast<long>(-scale));
        // q = floor(N * 2^k / P) with 2^66 <= q < 2^68.
        const long long k = 67 + static_cast<long long>(p.bitWidth()) - static_cast<long long>(n.bitWidth());
        BigUint& r = n;
        if (k > 0)
            r.shiftLeft(static_cast<std::size_t>(k));
        else
            p.shiftLeft(static_cast<std::size_t>(-k));
        p.shiftLeft(68);
        u128 q = 0;
        for (int bit = 68; bit >= 0; --bit) {
            q <<= 1;
            if (r >= p) {
                r.subtract(p);
                q |= 1;
            }
            p.shiftRightOne();
        }
        mag = q;
        sticky = !r.isZero();
        exp2 = scale - k;
    }
    // Extended's own rounding step, so the one rounding is the one every operation
    // uses (gradual underflow included).
    const soft::Rounded rounded = soft::roundTo(mag, static_cast<int>(exp2), sticky, 64,
                                                soft::kMinExp, soft::kMaxExp);
    if (rounded.overflow)
        return false;
    ExtendedBits bits;
    if (rounded.sig == 0)
        bits = {};
    else if ((rounded.sig & soft::kIntegerBit) == 0)
        bits = {0, rounded.sig};
    else
        bits = {static_cast<std::uint16_t>(rounded.exp + 63 + soft::kBias), rounded.sig};
    if (negative)
        bits.signExponent |= 0x8000;
    out = extendedFromBits(bits);
    return true;
}

}  // namespace

Extended ParseNumber(std::string_view text, const NumberFormat& format)
{
    const std::string_view sep = format.decimalSeparator;
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n && text[i] == ' ')
        ++i;

    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';

    // The significant digits for the exact path (leading zeros dropped; past
    // kMaxSignificantDigits only whether any is nonzero), and the first 19 of them as
    // an integer for the fast one.
    std::string significantDigits;
    bool droppedNonzero = false;
    long long digitsAfterPoint = 0;  // of the digits kept in significantDigits
    long long droppedIntegerDigits = 0;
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
            ++digits;
            if (significant == 0 && c == '0') {
                if (seenSeparator) {
                    ++fractionDigits;
                    ++digitsAfterPoint;
                }
                continue;
            }
            if (significantDigits.size() < kMaxSignificantDigits) {
                significantDigits += c;
                if (seenSeparator)
                    ++digitsAfterPoint;
            } else {
                if (!seenSeparator)
                    ++droppedIntegerDigits;
                if (c != '0')
                    droppedNonzero = true;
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
            seenSeparator = true;
            i += sep.size();
        } else {
            break;
        }
    }
    if (digits == 0)
        throwNotANumber(text);

    // The exponent saturates far beyond anything that can matter (no text is long
    // enough to bring such a value back into the extended range).
    constexpr long long kExponentLimit = 1000000000000000LL;
    long long exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            expNegative = text[i++] == '-';
        int expDigits = 0;
        while (i < n && isDigit(text[i])) {
            if (exponent < kExponentLimit)
                exponent = exponent * 10 + (text[i] - '0');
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
        return negative ? -Extended(0.0) : Extended(0.0);
    if (!truncated) {
        const long long scale = exponent + droppedDigits - fractionDigits;
        if (scale >= -kMaxExactPow10 && scale <= kMaxExactPow10) {
            const Extended m = mantissa;
            const Extended v = scale >= 0 ? m * kPow10[static_cast<std::size_t>(scale)]
                                          : m / kPow10[static_cast<std::size_t>(-scale)];
            return negative ? -v : v;
        }
    }

    // Exact path. A nonzero digit beyond those kept becomes one more digit 1: it
    // places the number strictly between the truncated value and the next one, on
    // the same side of every midpoint.
    if (droppedNonzero) {
        significantDigits += '1';
        --droppedIntegerDigits;
    }
    const long long scale = exponent + droppedIntegerDigits - digitsAfterPoint;
    Extended v;
    if (!exactDecimalToExtended(significantDigits, scale, negative, v))
        throwNotANumber(text);
    return v;
}

namespace detail {

Decimal18 toDecimal18General(Extended magnitude)
{
    // magnitude = sig * 2^e exactly. For e >= 0 that is an integer; otherwise it is
    // sig * 5^-e / 10^-e, so the digits of sig * 5^-e are the exact decimal digits.
    const ExtendedBits bits = bitsOf(magnitude);
    const int biased = bits.signExponent & 0x7fff;
    const int e = (biased == 0 ? 1 : biased) - soft::kBias - 63;
    BigUint n(bits.significand);
    if (e >= 0)
        n.shiftLeft(static_cast<std::size_t>(e));
    else
        n.mulPow5(-e);
    const std::string all = n.decimal();
    Decimal18 d{};
    d.exponent = static_cast<int>(all.size()) + (e < 0 ? e : 0);
    for (std::size_t k = 0; k < d.digits.size(); ++k)
        d.digits[k] = k < all.size() ? all[k] : '0';
    if (all.size() > d.digits.size()) {
        // Nearest, ties to even, on the digits beyond the eighteenth.
        const char next = all[d.digits.size()];
        const bool restNonzero = all.find_first_not_of('0', d.digits.size() + 1) != std::string::npos;
        const bool odd = (d.digits.back() - '0') % 2 != 0;
        if (next > '5' || (next == '5' && (restNonzero || odd))) {
            std::size_t k = d.digits.size();
            while (k > 0 && d.digits[k - 1] == '9')
                d.digits[--k] = '0';
            if (k > 0) {
                ++d.digits[k - 1];
            } else {
                d.digits[0] = '1';
                ++d.exponent;
            }
        }
    }
    return d;
}

namespace {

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

Decimal18 toDecimal18(Extended magnitude)
{
    const double x = static_cast<double>(magnitude);
    if (Extended(x) != magnitude || !(x >= 1e-5 && x < 1e38))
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

std::string FormatFixed4(Extended value, const NumberFormat& format)
{
    constexpr int kDecimals = 4;
    constexpr int kPrecision = 15;
    const std::string& sep = format.decimalSeparator;

    if (isNaN(value))
        return "NAN";
    if (isInf(value))
        return signBit(value) ? "-INF" : "INF";

    const auto zero = [&] { return "0" + sep + "0000"; };
    if (value == Extended(0.0))
        return zero();

    const bool negative = signBit(value);
    const detail::Decimal18 d = detail::toDecimal18(absolute(value));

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
