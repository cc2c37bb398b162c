// Extended precision: the type every intermediate of the calculations is computed in.
//
// Our extended format is the x87 80-bit one: a 64-bit significand with an explicit
// integer bit, a 15-bit exponent (bias 16383), round to nearest with ties to even,
// gradual underflow down to 2^-16445. Where `long double` is that format (x86 and
// x86-64 with GCC, Clang or MinGW) `Extended` is simply `long double` and costs
// nothing. Elsewhere (64-bit ARM, where long double is binary128; MSVC, where it is
// double) `Extended` is `SoftExtended` below, a software implementation giving the
// same bits for exactly the operations the calculations use:
//   + - * / of two extended values, unary -, comparisons,
//   exact conversion from float, double and 64-bit integers,
//   rounding to double and float (static_cast, nearest, ties to even),
// and, through fpflags.h, truncation to a 32-bit integer.
// Building with -DZAVCALC_SOFT_EXTENDED=ON uses the software type on x86 too, so
// that it can be tested against the hardware (calc/tests/extended_test.cpp,
// fuzz/fuzz_extended.cpp).
//
// Status flags: the software type keeps its own sticky invalid-operation,
// division-by-zero and overflow flags (softFlags()), raised where the x87 raises
// them; fpflags.h reads them together with the hardware's. Comparisons raise
// nothing (the calculations never compare a NaN). NaN results follow the x87:
// an invalid operation gives the negative "indefinite" quiet NaN, a NaN operand
// is passed on quietened, of two NaNs the one with the larger significand (the
// positive one if they are equal); a signalling NaN operand, or one loaded from a
// double or float, raises the invalid-operation flag.
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <type_traits>
#include <utility>

#if defined(ZAVCALC_SOFT_EXTENDED) && ZAVCALC_SOFT_EXTENDED
#define ZAVCALC_NATIVE_EXTENDED 0
#elif (defined(__x86_64__) || defined(__i386__)) && defined(__LDBL_MANT_DIG__) && __LDBL_MANT_DIG__ == 64
#define ZAVCALC_NATIVE_EXTENDED 1
#else
#define ZAVCALC_NATIVE_EXTENDED 0
#endif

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

namespace soft {

using u128 = unsigned __int128;

// Sticky flag bits of the software type.
enum : unsigned { flagInvalid = 1, flagDivByZero = 2, flagOverflow = 4 };

inline thread_local unsigned stickyFlags = 0;

constexpr void raise(unsigned flags)
{
    if (!std::is_constant_evaluated())
        stickyFlags |= flags;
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

constexpr int kBias = 16383;
constexpr int kMinExp = -16445;     // least subnormal: 2^-16445
constexpr int kMaxExp = 16384;      // first power of two past the largest finite value
constexpr std::uint16_t kExpMask = 0x7fff;
constexpr std::uint64_t kIntegerBit = 1ULL << 63;
constexpr std::uint64_t kQuietBit = 1ULL << 62;

}  // namespace soft

class SoftExtended {
public:
    constexpr SoftExtended() = default;  // +0

    // Exact conversions.
    constexpr SoftExtended(double d) { *this = fromDouble(d); }
    constexpr SoftExtended(float f) { *this = fromFloat(f); }
    template <std::integral I>
    constexpr SoftExtended(I v)
    {
        if (v == 0)
            return;
        const bool negative = v < 0;
        std::uint64_t m = static_cast<std::uint64_t>(v);
        if (negative)
            m = 0 - m;
        *this = pack(negative, soft::roundTo(m, 0, false, 64, soft::kMinExp, soft::kMaxExp));
    }

    static constexpr SoftExtended fromBits(ExtendedBits b)
    {
        SoftExtended x;
        x.se_ = b.signExponent;
        x.sig_ = b.significand;
        return x;
    }
    constexpr ExtendedBits bits() const { return {se_, sig_}; }

    // Rounding to the narrower formats, nearest with ties to even; raises the
    // overflow flag when the result is infinite but the value was not.
    constexpr explicit operator double() const { return std::bit_cast<double>(narrow(53, 11)); }
    constexpr explicit operator float() const
    {
        return std::bit_cast<float>(static_cast<std::uint32_t>(narrow(24, 8)));
    }

    constexpr bool isNaN() const { return exponent() == soft::kExpMask && (sig_ << 1) != 0; }
    constexpr bool isInf() const { return exponent() == soft::kExpMask && (sig_ << 1) == 0; }
    constexpr bool isZero() const { return exponent() == 0 && sig_ == 0; }
    constexpr bool signBit() const { return (se_ & 0x8000) != 0; }

