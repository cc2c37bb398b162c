// Internal: rounding steps that report invalid operation, division by zero and
// overflow as errors, read from the sticky status flags instead of a trap (no signal
// handler, nothing global to set up).
//
// Usage: clearErrorFlags() once at the start of a calculation, then pass every value
// that the arithmetic stores at a given width through toSingle/toDouble/settle and
// call raiseOnErrorFlags() after each step. Because the flags are sticky, the first
// check that sees one is the step that raised it.
//
// The flags are the hardware's (<cfenv>), which the native extended type and the C
// library's sin and cos raise, together with the software extended type's own
// (extended.h), which are empty where the native type is used.
#pragma once

#include "zavcalc/errors.h"
#include "extended.h"

#include <cfenv>
#include <cstdint>

#ifdef __FAST_MATH__
#error "calc must not be built with -ffast-math: it relies on exact IEEE rounding"
#endif

// The hardware's status flags, where it has them. WebAssembly has none; there
// long double is not the x87 format, so calc uses the software type, whose flags
// are its own.
#if defined(FE_INVALID) && defined(FE_DIVBYZERO) && defined(FE_OVERFLOW)
#define ZAVCALC_HARDWARE_FLAGS 1
#else
#define ZAVCALC_HARDWARE_FLAGS 0
#if ZAVCALC_NATIVE_EXTENDED
#error "the native extended type needs the hardware's status flags"
#endif
#endif

namespace calc::detail {

inline void clearErrorFlags()
{
#if ZAVCALC_HARDWARE_FLAGS
    // Reading the flags is cheap; clearing them rewrites the x87 environment and the
    // SSE control register, which costs more than a whole offset's arithmetic. A
    // calculation almost always starts with them clear already.
    constexpr int kErrors = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
    if (std::fetestexcept(kErrors) != 0)
        std::feclearexcept(kErrors);
#endif
#if !ZAVCALC_NATIVE_EXTENDED
    soft::stickyFlags = 0;
#endif
}

// The error flags raised since they were cleared, hardware and software, as the
// software type's flag bits.
inline unsigned raisedErrorFlags()
{
    unsigned raised = 0;
#if ZAVCALC_HARDWARE_FLAGS
    const int hardware = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    if (hardware != 0) {
        raised |= (hardware & FE_INVALID) != 0 ? soft::flagInvalid : 0U;
        raised |= (hardware & FE_DIVBYZERO) != 0 ? soft::flagDivByZero : 0U;
        raised |= (hardware & FE_OVERFLOW) != 0 ? soft::flagOverflow : 0U;
    }
#endif
#if !ZAVCALC_NATIVE_EXTENDED
    raised |= soft::stickyFlags;
#endif
    return raised;
}

inline void raiseOnErrorFlags()
{
    const unsigned raised = raisedErrorFlags();
    if (raised == 0)
        return;
    if ((raised & soft::flagInvalid) != 0)
        throw EInvalidOp();
    if ((raised & soft::flagDivByZero) != 0)
        throw EZeroDivide();
    throw EOverflow();
}

// The invalid-operation flag a C library function raises for an argument outside
// its domain: the hardware's where there is one (the native type's flags are only
// those), otherwise the software type's.
inline void raiseInvalidFlag()
{
#if ZAVCALC_HARDWARE_FLAGS
    std::feraiseexcept(FE_INVALID);
#else
    soft::raise(soft::flagInvalid);
#endif
}

// Leaves every error flag raised, hardware and software: the tests use it to show
// that a calculation starts from clear flags.
inline void raiseAllErrorFlags()
{
#if ZAVCALC_HARDWARE_FLAGS
    std::feraiseexcept(FE_ALL_EXCEPT);
#endif
#if !ZAVCALC_NATIVE_EXTENDED
    soft::stickyFlags = soft::flagInvalid | soft::flagDivByZero | soft::flagOverflow;
#endif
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

inline float toSingle(Extended x) { return settle(static_cast<float>(x)); }
inline double toDouble(Extended x) { return settle(static_cast<double>(x)); }

// Truncation toward zero into a 32-bit integer. Out of range (or NaN) is the
// invalid-operation error the hardware would raise; checked first so the
// conversion itself is always defined. A template so that the tests can hold the
// software type's truncation against the hardware's on x86.
inline std::int64_t truncated(long double x) { return static_cast<std::int64_t>(x); }
inline std::int64_t truncated(SoftExtended x) { return x.truncated(); }

template <class X = Extended>
inline std::int32_t truncToInt32(X x)
{
    if (!(x > X(-2147483649.0) && x < X(2147483648.0)))
        throw EInvalidOp();
    return static_cast<std::int32_t>(truncated(x));
}

}  // namespace calc::detail
