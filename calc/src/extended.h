// Extended precision: the type every intermediate of the calculations is computed in.
//
// Our extended format is the x87 80-bit one: a 64-bit significand with an explicit
// integer bit, a 15-bit exponent (bias 16383), round to nearest with ties to even,
// gradual underflow down to 2^-16445. Where `long double` is that format (x86-64
// with GCC, Clang or MinGW) `Extended` is simply `long double` and costs nothing.
// Elsewhere (64-bit ARM and WebAssembly, where long double is binary128) `Extended`
// is `SoftExtended` below, a software implementation giving the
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
// division-by-zero and overflow flags (soft::stickyFlags), raised where the x87 raises
// them; fpflags.h reads them together with the hardware's. Comparisons raise
// nothing (the calculations never compare a NaN). NaN results follow the x87:
// an invalid operation gives the negative "indefinite" quiet NaN, a NaN operand
// is passed on quietened, of two NaNs the one with the larger significand (the
// positive one if they are equal); a signalling NaN operand, or one loaded from a
// double or float, raises the invalid-operation flag.
#pragma once

#include "rounding.h"

#include <bit>
#include <compare>
#include <concepts>
#include <cstdint>
#include <type_traits>
#include <utility>

#if defined(ZAVCALC_SOFT_EXTENDED) && ZAVCALC_SOFT_EXTENDED
#define ZAVCALC_NATIVE_EXTENDED 0
#elif defined(__x86_64__) && defined(__LDBL_MANT_DIG__) && __LDBL_MANT_DIG__ == 64
#define ZAVCALC_NATIVE_EXTENDED 1
#else
#define ZAVCALC_NATIVE_EXTENDED 0
#endif

namespace calc {

namespace soft {

// Sticky flag bits of the software type.
enum : unsigned { flagInvalid = 1, flagDivByZero = 2, flagOverflow = 4 };

inline thread_local unsigned stickyFlags = 0;

constexpr void raise(unsigned flags)
{
    if (!std::is_constant_evaluated())
        stickyFlags |= flags;
}

}  // namespace soft

class SoftExtended {
public:
    constexpr SoftExtended() = default;  // +0

