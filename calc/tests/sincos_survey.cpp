// The C library's sin and cos on the arguments the offset calculation produces:
// bearing / 57.2957795 for typed bearings, mid-latitude / 57.2957795 for latitudes,
// and doubles of every magnitude; the same sequence of arguments on every machine.
//
//   sincos_survey [count] [--write FILE] [--compare FILE] [--correctly-rounded]
// Prints a digest of the results (the same digest on two machines means the same
// doubles); --write saves them, --compare counts the differences from results saved
// on another machine (exit 1 if any), --correctly-rounded counts those from our
// correctly rounded sine and cosine (trig.h).
#include "trig.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

constexpr double kDegreesPerRadian = 57.2957795;

std::uint64_t bitsOf(double v)
{
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

// Two results are the same if their bits are, or if both are NaN: the sign of the
// NaN from sin(inf) differs between x86 (negative) and ARM, and a NaN never reaches
// a text (the calculation stops with an invalid-operation error first).
bool sameResult(std::uint64_t a, std::uint64_t b)
{
    const auto nan = [](std::uint64_t u) { return (u & 0x7fffffffffffffffULL) > 0x7ff0000000000000ULL; };
    return a == b || (nan(a) && nan(b));
}

// The n-th argument; the same sequence on every platform (integer arithmetic only
// until the final IEEE operations, which round the same everywhere).
double argument(std::mt19937_64& rng, long n)
{
    const auto uniform = [&](double lo, double hi) {
        return lo + (hi - lo) * static_cast<double>(rng() >> 11) * 0x1p-53;
    };
    switch (n % 6) {
    case 0:  // a typed bearing with up to six decimals
    case 1: {
        const double bearing = static_cast<double>(rng() % 360000001) / 1e6;
        return bearing / kDegreesPerRadian;
    }
    case 2:  // a mid-latitude
        return uniform(-90.0, 90.0) / kDegreesPerRadian;
    case 3:  // whole and half degrees exactly
        return static_cast<double>(static_cast<long>(rng() % 1441) - 720) / 2.0 / kDegreesPerRadian;
    case 4: {  // any magnitude
        const double m = uniform(1.0, 2.0);
        const bool negative = (rng() & 1) != 0;  // one draw per statement: a fixed order
        const int e = static_cast<int>(rng() % 2100) - 1074;
        return std::ldexp(negative ? -m : m, e);
    }
    default: {  // any bit pattern of a finite double
        double d;
        do {
            const std::uint64_t u = rng();
            std::memcpy(&d, &u, sizeof d);
        } while (!std::isfinite(d));
        return d;
    }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    long count = 1000000;
    const char* writeTo = nullptr;
    const char* compareWith = nullptr;
    bool againstCorrectlyRounded = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--write") == 0 && i + 1 < argc)
            writeTo = argv[++i];
        else if (std::strcmp(argv[i], "--compare") == 0 && i + 1 < argc)
            compareWith = argv[++i];
        else if (std::strcmp(argv[i], "--correctly-rounded") == 0)
            againstCorrectlyRounded = true;
        else
            count = std::atol(argv[i]);
    }
    std::FILE* out = writeTo ? std::fopen(writeTo, "wb") : nullptr;
    std::FILE* in = compareWith ? std::fopen(compareWith, "rb") : nullptr;
    if ((writeTo && !out) || (compareWith && !in)) {
        std::fprintf(stderr, "cannot open %s\n", writeTo ? writeTo : compareWith);
        return 2;
    }
    std::mt19937_64 rng(20261216);
    long crSin = 0, crCos = 0, otherSin = 0, otherCos = 0, shown = 0;
    long byKind[6] = {};  // arguments whose sin or cos differ, by the kinds in argument()
    std::uint64_t digest = 1469598103934665603ULL;  // FNV-1a over the C library's results
    const auto mix = [&digest](std::uint64_t v) {
        for (int k = 0; k < 8; ++k) {
            digest ^= (v >> (8 * k)) & 0xff;
            digest *= 1099511628211ULL;
        }
    };
    for (long n = 0; n < count; ++n) {
        const double x = argument(rng, n);
        const std::uint64_t s = bitsOf(std::sin(x)), c = bitsOf(std::cos(x));
        mix(s);
        mix(c);
        if (out) {
            std::fwrite(&s, sizeof s, 1, out);
            std::fwrite(&c, sizeof c, 1, out);
        }
        if (in) {
            std::uint64_t rs = 0, rc = 0;
            if (std::fread(&rs, sizeof rs, 1, in) != 1 || std::fread(&rc, sizeof rc, 1, in) != 1) {
                std::fprintf(stderr, "%s holds fewer results\n", compareWith);
                return 2;
            }
            const bool sd = !sameResult(rs, s), cd = !sameResult(rc, c);
            otherSin += sd;
            otherCos += cd;
            byKind[n % 6] += sd || cd;
            if ((sd || cd) && shown++ < 5)
                std::printf("x=%a: sin %016llx here, %016llx there; cos %016llx here, %016llx there\n", x,
                            static_cast<unsigned long long>(s), static_cast<unsigned long long>(rs),
                            static_cast<unsigned long long>(c), static_cast<unsigned long long>(rc));
        }
        if (againstCorrectlyRounded) {
            crSin += !sameResult(bitsOf(calc::detail::correctlyRoundedSin(x)), s);
            crCos += !sameResult(bitsOf(calc::detail::correctlyRoundedCos(x)), c);
        }
    }
    std::printf("%ld arguments; digest of the C library's sin and cos %016llx\n", count,
                static_cast<unsigned long long>(digest));
    if (againstCorrectlyRounded)
        std::printf("C library vs correctly rounded: sin %ld differ, cos %ld differ\n", crSin, crCos);
    if (in)
        std::printf("C library here vs %s: sin %ld differ, cos %ld differ; arguments differing: "
                    "from bearings %ld, from latitudes %ld, whole and half degrees %ld, any magnitude "
                    "%ld, any bits %ld\n",
                    compareWith, otherSin, otherCos, byKind[0] + byKind[1], byKind[2], byKind[3], byKind[4],
                    byKind[5]);
    if (out)
        std::fclose(out);
    return in && (otherSin != 0 || otherCos != 0) ? 1 : 0;
}
