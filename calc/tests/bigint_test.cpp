#include "bigint.h"
#include "rounding.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

using calc::detail::BigUint;
using calc::detail::Rounded;
using calc::detail::U256;
using calc::detail::u128;

// A multiplication by zero leaves no zero words behind: isZero, >= and the decimal
// digits all read the most significant word as nonzero.
TEST(BigUint, MultiplyingByZeroLeavesJustTheAddend)
{
    for (const std::uint64_t start : {std::uint64_t{0}, std::uint64_t{12345}, std::uint64_t{1} << 40,
                                      ~std::uint64_t{0}}) {
        for (const std::uint32_t addend : {0U, 7U}) {
            BigUint x(start);
            x.shiftLeft(70);  // three words and more
            x.mulAdd(0, addend);
            SCOPED_TRACE(std::to_string(start) + " * 0 + " + std::to_string(addend));
            EXPECT_EQ(x.isZero(), addend == 0);
            EXPECT_EQ(x.decimal(), std::to_string(addend));
            EXPECT_TRUE(x >= BigUint(addend));
            EXPECT_FALSE(x >= BigUint(addend + 1));
            EXPECT_TRUE(BigUint(addend) >= x);
        }
    }
}

// A 256-bit integer from little-endian 64-bit words, as a BigUint.
BigUint bigFrom(const U256& words)
{
    BigUint out;
    for (std::size_t i = 4; i-- > 0;) {
        out.shiftLeft(64);
        out.add(BigUint(words[i]));
    }
    return out;
}

// The same rounding from the top 128 bits and a sticky bit for the rest: a different
// cut of the same value, so it must agree with the 66-bit one everywhere.
Rounded reference(const U256& a, int exp, int precision, int minExp, int maxExp)
{
    int top = 3;
    while (top > 0 && a[static_cast<std::size_t>(top)] == 0)
        --top;
    const auto t = static_cast<std::size_t>(top);
    if (top <= 1)
        return calc::detail::roundTo((static_cast<u128>(a[1]) << 64) | a[0], exp, false, precision, minExp, maxExp);
    // Shift the top 128 bits (and the sticky rest) down by 64 * (top - 1) and then the
    // bits that do not fit.
    const int lead = std::countl_zero(a[t]);
    const int from = 64 * (top - 1) - lead;
    u128 mag = 0;
    bool sticky = false;
    for (int bit = from + 127; bit >= 0; --bit) {
        const unsigned b = (a[static_cast<std::size_t>(bit / 64)] >> (bit % 64)) & 1U;
        if (bit >= from)
            mag = (mag << 1) | b;
        else
            sticky = sticky || b != 0;
    }
    return calc::detail::roundTo(mag, exp + from, sticky, precision, minExp, maxExp);
}

void expectSame(const Rounded& a, const Rounded& b, const std::string& what)
{
    EXPECT_EQ(a.sig, b.sig) << what;
    EXPECT_EQ(a.exp, b.exp) << what;
    EXPECT_EQ(a.overflow, b.overflow) << what;
}

