// Internal: the one rounding step of every binary result calc makes, and the bits of
// the x87 extended format.
//
// A result is an unsigned integer times a power of two, exact or with a sticky bit
// for anything nonzero below it; roundTo rounds it once to the width it is stored in.
// The software extended type's operations, the decimal-to-extended conversion and
// our sine and cosine (to double) all go through it, so gradual underflow, overflow
// and ties to even are decided in one place.
#pragma once

#include <bit>
#include <cstdint>

#if !defined(__SIZEOF_INT128__)
#error "calc needs a compiler with unsigned __int128 (GCC or Clang, 64-bit target)"
#endif

namespace calc {

// The bits of an extended value as the x87 stores them: sign and biased exponent
// in 16 bits, then the significand with its integer bit.
struct ExtendedBits {
    std::uint16_t signExponent = 0;
    std::uint64_t significand = 0;
    friend constexpr bool operator==(const ExtendedBits&, const ExtendedBits&) = default;
};

namespace detail {

using u128 = unsigned __int128;

// std::bit_cast, which some standard libraries we build with lack (libc++ before 14,
// as in the WebAssembly tool chain); the builtin behind it is GCC's and clang's.
template <class To, class From>
constexpr To bitCast(const From& from)
{
    static_assert(sizeof(To) == sizeof(From));
    return __builtin_bit_cast(To, from);
}

constexpr int bitWidth(u128 v)
{
    const auto hi = static_cast<std::uint64_t>(v >> 64);
    return hi != 0 ? 64 + std::bit_width(hi) : std::bit_width(static_cast<std::uint64_t>(v));
}

// A finite nonzero value rounded to `precision` bits: sig * 2^exp.
struct Rounded {
    std::uint64_t sig;  // 0 when the value rounded to zero
    int exp;
    bool overflow;      // rounded magnitude reached 2^maxExp
};

// Rounds mag * 2^exp, plus less than one unit of mag's last place when `sticky`, to
// `precision` bits, nearest with ties to even, no bit below 2^minExp (gradual
// underflow); overflow when the result reaches 2^maxExp. With `sticky` set, mag must
// carry at least two bits more than `precision`, so that the sticky part is below
// the rounding position.
constexpr Rounded roundTo(u128 mag, int exp, bool sticky, int precision, int minExp, int maxExp)
{
    const int n = bitWidth(mag);
    int lsb = exp + n - precision;
    if (lsb < minExp)
        lsb = minExp;
    const int shift = lsb - exp;
    u128 q;
    if (shift <= 0) {
        q = mag << -shift;
    } else if (shift > 128) {
        q = 0;  // below half of the least unit
    } else {
        const u128 rest = shift == 128 ? mag : mag & ((static_cast<u128>(1) << shift) - 1);
        q = shift == 128 ? 0 : mag >> shift;
        const u128 half = static_cast<u128>(1) << (shift - 1);
        if (rest > half || (rest == half && (sticky || (q & 1) != 0)))
            ++q;
        if (bitWidth(q) > precision) {
            q >>= 1;
            ++lsb;
        }
    }
    const bool overflow = q != 0 && bitWidth(q) + lsb > maxExp;
    return {static_cast<std::uint64_t>(q), lsb, overflow};
}

// How many top bits of a wide integer are kept for rounding, the rest folded into
// the sticky bit: the widest precision we round to (64) and the two roundTo needs.
constexpr int kRoundingBits = 66;

}  // namespace detail

// The x87 extended format.
namespace x87 {

constexpr int kBias = 16383;
constexpr int kMinExp = -16445;     // least subnormal: 2^-16445
constexpr int kMaxExp = 16384;      // first power of two past the largest finite value
constexpr std::uint16_t kExpMask = 0x7fff;
constexpr std::uint16_t kSignBit = 0x8000;
constexpr std::uint64_t kIntegerBit = 1ULL << 63;
constexpr std::uint64_t kQuietBit = 1ULL << 62;

// mag * 2^exp (plus the sticky part) rounded to the format.
constexpr detail::Rounded round(detail::u128 mag, int exp, bool sticky)
{
    return detail::roundTo(mag, exp, sticky, 64, kMinExp, kMaxExp);
}

// The bits of a rounded value that did not overflow: zero, a subnormal (its
// exponent is then the least one) or a normal value.
constexpr ExtendedBits pack(bool negative, detail::Rounded r)
{
    const std::uint16_t sign = negative ? kSignBit : 0;
    if (r.sig == 0 || (r.sig & kIntegerBit) == 0)
        return {sign, r.sig};
    return {static_cast<std::uint16_t>(sign | (r.exp + 63 + kBias)), r.sig};
}

// The exponent of the significand's last bit: a finite value is
// significand * 2^lsbExponent (subnormals share the least normal exponent).
constexpr int lsbExponent(ExtendedBits b)
{
    const int biased = b.signExponent & kExpMask;
    return (biased == 0 ? 1 : biased) - kBias - 63;
}

}  // namespace x87
}  // namespace calc
