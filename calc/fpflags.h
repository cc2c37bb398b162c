// Internal: rounding steps that report invalid operation, division by zero and
// overflow as errors, read from the sticky status flags instead of a trap (no signal
// handler, nothing global to set up).
//
// Usage: clearErrorFlags() once at the start of a calculation, then pass every value
// that the arithmetic stores at a given width through toSingle/toDouble/settle and
// call raiseOnErrorFlags() after each step. Because the flags are sticky, the first
// check that sees one is the step that raised it.
#pragma once

#include "errors.h"

#include <cfenv>
#include <cstdint>

#ifdef __FAST_MATH__
#error "calc must not be built with -ffast-math: it relies on exact IEEE rounding"
#endif

namespace calc::detail {

constexpr int kErrorFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

inline void clearErrorFlags() { std::feclearexcept(kErrorFlags); }

inline void raiseOnErrorFlags()
{
    const int raised = std::fetestexcept(kErrorFlags);
    if (raised == 0)
        return;
    if (raised & FE_INVALID)
        throw EInvalidOp();
    if (raised & FE_DIVBYZERO)
        throw EZeroDivide();
    throw EOverflow();
}

// Forces the value into memory before anything after it runs, so that the compiler
// can neither move the rounding past the flag test nor keep the value in a wider
// register.
template <class T>
inline T settle(T value)
{
    asm volatile("" : "+m"(value) : : "memory");
    return value;
}

inline float toSingle(long double x) { return settle(static_cast<float>(x)); }
inline double toDouble(long double x) { return settle(static_cast<double>(x)); }

// Truncation toward zero into a 32-bit integer. Out of range (or NaN) is the
// invalid-operation error the hardware would raise; checked first so the
// conversion itself is always defined.
inline std::int32_t truncToInt32(long double x)
{
    if (!(x > -2147483649.0L && x < 2147483648.0L))
        throw EInvalidOp();
    return static_cast<std::int32_t>(x);
}

}  // namespace calc::detail
