#include "numtext.h"

#include "bigint.h"
#include "decimal18.h"
#include "zavcalc/errors.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace calc {
namespace {

[[noreturn]] void throwNotANumber(std::string_view text)
{
    throw EConvertError(detail::NotANumberMessage(text));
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

using detail::BigUint;
using detail::NumberSpans;
using detail::scanNumber;
using detail::u128;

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

    detail::Rounded rounded;
    if (scale >= 0) {
        n.mulPow5(static_cast<long>(scale));
        rounded = n.rounded(static_cast<int>(scale), 64, x87::kMinExp, x87::kMaxExp);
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
        rounded = x87::round(q, static_cast<int>(scale - k), !r.isZero());
    }
    if (rounded.overflow)
        return false;
    out = extendedFromBits(x87::pack(negative, rounded));
    return true;
}

}  // namespace

namespace detail {

std::string NotANumberMessage(std::string_view text)
{
    std::string message;
    message.reserve(text.size() + 40);
    message += '\'';
    message += text;
    message += "' is not a valid floating point value";
    return message;
}

bool scanNumber(std::string_view text, std::string_view sep, NumberSpans& out)
{
    const std::size_t n = text.size();
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < n && isDigit(text[i]))
            ++i;
        return text.substr(start, i - start);
    };
    const auto blanks = [&] {
        while (i < n && text[i] == ' ')
            ++i;
    };
    const auto sign = [&] {
        const bool negative = i < n && text[i] == '-';
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        return negative;
    };

    blanks();
    out.negative = sign();
    out.integer = digits();
    if (!sep.empty() && text.substr(i, sep.size()) == sep) {
        i += sep.size();
        out.fraction = digits();
    }
    if (out.integer.empty() && out.fraction.empty())
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool negative = sign();
        const std::string_view written = digits();
        if (written.empty())
            return false;
        long long exponent = 0;
        for (const char c : written)
            if (exponent < kExponentLimit)
                exponent = exponent * 10 + (c - '0');
        out.exponent = negative ? -exponent : exponent;
    }
    blanks();
    return i == n;
}

}  // namespace detail

namespace {

// Where the digits a path keeps leave the number: it is (those digits as an integer)
// * 10^scale, exactly when no nonzero digit was left out, just above it otherwise.
struct KeptDigits {
    long long scale;
    bool nonzeroLeftOut;
};

// Hands the first `limit` significant digits of the spans (leading zeros skipped) to
// keep(c), in order.
template <class Keep>
KeptDigits keepSignificantDigits(const NumberSpans& spans, std::size_t limit, Keep&& keep)
{
    KeptDigits out{spans.exponent, false};
    std::size_t kept = 0;
    const auto walk = [&](std::string_view digits, int scalePerKept, int scalePerLeftOut) {
        for (const char c : digits) {
            if (kept == 0 && c == '0') {
                out.scale += scalePerKept;  // a leading zero: only its place counts
            } else if (kept < limit) {
                keep(c);
                ++kept;
                out.scale += scalePerKept;
            } else {
                out.scale += scalePerLeftOut;
                out.nonzeroLeftOut = out.nonzeroLeftOut || c != '0';
            }
        }
    };
    walk(spans.integer, 0, 1);    // an integer digit left out is a factor of ten
    walk(spans.fraction, -1, 0);  // a fraction digit kept is a tenth
    return out;
}

}  // namespace

namespace {

// A plain text, as nearly every field holds: an optional '-', digits, and at most one
// (one-byte) separator with digits after it; nothing else, and at most 19 significant
// digits. Gives the integer of its significant digits and how many digits follow the
// separator, as the fast path below would from the spans; false for any other text,
// which the whole grammar then reads.
bool readPlainDecimal(std::string_view text, char sep, bool& negative, std::uint64_t& mantissa,
                      std::size_t& decimals)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    negative = p < end && *p == '-';
    if (negative)
        ++p;
    std::uint64_t m = 0;
    int significant = 0;
    const auto digits = [&] {
        const char* const start = p;
        for (; p < end && isDigit(*p); ++p) {
            if (m != 0 || *p != '0') {  // leading zeros only hold places
                m = m * 10 + static_cast<std::uint64_t>(*p - '0');
                ++significant;
            }
        }
        return static_cast<std::size_t>(p - start);
    };
    std::size_t count = digits();
    decimals = 0;
    if (p < end && *p == sep) {
        ++p;
        decimals = digits();
        count += decimals;
    }
    if (p != end || count == 0 || significant > 19)
        return false;
    mantissa = m;
    return true;
}

}  // namespace

