// Internal: the 18-significant-digit decimal form of a value, the first step of
// FormatFixed4. Exposed only so the tests can hold the fast path against the
// general one.
#pragma once

#include "extended.h"

#include <array>

namespace calc::detail {

// |value| ~= 0.d1d2...d18 * 10^exponent, the digits rounded to nearest, ties to even.
struct Decimal18 {
    std::array<char, 18> digits;
    int exponent;
};

// For finite magnitude > 0. Uses exact 128-bit integer arithmetic for doubles
// between 1e-5 and 1e38 (everything the calculator shows), otherwise the general
// conversion.
Decimal18 toDecimal18(Extended magnitude);

// The general conversion alone: the exact decimal expansion of the value in big
// integers, rounded to 18 digits. Exact for every finite extended value.
Decimal18 toDecimal18General(Extended magnitude);

}  // namespace calc::detail
