// Internal: the 18-significant-digit decimal form of a value, the first step of
// FormatFixed4. Exposed only so the tests can hold the fast paths against the
// general ones.
#pragma once

#include "extended.h"

#include <array>
#include <optional>
#include <string>

namespace calc::detail {

// |value| ~= 0.d1d2...d18 * 10^exponent, the digits rounded to nearest, ties to even.
struct Decimal18 {
    std::array<char, 18> digits;
    int exponent;
};

// For finite magnitude > 0. Uses exact 128-bit integer arithmetic (the fast path
// below) for doubles from 1e-5 up to 1e38 (everything the calculator shows),
// otherwise the general conversion.
Decimal18 toDecimal18(Extended magnitude);

// The fast path alone: the digits of a double x with 1e-5 <= x < 1e38; nothing for
// any other x.
std::optional<Decimal18> toDecimal18Fast(double x);

// The general conversion alone: the exact decimal expansion of the value in big
// integers, rounded to 18 digits. Exact for every finite extended value.
Decimal18 toDecimal18General(Extended magnitude);

// FormatFixed4's text from the 18 digits of a nonzero magnitude, digit by digit: what
// it writes for every value outside its integer path (doubles below 10^11).
std::string fixed4FromDigits(const Decimal18& d, bool negative, const std::string& sep);

}  // namespace calc::detail
