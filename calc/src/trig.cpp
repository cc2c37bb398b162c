#include "trig.h"

#include <cmath>  // before the test below: it tells whether the C library is glibc

#if defined(__GLIBC__) && !(defined(ZAVCALC_OWN_SINCOS) && ZAVCALC_OWN_SINCOS)
#define ZAVCALC_LIBC_SINCOS 1
#else
#define ZAVCALC_LIBC_SINCOS 0
#endif

#include "bigint.h"
#include "fpflags.h"
#include "sincos_fast.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace calc::detail {
namespace {

// pi * 2^bits by Machin's formula, pi = 16 atan(1/5) - 4 atan(1/239), in big
// integers; every term truncates, so the result is at most a few hundred units low.
BigUint piScaled(std::size_t bits)
{
    const auto atanInverse = [bits](std::uint32_t k, std::uint32_t times, BigUint& plus, BigUint& minus) {
        BigUint power(1);
        power.shiftLeft(bits);
        power.divSmall(k);
        for (std::uint32_t n = 0; !power.isZero(); ++n) {
            BigUint term = power;
            term.divSmall(2 * n + 1);
            term.mulAdd(times);
            (n % 2 == 0 ? plus : minus).add(term);
            power.divSmall(k * k);
        }
    };
    BigUint plus, minus;
    atanInverse(5, 16, plus, minus);
    BigUint plus239, minus239;
    atanInverse(239, 4, plus239, minus239);
    plus.add(minus239);  // 16 atan(1/5) - 4 atan(1/239)
    minus.add(plus239);
    plus.subtract(minus);
    return plus;
}

struct Constants {
    BigUint twoOverPi;  // floor(2/pi * 2^1600)
    U256 quarterPi{};   // pi/4 in fixed point
};

constexpr int kTwoOverPiBits = 1600;

const Constants& constants()
{
    static const Constants c = [] {
        constexpr std::size_t kGuard = 200;
        const BigUint pi = piScaled(kTwoOverPiBits + kGuard);
        Constants k;
        // pi/4 * 2^256 = pi * 2^254
        for (std::size_t i = 0; i < 4; ++i)
            k.quarterPi[i] = pi.bits64(kTwoOverPiBits + kGuard - 254 + 64 * i);
        // 2/pi * 2^1600 = 2^(1601 + bits) / (pi * 2^bits), by binary long division.
        BigUint num(1);
        num.shiftLeft(kTwoOverPiBits + 1 + kGuard + kTwoOverPiBits);
        BigUint den = pi;
        const std::size_t shift = num.bitWidth() - den.bitWidth();
        den.shiftLeft(shift);
        BigUint& q = k.twoOverPi;
        for (std::size_t bit = 0; bit <= shift; ++bit) {
            q.mulAdd(2);
            if (num >= den) {
                num.subtract(den);
                q.mulAdd(1, 1);
            }
            den.shiftRightOne();
        }
        return k;
    }();
    return c;
}

// The nearest double to a / 2^256 (a nonzero), ties to even.
double toDouble(const U256& a, bool negative)
{
    const Rounded r = roundWords(std::span<const std::uint64_t>(a), -256, 53, -1074, 1024);
    const double v = std::ldexp(static_cast<double>(r.sig), r.exp);
    return negative ? -v : v;
}

// sin(r) and cos(r) for r = f * pi/2, 0 <= f <= 1/2 (f in fixed point).
struct SinCos {
    U256 sin;
    U256 oneMinusCos;  // 1 - cos(r), so that cos(r) close to 1 keeps every bit
};

SinCos sinCosReduced(const U256& f)
{
    // r = 2 f * pi/4 < 0.79
    const U256 half = mulHigh(f, constants().quarterPi);
    const U256 r = add(half, half);
    const U256 r2 = mulHigh(r, r);
    SinCos out{r, {}};
    U256 term = r;
    for (std::uint64_t n = 1; ; ++n) {  // r - r^3/3! + r^5/5! - ...
        term = divSmall(mulHigh(term, r2), (2 * n) * (2 * n + 1));
        if (isZero(term))
            break;
        out.sin = n % 2 == 1 ? sub(out.sin, term) : add(out.sin, term);
    }
    term = divSmall(r2, 2);
    out.oneMinusCos = term;
    for (std::uint64_t n = 2; !isZero(term); ++n) {  // r^2/2! - r^4/4! + ...
        term = divSmall(mulHigh(term, r2), (2 * n - 1) * (2 * n));
        out.oneMinusCos = n % 2 == 0 ? sub(out.oneMinusCos, term) : add(out.oneMinusCos, term);
    }
    return out;
}

double fromOneMinus(const U256& c, bool negative)
{
    if (isZero(c))
        return negative ? -1.0 : 1.0;
    return toDouble(oneMinus(c), negative);
}

enum class Which { sine, cosine };

double evaluate(double x, Which which)
{
    if (std::isnan(x))
        return x + x;
    if (std::isinf(x)) {
        raiseInvalidFlag();
        return std::numeric_limits<double>::quiet_NaN();
    }
    // Below 2^-27 the correctly rounded sine is x itself and the cosine 1: the
    // terms after them are under a quarter of the last place.
    if (std::fabs(x) < 0x1p-27)
        return which == Which::sine ? x : 1.0;

    // x = m * 2^e; y = x * 2/pi = m * T * 2^(e - 1600). The 448 bits of T below
    // bit 1600 - e + 2 are all that reach y's quadrant and its 256-bit fraction.
    int e2;
    const double frac = std::frexp(std::fabs(x), &e2);
    const auto m = static_cast<std::uint64_t>(std::ldexp(frac, 53));
    const int e = e2 - 53;
    const int lo = kTwoOverPiBits - e - 448;  // >= 181 for every finite double
    const BigUint& t = constants().twoOverPi;
    std::array<std::uint64_t, 8> window{};
    for (std::size_t i = 0; i < window.size(); ++i)
        window[i] = t.bits64(static_cast<std::size_t>(lo) + 64 * i);
    std::array<std::uint64_t, 9> product{};
    u128 carry = 0;
    for (int i = 0; i < 8; ++i) {
        carry += static_cast<u128>(window[static_cast<std::size_t>(i)]) * m;
        product[static_cast<std::size_t>(i)] = static_cast<std::uint64_t>(carry);
        carry >>= 64;
    }
    product[8] = static_cast<std::uint64_t>(carry);
    // Bits 192..447 of the product are the fraction, 448 and 449 the quadrant.
    U256 f{product[3], product[4], product[5], product[6]};
    unsigned quadrant = static_cast<unsigned>(product[7] & 3);
    bool reducedNegative = false;
    if (f[3] >> 63) {  // fraction >= 1/2: r = (f - 1) * pi/2, in the next quadrant
        f = oneMinus(f);
        reducedNegative = true;
        quadrant = (quadrant + 1) & 3;
    }
    const SinCos sc = sinCosReduced(f);
    const bool xNegative = std::signbit(x);
    // sin(|x|) and cos(|x|) by quadrant, from sin(r) and cos(r) with r of either sign.
    if (which == Which::sine) {
        switch (quadrant) {
        case 0: return toDouble(sc.sin, reducedNegative != xNegative);
        case 1: return fromOneMinus(sc.oneMinusCos, xNegative);
        case 2: return toDouble(sc.sin, !reducedNegative != xNegative);
        default: return fromOneMinus(sc.oneMinusCos, !xNegative);
        }
    }
    switch (quadrant) {
    case 0: return fromOneMinus(sc.oneMinusCos, false);
    case 1: return toDouble(sc.sin, !reducedNegative);
    case 2: return fromOneMinus(sc.oneMinusCos, true);
    default: return toDouble(sc.sin, reducedNegative);
    }
}

}  // namespace

double exactSin(double x) { return evaluate(x, Which::sine); }
double exactCos(double x) { return evaluate(x, Which::cosine); }

double correctlyRoundedSin(double x) { return sinQuicklyOr(x, exactSin); }
double correctlyRoundedCos(double x) { return cosQuicklyOr(x, exactCos); }

double sine(double x)
{
#if ZAVCALC_LIBC_SINCOS
    return std::sin(x);
#else
    return correctlyRoundedSin(x);
#endif
}

double cosine(double x)
{
#if ZAVCALC_LIBC_SINCOS
    return std::cos(x);
#else
    return correctlyRoundedCos(x);
#endif
}

}  // namespace calc::detail
