#include "fpflags.h"
#include "sincos_fast.h"
#include "trig.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

using calc::detail::approximateCos;
using calc::detail::approximateSin;
using calc::detail::correctlyRoundedCos;
using calc::detail::correctlyRoundedSin;
using calc::detail::exactCos;
using calc::detail::exactSin;
using calc::detail::fastCos;
using calc::detail::fastSin;
using calc::detail::SinCosApprox;

std::uint64_t bitsOf(double v)
{
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

struct Case {
    bool sine;
    double x, expected;
};

// Arguments where the exact value lies within 1% of a unit in the last place of a
// midpoint between two doubles (glibc 2.36 rounds every one of these the other way).
// Expected: the nearest double to the exact value, from bc -l at 70 digits.
const Case kHard[] = {
    {false, -0x1.1f68b8c29102ep+2, -0x1.c22d0f6f8f101p-3},
    {false, -0x1.0f4d5ffe3b10ep+2, -0x1.d2c209da3f89bp-2},
    {true, -0x1.24fa9df637439p-3, -0x1.23fb0e7800fadp-3},
    {true, 0x1.83e37b7441628p+2, -0x1.c3c80bcbfc23dp-3},
    {true, -0x1.858d29e3680cap+2, 0x1.8fbc45f4a02a9p-3},
    {false, 0x1.6dcd9cb8df337p+1, -0x1.eb868aaf5eb8p-1},
    {false, -0x1.556a2496e2c03p+2, 0x1.2a697c64bd031p-1},
    {false, -0x1.d8a37e32d5b4p+1, -0x1.b4409ce0dcc29p-1},
    {false, -0x1.2cb61e3855dep+0, 0x1.8b1f82d526bddp-2},
};

TEST(CorrectlyRoundedSinCos, RoundsNearMidpointsTheRightWay)
{
    for (const Case& c : kHard) {
        const double got = c.sine ? correctlyRoundedSin(c.x) : correctlyRoundedCos(c.x);
        EXPECT_EQ(bitsOf(got), bitsOf(c.expected)) << (c.sine ? "sin " : "cos ") << std::hexfloat << c.x
                                                   << " gave " << got;
    }
}

TEST(CorrectlyRoundedSinCos, HugeArgumentsAndSpecialValues)
{
    // Reduction by 2/pi to 1600 bits: sin(1e22), and the double closest to a multiple
    // of pi/2 (6381956970095103 * 2^797). Expected: bc -l at 130 and 320 digits,
    // rounded by the compiler.
    EXPECT_EQ(correctlyRoundedSin(1e22), -0.85220084976718880177270589375302936826);
    const double closest = std::ldexp(6381956970095103.0, 797);
    EXPECT_EQ(correctlyRoundedCos(closest), -4.6871659242546276111225828019638843987779e-19);
    EXPECT_EQ(correctlyRoundedSin(0.0), 0.0);
    EXPECT_TRUE(std::signbit(correctlyRoundedSin(-0.0)));
    EXPECT_EQ(correctlyRoundedCos(-0.0), 1.0);
    EXPECT_EQ(correctlyRoundedSin(0x1p-30), 0x1p-30);       // below 2^-27: x itself
    EXPECT_EQ(correctlyRoundedCos(0x1p-30), 1.0);
    EXPECT_EQ(correctlyRoundedSin(4.9406564584124654e-324), 4.9406564584124654e-324);
    EXPECT_TRUE(std::isnan(correctlyRoundedSin(NAN)));
    for (double inf : {INFINITY, -INFINITY}) {
        std::feclearexcept(FE_ALL_EXCEPT);
        EXPECT_TRUE(std::isnan(correctlyRoundedCos(inf)));
        EXPECT_TRUE(std::fetestexcept(FE_INVALID)) << "cos(inf) is an invalid operation";
    }
}

// Odd and even, and against glibc's: mostly the same, never more than one unit in the
// last place apart. (Other C libraries are not that close: MinGW-w64's differ by many
// units for arguments in the millions.)
TEST(CorrectlyRoundedSinCos, SymmetricAndWithinOneUnitOfGlibc)
{
    std::mt19937_64 rng(3);
    int differ = 0;
    constexpr int kCount = 100000;
    for (int n = 0; n < kCount; ++n) {
        const double x = std::ldexp(1.0 + static_cast<double>(rng() >> 11) * 0x1p-53,
                                    static_cast<int>(rng() % 80) - 30);
        const double s = correctlyRoundedSin(x), c = correctlyRoundedCos(x);
        ASSERT_EQ(bitsOf(correctlyRoundedSin(-x)), bitsOf(-s));
        ASSERT_EQ(bitsOf(correctlyRoundedCos(-x)), bitsOf(c));
#ifdef __GLIBC__
        for (auto [ours, libc] : {std::pair{s, std::sin(x)}, std::pair{c, std::cos(x)}}) {
            if (ours != libc) {
                ++differ;
                ASSERT_TRUE(std::nextafter(libc, ours) == ours) << std::hexfloat << x;
            }
        }
#endif
    }
    EXPECT_LT(differ, 2 * kCount / 100) << "glibc far from correctly rounded";
}

// The quick path against the exact one. Arguments of every kind the quick path takes,
// and some it leaves to the exact one.
enum class InQuickRange { all, none, some };  // 2^-27 <= |x| < 2^20

struct ArgumentKind {
    const char* name;
    InQuickRange inQuickRange;
    std::function<double(std::mt19937_64&)> draw;
};

double unit(std::mt19937_64& rng) { return static_cast<double>(rng() >> 11) * 0x1p-53; }  // [0, 1)

double signed_(std::mt19937_64& rng, double x) { return (rng() & 1) != 0 ? -x : x; }

// x moved by n units in the last place.
double stepped(double x, int n)
{
    for (; n > 0; --n)
        x = std::nextafter(x, INFINITY);
    for (; n < 0; ++n)
        x = std::nextafter(x, -INFINITY);
    return x;
}

const ArgumentKind kKinds[] = {
    {"typed bearings", InQuickRange::all,
     [](std::mt19937_64& rng) { return static_cast<double>(rng() % 360000001) / 1e6 / 57.2957795; }},
    {"0 to 8", InQuickRange::all, [](std::mt19937_64& rng) { return signed_(rng, 8 * unit(rng)); }},
    {"2^-27 to 2^-4", InQuickRange::all,
     [](std::mt19937_64& rng) {
         return signed_(rng, std::ldexp(1 + unit(rng), static_cast<int>(rng() % 23) - 27));
     }},
    {"8 to 2^20", InQuickRange::all,
     [](std::mt19937_64& rng) {
         return signed_(rng, std::ldexp(1 + unit(rng), static_cast<int>(rng() % 17) + 3));
     }},
    // The doubles next to multiples of pi/2, where the reduction cancels most bits.
    {"next to k pi/2", InQuickRange::all,
     [](std::mt19937_64& rng) {
         const double k = static_cast<double>(1 + rng() % 600000);
         return stepped(k * 1.5707963267948966, static_cast<int>(rng() % 9) - 4);
     }},
    {"just outside: 2^-40 to 2^-27 and 2^20 to 2^30", InQuickRange::none,
     [](std::mt19937_64& rng) {
         const bool below = (rng() & 1) != 0;
         const int e = below ? static_cast<int>(rng() % 13) - 40 : static_cast<int>(rng() % 10) + 20;
         return signed_(rng, std::ldexp(1 + unit(rng), e));
     }},
    {"any bit pattern", InQuickRange::some,
     [](std::mt19937_64& rng) {
         const std::uint64_t u = rng();
         double d;
         std::memcpy(&d, &u, sizeof d);
         return d;
     }},
};

TEST(QuickSinCos, AgreesWithTheExactEvaluationBitForBit)
{
    std::mt19937_64 rng(16);
    for (const ArgumentKind& kind : kKinds) {
        const long count = kind.inQuickRange == InQuickRange::all ? 300000 : 20000;
        long answered = 0;
        for (long n = 0; n < count; ++n) {
            const double x = kind.draw(rng);
            double quick;
            if (fastSin(x, quick)) {
                ++answered;
                ASSERT_EQ(bitsOf(quick), bitsOf(exactSin(x))) << kind.name << ": sin " << std::hexfloat
                                                              << x;
            }
            if (fastCos(x, quick)) {
                ++answered;
                ASSERT_EQ(bitsOf(quick), bitsOf(exactCos(x))) << kind.name << ": cos " << std::hexfloat
                                                              << x;
            }
        }
        if (kind.inQuickRange == InQuickRange::all) {
            // Only arguments whose results lie within the error bound of a point
            // halfway between two doubles go to the exact evaluation.
            const long fellBack = 2 * count - answered;
            EXPECT_LT(fellBack, 2 * count / 1000) << kind.name;
        } else if (kind.inQuickRange == InQuickRange::none) {
            EXPECT_EQ(answered, 0) << kind.name;
        }
    }
}

// What the calculations get: the same as the exact evaluation, including the values
// the quick path declines (signed zeros, subnormals, huge arguments, infinities and
// NaN), with no error flag raised by a finite argument.
TEST(QuickSinCos, CorrectlyRoundedIsTheExactEvaluation)
{
    std::mt19937_64 rng(17);
    std::vector<double> xs = {0.0, -0.0, 0x1p-1074, -0x1p-1074, 0x1p-1022, 0x1.fffffffffffffp-28,
                              0x1p-27, -0x1p-27, 0x1.fffffffffffffp+19, 0x1p20, -0x1p20,
                              0x1.fffffffffffffp+1023, 1.5707963267948966, 3.141592653589793,
                              0.7853981633974483, 0.78539816339744839};
    for (const ArgumentKind& kind : kKinds)
        for (int n = 0; n < 2000; ++n)
            xs.push_back(kind.draw(rng));
    using calc::detail::clearErrorFlags;
    using calc::detail::raisedErrorFlags;
    clearErrorFlags();
    for (const double x : xs) {
        ASSERT_EQ(bitsOf(correctlyRoundedSin(x)), bitsOf(exactSin(x))) << "sin " << std::hexfloat << x;
        ASSERT_EQ(bitsOf(correctlyRoundedCos(x)), bitsOf(exactCos(x))) << "cos " << std::hexfloat << x;
    }
    EXPECT_EQ(raisedErrorFlags(), 0u);
    for (const double special : {INFINITY, -INFINITY, NAN}) {
        clearErrorFlags();
        EXPECT_TRUE(std::isnan(correctlyRoundedSin(special)));
        EXPECT_TRUE(std::isnan(correctlyRoundedCos(special)));
        EXPECT_EQ(raisedErrorFlags(), std::isinf(special) ? calc::soft::flagInvalid : 0u) << special;
    }
}

// The cases the rounding test exists for: arguments whose approximation lies near a
// point halfway between two doubles, some of them on the wrong side of it. Found by
// their approximations (cheap), then judged by the exact evaluation. Every one on
// the wrong side must be left to the exact evaluation; an error bound that is too
// small, or a rounding test that misjudges the distance to the halfway point, lets
// some through.
TEST(QuickSinCos, LeavesApproximationsOnTheWrongSideOfHalfwayToTheExactEvaluation)
{
    std::mt19937_64 rng(18);
    long near = 0, wrongSide = 0, declined = 0;
    constexpr long kCount = 40000000;
    for (long n = 0; n < kCount; ++n) {
        const double x = kKinds[n % 5].draw(rng);  // the kinds all in the quick range
        const bool sine = (n / 4) % 2 == 0;
        SinCosApprox a;
        if (!(sine ? approximateSin(x, a) : approximateCos(x, a))) {
            ++declined;  // a result within 2^-57 of zero
            continue;
        }
        // What the rounding test's allowance for its own rounding assumes.
        ASSERT_LT(std::fabs(a.lo), 0x1p-14 * std::fabs(a.hi)) << std::hexfloat << x;
        // Within 2^-64 of the magnitude of a halfway point, on either side: hi + lo
        // as the nearest double and the rest.
        const double nearest = a.hi + a.lo;
        const double rest = a.lo - (nearest - a.hi);
        const double neighbour = std::nextafter(nearest, rest > 0 ? INFINITY : -INFINITY);
        const double halfway = std::fabs(neighbour - nearest) / 2;
        if (halfway - std::fabs(rest) > 0x1p-64 * std::fabs(nearest))
            continue;
        ++near;
        const double exact = sine ? exactSin(x) : exactCos(x);
        if (nearest != exact)
            ++wrongSide;
        double quick;
        if (sine ? fastSin(x, quick) : fastCos(x, quick)) {
            ASSERT_EQ(bitsOf(quick), bitsOf(exact)) << (sine ? "sin " : "cos ") << std::hexfloat << x;
        }
    }
    EXPECT_LT(declined, kCount / 100000);
    EXPECT_GT(near, 1000);
    EXPECT_GT(wrongSide, 10) << "too few cases where the bound matters, of " << near;
}

// Arguments whose sine or cosine lies within a few 2^-40 of a unit in the last place
// of a point halfway between two doubles, derived from the series: for small x,
// sin x = x - x^3/6 + ... is halfway below x where x^3/6 is an odd multiple c of half
// x's last place, and cos x = 1 - x^2/2 + ... is halfway between doubles below 1 where
// x^2/2 = c 2^-54. Near such a point each step of x moves the result by only about
// 2^-50 of a unit or less, so the thousand doubles around it are all that hard.
TEST(QuickSinCos, AgreesOnDerivedHardestCases)
{
    std::vector<std::pair<bool, double>> centres;  // sine?, x
    for (int e = -26; e <= -22; ++e) {
        for (int c = 1; c < 400; c += 2) {
            const double x = std::cbrt(3.0 * c * std::ldexp(1.0, e - 52));
            if (x >= std::ldexp(1.0, e) && x < std::ldexp(1.0, e + 1))
                centres.push_back({true, x});
        }
    }
    for (int c = 1; c < 40; c += 2)
        centres.push_back({false, std::sqrt(c * 0x1p-53)});
    ASSERT_GT(centres.size(), 100u);
    long answered = 0;
    for (const auto& [sine, centre] : centres) {
        for (int j = -500; j <= 500; ++j) {
            const double x = stepped(centre, j);
            double quick;
            if (sine ? fastSin(x, quick) : fastCos(x, quick)) {
                ++answered;
                ASSERT_EQ(bitsOf(quick), bitsOf(sine ? exactSin(x) : exactCos(x)))
                    << (sine ? "sin " : "cos ") << std::hexfloat << x;
            }
        }
    }
    // The quick path's error bound is far above 2^-90 of the result: it cannot tell
    // which way any of these rounds.
    EXPECT_EQ(answered, 0);
}

}  // namespace
