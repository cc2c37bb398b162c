#include "sincos_fast.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace calc::detail {
namespace {

// Double-double arithmetic needs every operation rounded once to double: not so where
// intermediate results are kept wider (the x87), where the fast path stays off.
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
constexpr bool kExactDoubleOperations = true;
#else
constexpr bool kExactDoubleOperations = false;
#endif

// A value as the unevaluated sum hi + lo.
struct DD {
    double hi;
    double lo;
};

// a + b exactly (Knuth), for any a and b.
constexpr DD twoSum(double a, double b)
{
    const double s = a + b;
    const double bv = s - a;
    const double av = s - bv;
    return {s, (a - av) + (b - bv)};
}

// a + b exactly, for |a| >= |b| (Dekker).
constexpr DD fastTwoSum(double a, double b)
{
    const double s = a + b;
    return {s, b - (s - a)};
}

// a as two halves of at most 26 bits each (Veltkamp), so that their products are exact.
constexpr DD split(double a)
{
    const double t = 134217729.0 * a;  // 2^27 + 1
    const double hi = t - (t - a);
    return {hi, a - hi};
}

// a * b exactly (Dekker), barring underflow.
constexpr DD twoProd(double a, double b)
{
    const double p = a * b;
    const DD as = split(a);
    const DD bs = split(b);
    return {p, ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo};
}

// The table below is made by the compiler with these, to about 2^-100.
constexpr DD add(DD a, DD b)
{
    const DD s = twoSum(a.hi, b.hi);
    const DD t = twoSum(a.lo, b.lo);
    DD r = fastTwoSum(s.hi, s.lo + t.hi);
    r = fastTwoSum(r.hi, r.lo + t.lo);
    return r;
}

constexpr DD mul(DD a, DD b)
{
    const DD p = twoProd(a.hi, b.hi);
    return fastTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

constexpr DD divide(DD a, double d)  // d a small whole number
{
    const double q1 = a.hi / d;
    const DD p = twoProd(q1, d);
    const double q2 = (((a.hi - p.hi) - p.lo) + a.lo) / d;
    return fastTwoSum(q1, q2);
}

// The table: sin and cos of a = i/128 for i = 0 ... 101 (101/128 > pi/4 plus every
// rounding of the reduction), each as a double-double.
constexpr int kTableSteps = 128;
constexpr int kTableEntries = 102;

struct Entry {
    double sinHi, sinLo, cosHi, cosLo;
};

// Taylor series of sin a and cos a, a <= 0.8: the 30th terms are below 2^-120.
constexpr Entry tableEntry(int i)
{
    const double a = static_cast<double>(i) / kTableSteps;
    const DD a2 = twoProd(a, a);
    DD sinTerm{a, 0.0}, sinSum{a, 0.0};
    DD cosTerm{1.0, 0.0}, cosSum{1.0, 0.0};
    for (int n = 1; n <= 30; ++n) {
        sinTerm = divide(mul(sinTerm, a2), static_cast<double>((2 * n) * (2 * n + 1)));
        cosTerm = divide(mul(cosTerm, a2), static_cast<double>((2 * n - 1) * (2 * n)));
        const DD minus = {-1.0, 0.0};
        sinSum = add(sinSum, n % 2 == 1 ? mul(sinTerm, minus) : sinTerm);
        cosSum = add(cosSum, n % 2 == 1 ? mul(cosTerm, minus) : cosTerm);
    }
    return {sinSum.hi, sinSum.lo, cosSum.hi, cosSum.lo};
}

constexpr std::array<Entry, kTableEntries> makeTable()
{
    std::array<Entry, kTableEntries> t{};
    for (int i = 0; i < kTableEntries; ++i)
        t[static_cast<std::size_t>(i)] = tableEntry(i);
    return t;
}

constexpr std::array<Entry, kTableEntries> kTable = makeTable();

// pi/2 = kPio2a + kPio2b + kPio2c + kPio2d + about 2^-160: the first three have at
// most 33 significant bits, so that their products with a quadrant number below 2^20
// are exact. (From pi to 80 digits, split in binary.)
constexpr double kPio2a = 0x1.921fb544p+0;
constexpr double kPio2b = 0x1.0b4611a6p-34;
constexpr double kPio2c = 0x1.3198a2ep-69;
constexpr double kPio2d = 0x1.b839a252049c1p-104;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;  // only picks the quadrant

// The error bound of the result: relative, for the polynomials, the table and the
// rounding of the double-double steps (their analysis gives under 2^-66 of the
// result; we take twice that), and absolute, for the reduction (under 2^-125: its
// effect on sin and cos is no larger, their slopes being at most 1).
constexpr double kRelativeError = 0x1p-65;
constexpr double kAbsoluteError = 0x1p-120;

enum class Want { sine, cosine };

bool approximate(double x, Want want, SinCosApprox& out)
{
    // Quiet comparisons: a NaN must not raise the invalid-operation flag here.
    const double ax = std::fabs(x);
    if (!kExactDoubleOperations || !(std::isgreaterequal(ax, 0x1p-27) && std::isless(ax, 0x1p20)))
        return false;

    // Quadrant k, nearest to ax * 2/pi (by adding and removing 1.5 * 2^52); any
    // nearby whole number would do, the rest being at most about pi/4.
    constexpr double kRound = 0x1.8p52;
    const double kd = (ax * kTwoOverPi + kRound) - kRound;
    // r = ax - k pi/2 = hi + lo. t is exact: both terms are multiples of the smaller
    // of their last places and the difference is under 0.8. Then the two middle
    // parts, with their exact products, by exact sums; the last part and the leftover
    // rounding errors, all below 2^-84 or a last place of the partial results, in
    // plain doubles.
    const double t = ax - kd * kPio2a;
    const DD s1 = twoSum(t, -(kd * kPio2b));
    const DD s2 = twoSum(s1.hi, -(kd * kPio2c));
    DD r = twoSum(s2.hi, (s1.lo + s2.lo) - kd * kPio2d);

    // sin(-r) = -sin(r): work with |r|, and turn the sine's sign at the end.
    const bool rNegative = r.hi < 0;
    if (rNegative)
        r = {-r.hi, -r.lo};
    const int i = static_cast<int>(r.hi * kTableSteps + 0.5);
    if (i >= kTableEntries)
        return false;  // not reached: |r| <= pi/4 + 2^-29
    const Entry& e = kTable[static_cast<std::size_t>(i)];

    // r = a + z, a = i/128 (so zh is exact and |z| <= 1/256).
    const double zh = r.hi - static_cast<double>(i) / kTableSteps;
    const double zl = r.lo;
    const double z2 = zh * zh;
    // sin zh = zh (1 + ps), cos zh = 1 + pc; the next terms are below 2^-90.
    const double ps = z2 * (-1.0 / 6 + z2 * (1.0 / 120 + z2 * (-1.0 / 5040 + z2 * (1.0 / 362880))));
    const double pc = z2 * (-1.0 / 2 + z2 * (1.0 / 24 + z2 * (-1.0 / 720 + z2 * (1.0 / 40320))));
    // sin z = zh + sinTail, cos z = 1 + cosTail, to the first order in zl.
    const double sinTail = zh * ps + (zl + zl * pc);
    const double cosTail = pc - zh * zl;

    // sin(ax) is sin r, cos r, -sin r, -cos r by quadrant; cos(ax) = sin(ax + pi/2).
    const unsigned quadrant =
        (static_cast<unsigned>(static_cast<std::uint64_t>(kd) & 3) + (want == Want::cosine ? 1 : 0)) & 3;
    DD y;
    bool negative = quadrant >= 2;
    if (quadrant % 2 == 0) {
        // sin(a + z) = sin a + cos a zh + (sin a cosTail + cos a sinTail)
        const DD p = twoProd(e.cosHi, zh);
        const DD m = twoSum(e.sinHi, p.hi);
        const double rest =
            (e.sinHi * cosTail + e.cosHi * sinTail) + ((m.lo + p.lo) + (e.sinLo + e.cosLo * zh));
        y = twoSum(m.hi, rest);
        negative = negative != rNegative;
    } else {
        // cos(a + z) = cos a - sin a zh + (cos a cosTail - sin a sinTail)
        const DD p = twoProd(e.sinHi, zh);
        const DD m = twoSum(e.cosHi, -p.hi);
        const double rest =
            (e.cosHi * cosTail - e.sinHi * sinTail) + ((m.lo - p.lo) + (e.cosLo - e.sinLo * zh));
        y = twoSum(m.hi, rest);
    }
    if (want == Want::sine && std::signbit(x))
        negative = !negative;
    out.hi = negative ? -y.hi : y.hi;
    out.lo = negative ? -y.lo : y.lo;
    out.error = kRelativeError * std::fabs(y.hi) + kAbsoluteError;
    return true;
}

std::uint64_t bitsOf(double v)
{
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

double fromBits(std::uint64_t u)
{
    double v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

}  // namespace

bool approximateSin(double x, SinCosApprox& out) { return approximate(x, Want::sine, out); }
bool approximateCos(double x, SinCosApprox& out) { return approximate(x, Want::cosine, out); }

bool roundUnambiguously(const SinCosApprox& a, double& result)
{
    // Work with the magnitude: `beyond` is lo measured away from zero.
    const double magnitude = std::fabs(a.hi);
    const double beyond = std::signbit(a.hi) ? -a.lo : a.lo;
    if (!(magnitude > 0 && magnitude < 0x1p1023))
        return false;
    // The gap to the neighbouring double on lo's side (below a power of two it is
    // half the gap above); both subtractions are exact.
    const std::uint64_t bits = bitsOf(magnitude);
    const double gap = beyond >= 0 ? fromBits(bits + 1) - magnitude : magnitude - fromBits(bits - 1);
    // The exact value lies within |lo| + error of hi. The sum and the product round,
    // so the factor keeps the comparison on the side of falling back.
    if ((std::fabs(beyond) + a.error) * (1 + 0x1p-50) < 0.5 * gap) {
        result = a.hi;
        return true;
    }
    return false;
}

bool fastSin(double x, double& result)
{
    SinCosApprox a;
    return approximateSin(x, a) && roundUnambiguously(a, result);
}

bool fastCos(double x, double& result)
{
    SinCosApprox a;
    return approximateCos(x, a) && roundUnambiguously(a, result);
}

}  // namespace calc::detail
