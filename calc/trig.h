// Internal: the sine and cosine the offset calculation uses.
//
// Our results are the correctly rounded ones (nearest double to the exact value).
// glibc's sin and cos give exactly those for every argument we have measured
// (docs/platforms.md), so on glibc the C library's functions are used as they are,
// at their speed; elsewhere (MinGW's sin and cos differ, in the last bit and beyond)
// and with ZAVCALC_OWN_SINCOS, correctlyRoundedSin/Cos below.
#pragma once

#include <cmath>  // first: it tells whether the C library is glibc (__GLIBC__)

namespace calc::detail {

// Correctly rounded sine and cosine of any double: Payne-Hanek reduction with 1600
// bits of 2/pi, then the Taylor series in 256-bit fixed point, rounded once. The
// hardest doubles for sine and cosine need about 120 bits to round correctly; these
// carry over 190 in the worst case. An infinity raises the invalid-operation flag and
// gives a NaN, as the C library's do. About 1-2 microseconds each.
double correctlyRoundedSin(double x);
double correctlyRoundedCos(double x);

#if defined(__GLIBC__) && !(defined(ZAVCALC_OWN_SINCOS) && ZAVCALC_OWN_SINCOS)
#define ZAVCALC_LIBC_SINCOS 1
#else
#define ZAVCALC_LIBC_SINCOS 0
#endif

double sine(double x);
double cosine(double x);

}  // namespace calc::detail