    friend constexpr SoftExtended operator-(SoftExtended a)
    {
        a.se_ ^= 0x8000;
        return a;
    }
    friend constexpr SoftExtended operator+(SoftExtended a, SoftExtended b) { return add(a, b, false); }
    friend constexpr SoftExtended operator-(SoftExtended a, SoftExtended b) { return add(a, b, true); }
    friend constexpr SoftExtended operator*(SoftExtended a, SoftExtended b) { return mul(a, b); }
    friend constexpr SoftExtended operator/(SoftExtended a, SoftExtended b) { return div(a, b); }

    friend constexpr bool operator==(SoftExtended a, SoftExtended b)
    {
        if (a.isNaN() || b.isNaN())
            return false;
        if (a.isZero() && b.isZero())
            return true;
        return a.se_ == b.se_ && a.sig_ == b.sig_;
    }
    friend constexpr bool operator<(SoftExtended a, SoftExtended b)
    {
        if (a.isNaN() || b.isNaN() || (a.isZero() && b.isZero()))
            return false;
        if (a.signBit() != b.signBit())
            return a.signBit();
        const bool less = a.magnitudeKey() < b.magnitudeKey();
        return a.signBit() ? b.magnitudeKey() < a.magnitudeKey() : less;
    }
    friend constexpr bool operator>(SoftExtended a, SoftExtended b) { return b < a; }
    friend constexpr bool operator<=(SoftExtended a, SoftExtended b) { return a < b || a == b; }
    friend constexpr bool operator>=(SoftExtended a, SoftExtended b) { return b < a || a == b; }

    constexpr SoftExtended& operator+=(SoftExtended b) { return *this = *this + b; }
    constexpr SoftExtended& operator-=(SoftExtended b) { return *this = *this - b; }
    constexpr SoftExtended& operator*=(SoftExtended b) { return *this = *this * b; }
    constexpr SoftExtended& operator/=(SoftExtended b) { return *this = *this / b; }

    // The whole part of a finite value below 2^63 in magnitude, rounded toward zero.
    constexpr std::int64_t truncated() const
    {
        const int e = lsbExponent();
        const std::uint64_t whole = e >= 0 ? sig_ << e : (e <= -64 ? 0 : sig_ >> -e);
        const auto magnitude = static_cast<std::int64_t>(whole);
        return signBit() ? -magnitude : magnitude;
    }

    // A finite value as sig * 2^exp, sig < 2^64 (not normalised for subnormals).
    constexpr std::uint64_t significand() const { return sig_; }
    constexpr int lsbExponent() const
    {
        return (exponent() == 0 ? 1 : exponent()) - soft::kBias - 63;
    }

private:
    std::uint64_t sig_ = 0;
    std::uint16_t se_ = 0;

    constexpr int exponent() const { return se_ & soft::kExpMask; }
    constexpr soft::u128 magnitudeKey() const
    {
        return (static_cast<soft::u128>(exponent()) << 64) | sig_;
    }

    static constexpr SoftExtended make(bool negative, std::uint16_t exponent, std::uint64_t sig)
    {
        return fromBits({static_cast<std::uint16_t>((negative ? 0x8000 : 0) | exponent), sig});
    }
    static constexpr SoftExtended infinity(bool negative) { return make(negative, soft::kExpMask, soft::kIntegerBit); }
    static constexpr SoftExtended indefinite()
    {
        return make(true, soft::kExpMask, soft::kIntegerBit | soft::kQuietBit);
    }
    static constexpr SoftExtended zero(bool negative) { return make(negative, 0, 0); }

    // Packs a rounded result; overflow gives infinity and raises the flag.
    static constexpr SoftExtended pack(bool negative, soft::Rounded r)
    {
        if (r.overflow) {
            soft::raise(soft::flagOverflow);
            return infinity(negative);
        }
        if (r.sig == 0)
            return zero(negative);
        if ((r.sig & soft::kIntegerBit) == 0)  // subnormal: r.exp is the least exponent
            return make(negative, 0, r.sig);
        return make(negative, static_cast<std::uint16_t>(r.exp + 63 + soft::kBias), r.sig);
    }

    // The NaN result of an operation with a NaN operand.
    static constexpr SoftExtended propagate(SoftExtended a, SoftExtended b)
    {
        const bool signaling = (a.isNaN() && (a.sig_ & soft::kQuietBit) == 0) ||
                               (b.isNaN() && (b.sig_ & soft::kQuietBit) == 0);
        if (signaling)
            soft::raise(soft::flagInvalid);
        // Of two NaNs the larger significand, the positive one when they are equal.
        SoftExtended r = a;
        if (!a.isNaN())
            r = b;
        else if (b.isNaN() && ((b.sig_ << 1) > (a.sig_ << 1) || ((b.sig_ << 1) == (a.sig_ << 1) && !b.signBit())))
            r = b;
        r.sig_ |= soft::kQuietBit;
        return r;
    }

