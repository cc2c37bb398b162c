// The software extended type against the x87 hardware, one operation at a time: the
// result's bits and the invalid-operation, division-by-zero and overflow flags must
// be the same. Only where long double is the x87 format (x86 and x86-64); used by the
// differential test (calc/tests/extended_test.cpp) and the fuzz target
// fuzz/fuzz_extended.cpp.
#pragma once

#include "extended.h"
#include "fpflags.h"

#include <cfenv>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>

#if !defined(__x86_64__) || __LDBL_MANT_DIG__ != 64
#error "the differential test needs the x87 hardware as its reference"
#endif

namespace differential {

enum class Op : std::uint8_t {
    add, subtract, multiply, divide, negate,
    less, equal,                  // results only: comparisons raise no flags of ours
    fromDouble, fromFloat, fromInt64,
    toDouble, toFloat, truncInt32,
    count
};

inline const char* name(Op op)
{
    static const char* const names[] = {"add", "subtract", "multiply", "divide", "negate", "less", "equal",
                                        "fromDouble", "fromFloat", "fromInt64", "toDouble", "toFloat",
                                        "truncInt32"};
    return names[static_cast<int>(op)];
}

// The calculations only ever hold canonical encodings (the integer bit set exactly
// when the exponent is nonzero); the x87 rejects the others as invalid operands.
inline calc::ExtendedBits canonical(calc::ExtendedBits b)
{
    if ((b.signExponent & 0x7fff) == 0)
        b.significand &= ~(1ULL << 63);
    else
        b.significand |= 1ULL << 63;
    return b;
}

struct Outcome {
    std::uint64_t value = 0;        // result bits (extended significand, double, float, int, bool)
    std::uint16_t signExponent = 0; // extended results only
    unsigned flags = 0;             // soft::flag* bits
    bool threw = false;             // truncInt32 out of range

    bool operator==(const Outcome&) const = default;
};

inline unsigned hardwareFlags()
{
    const int f = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    return ((f & FE_INVALID) ? calc::soft::flagInvalid : 0u) | ((f & FE_DIVBYZERO) ? calc::soft::flagDivByZero : 0u) |
           ((f & FE_OVERFLOW) ? calc::soft::flagOverflow : 0u);
}

template <class T>
inline calc::ExtendedBits bitsOfAny(T x)
{
    if constexpr (std::is_same_v<T, long double>) {
        calc::ExtendedBits b;
        std::memcpy(&b.significand, &x, 8);
        std::memcpy(&b.signExponent, reinterpret_cast<const char*>(&x) + 8, 2);
        return b;
    } else {
        return x.bits();
    }
}

template <class T>
inline T fromBitsAny(calc::ExtendedBits b)
{
    if constexpr (std::is_same_v<T, long double>) {
        long double x = 0;
        std::memcpy(&x, &b.significand, 8);
        std::memcpy(reinterpret_cast<char*>(&x) + 8, &b.signExponent, 2);
        return x;
    } else {
        return T::fromBits(b);
    }
}

// One operation in type T, long double (the hardware) or calc::SoftExtended. The
// operands go through volatile objects so that the hardware really computes.
template <class T>
Outcome run(Op op, calc::ExtendedBits aBits, calc::ExtendedBits bBits)
{
    using Held = std::conditional_t<std::is_same_v<T, long double>, volatile T, T>;
    Held a = fromBitsAny<T>(aBits);
    Held b = fromBitsAny<T>(bBits);
    Outcome out;
    std::feclearexcept(FE_ALL_EXCEPT);
    calc::soft::stickyFlags = 0;
    const auto setExtended = [&](T r) {
        const calc::ExtendedBits rb = bitsOfAny<T>(r);
        out.value = rb.significand;
        out.signExponent = rb.signExponent;
    };
    double d;
    float f;
    std::memcpy(&d, &aBits.significand, sizeof d);
    std::memcpy(&f, &aBits.significand, sizeof f);
    volatile double vd = d;
    volatile float vf = f;
    volatile std::int64_t vi = static_cast<std::int64_t>(aBits.significand) >> (aBits.signExponent % 64);
    switch (op) {
    case Op::add: setExtended(a + b); break;
    case Op::subtract: setExtended(a - b); break;
    case Op::multiply: setExtended(a * b); break;
    case Op::divide: setExtended(a / b); break;
    case Op::negate: setExtended(-a); break;
    case Op::less: out.value = (a < b) * 2 + (b < a); break;
    case Op::equal: out.value = a == b; break;
    case Op::fromDouble: setExtended(T(vd)); break;
    case Op::fromFloat: setExtended(T(vf)); break;
    case Op::fromInt64: setExtended(T(static_cast<std::int64_t>(vi))); break;
    case Op::toDouble: {
        const double r = static_cast<double>(a);
        std::memcpy(&out.value, &r, sizeof r);
        break;
    }
    case Op::toFloat: {
        const float r = static_cast<float>(a);
        std::uint32_t u;
        std::memcpy(&u, &r, sizeof u);
        out.value = u;
        break;
    }
    case Op::truncInt32:
        try {
            out.value = static_cast<std::uint32_t>(calc::detail::truncToInt32<T>(a));
        } catch (const calc::EInvalidOp&) {
            out.threw = true;
        }
        break;
    case Op::count: break;
    }
    out.flags = std::is_same_v<T, long double> ? hardwareFlags() : calc::soft::stickyFlags;
    // Comparisons: results only. A truncation that throws has its outcome in the
    // exception (the x87 also flags the NaN compare in its range check).
    if (op == Op::less || op == Op::equal || out.threw)
        out.flags = 0;
    return out;
}

inline std::string describe(const Outcome& o)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04x:%016" PRIx64 " flags %u%s", o.signExponent, o.value, o.flags,
                  o.threw ? " threw" : "");
    return buf;
}

