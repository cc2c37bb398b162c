// Slow, plainly correct references for the number conversions, used by the unit tests
// and the fuzz oracles on every platform (no C library conversion is needed):
//
//   decimalToExtended  a decimal text to the nearest extended value (ties to even), by
//                      bisection over all extended values, comparing the exact decimal
//                      with each candidate in big integers;
//   decimal18          the 18-significant-digit decimal of an extended value, nearest
//                      with ties to even, from its complete exact decimal expansion;
//   toLongDouble       an extended value as the platform's long double, exactly (long
//                      double is the x87 format or binary128 on every platform we test).
//
// Written apart from calc's own conversions: nothing here calls into calc except the
// bit-level packing of extended.h.
#pragma once

#include "extended.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

static_assert(LDBL_MANT_DIG >= 64 && LDBL_MAX_EXP >= 16384,
              "the references need a long double that holds every extended value");

namespace reference {

// Unsigned big integer in base 2^32, least significant word first.
struct Big {
    std::vector<std::uint32_t> w;

    static Big of(std::uint64_t v)
    {
        Big b;
        for (; v != 0; v >>= 32)
            b.w.push_back(static_cast<std::uint32_t>(v));
        return b;
    }
    void mul(std::uint32_t m)
    {
        std::uint64_t carry = 0;
        for (auto& x : w) {
            carry += static_cast<std::uint64_t>(x) * m;
            x = static_cast<std::uint32_t>(carry);
            carry >>= 32;
        }
        if (carry)
            w.push_back(static_cast<std::uint32_t>(carry));
    }
    void add(std::uint32_t a)
    {
        std::uint64_t carry = a;
        for (std::size_t i = 0; carry && i < w.size(); ++i) {
            carry += w[i];
            w[i] = static_cast<std::uint32_t>(carry);
            carry >>= 32;
        }
        if (carry)
            w.push_back(static_cast<std::uint32_t>(carry));
    }
    Big times(const Big& o) const
    {
        Big r;
        r.w.assign(w.size() + o.w.size(), 0);
        for (std::size_t i = 0; i < w.size(); ++i) {
            std::uint64_t carry = 0;
            for (std::size_t j = 0; j < o.w.size(); ++j) {
                carry += static_cast<std::uint64_t>(w[i]) * o.w[j] + r.w[i + j];
                r.w[i + j] = static_cast<std::uint32_t>(carry);
                carry >>= 32;
            }
            r.w[i + o.w.size()] = static_cast<std::uint32_t>(carry);
        }
        while (!r.w.empty() && r.w.back() == 0)
            r.w.pop_back();
        return r;
    }
    Big shifted(long long bits) const  // bits >= 0
    {
        if (w.empty())
            return *this;
        Big r;
        r.w.assign(static_cast<std::size_t>(bits / 32), 0);
        const int s = static_cast<int>(bits % 32);
        std::uint32_t carry = 0;
        for (std::uint32_t x : w) {
            r.w.push_back(s ? (x << s) | carry : x);
            carry = s ? x >> (32 - s) : 0;
        }
        if (carry)
            r.w.push_back(carry);
        return r;
    }
    static int compare(const Big& a, const Big& b)
    {
        if (a.w.size() != b.w.size())
            return a.w.size() < b.w.size() ? -1 : 1;
        for (std::size_t i = a.w.size(); i-- > 0;)
            if (a.w[i] != b.w[i])
                return a.w[i] < b.w[i] ? -1 : 1;
        return 0;
    }
    std::uint32_t divmod(std::uint32_t d)
    {
        std::uint64_t rem = 0;
        for (std::size_t i = w.size(); i-- > 0;) {
            rem = (rem << 32) | w[i];
            w[i] = static_cast<std::uint32_t>(rem / d);
            rem %= d;
        }
        while (!w.empty() && w.back() == 0)
            w.pop_back();
        return static_cast<std::uint32_t>(rem);
    }
    std::string decimal() const
    {
        Big v = *this;
        std::string s;  // reversed
        while (!v.w.empty()) {
            std::uint32_t r = v.divmod(1000000000);
            for (int k = 0; k < 9; ++k, r /= 10)
                s.push_back(static_cast<char>('0' + r % 10));
        }
        while (s.size() > 1 && s.back() == '0')
            s.pop_back();
        if (s.empty())
            s = "0";
        std::reverse(s.begin(), s.end());
        return s;
    }
};

inline Big pow5(long long n)
{
    Big b = Big::of(1);
    for (; n >= 13; n -= 13)
        b.mul(1220703125);  // 5^13
    for (; n > 0; --n)
        b.mul(5);
    return b;
}

// Positive finite extended values in order: 0 .. 2^63-1 are the subnormals (and
// zero), then 2^63 per binade. Value of ordinal o: sig * 2^exp.
struct Candidate {
    std::uint64_t sig;
    int exp;
};
inline Candidate candidate(unsigned __int128 o)
{
    const auto biased = static_cast<int>(o >> 63);
    const auto low = static_cast<std::uint64_t>(o) & ((1ULL << 63) - 1);
    if (biased == 0)
        return {low, -16445};
    return {low | (1ULL << 63), biased - 16383 - 63};
}
constexpr unsigned __int128 kInfinityOrdinal = static_cast<unsigned __int128>(0x7fff) << 63;

// A decimal N * 10^scale, held as N * 5^scale (scale >= 0) or N with the power of
// five 5^-scale that the other side is multiplied by, for exact comparison with
// M * 2^e.
struct ExactDecimal {
    Big left;
    Big five;  // 5^-scale, or empty when scale >= 0
    long long scale = 0;