Extended ParseNumber(std::string_view text, const NumberFormat& format)
{
    if (format.decimalSeparator.size() == 1) {
        // The fast path below without reading the text twice: the same operations on
        // the same integer and power of ten.
        bool negative;
        std::uint64_t mantissa;
        std::size_t decimals;
        if (readPlainDecimal(text, format.decimalSeparator[0], negative, mantissa, decimals)) {
            if (mantissa == 0)
                return negative ? -Extended(0.0) : Extended(0.0);
            if (decimals <= static_cast<std::size_t>(kMaxExactPow10)) {
                const Extended m = mantissa;
                const Extended v = decimals == 0 ? m * kPow10[0] : m / kPow10[decimals];
                return negative ? -v : v;
            }
        }
    }

    NumberSpans spans;
    if (!scanNumber(text, format.decimalSeparator, spans))
        throwNotANumber(text);

    // Fast path: the first 19 significant digits as an integer. When they are all
    // there is and both the integer and the power of ten are exact extended values,
    // the one multiplication or division rounds once, to nearest, as a correct
    // conversion must.
    std::uint64_t mantissa = 0;
    const KeptDigits fast = keepSignificantDigits(
        spans, 19, [&](char c) { mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0'); });
    if (!fast.nonzeroLeftOut) {
        if (mantissa == 0)
            return spans.negative ? -Extended(0.0) : Extended(0.0);
        if (fast.scale >= -kMaxExactPow10 && fast.scale <= kMaxExactPow10) {
            const Extended m = mantissa;
            const Extended v = fast.scale >= 0 ? m * kPow10[static_cast<std::size_t>(fast.scale)]
                                               : m / kPow10[static_cast<std::size_t>(-fast.scale)];
            return spans.negative ? -v : v;
        }
    }

    // Exact path, rereading the spans. A nonzero digit beyond those kept becomes one
    // more digit 1: it places the number strictly between the truncated value and the
    // next one, on the same side of every midpoint.
    std::string digits;
    KeptDigits exact = keepSignificantDigits(spans, kMaxSignificantDigits, [&](char c) { digits += c; });
    if (exact.nonzeroLeftOut) {
        digits += '1';
        --exact.scale;
    }
    Extended v;
    if (!exactDecimalToExtended(digits, exact.scale, spans.negative, v))
        throwNotANumber(text);
    return v;
}

namespace detail {

Decimal18 toDecimal18General(Extended magnitude)
{
    // magnitude = sig * 2^e exactly. For e >= 0 that is an integer; otherwise it is
    // sig * 5^-e / 10^-e, so the digits of sig * 5^-e are the exact decimal digits.
    const ExtendedBits bits = bitsOf(magnitude);
    const int e = x87::lsbExponent(bits);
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

// "00" to "99", for writing digits two at a time.
constexpr char kPairs[] =
    "0001020304050607080910111213141516171819"
    "2021222324252627282930313233343536373839"
    "4041424344454647484950515253545556575859"
    "6061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The nine decimal digits of v < 10^9, leading zeros included, two at a time: the
// 18 digits of every number written otherwise cost a division each.
void writeNineDigits(std::uint32_t v, char* out)
{
    out[0] = static_cast<char>('0' + v / 100000000);
    v %= 100000000;
    for (int i = 7; i > 0; i -= 2) {
        const std::uint32_t pair = (v % 100) * 2;
        v /= 100;
        out[i] = kPairs[pair];
        out[i + 1] = kPairs[pair + 1];
    }
}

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

// The 18-significant-digit decimal of x as an integer: x ~= digits * 10^(exponent - 18)
// with 10^17 <= digits < 10^18, rounded to nearest with ties to even; false for an x
// outside [1e-5, 1e38).
bool decimal18Integer(double x, std::uint64_t& digits, int& exponent)
{
    constexpr int kLeastDecimalExponent = -5;  // of the least value taken, 1e-5
    if (!(x >= 1e-5 && x < 1e38))
        return false;

    // x = m * 2^e with m of 53 bits, read from its fields: x is a normal positive
    // double here. binExp is the exponent of x = frac * 2^binExp, frac in [0.5, 1).
    const auto fields = detail::bitCast<std::uint64_t>(x);
    const int biased = static_cast<int>(fields >> 52);
    const std::uint64_t m = (fields & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int binExp = biased - 1022;
    const int e = binExp - 53;

    // floor(log10(2^(binExp-1))) is floor(log10(x)) or one below it; the loop below
    // corrects it. As x >= 1e-5, its decimal exponent is at least -5, which also
    // keeps 10^k within what scaledRound multiplies exactly (k <= 22).
    int dec = std::max(((binExp - 1) * 78913) >> 18, kLeastDecimalExponent);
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
        digits = static_cast<std::uint64_t>(n);
        exponent = dec + 1;
        if (digits == kHigh18) {  // rounded up to the next power of ten
            digits = kLow18;
            ++exponent;
        }
        return true;
    }
    return false;
}

constexpr std::array<std::uint64_t, 19> makeU64Pow10()
{
    std::array<std::uint64_t, 19> p{};
    std::uint64_t v = 1;
    for (auto& x : p) {
        x = v;
        v *= 10;
    }
    return p;
}
constexpr auto kU64Pow10 = makeU64Pow10();

// FormatFixed4's text of digits * 10^(exponent - 18), from decimal18Integer, for
// -4 <= exponent <= 11: all its digits to the fourth decimal are kept (at most 15),
// rounded half away from zero on the rest, as FormatFixed4 does with the digits.
std::string fixed4FromDecimal18(std::uint64_t digits, int exponent, bool negative, const std::string& sep)
{
    const int keep = exponent + 4;  // 0 to 15
    const std::uint64_t divisor = kU64Pow10[static_cast<std::size_t>(18 - keep)];
    // In ten-thousandths: the kept digits, plus one when the first one dropped is 5 or more.
    std::uint64_t units = digits / divisor;
    if (digits % divisor >= divisor / 2)
        ++units;
    std::array<char, 64> text;
    char* p = text.data();
    if (negative && units != 0)
        *p++ = '-';
    p = std::to_chars(p, text.data() + text.size(), units / 10000).ptr;
    p = std::copy(sep.begin(), sep.end(), p);
    const auto fraction = static_cast<std::uint32_t>(units % 10000);
    const std::uint32_t high = fraction / 100 * 2, low = fraction % 100 * 2;
    *p++ = kPairs[high];
    *p++ = kPairs[high + 1];
    *p++ = kPairs[low];
    *p++ = kPairs[low + 1];
    return std::string(text.data(), p);
}

}  // namespace

std::optional<Decimal18> toDecimal18Fast(double x)
{
    std::uint64_t v;
    int exponent;
    if (!decimal18Integer(x, v, exponent))
        return std::nullopt;
    Decimal18 d;
    writeNineDigits(static_cast<std::uint32_t>(v / 1000000000), d.digits.data());
    writeNineDigits(static_cast<std::uint32_t>(v % 1000000000), d.digits.data() + 9);
    d.exponent = exponent;
    return d;
}

Decimal18 toDecimal18(Extended magnitude)
{
    const double x = static_cast<double>(magnitude);
    if (Extended(x) == magnitude)
        if (const std::optional<Decimal18> d = toDecimal18Fast(x))
            return *d;
    return toDecimal18General(magnitude);
}

}  // namespace detail

namespace detail {

std::string fixed4FromDigits(const Decimal18& d, bool negative, const std::string& sep)
{
    constexpr int kDecimals = 4;
    constexpr int kPrecision = 15;
    const auto zero = [&] { return "0" + sep + "0000"; };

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

}  // namespace detail

std::string FormatFixed4(Extended value, const NumberFormat& format)
{
    const std::string& sep = format.decimalSeparator;

    if (isNaN(value))
        return "NAN";
    if (isInf(value))
        return signBit(value) ? "-INF" : "INF";

    if (value == Extended(0.0))
        return "0" + sep + "0000";

    const bool negative = signBit(value);
    const Extended magnitude = absolute(value);
    // Every result the calculations show: a double below 10^11, whose 18 digits are
    // rounded to the fourth decimal as one integer instead of digit by digit.
    const double x = static_cast<double>(magnitude);
    std::uint64_t digits;
    int exponent;
    if (Extended(x) == magnitude && sep.size() <= 32 && detail::decimal18Integer(x, digits, exponent) &&
        exponent <= 11)
        return detail::fixed4FromDecimal18(digits, exponent, negative, sep);
    return detail::fixed4FromDigits(detail::toDecimal18(magnitude), negative, sep);
}

std::string IntToStr(std::int32_t value) { return std::to_string(value); }

}  // namespace calc