// Empty when the two agree, otherwise what differs.
inline std::string check(Op op, calc::ExtendedBits a, calc::ExtendedBits b)
{
    a = canonical(a);
    b = canonical(b);
    const Outcome hard = run<long double>(op, a, b);
    const Outcome soft = run<calc::SoftExtended>(op, a, b);
    if (hard == soft)
        return {};
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s(%04x:%016" PRIx64 ", %04x:%016" PRIx64 ")", name(op), a.signExponent,
                  a.significand, b.signExponent, b.significand);
    return std::string(buf) + "\n  hardware: " + describe(hard) + "\n  software: " + describe(soft);
}

// Operands that reach the hard cases: ties (short significands, so that products,
// quotients and narrowings land exactly halfway), subnormals, the overflow
// boundaries of extended, double and single, signed zeros, infinities and NaNs.
class Generator {
public:
    explicit Generator(std::uint64_t seed) : rng_(seed) {}

    calc::ExtendedBits operand()
    {
        const std::uint64_t r = rng_();
        calc::ExtendedBits b;
        b.significand = significand();
        int e;
        switch (r % 16) {
        case 0: e = static_cast<int>(rng_() % 0x7fff); break;            // anywhere
        case 1: e = static_cast<int>(rng_() % 70); break;                // subnormal and least normal
        case 2: e = 0x7ffe - static_cast<int>(rng_() % 70); break;       // near the largest
        case 3: e = 16383 + 1023 - 3 + static_cast<int>(rng_() % 6); break;   // double's overflow
        case 4: e = 16383 - 1022 - 64 + static_cast<int>(rng_() % 70); break; // double's subnormals
        case 5: e = 16383 + 127 - 3 + static_cast<int>(rng_() % 6); break;    // single's overflow
        case 6: e = 16383 - 126 - 26 + static_cast<int>(rng_() % 30); break;  // single's subnormals
        case 7: e = 16383 + static_cast<int>(rng_() % 33); break;        // int32 range
        case 8:
            switch (rng_() % 6) {
            case 0: return {static_cast<std::uint16_t>(rng_() & 0x8000), 0};        // zeros
            case 1: return {static_cast<std::uint16_t>(0x7fff | (rng_() & 0x8000)), 1ULL << 63};  // infinities
            case 2: return {static_cast<std::uint16_t>(0x7fff | (rng_() & 0x8000)),
                            (3ULL << 62) | (rng_() >> 2)};                           // quiet NaNs
            case 3: return {0x7ffe, ~0ULL};                                          // the largest
            case 4: return {0, 1};                                                   // the least
            default: return {static_cast<std::uint16_t>(16383 + 31), 1ULL << 63};   // 2^31
            }
        default: e = 16383 - 40 + static_cast<int>(rng_() % 80); break; // everyday magnitudes
        }
        b.signExponent = static_cast<std::uint16_t>(e | ((rng_() & 1) << 15));
        return canonical(b);
    }

    Op op() { return static_cast<Op>(rng_() % static_cast<unsigned>(Op::count)); }

    // A second operand near the first: sums and differences that cancel or round
    // at the last bit, quotients and products of related values.
    calc::ExtendedBits near(calc::ExtendedBits a)
    {
        calc::ExtendedBits b = a;
        const int shift = static_cast<int>(rng_() % 80) - 10;
        const int e = (a.signExponent & 0x7fff) - shift;
        if (e > 0 && e < 0x7fff)
            b.signExponent = static_cast<std::uint16_t>((a.signExponent & 0x8000) | e);
        b.significand = rng_() % 3 == 0 ? a.significand ^ (rng_() % 8) : significand();
        if (rng_() & 1)
            b.signExponent ^= 0x8000;
        return canonical(b);
    }

private:
    std::mt19937_64 rng_;

    std::uint64_t significand()
    {
        std::uint64_t s = rng_();
        switch (rng_() % 4) {
        case 0: return s;
        case 1: return s & (~0ULL << (rng_() % 64));                   // short: ties in products
        case 2: return ((s | (1ULL << 63)) & ~((1ULL << (rng_() % 64)) - 1)) | (1ULL << (rng_() % 64));  // one low bit: near ties
        default: return ~0ULL << (rng_() % 64);                          // ones then zeros
        }
    }
};

}  // namespace differential
