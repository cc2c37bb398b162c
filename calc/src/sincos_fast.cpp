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
// rounding of the reduction), each as a double-double: {sin hi, sin lo, cos hi,
// cos lo}, so that the quadrant can pick sine or cosine by an index.
constexpr int kTableSteps = 128;
constexpr int kTableMax = 101;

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

constexpr std::array<Entry, 2 * kTableMax + 1> makeTable()
{
    std::array<Entry, 2 * kTableMax + 1> t{};
    for (int j = -kTableMax; j <= kTableMax; ++j)
        t[static_cast<std::size_t>(j + kTableMax)] = tableEntry(j);
    return t;
}

constexpr std::array<Entry, 2 * kTableMax + 1> kTable = makeTable();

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

// The sign of sin(a + q pi/2) as +-sin a or +-cos a, by quadrant q.
constexpr double kQuadrantSign[4] = {1.0, 1.0, -1.0, -1.0};

enum class Want { sine, cosine };

// The quadrant only picks table entries and signs: a branch on it (or on any sign)
// would be mispredicted half the time.
template <Want want>
inline bool approximate(double x, SinCosApprox& out)
{
    // 2^-27 <= |x| < 2^20, compared as bits: quiet for a NaN (no invalid-operation
    // flag), which lies above the infinities.
    constexpr std::uint64_t kLow = 0x3e40000000000000;   // 2^-27
    constexpr std::uint64_t kHigh = 0x4130000000000000;  // 2^20
    const std::uint64_t magnitudeBits = bitsOf(x) & 0x7fffffffffffffff;
    if (!kExactDoubleOperations || magnitudeBits - kLow >= kHigh - kLow)
        return false;
    const double ax = fromBits(magnitudeBits);

    // Quadrant k, nearest to ax * 2/pi (by adding and removing 1.5 * 2^52); any
    // nearby whole number would do, the rest being at most about pi/4.
    constexpr double kRound = 0x1.8p52;
    const double kd = (ax * kTwoOverPi + kRound) - kRound;
    // r = ax - k pi/2 = s2.hi + tail. t is exact: both terms are multiples of the
    // smaller of their last places and the difference is under 0.8. Then the two
    // middle parts, with their exact products, by exact sums; the last part and the
    // rounding errors left over, below 2^-84 and a last place of s2.hi, in plain
    // doubles.
    const double t = ax - kd * kPio2a;
    const DD s1 = twoSum(t, -(kd * kPio2b));
    const DD s2 = twoSum(s1.hi, -(kd * kPio2c));
    const double tail = (s1.lo + s2.lo) - kd * kPio2d;

    // r = a + z, a = j/128 nearest to s2.hi: zh is exact (as t above) and
    // |z| <= 1/256 + 2^-52.
    const double jd = (s2.hi * kTableSteps + kRound) - kRound;
    const int j = static_cast<int>(jd);
    if (j < -kTableMax || j > kTableMax)
        return false;  // not reached: |r| <= pi/4 + 2^-29
    const double zh = s2.hi - jd / kTableSteps;
    const double zl = tail;
    const double z2 = zh * zh;
    // sin zh = zh (1 + ps), cos zh = 1 + pc; the next terms are below 2^-78 of the
    // result.
    const double ps = z2 * (-1.0 / 6 + z2 * (1.0 / 120 + z2 * (-1.0 / 5040)));
    const double pc = z2 * (-1.0 / 2 + z2 * (1.0 / 24 + z2 * (-1.0 / 720)));
    // sin z = zh + sinTail, cos z = 1 + cosTail, to the first order in zl.
    const double sinTail = zh * ps + (zl + zl * pc);
    const double cosTail = pc - zh * zl;

    // sin(ax + q pi/2) = sa cos z + ca sin z, sa = sin(a + q pi/2) and
    // ca = cos(a + q pi/2): sin a and cos a, exchanged for odd q, signed by q; and
    // cos(ax) = sin(ax + pi/2). The sine of a negative x turns both signs.
    const unsigned q =
        (static_cast<unsigned>(static_cast<std::uint64_t>(kd) & 3) + (want == Want::cosine ? 1 : 0)) & 3;
    const double* e = kTable[static_cast<std::size_t>(j + kTableMax)].data();
    const double* sa = e + 2 * (q & 1);
    const double* ca = e + 2 - 2 * (q & 1);
    const double sign = want == Want::sine && (bitsOf(x) >> 63) != 0 ? -1.0 : 1.0;
    const double saSign = sign * kQuadrantSign[q];
    const double caSign = sign * kQuadrantSign[(q + 1) & 3];
    const double saHi = saSign * sa[0], saLo = saSign * sa[1];
    const double caHi = caSign * ca[0], caLo = caSign * ca[1];

    // sin(a + z) = sa + ca zh + (sa cosTail + ca sinTail), and the low parts. Fast
    // sums: |sa| > |ca zh| unless sa = 0, and the rest is below 2^-15 of the result.
    const DD p = twoProd(caHi, zh);
    const DD m = fastTwoSum(saHi, p.hi);
    const double rest = (saHi * cosTail + caHi * sinTail) + ((m.lo + p.lo) + (saLo + caLo * zh));
    const DD y = fastTwoSum(m.hi, rest);
    out.hi = y.hi;
    out.lo = y.lo;
    out.error = kRelativeError * std::fabs(y.hi) + kAbsoluteError;
    return true;
}

}  // namespace

bool approximateSin(double x, SinCosApprox& out) { return approximate<Want::sine>(x, out); }
bool approximateCos(double x, SinCosApprox& out) { return approximate<Want::cosine>(x, out); }

bool roundUnambiguously(const SinCosApprox& a, double& result)
{
    const double magnitude = std::fabs(a.hi);
    if (!(magnitude > 0x1p-1021 && magnitude < 0x1p1023))
        return false;
    // Half the gap to the next double toward zero, exact: below a power of two it is
    // half the gap above, otherwise the same, so it bounds both sides (a branch on
    // lo's side would cost more than the rare extra fall-back at a power of two).
    const double halfGap = 0.5 * (magnitude - fromBits(bitsOf(magnitude) - 1));
    // The exact value lies within |lo| + error of hi. The sum and the product round,
    // so the factor keeps the comparison on the side of falling back.
    if ((std::fabs(a.lo) + a.error) * (1 + 0x1p-50) < halfGap) {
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
