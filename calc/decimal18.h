// Internal: the 18-significant-digit decimal form of a value, the first step of
// FormatFixed4. Exposed only so the tests can hold the fast path against the
// general one.
#pragma once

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
Decimal18 toDecimal18(long double magnitude);

// The general conversion alone (std::to_chars, "%.17e").
Decimal18 toDecimal18General(long double magnitude);

}  // namespace calc::detail
