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

// a - b exactly, for any a and b.
constexpr DD twoDiff(double a, double b)
{
    const double d = a - b;
    const double bv = a - d;
    const double av = d + bv;
    return {d, (a - av) + (bv - b)};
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

// The table: sin and cos of m h, h = pi/512, for m = 0 ... 1023 (the whole circle),
// {sin hi, sin lo, cos head, cos rest}: the sine as a double-double, the cosine as a
// head of 26 bits and the rest. The quadrant and the
// signs become part of the index, not a branch (which no predictor could guess for
// arbitrary arguments): cos(x) = sin(x + 256 h), sin(-x) = sin(x + 512 h).
constexpr int kSteps = 1024;

using Entry = std::array<double, 4>;

// pi as a double-double, to about 2^-107.
constexpr DD kPi = {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53};

// sin and cos of m h for m = 0 ... 128 (m h <= pi/4) by their Taylor series in
// double-double arithmetic, to terms below 2^-120.
constexpr Entry firstOctant(int m)
{
    const double md = static_cast<double>(m);
    const DD scaled = twoProd(md, kPi.hi);
    const DD a = fastTwoSum(scaled.hi / 512, (scaled.lo + md * kPi.lo) / 512);
    const DD a2 = mul(a, a);
    DD sinTerm = a, sinSum = a;
    DD cosTerm{1.0, 0.0}, cosSum{1.0, 0.0};
    for (int n = 1; cosTerm.hi > 0x1p-120; ++n) {
        sinTerm = divide(mul(sinTerm, a2), static_cast<double>((2 * n) * (2 * n + 1)));
        cosTerm = divide(mul(cosTerm, a2), static_cast<double>((2 * n - 1) * (2 * n)));
        const bool minus = n % 2 == 1;
        sinSum = add(sinSum, minus ? DD{-sinTerm.hi, -sinTerm.lo} : sinTerm);
        cosSum = add(cosSum, minus ? DD{-cosTerm.hi, -cosTerm.lo} : cosTerm);
    }
    return {sinSum.hi, sinSum.lo, cosSum.hi, cosSum.lo};
}

using Table = std::array<Entry, kSteps>;

constexpr Table makeTable()
{
    std::array<Entry, kSteps / 8 + 1> octant{};
    for (int m = 0; m <= kSteps / 8; ++m)
        octant[static_cast<std::size_t>(m)] = firstOctant(m);
    Table t{};
    for (int m = 0; m < kSteps / 4; ++m) {
        // sin and cos of m h in the first quadrant: beyond pi/4 from the first octant.
        Entry e = octant[static_cast<std::size_t>(m <= kSteps / 8 ? m : kSteps / 4 - m)];
        if (m > kSteps / 8)
            e = {e[2], e[3], e[0], e[1]};
        // The cosines as a head of 26 bits, whose products with 26 bits are exact,
        // and the rest (to 2^-79).
        const auto headed = [](double hi, double lo) {
            const double head = split(hi).hi;
            return DD{head, (hi - head) + lo};
        };
        const DD cosHeaded = headed(e[2], e[3]);
        const DD sinHeaded = headed(e[0], e[1]);
        t[static_cast<std::size_t>(m)] = {e[0], e[1], cosHeaded.hi, cosHeaded.lo};
        t[static_cast<std::size_t>(m + kSteps / 4)] = {e[2], e[3], -sinHeaded.hi, -sinHeaded.lo};
        t[static_cast<std::size_t>(m + kSteps / 2)] = {-e[0], -e[1], -cosHeaded.hi, -cosHeaded.lo};
        t[static_cast<std::size_t>(m + 3 * kSteps / 4)] = {-e[2], -e[3], sinHeaded.hi, sinHeaded.lo};
    }
    return t;
}

constexpr Table kTable = makeTable();

// pi/2 in parts, from pi to 90 digits split in binary; h = pi/512 in the same parts
// times 2^-8. For |x| < 2^7 (m < 2^15): the first two have at most 38 significant
// bits, so that their products with m are exact; pi/2 minus the three parts is about
// 2^-132.
constexpr double kPio2Short1 = 0x1.921fb5444p+0;
constexpr double kPio2Short2 = 0x1.68c234c4c8p-39;
constexpr double kPio2Short3 = -0x1.9d747f23e32edp-79;
// For 2^7 <= |x| < 2^20 (m < 2^28): the first four have 25 significant bits; the
// rest is about 2^-160.
constexpr double kPio2Long1 = 0x1.921fb5p+0;
constexpr double kPio2Long2 = 0x1.110b46p-26;
constexpr double kPio2Long3 = 0x1.1a6263p-54;
constexpr double kPio2Long4 = 0x1.8a2e03p-81;
constexpr double kPio2Long5 = 0x1.c1cd129024e09p-107;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;  // only picks m

// The error bound of the result: relative, for the polynomials, the table and the
// rounding of the double-double steps (their analysis gives under 2^-66 of the
// result; we take twice that), and absolute, for the reduction (under 2^-122: its
// effect on sin and cos is no larger, their slopes being at most 1).
constexpr double kRelativeError = 0x1p-65;
constexpr double kAbsoluteError = 0x1p-120;
// The bound as given, with room for the rounding of lo +- error in the rounding test
// (under 2^-53 of |lo| + error, |lo| < 2^-14 |hi|) and of the bound's own arithmetic.
constexpr double kErrorPerHi = kRelativeError * (1 + 0x1p-50) + 0x1p-67;
constexpr double kErrorAtLeast = kAbsoluteError * (1 + 0x1p-50);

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
    constexpr std::uint64_t kShort = 0x4060000000000000;  // 2^7
    constexpr std::uint64_t kHigh = 0x4130000000000000;   // 2^20
    const std::uint64_t magnitudeBits = bitsOf(x) & ~kSignBit;
    if (!kExactDoubleOperations || magnitudeBits - kLow >= kHigh - kLow)
        return false;
    const double ax = std::fabs(x);

    // m, nearest to ax / h, as m/256 = ax / (pi/2) rounded to a multiple of 2^-8:
    // adding 1.5 * 2^44 does that, and leaves m in the last bits. Any nearby m would
    // do, the rest being at most about h/2.
    constexpr double kRound = 0x1.8p44;
    const double mRounded = ax * kTwoOverPi + kRound;
    const double md = mRounded - kRound;  // m/256: m h = m/256 pi/2
    // z = ax - m h = zh + zl. t is exact (Sterbenz: m h/2 < ax < 2 m h, the first part
    // being below pi/2). Then the middle parts, with their exact products, by exact
    // sums; the last part and the rounding errors left over, below 2^-72 and a last
    // place of zh, in plain doubles.
    double zh, zl;
    if (magnitudeBits < kShort) {
        const double t = ax - md * kPio2Short1;
        const DD s = twoDiff(t, md * kPio2Short2);
        zh = s.hi;
        zl = s.lo - md * kPio2Short3;
    } else {
        const double t = ax - md * kPio2Long1;
        const DD s1 = twoDiff(t, md * kPio2Long2);
        const DD s2 = twoDiff(s1.hi, md * kPio2Long3);
        const DD s3 = twoDiff(s2.hi, md * kPio2Long4);
        zh = s3.hi;
        zl = ((s1.lo + s2.lo) + s3.lo) - md * kPio2Long5;
    }

    // |z| <= h/2 < 2^-8.3. sin zh = zh + z3 ps, cos zh = 1 + pc; the next terms are
    // below 2^-80 of the result.
    const double z2 = zh * zh;
    const double z3 = zh * z2;
    const double ps = (-1.0 / 6 + z2 * (1.0 / 120)) + (z2 * z2) * (-1.0 / 5040);
    const double pc = z2 * (-1.0 / 2 + z2 * (1.0 / 24 + z2 * (-1.0 / 720)));
    // sin z = zh + z3 ps + zl cos zh, cos z = 1 + cosTail, to the first order in zl.
    const double zlCos = zl + zl * pc;
    const double cosTail = pc - zh * zl;

    // sin(ax + s h) = sa cos z + ca sin z, sa and ca the sine and cosine of (m + s) h.
    const std::uint64_t shift = want == Want::cosine ? kSteps / 4 : (bitsOf(x) >> 63) * (kSteps / 2);
    const Entry& e = kTable[(bitsOf(mRounded) + shift) & (kSteps - 1)];
    const double saHi = e[0], saLo = e[1], caHead = e[2], caRest = e[3];
    const double caHi = caHead + caRest;

    // sin(a + z) = sa + ca zh + (sa cosTail + ca (z3 ps + zl cos zh)), and the low
    // parts; the term that comes last is added last. ca zh = caHead zHead (exact,
    // both of 26 bits) + caHead zTail + caRest zh. A fast sum: |sa| >= sin h >
    // |ca zh| unless sa = 0. The rest is below 2^-14 of m.hi where |m.hi| >= 2^-57
    // (the results within 2^-57 of zero, very near multiples of pi, are left to the
    // exact evaluation: zl is under 2^-72 but not in proportion to them).
    const DD zSplit = split(zh);
    const DD m = fastTwoSum(saHi, caHead * zSplit.hi);
    if (std::fabs(m.hi) < 0x1p-57)
        return false;
    const double rest = (((m.lo + (caHead * zSplit.lo + caRest * zh)) + saLo) +
                         (saHi * cosTail + caHi * zlCos)) +
                        (caHi * z3) * ps;
    out.hi = m.hi;
    out.lo = rest;
    out.error = kErrorPerHi * std::fabs(m.hi) + kErrorAtLeast;
    return true;
}

// The double nearest to every value within a.error of a.hi + a.lo, if they share one.
inline bool roundsOneWay(const SinCosApprox& a, double& result)
{
    // The sums at both ends of the interval: if they round alike, so does every
    // value between them (error leaves room for the rounding of lo +- error).
    const double up = a.hi + (a.lo + a.error);
    const double down = a.hi + (a.lo - a.error);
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