    int compare(const Big& m, long long e) const
    {
        Big l = left;
        Big right = five.w.empty() ? m : m.times(five);
        const long long shift = scale - e;
        if (shift > 0)
            l = l.shifted(shift);
        else if (shift < 0)
            right = right.shifted(-shift);
        return Big::compare(l, right);
    }
};
// `plain` is "[-]digits[.digits][e[+|-]digits]" with at least one digit in the
// mantissa. Nothing means the value is beyond the extended range.
inline std::optional<calc::ExtendedBits> decimalToExtended(std::string_view plain)
{
    std::size_t i = 0;
    const bool negative = !plain.empty() && plain[0] == '-';
    if (negative || (!plain.empty() && plain[0] == '+'))
        ++i;
    ExactDecimal d;
    Big& n = d.left;
    long long digits = 0, fraction = 0;
    bool point = false;
    for (; i < plain.size() && plain[i] != 'e' && plain[i] != 'E'; ++i) {
        if (plain[i] == '.') {
            point = true;
            continue;
        }
        if (n.w.empty() && plain[i] == '0') {
            fraction += point;
            continue;
        }
        n.mul(10);
        n.add(static_cast<std::uint32_t>(plain[i] - '0'));
        ++digits;
        fraction += point;
    }
    long long exponent = 0;
    if (i < plain.size()) {
        ++i;
        const bool expNegative = i < plain.size() && plain[i] == '-';
        if (i < plain.size() && (plain[i] == '-' || plain[i] == '+'))
            ++i;
        for (; i < plain.size(); ++i)
            exponent = std::min(exponent * 10 + (plain[i] - '0'), 1000000000000LL);
        if (expNegative)
            exponent = -exponent;
    }
    const std::uint16_t sign = negative ? 0x8000 : 0;
    if (n.w.empty())
        return calc::ExtendedBits{sign, 0};
    d.scale = exponent - fraction;
    // Outside 10^-4960 .. 10^4940 no comparison is needed.
    if (digits + d.scale > 4940)
        return std::nullopt;
    if (digits + d.scale < -4960)
        return calc::ExtendedBits{sign, 0};
    if (d.scale > 0)
        n = n.times(pow5(d.scale));
    else if (d.scale < 0)
        d.five = pow5(-d.scale);

    // The largest ordinal whose value is <= the decimal.
    unsigned __int128 lo = 0, hi = kInfinityOrdinal;  // value(lo) <= D < value(hi)
    while (hi - lo > 1) {
        const unsigned __int128 mid = lo + (hi - lo) / 2;
        const Candidate c = candidate(mid);
        if (d.compare(Big::of(c.sig), c.exp) >= 0)
            lo = mid;
        else
            hi = mid;
    }
    const Candidate c = candidate(lo);
    // Halfway to the next value up: (2 sig + 1) * 2^(exp - 1); the unit is the same
    // across a binade boundary, and past the largest finite value it is where
    // rounding starts to overflow.
    Big twiceSigPlusOne = Big::of(c.sig);
    twiceSigPlusOne.mul(2);
    twiceSigPlusOne.add(1);
    const int toHalf = d.compare(twiceSigPlusOne, static_cast<long long>(c.exp) - 1);
    unsigned __int128 chosen = lo;
    if (toHalf > 0 || (toHalf == 0 && (lo & 1) != 0))
        chosen = lo + 1;
    if (chosen == kInfinityOrdinal)
        return std::nullopt;
    const Candidate r = candidate(chosen);
    const auto biased = static_cast<std::uint16_t>(chosen >> 63);
    return calc::ExtendedBits{static_cast<std::uint16_t>(sign | biased), r.sig};
}

// The 18 significant digits of |x| (finite, nonzero) and the exponent with
// |x| ~= 0.d1...d18 * 10^exponent.
inline std::pair<std::string, int> decimal18(calc::ExtendedBits x)
{
    const int biased = x.signExponent & 0x7fff;
    const int e = (biased == 0 ? 1 : biased) - 16383 - 63;
    // sig * 2^e = sig * 5^-e / 10^-e for e < 0.
    const Big n = e >= 0 ? Big::of(x.significand).shifted(e) : Big::of(x.significand).times(pow5(-e));
    std::string all = n.decimal();
    int exponent = static_cast<int>(all.size()) + std::min(e, 0);
    std::string digits = all.substr(0, 18);
    digits.resize(18, '0');
    if (all.size() > 18) {
        const std::string rest = all.substr(18);
        const std::string half = "5" + std::string(rest.size() - 1, '0');
        const bool up = rest > half || (rest == half && (digits[17] - '0') % 2 == 1);
        if (up) {
            int k = 17;
            while (k >= 0 && digits[static_cast<std::size_t>(k)] == '9')
                digits[static_cast<std::size_t>(k--)] = '0';
            if (k < 0) {
                digits[0] = '1';
                ++exponent;
            } else {
                ++digits[static_cast<std::size_t>(k)];
            }
        }
    }
    return {digits, exponent};
}

inline long double toLongDouble(calc::Extended x)
{
    const calc::ExtendedBits b = calc::bitsOf(x);
    const bool negative = (b.signExponent & 0x8000) != 0;
    const int biased = b.signExponent & 0x7fff;
    long double v;
    if (biased == 0x7fff)
        v = (b.significand << 1) == 0 ? HUGE_VALL : NAN;
    else
        v = std::ldexp(static_cast<long double>(b.significand), (biased == 0 ? 1 : biased) - 16383 - 63);
    return negative ? -v : v;
}

}  // namespace reference
