// Internal: the sine and cosine the offset calculation uses.
//
// Our texts were made with glibc's sin and cos, which are not correctly rounded: for
// about 0.14% of arguments they are one unit in the last place off the nearest
// double. Nothing but glibc reproduces that, so where the C library is glibc its
// functions are used (64-bit ARM glibc gives the same doubles as x86-64's), and
// elsewhere (MinGW's differ far more, macOS's are Apple's) our correctly rounded ones,
// which agree with glibc's everywhere else. docs/platforms.md has the measurements.
#pragma once

namespace calc::detail {

// Correctly rounded sine and cosine of any double. First a quick double-double
// evaluation with an error bound (sincos_fast.h), for 2^-27 <= |x| < 2^20, kept
// when the bound leaves no doubt about the rounding; otherwise the exact evaluation
// below. About 10 nanoseconds (some 120 instructions) each for the arguments the
// offset calculation gives, 1.1-1.6 times glibc's; 1-2 microseconds in the few cases
// that need the exact one.
double correctlyRoundedSin(double x);
double correctlyRoundedCos(double x);

// The exact evaluation alone: Payne-Hanek reduction with 1600 bits of 2/pi, then the
// Taylor series in 256-bit fixed point, rounded once. The hardest doubles for sine
// and cosine need about 120 bits to round correctly; these carry over 190 in the
// worst case. An infinity raises the invalid-operation flag and gives a NaN, as the
// C library's do. About 1-2 microseconds each.
double exactSin(double x);
double exactCos(double x);

// What the calculations call: glibc's sin and cos where the C library is glibc (and
// calc is not built with ZAVCALC_OWN_SINCOS), the correctly rounded ones elsewhere.
double sine(double x);
double cosine(double x);

}  // namespace calc::detail