    // Exact conversions.
    constexpr SoftExtended(double d) { *this = fromBinary(detail::bitCast<std::uint64_t>(d), 52, 11); }
    constexpr SoftExtended(float f) { *this = fromBinary(detail::bitCast<std::uint32_t>(f), 23, 8); }
    template <std::integral I>
    constexpr SoftExtended(I v)
    {
        if (v == 0)
            return;
        const bool negative = v < 0;
        std::uint64_t m = static_cast<std::uint64_t>(v);
        if (negative)
            m = 0 - m;
        *this = pack(negative, x87::round(m, 0, false));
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
    constexpr explicit operator double() const { return detail::bitCast<double>(narrow(53, 11)); }
    constexpr explicit operator float() const
    {
        return detail::bitCast<float>(static_cast<std::uint32_t>(narrow(24, 8)));
    }

    constexpr bool isNaN() const { return exponent() == x87::kExpMask && (sig_ << 1) != 0; }
    constexpr bool isInf() const { return exponent() == x87::kExpMask && (sig_ << 1) == 0; }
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

    // As the hardware compares: a NaN is unordered with everything, +0 and -0 are
    // equal.
    friend constexpr bool operator==(SoftExtended a, SoftExtended b) { return (a <=> b) == 0; }
    friend constexpr std::partial_ordering operator<=>(SoftExtended a, SoftExtended b)
    {
        if (a.isNaN() || b.isNaN())
            return std::partial_ordering::unordered;
        if (a.isZero() && b.isZero())
            return std::partial_ordering::equivalent;
        if (a.signBit() != b.signBit())
            return a.signBit() ? std::partial_ordering::less : std::partial_ordering::greater;
        return a.signBit() ? b.magnitudeKey() <=> a.magnitudeKey() : a.magnitudeKey() <=> b.magnitudeKey();
    }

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
    constexpr int lsbExponent() const { return x87::lsbExponent(bits()); }

private:
    std::uint64_t sig_ = 0;
    std::uint16_t se_ = 0;

    constexpr int exponent() const { return se_ & x87::kExpMask; }
    constexpr detail::u128 magnitudeKey() const
    {
        return (static_cast<detail::u128>(exponent()) << 64) | sig_;
    }

    static constexpr SoftExtended make(bool negative, std::uint16_t exponent, std::uint64_t sig)
    {
        return fromBits({static_cast<std::uint16_t>((negative ? 0x8000 : 0) | exponent), sig});
    }
    static constexpr SoftExtended infinity(bool negative) { return make(negative, x87::kExpMask, x87::kIntegerBit); }
    static constexpr SoftExtended indefinite()
    {
        return make(true, x87::kExpMask, x87::kIntegerBit | x87::kQuietBit);
    }
    static constexpr SoftExtended zero(bool negative) { return make(negative, 0, 0); }

    // Packs a rounded result; overflow gives infinity and raises the flag.
    static constexpr SoftExtended pack(bool negative, detail::Rounded r)
    {
        if (r.overflow) {
            soft::raise(soft::flagOverflow);
            return infinity(negative);
        }
        return fromBits(x87::pack(negative, r));
    }

    // The NaN result of an operation with a NaN operand.
    static constexpr SoftExtended propagate(SoftExtended a, SoftExtended b)
    {
        const bool signaling = (a.isNaN() && (a.sig_ & x87::kQuietBit) == 0) ||
                               (b.isNaN() && (b.sig_ & x87::kQuietBit) == 0);
        if (signaling)
            soft::raise(soft::flagInvalid);
        // Of two NaNs the larger significand, the positive one when they are equal.
        SoftExtended r = a;
        if (!a.isNaN())
            r = b;
        else if (b.isNaN() && ((b.sig_ << 1) > (a.sig_ << 1) || ((b.sig_ << 1) == (a.sig_ << 1) && !b.signBit())))
            r = b;
        r.sig_ |= x87::kQuietBit;
        return r;
    }

    // Exact conversion from the bits of an IEEE binary format with `fracBits`
    // fraction bits and `expBits` exponent bits (double: 52, 11; float: 23, 8).
    static constexpr SoftExtended fromBinary(std::uint64_t u, int fracBits, int expBits)
    {
        const int expAllOnes = (1 << expBits) - 1;
        const int bias = (1 << (expBits - 1)) - 1;
        const bool negative = (u >> (fracBits + expBits)) != 0;
        const int e = static_cast<int>((u >> fracBits) & expAllOnes);
        const std::uint64_t frac = u & ((1ULL << fracBits) - 1);
        if (e == expAllOnes) {
            if (frac == 0)
                return infinity(negative);
            // Loading a signalling NaN is an invalid operation and quietens it.
            if ((frac & (1ULL << (fracBits - 1))) == 0)
                soft::raise(soft::flagInvalid);
            return make(negative, x87::kExpMask, x87::kIntegerBit | x87::kQuietBit | (frac << (63 - fracBits)));
        }
        if (e == 0 && frac == 0)
            return zero(negative);
        const std::uint64_t m = e == 0 ? frac : frac | (1ULL << fracBits);
        return pack(negative, x87::round(m, (e == 0 ? 1 : e) - bias - fracBits, false));
    }

    // The IEEE bits of the value rounded to a binary format with `precision`
    // significand bits and `expBits` exponent bits (double: 53, 11; float: 24, 8).
    constexpr std::uint64_t narrow(int precision, int expBits) const
    {
        const int bias = (1 << (expBits - 1)) - 1;
        const std::uint64_t signBitOut = static_cast<std::uint64_t>(signBit()) << (precision - 1 + expBits);
        const std::uint64_t expAllOnes = (static_cast<std::uint64_t>(1) << expBits) - 1;
        const int fracBits = precision - 1;
        if (exponent() == x87::kExpMask) {
            if (isInf())
                return signBitOut | (expAllOnes << fracBits);
            if ((sig_ & x87::kQuietBit) == 0)
                soft::raise(soft::flagInvalid);
            const std::uint64_t payload = ((sig_ | x87::kQuietBit) << 1) >> (64 - fracBits);
            return signBitOut | (expAllOnes << fracBits) | payload;
        }
        if (sig_ == 0)
            return signBitOut;
        const detail::Rounded r = detail::roundTo(sig_, lsbExponent(), false, precision,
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
        const detail::u128 big = static_cast<detail::u128>(ma) << 62;
        detail::u128 small = static_cast<detail::u128>(mb) << 62;
        const int d = ea - eb;
        if (d >= 128) {
            small = 1;
        } else if (d > 0) {
            const bool lost = (small & ((static_cast<detail::u128>(1) << d) - 1)) != 0;
            small = (small >> d) | (lost ? 1 : 0);
        }
        detail::u128 mag;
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
        return pack(negative, x87::round(mag, ea - 62, false));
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
        const detail::u128 product = static_cast<detail::u128>(a.sig_) * b.sig_;
        return pack(negative, x87::round(product, a.lsbExponent() + b.lsbExponent(), false));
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
        const detail::u128 num = static_cast<detail::u128>(ma) << 64;
        detail::u128 q = num / mb;
        detail::u128 rem = num % mb;
        rem <<= 2;
        q = (q << 2) | (rem / mb);
        rem %= mb;
        return pack(negative, x87::round(q, exp, rem != 0));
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
inline bool isNaN(long double x) { return __builtin_isnan(x); }
inline bool isInf(long double x) { return __builtin_isinf(x); }
inline bool signBit(long double x) { return __builtin_signbit(x); }
constexpr bool isNaN(SoftExtended x) { return x.isNaN(); }
constexpr bool isInf(SoftExtended x) { return x.isInf(); }
constexpr bool signBit(SoftExtended x) { return x.signBit(); }
inline Extended absolute(Extended x) { return signBit(x) ? -x : x; }

}  // namespace calc
