#include "trig.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

namespace {

using calc::detail::correctlyRoundedCos;
using calc::detail::correctlyRoundedSin;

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

}  // namespace
