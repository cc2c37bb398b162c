// Internal: the quick first attempt at the correctly rounded sine and cosine
// (trig.h), for arguments of moderate size.
//
// The argument x is reduced to x = m h + z, h = pi/512, |z| <= h/2, by h in three or
// five parts (Cody and Waite's scheme: the leading parts short enough that their
// products with m are exact). sin and cos of m h come from a table over the whole
// circle, those of z from short polynomials, and sin(m h + z) is summed in
// double-double arithmetic (exact sums and products of doubles; no fused
// multiply-add is assumed). The result comes with a bound on its error. If every
// value within that bound rounds to the same double, that double is the correctly
// rounded result; otherwise (about five arguments in ten thousand, those whose sine
// or cosine lies very close to halfway between two doubles) the caller falls back to
// the exact evaluation. Only double arithmetic, rounding to nearest.
#pragma once

namespace calc::detail {

// sin or cos of an argument as hi + lo (|lo| below 2^-14 |hi|), within `error` of
// the exact value; `error` leaves room for the rounding of lo +- error.
struct SinCosApprox {
    double hi;
    double lo;
    double error;
};

// The approximation for 2^-27 <= |x| < 2^20 (but for results within 2^-57 of zero);
// false for any other argument (smaller, larger, infinite or NaN), which the exact
// evaluation handles.
bool approximateSin(double x, SinCosApprox& out);
bool approximateCos(double x, SinCosApprox& out);

// The double nearest to every value within a.error of a.hi + a.lo, if there is one
// (and then true); false if the error bound straddles a point halfway between two
// doubles. For a from the functions above.
bool roundUnambiguously(const SinCosApprox& a, double& result);

// Both steps: true with the correctly rounded sin(x) or cos(x), or false if only the
// exact evaluation can tell. Raises no floating-point exception flag.
bool fastSin(double x, double& result);
bool fastCos(double x, double& result);

// The same, or exact(x) where the quick path cannot tell: what trig.h's functions
// call, in one call.
double sinQuicklyOr(double x, double (*exact)(double));
double cosQuicklyOr(double x, double (*exact)(double));

}  // namespace calc::detail
