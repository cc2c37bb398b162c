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

// The table: sin and cos of a = j/128 for j = -101 ... 101 (101/128 > pi/4 plus every
// rounding of the reduction), each as a double-double, in the four quadrants q:
// {sa hi, sa lo, ca hi, ca lo} with sa = sin(a + q pi/2), ca = cos(a + q pi/2). The
// quadrant and the signs become an index, not a branch (which no predictor could
// guess for arbitrary arguments) nor a multiplication.
constexpr int kTableSteps = 128;
constexpr int kTableMax = 101;
constexpr int kTableSize = 2 * kTableMax + 1;

using Entry = std::array<double, 4>;

// Taylor series of sin a and cos a, |a| <= 0.8: the 30th terms are below 2^-120.
constexpr Entry tableEntry(int j)
{
    const double a = static_cast<double>(j) / kTableSteps;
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

using Table = std::array<std::array<Entry, kTableSize>, 4>;

constexpr Table makeTable()
{
    Table t{};
    for (int j = -kTableMax; j <= kTableMax; ++j) {
        const Entry e = tableEntry(j);
        const auto i = static_cast<std::size_t>(j + kTableMax);
        t[0][i] = {e[0], e[1], e[2], e[3]};      // sin a, cos a
        t[1][i] = {e[2], e[3], -e[0], -e[1]};    // cos a, -sin a
        t[2][i] = {-e[0], -e[1], -e[2], -e[3]};  // -sin a, -cos a
        t[3][i] = {-e[2], -e[3], e[0], e[1]};    // -cos a, sin a
    }
    return t;
}

constexpr Table kTable = makeTable();

// pi/2 in parts, from pi to 80 digits split in binary. For |x| < 2^10 (quadrant
// k < 2^10): the first two have at most 43 significant bits, so that their products
// with k are exact; pi/2 - kPio2Short3 - ... is about 2^-142.
constexpr double kPio2Short1 = 0x1.921fb54442cp+0;
constexpr double kPio2Short2 = 0x1.18469898cc4p-44;
constexpr double kPio2Short3 = 0x1.1701b839a252p-88;
// For 2^10 <= |x| < 2^20: the first three have at most 33 significant bits; the
// rest is about 2^-160.
constexpr double kPio2Long1 = 0x1.921fb544p+0;
constexpr double kPio2Long2 = 0x1.0b4611a6p-34;
constexpr double kPio2Long3 = 0x1.3198a2ep-69;
constexpr double kPio2Long4 = 0x1.b839a252049c1p-104;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;  // only picks the quadrant

// The error bound of the result: relative, for the polynomials, the table and the
// rounding of the double-double steps (their analysis gives under 2^-66 of the
// result; we take twice that), and absolute, for the reduction (under 2^-125: its
// effect on sin and cos is no larger, their slopes being at most 1).
constexpr double kRelativeError = 0x1p-65;
constexpr double kAbsoluteError = 0x1p-120;

constexpr std::uint64_t kSignBit = 0x8000000000000000;

std::uint64_t bitsOf(double v)
{
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

enum class Want { sine, cosine };

template <Want want>
inline bool approximate(double x, SinCosApprox& out)
{
    // 2^-27 <= |x| < 2^20, compared as bits: quiet for a NaN (no invalid-operation
    // flag), which lies above the infinities.
    constexpr std::uint64_t kLow = 0x3e40000000000000;    // 2^-27
    constexpr std::uint64_t kShort = 0x4090000000000000;  // 2^10
    constexpr std::uint64_t kHigh = 0x4130000000000000;   // 2^20
    const std::uint64_t magnitudeBits = bitsOf(x) & ~kSignBit;
    if (!kExactDoubleOperations || magnitudeBits - kLow >= kHigh - kLow)
        return false;
    const double ax = std::fabs(x);

    // Quadrant k, nearest to ax * 2/pi: adding 1.5 * 2^52 rounds to a whole number,
    // whose last bits are k's. Any nearby whole number would do, the rest being at
    // most about pi/4.
    constexpr double kRound = 0x1.8p52;
    const double kRounded = ax * kTwoOverPi + kRound;
    const double kd = kRounded - kRound;
    // r = ax - k pi/2 = hi + tail, and a rougher r that picks the table entry. t is
    // exact: both terms are multiples of the smaller of their last places and the
    // difference is under 0.8. Then the middle parts, with their exact products, by
    // exact sums; the last part and the rounding errors left over, below 2^-76 and a
    // last place of hi, in plain doubles.
    double hi, tail, rough;
    if (magnitudeBits < kShort) {
        const double t = ax - kd * kPio2Short1;
        const DD s = twoSum(t, -(kd * kPio2Short2));
        hi = s.hi;
        tail = s.lo - kd * kPio2Short3;
        rough = t;
    } else {
        const double t = ax - kd * kPio2Long1;
        const DD s1 = twoSum(t, -(kd * kPio2Long2));
        const DD s2 = twoSum(s1.hi, -(kd * kPio2Long3));
        hi = s2.hi;
        tail = (s1.lo + s2.lo) - kd * kPio2Long4;
        rough = s1.hi;
    }

    // r = a + z, a = j/128 nearest to the rough r (adding 1.5 * 2^45 rounds to a
    // multiple of 1/128, the last bits then holding j): zh is exact (as t above) and
    // |z| <= 1/256 + 2^-32.
    constexpr double kRoundToSteps = kRound / kTableSteps;
    const double aRounded = rough + kRoundToSteps;
    const double a = aRounded - kRoundToSteps;
    // j's entry at j + kTableMax.
    const auto index = static_cast<std::uint32_t>(bitsOf(aRounded)) + std::uint32_t{kTableMax};
    if (index > 2 * kTableMax)
        return false;  // not reached: |r| <= pi/4 + 2^-29
    const double zh = hi - a;
    const double zl = tail;
    const double z2 = zh * zh;
    // sin zh = zh + z3 ps, cos zh = 1 + pc; the next terms are below 2^-78 of the
    // result.
    const double z3 = zh * z2;
    const double ps = (-1.0 / 6 + z2 * (1.0 / 120)) + (z2 * z2) * (-1.0 / 5040);
    const double pc = z2 * (-1.0 / 2 + z2 * (1.0 / 24 + z2 * (-1.0 / 720)));
    // sin z = zh + z3 ps + zl cos zh, cos z = 1 + cosTail, to the first order in zl.
    const double zlCos = zl + zl * pc;
    const double cosTail = pc - zh * zl;

    // sin(ax + q pi/2) = sa cos z + ca sin z. cos(x) = sin(ax + pi/2); the sine of a
    // negative x is sin(ax + pi).
    const std::uint64_t shift = want == Want::cosine ? 1 : (bitsOf(x) >> 62) & 2;
    const std::size_t q = (bitsOf(kRounded) + shift) & 3;
    const Entry& e = kTable[q][index];
    const double saHi = e[0], saLo = e[1], caHi = e[2], caLo = e[3];

    // sin(a + z) = sa + ca zh + (sa cosTail + ca (z3 ps + zl cos zh)), and the low
    // parts; the term that comes last is added last. A fast sum: |sa| > |ca zh|
    // unless sa = 0. The rest is below 2^-15 of the result.
    const DD p = twoProd(caHi, zh);
    const DD m = fastTwoSum(saHi, p.hi);
    const double rest =
        (((m.lo + p.lo) + (saLo + caLo * zh)) + (saHi * cosTail + caHi * zlCos)) + (caHi * z3) * ps;
    out.hi = m.hi;
    out.lo = rest;
    out.error = kRelativeError * std::fabs(m.hi) + kAbsoluteError;
    return true;
}

// The double nearest to every value within a.error of a.hi + a.lo, if they share one.
inline bool roundsOneWay(const SinCosApprox& a, double& result)
{
    // The sums at both ends of the interval: if they round alike, so does every
    // value between them. e also covers the rounding of lo +- e: under 2^-53 of
    // |lo| + e, and |lo| < 2^-14 |hi|.
    const double e = a.error * (1 + 0x1p-50) + std::fabs(a.hi) * 0x1p-67;
    const double up = a.hi + (a.lo + e);
    const double down = a.hi + (a.lo - e);
    result = up;
    return up == down;
}

template <Want want>
inline bool quick(double x, double& result)
{
    SinCosApprox a;
    return approximate<want>(x, a) && roundsOneWay(a, result);
}

}  // namespace

bool approximateSin(double x, SinCosApprox& out) { return approximate<Want::sine>(x, out); }
bool approximateCos(double x, SinCosApprox& out) { return approximate<Want::cosine>(x, out); }

bool roundUnambiguously(const SinCosApprox& a, double& result) { return roundsOneWay(a, result); }

bool fastSin(double x, double& result) { return quick<Want::sine>(x, result); }
bool fastCos(double x, double& result) { return quick<Want::cosine>(x, result); }

// The exact evaluation is called last, so that the compiler can jump to it.
double sinQuicklyOr(double x, double (*exact)(double))
{
    double result;
    return quick<Want::sine>(x, result) ? result : exact(x);
}

double cosQuicklyOr(double x, double (*exact)(double))
{
    double result;
    return quick<Want::cosine>(x, result) ? result : exact(x);
}

}  // namespace calc::detail