// Wide integers round once, like a 128-bit one with its sticky bit: BigUint and U256
// alike, to double and to extended, near the underflow and overflow edges too, on
// random values and on exact ties one bit either side.
TEST(WideRounding, AgreesWithTheWholeValueRoundedOnce)
{
    struct Format {
        int precision, minExp, maxExp;
    };
    const Format formats[] = {{53, -1074, 1024}, {64, calc::x87::kMinExp, calc::x87::kMaxExp}};
    std::mt19937_64 rng(15);
    std::vector<U256> values;
    for (int n = 0; n < 4000; ++n) {
        U256 a{rng(), rng(), rng(), rng()};
        const int width = 1 + static_cast<int>(rng() % 256);  // random widths
        for (int bit = width; bit < 256; ++bit)
            a[static_cast<std::size_t>(bit / 64)] &= ~(std::uint64_t{1} << (bit % 64));
        if (a == U256{})
            a[0] = 1;
        values.push_back(a);
    }
    // Ties: an odd or even 53/64-bit head, then a 1, then zeros (or one more 1 far
    // below, which the sticky bit must carry).
    for (const std::uint64_t head : {(std::uint64_t{1} << 52) | 1, (std::uint64_t{1} << 52) | 2,
                                     ~std::uint64_t{0}, ~std::uint64_t{0} - 1}) {
        for (const bool below : {false, true}) {
            U256 a{};
            a[3] = head;
            a[2] = std::uint64_t{1} << 63;
            if (head >> 63 == 0) {  // 53 bits: the tie bit right under them
                a[3] = head << 11 | std::uint64_t{1} << 10;
                a[2] = 0;
            }
            a[0] = below ? 1 : 0;
            values.push_back(a);
        }
    }
    for (const U256& a : values) {
        for (const Format& f : formats) {
            for (const int exp : {-256, 0, f.minExp - 100, f.maxExp - 250, f.maxExp - 200}) {
                const std::string what = std::to_string(a[3]) + ":" + std::to_string(a[2]) + ":" +
                                         std::to_string(a[1]) + ":" + std::to_string(a[0]) + " * 2^" +
                                         std::to_string(exp) + " to " + std::to_string(f.precision);
                const Rounded want = reference(a, exp, f.precision, f.minExp, f.maxExp);
                expectSame(calc::detail::roundWords(std::span<const std::uint64_t>(a), exp, f.precision,
                                                    f.minExp, f.maxExp),
                           want, "U256 " + what);
                expectSame(bigFrom(a).rounded(exp, f.precision, f.minExp, f.maxExp), want, "BigUint " + what);
            }
        }
    }
}

// The fixed-point helpers of the sine and cosine against BigUint arithmetic.
TEST(U256, FixedPointArithmetic)
{
    std::mt19937_64 rng(16);
    BigUint twoTo256(1);
    twoTo256.shiftLeft(256);
    for (int n = 0; n < 2000; ++n) {
        const U256 a{rng(), rng(), rng(), rng() >> (n % 64)};
        const U256 b{rng(), rng(), rng(), rng()};
        // mulHigh: floor(a * b / 2^256).
        BigUint product = bigFrom(a);
        BigUint wideB = bigFrom(b);
        BigUint expected;
        for (std::size_t i = 0; i < 256; ++i) {  // a * b by shift and add
            if ((b[i / 64] >> (i % 64)) & 1U) {
                BigUint term = product;
                term.shiftLeft(i);
                expected.add(term);
            }
        }
        for (int i = 0; i < 256; ++i)
            expected.shiftRightOne();
        EXPECT_EQ(bigFrom(calc::detail::mulHigh(a, b)).decimal(), expected.decimal());
        // divSmall: floor(a / d), for divisors such as the series' (2n)(2n + 1).
        const auto d = static_cast<std::uint32_t>((rng() >> (33 + n % 31)) | 1);
        BigUint quotient = bigFrom(a);
        quotient.divSmall(d);
        EXPECT_EQ(bigFrom(calc::detail::divSmall(a, d)).decimal(), quotient.decimal());
        // add, sub and oneMinus modulo 2^256.
        BigUint sum = bigFrom(a);
        sum.add(wideB);
        if (sum >= twoTo256)
            sum.subtract(twoTo256);
        EXPECT_EQ(bigFrom(calc::detail::add(a, b)).decimal(), sum.decimal());
        const U256& big = bigFrom(a) >= wideB ? a : b;
        const U256& small = &big == &a ? b : a;
        BigUint difference = bigFrom(big);
        difference.subtract(bigFrom(small));
        EXPECT_EQ(bigFrom(calc::detail::sub(big, small)).decimal(), difference.decimal());
        BigUint complement = twoTo256;
        complement.subtract(bigFrom(a));
        EXPECT_EQ(bigFrom(calc::detail::oneMinus(a)).decimal(), complement.decimal());
    }
}

}  // namespace