    static constexpr SoftExtended fromDouble(double d)
    {
        const auto u = std::bit_cast<std::uint64_t>(d);
        const bool negative = (u >> 63) != 0;
        const int e = static_cast<int>((u >> 52) & 0x7ff);
        const std::uint64_t frac = u & ((1ULL << 52) - 1);
        if (e == 0x7ff) {
            if (frac == 0)
                return infinity(negative);
            // Loading a signalling NaN is an invalid operation and quietens it.
            if ((frac & (1ULL << 51)) == 0)
                soft::raise(soft::flagInvalid);
            return make(negative, soft::kExpMask, soft::kIntegerBit | soft::kQuietBit | (frac << 11));
        }
        if (e == 0 && frac == 0)
            return zero(negative);
        const std::uint64_t m = e == 0 ? frac : frac | (1ULL << 52);
        return pack(negative, soft::roundTo(m, (e == 0 ? 1 : e) - 1075, false, 64, soft::kMinExp, soft::kMaxExp));
    }

    static constexpr SoftExtended fromFloat(float f)
    {
        const auto u = std::bit_cast<std::uint32_t>(f);
        const bool negative = (u >> 31) != 0;
        const int e = static_cast<int>((u >> 23) & 0xff);
        const std::uint64_t frac = u & ((1U << 23) - 1);
        if (e == 0xff) {
            if (frac == 0)
                return infinity(negative);
            if ((frac & (1U << 22)) == 0)
                soft::raise(soft::flagInvalid);
            return make(negative, soft::kExpMask, soft::kIntegerBit | soft::kQuietBit | (frac << 40));
        }
        if (e == 0 && frac == 0)
            return zero(negative);
        const std::uint64_t m = e == 0 ? frac : frac | (1ULL << 23);
        return pack(negative, soft::roundTo(m, (e == 0 ? 1 : e) - 150, false, 64, soft::kMinExp, soft::kMaxExp));
    }

    // The IEEE bits of the value rounded to a binary format with `precision`
    // significand bits and `expBits` exponent bits (double: 53, 11; float: 24, 8).
    constexpr std::uint64_t narrow(int precision, int expBits) const
    {
        const int bias = (1 << (expBits - 1)) - 1;
        const std::uint64_t signBitOut = static_cast<std::uint64_t>(signBit()) << (precision - 1 + expBits);
        const std::uint64_t expAllOnes = (static_cast<std::uint64_t>(1) << expBits) - 1;
        const int fracBits = precision - 1;
        if (exponent() == soft::kExpMask) {
            if (isInf())
                return signBitOut | (expAllOnes << fracBits);
            if ((sig_ & soft::kQuietBit) == 0)
                soft::raise(soft::flagInvalid);
            const std::uint64_t payload = ((sig_ | soft::kQuietBit) << 1) >> (64 - fracBits);
            return signBitOut | (expAllOnes << fracBits) | payload;
        }
        if (sig_ == 0)
            return signBitOut;
        const soft::Rounded r = soft::roundTo(sig_, lsbExponent(), false, precision,
                                              1 - bias - fracBits, bias + 1);
        if (r.overflow) {
            soft::raise(soft::flagOverflow);
            return signBitOut | (expAllOnes << fracBits);
        }
        if (r.sig == 0)
            return signBitOut;
        const std::uint64_t hidden = static_cast<std::uint64_t>(1) << fracBits;
        if (r.sig < hidden)  // subnormal
            return signBitOut | r.sig;
        const auto e = static_cast<std::uint64_t>(r.exp + fracBits + bias);
        return signBitOut | (e << fracBits) | (r.sig - hidden);
    }

    static constexpr SoftExtended add(SoftExtended a, SoftExtended b, bool subtract)
    {
        if (a.isNaN() || b.isNaN())
            return propagate(a, b);
        if (subtract)
            b.se_ ^= 0x8000;
        const bool sa = a.signBit(), sb = b.signBit();
        if (a.isInf() || b.isInf()) {
            if (a.isInf() && b.isInf() && sa != sb) {
                soft::raise(soft::flagInvalid);
                return indefinite();
            }
            return a.isInf() ? a : b;
        }
        if (a.isZero() && b.isZero())
            return zero(sa && sb);
        if (a.isZero())
            return b;
        if (b.isZero())
            return a;
        int ea = a.lsbExponent(), eb = b.lsbExponent();
        std::uint64_t ma = a.sig_, mb = b.sig_;
        bool signA = sa, signB = sb;
        if (ea < eb) {
            std::swap(ea, eb);
            std::swap(ma, mb);
            std::swap(signA, signB);
        }
        // 62 guard bits; the smaller operand's bits shifted out are kept as one
        // sticky bit at the bottom, far below the rounding position.
        const soft::u128 big = static_cast<soft::u128>(ma) << 62;
        soft::u128 small = static_cast<soft::u128>(mb) << 62;
        const int d = ea - eb;
        if (d >= 128) {
            small = 1;
        } else if (d > 0) {
            const bool lost = (small & ((static_cast<soft::u128>(1) << d) - 1)) != 0;
            small = (small >> d) | (lost ? 1 : 0);
        }
        soft::u128 mag;
        bool negative = signA;
        if (signA == signB) {
            mag = big + small;
        } else if (big >= small) {
            mag = big - small;
        } else {
            mag = small - big;
            negative = signB;
        }
        if (mag == 0)
            return zero(false);  // x - x is +0 when rounding to nearest
        return pack(negative, soft::roundTo(mag, ea - 62, false, 64, soft::kMinExp, soft::kMaxExp));
    }

