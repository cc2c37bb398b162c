// The software extended type against the x87 hardware: every operation the
// calculations use, on a table of edge operands taken pairwise and on ten million
// random operations aimed at ties, subnormals, the overflow boundaries, signed zeros
// and NaNs. Each must give the same bits and raise the same flags.
#include "extended_differential.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using calc::ExtendedBits;
using differential::Op;

std::vector<ExtendedBits> edgeOperands()
{
    std::vector<ExtendedBits> v = {
        {0x0000, 0}, {0x8000, 0},                                   // signed zeros
        {0x0000, 1}, {0x8000, 1}, {0x0000, (1ULL << 63) - 1},       // subnormals
        {0x0001, 1ULL << 63}, {0x0001, ~0ULL},                      // least normals
        {0x7ffe, ~0ULL}, {0xfffe, ~0ULL}, {0x7ffe, 1ULL << 63},     // the largest
        {0x7fff, 1ULL << 63}, {0xffff, 1ULL << 63},                 // infinities
        {0x7fff, 3ULL << 62}, {0xffff, 3ULL << 62},                 // quiet NaNs (the negative is the x87's default)
        {0x7fff, (3ULL << 62) | 12345}, {0x7fff, (1ULL << 63) | 1}, // a payload, a signalling NaN
        {0x3fff, 1ULL << 63}, {0xbfff, 1ULL << 63},                 // +-1
        {0x3fff, (1ULL << 63) | 1}, {0x3ffe, ~0ULL},                // 1 + ulp, 1 - ulp/2
        {0x3fff, (1ULL << 63) | (1ULL << 10)},                      // a double tie above 1
        {0x3fff, (1ULL << 63) | (1ULL << 10) | 1},                  // just above it
        {0x3fff, (1ULL << 63) | (3ULL << 10)},                      // a tie that rounds up
        {0x3fff, (1ULL << 63) | (1ULL << 39)},                      // a single tie
        {0x401e, 1ULL << 63}, {0xc01e, 1ULL << 63},                 // +-2^31
        {0x401d, ~0ULL}, {0xc01e, (1ULL << 63) | (1ULL << 32)},     // 2^31 - tiny, -(2^31 + 1)
        {0x43fe, ~0ULL}, {0x43ff, 1ULL << 63},                      // around double's largest
        {0x43fe, ~0ULL << 10}, {0x43fe, (~0ULL << 11) | (1ULL << 10)}, // max double, halfway past it
        {0x407e, ~0ULL}, {0x407e, (~0ULL << 40) | (1ULL << 39)},    // around single's largest
        {0x3c01, 1ULL << 63}, {0x3bcd, 1ULL << 63}, {0x3bcc, 1ULL << 63}, // double's least normal, least, half of it
        {0x3bcc, (1ULL << 63) | 1},                                 // a hair above half the least double
        {0x3f81, 1ULL << 63}, {0x3f6a, 1ULL << 63}, {0x3f69, 1ULL << 63}, // the same for single
        {0x4000, 0xc000000000000000}, {0x3ffd, 0xaaaaaaaaaaaaaaab},     // 3, about 1/3
    };
    return v;
}

TEST(SoftExtended, AgreesWithTheX87OnEveryPairOfEdgeOperands)
{
    const auto operands = edgeOperands();
    int failures = 0;
    for (int op = 0; op < static_cast<int>(Op::count); ++op)
        for (const ExtendedBits& a : operands)
            for (const ExtendedBits& b : operands) {
                const std::string diff = differential::check(static_cast<Op>(op), a, b);
                if (!diff.empty() && ++failures <= 20)
                    ADD_FAILURE() << diff;
            }
    EXPECT_EQ(failures, 0);
}

// Ten million by default; ZAVCALC_DIFFERENTIAL_OPERATIONS sets another number (under
// Wine, whose floating-point environment calls are slow, the cross build runs fewer).
long operationCount()
{
    const char* set = std::getenv("ZAVCALC_DIFFERENTIAL_OPERATIONS");
    return set ? std::atol(set) : 10'000'000;
}

TEST(SoftExtended, AgreesWithTheX87OnTenMillionRandomOperations)
{
    differential::Generator gen(20261216);
    const long kOperations = operationCount();
    ASSERT_GE(kOperations, 1000);
    long failures = 0;
    long counts[static_cast<int>(Op::count)] = {};
    for (long n = 0; n < kOperations; ++n) {
        const Op op = gen.op();
        const ExtendedBits a = gen.operand();
        const ExtendedBits b = n % 2 == 0 ? gen.near(a) : gen.operand();
        ++counts[static_cast<int>(op)];
        const std::string diff = differential::check(op, a, b);
        if (!diff.empty() && ++failures <= 20)
            ADD_FAILURE() << diff;
    }
    EXPECT_EQ(failures, 0);
    for (long c : counts)
        EXPECT_GT(c, kOperations / 20);  // every operation well covered
}

}  // namespace
