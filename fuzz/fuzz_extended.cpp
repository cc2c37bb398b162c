// The software extended type against the x87 hardware, one operation per input.
//
// Input: a byte choosing the operation (modulo the number of operations: add,
// subtract, multiply, divide, negate, less, equal, from double, from float, from a
// 64-bit integer, to double, to float, truncation to a 32-bit integer), then two
// operands of ten bytes each: sign and exponent (16 bits), significand (64 bits),
// little-endian; missing bytes are zero. Conversions from double, float and integer
// read their argument from the first operand's significand bytes.
//
// Checks: the result's bits and the invalid-operation, division-by-zero and overflow
// flags are the same as the hardware's (comparisons: the result alone). Operands are
// made canonical first: the calculations hold no other encodings.
#include "extended_differential.h"
#include "oracle.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 64)
        return -1;
    std::uint8_t bytes[21] = {};
    std::memcpy(bytes, data, std::min<std::size_t>(size, sizeof bytes));
    const auto op = static_cast<differential::Op>(bytes[0] % static_cast<unsigned>(differential::Op::count));
    calc::ExtendedBits a, b;
    std::memcpy(&a.signExponent, bytes + 1, 2);
    std::memcpy(&a.significand, bytes + 3, 8);
    std::memcpy(&b.signExponent, bytes + 11, 2);
    std::memcpy(&b.significand, bytes + 13, 8);
    const std::string diff = differential::check(op, a, b);
    FUZZ_CHECK(diff.empty(), diff);
    return 0;
}