    static constexpr SoftExtended mul(SoftExtended a, SoftExtended b)
    {
        if (a.isNaN() || b.isNaN())
            return propagate(a, b);
        const bool negative = a.signBit() != b.signBit();
        if (a.isInf() || b.isInf()) {
            if (a.isZero() || b.isZero()) {
                soft::raise(soft::flagInvalid);
                return indefinite();
            }
            return infinity(negative);
        }
        if (a.isZero() || b.isZero())
            return zero(negative);
        const soft::u128 product = static_cast<soft::u128>(a.sig_) * b.sig_;
        return pack(negative, soft::roundTo(product, a.lsbExponent() + b.lsbExponent(), false, 64,
                                            soft::kMinExp, soft::kMaxExp));
    }

    static constexpr SoftExtended div(SoftExtended a, SoftExtended b)
    {
        if (a.isNaN() || b.isNaN())
            return propagate(a, b);
        const bool negative = a.signBit() != b.signBit();
        if (a.isInf()) {
            if (b.isInf()) {
                soft::raise(soft::flagInvalid);
                return indefinite();
            }
            return infinity(negative);
        }
        if (b.isInf())
            return zero(negative);
        if (b.isZero()) {
            if (a.isZero()) {
                soft::raise(soft::flagInvalid);
                return indefinite();
            }
            soft::raise(soft::flagDivByZero);
            return infinity(negative);
        }
        if (a.isZero())
            return zero(negative);
        // Both significands normalised to [2^63, 2^64): the quotient of (ma << 64)
        // and mb lies in (2^63, 2^65); two more bits by long division make it at
        // least 66 bits, and the remainder is the sticky part.
        const int za = std::countl_zero(a.sig_), zb = std::countl_zero(b.sig_);
        const std::uint64_t ma = a.sig_ << za, mb = b.sig_ << zb;
        const int exp = (a.lsbExponent() - za) - (b.lsbExponent() - zb) - 66;
        const soft::u128 num = static_cast<soft::u128>(ma) << 64;
        soft::u128 q = num / mb;
        soft::u128 rem = num % mb;
        rem <<= 2;
        q = (q << 2) | (rem / mb);
        rem %= mb;
        return pack(negative, soft::roundTo(q, exp, rem != 0, 64, soft::kMinExp, soft::kMaxExp));
    }
};

#if ZAVCALC_NATIVE_EXTENDED
using Extended = long double;

inline ExtendedBits bitsOf(Extended x)
{
    unsigned char raw[sizeof x];
    __builtin_memcpy(raw, &x, sizeof x);
    ExtendedBits b;
    __builtin_memcpy(&b.significand, raw, 8);
    __builtin_memcpy(&b.signExponent, raw + 8, 2);
    return b;
}

inline Extended extendedFromBits(ExtendedBits b)
{
    unsigned char raw[sizeof(Extended)] = {};
    __builtin_memcpy(raw, &b.significand, 8);
    __builtin_memcpy(raw + 8, &b.signExponent, 2);
    Extended x;
    __builtin_memcpy(&x, raw, sizeof x);
    return x;
}
#else
using Extended = SoftExtended;

constexpr ExtendedBits bitsOf(Extended x) { return x.bits(); }
constexpr Extended extendedFromBits(ExtendedBits b) { return Extended::fromBits(b); }
#endif

// Classification that works for either type.
inline bool isNaN(Extended x)
{
#if ZAVCALC_NATIVE_EXTENDED
    return __builtin_isnan(x);
#else
    return x.isNaN();
#endif
}
inline bool isInf(Extended x)
{
#if ZAVCALC_NATIVE_EXTENDED
    return __builtin_isinf(x);
#else
    return x.isInf();
#endif
}
inline bool signBit(Extended x)
{
#if ZAVCALC_NATIVE_EXTENDED
    return __builtin_signbit(x);
#else
    return x.signBit();
#endif
}
inline Extended absolute(Extended x) { return signBit(x) ? -x : x; }

}  // namespace calc
