#include "decimal18.h"
#include "zavcalc/errors.h"
#include "exact_reference.h"
#include "numtext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

// The C library's own correctly rounded conversions of the x87 format, where there
// are any: glibc on x86. Elsewhere the exact references alone judge.
#if ZAVCALC_NATIVE_EXTENDED && defined(__GLIBC__)
#define ZAVCALC_HAVE_STRTOLD_L 1
#include <locale.h>
#include <stdlib.h>
#else
#define ZAVCALC_HAVE_STRTOLD_L 0
#endif

namespace {

using calc::EConvertError;
using calc::Extended;
using calc::ExtendedBits;
using calc::FormatFixed4;
using calc::NumberFormat;
using calc::ParseNumber;

// Bits of an extended value, so that a failure shows what really differs.
std::string bits(Extended v)
{
    const ExtendedBits b = calc::bitsOf(v);
    char buf[80];
    std::snprintf(buf, sizeof buf, "%.21Lg [%04x:%016llx]", reference::toLongDouble(v), b.signExponent,
                  static_cast<unsigned long long>(b.significand));
    return buf;
}

bool sameBits(Extended a, Extended b) { return calc::bitsOf(a) == calc::bitsOf(b); }

// The exact reference's value of a text in the number grammar ("." separator).
Extended referenceValue(const std::string& text)
{
    std::string plain;
    for (char c : text)
        if (c != ' ')
            plain += c;
    const auto b = reference::decimalToExtended(plain);
    return b ? calc::extendedFromBits(*b) : Extended(HUGE_VAL);
}

// The one value after x toward zero (x finite, nonzero, positive).
Extended nextDown(Extended x)
{
    ExtendedBits b = calc::bitsOf(x);
    if (b.significand == (1ULL << 63) && (b.signExponent & 0x7fff) > 1) {
        b.significand = ~0ULL;
        --b.signExponent;
    } else {
        --b.significand;
    }
    return calc::extendedFromBits(b);
}

std::string messageFor(const std::string& text)
{
    return "'" + text + "' is not a valid floating point value";
}

struct ParseCase {
    const char* text;
    long double literal;
};

// Expected values are the exact reference's; where long double is the x87 format,
// also the compiler's own conversion of the same decimal literal, which is correctly
// rounded to it.
const ParseCase kAccepted[] = {
    {"0", 0.0L},
    {"12", 12.0L},
    {"007", 7.0L},
    {" -3.5 ", -3.5L},
    {"   +42", 42.0L},
    {"1.   ", 1.0L},
    {"+.5", 0.5L},
    {"5.", 5.0L},
    {".25", 0.25L},
    {"0.1", 0.1L},
    {"-0.1", -0.1L},
    {"5.31", 5.31L},
    {"45.6789", 45.6789L},
    {"1e3", 1e3L},
    {"1E3", 1e3L},
    {"1.5E-2", 1.5e-2L},
    {"2e+0004", 2e4L},
    {"-7.25e-0", -7.25L},
    {"123456789012345678", 123456789012345678.0L},
    {"18446744073709551615", 18446744073709551615.0L},     // more than 19 digits: slow path
    {"0.12345678901234567890123", 0.12345678901234567890123L},
    {"1e27", 1e27L},                                       // largest exact power of ten
    {"1e28", 1e28L},
    {"1e-27", 1e-27L},
    {"3.4028235e38", 3.4028235e38L},
    {"1e308", 1e308L},
    {"1e400", 1e400L},
    {"1.18973149535723176502e4932", 1.18973149535723176502e4932L},   // just under the maximum
    {"1e-4940", 1e-4940L},                                 // subnormal
    {"00000000000000000000000000000.5", 0.5L},
};

TEST(ParseNumber, AcceptsTheGrammarAndRoundsToNearest)
{
    for (const auto& c : kAccepted) {
        const Extended expected = referenceValue(c.text);
#if ZAVCALC_NATIVE_EXTENDED
        ASSERT_TRUE(sameBits(expected, c.literal)) << "reference and compiler differ on " << c.text;
#endif
        Extended got = 0.0;
        ASSERT_NO_THROW(got = ParseNumber(c.text)) << "text: \"" << c.text << '"';
        EXPECT_TRUE(sameBits(got, expected))
            << "text: \"" << c.text << "\"\n   got " << bits(got) << "\nwanted " << bits(expected);
    }
}

TEST(ParseNumber, KeepsTheSignOfZero)
{
    EXPECT_TRUE(calc::signBit(ParseNumber("-0")));
    EXPECT_TRUE(calc::signBit(ParseNumber("-0.000e5")));
    EXPECT_FALSE(calc::signBit(ParseNumber("+0")));
    EXPECT_TRUE(calc::signBit(ParseNumber("-1e-99999")));
}

TEST(ParseNumber, UnderflowGivesZeroNotAnError)
{
    EXPECT_TRUE(ParseNumber("1e-5000") == Extended(0.0));
    EXPECT_TRUE(ParseNumber("1e-99999999999999999999") == Extended(0.0));
}

TEST(ParseNumber, RejectsEverythingElseQuotingTheWholeText)
{
    const char* rejected[] = {
        "", " ", "   ", ".", "-", "+", "+-1", "--1", "1 2", "1,5", "1.2.3", "1e", "1e+", "1e-",
        "e5", "E", ".e1", "1e5.0", "1e 5", "0x10", "inf", "-inf", "nan", "NaN", "infinity",
        "1_000", "1'000", "\t1", "1\t", "\n1", "1\n", "1d", "1f", "$1", "1 .5",
        "\xef\xbc\x91",                 // full-width digit one
        "1\xc2\xa0",                    // no-break space is not a blank
        "abc", "Lattitude", "12a",
        "1.2e4933", "-1e5000", "1e99999999999999999999",   // beyond the extended range
    };
    for (const char* text : rejected) {
        try {
            ParseNumber(text);
            ADD_FAILURE() << "accepted \"" << text << '"';
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), messageFor(text));
        }
    }
}

TEST(ParseNumber, EmbeddedNulIsRejectedAndQuoted)
{
    const std::string text("1\0" "2", 3);
    try {
        ParseNumber(text);
        FAIL() << "accepted a text with a NUL";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), messageFor(text));
    }
}

TEST(ParseNumber, UsesOnlyTheGivenDecimalSeparator)
{
    const NumberFormat comma{","};
    EXPECT_TRUE(ParseNumber("1,5", comma) == Extended(1.5));
    EXPECT_TRUE(ParseNumber(" -,25e1 ", comma) == Extended(-2.5));
    EXPECT_THROW(ParseNumber("1.5", comma), EConvertError);
    EXPECT_THROW(ParseNumber("1,5"), EConvertError);
    EXPECT_THROW(ParseNumber("1,5,0", comma), EConvertError);

    const NumberFormat arabic{"\xd9\xab"};  // U+066B, two bytes in UTF-8
    EXPECT_TRUE(ParseNumber("1\xd9\xab" "5", arabic) == Extended(1.5));
    EXPECT_TRUE(ParseNumber("\xd9\xab" "5", arabic) == Extended(0.5));
    EXPECT_THROW(ParseNumber("1\xd9" "5", arabic), EConvertError);   // half a separator
    EXPECT_THROW(ParseNumber("1.5", arabic), EConvertError);

    const NumberFormat none{""};
    EXPECT_TRUE(ParseNumber("15", none) == Extended(15.0));
    EXPECT_THROW(ParseNumber("1.5", none), EConvertError);
}

// The fast path (integer times an exact power of ten) and the exact one against the
// exact reference, and where there is one, the C library's correctly rounded
// conversion, on texts that land on both sides of the switch between them.
TEST(ParseNumber, FastPathAgreesWithCorrectlyRoundedConversion)
{
#if ZAVCALC_HAVE_STRTOLD_L
    locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    ASSERT_NE(c, static_cast<locale_t>(nullptr));
#endif
    std::mt19937_64 rng(20261216);
    for (int n = 0; n < 200000; ++n) {
        std::string text;
        if (rng() & 1)
            text += '-';
        const int intDigits = static_cast<int>(rng() % 12);
        const int fracDigits = static_cast<int>(rng() % 24);
        for (int k = 0; k < intDigits; ++k)
            text += static_cast<char>('0' + rng() % 10);
        if (fracDigits > 0 || intDigits == 0) {
            text += '.';
            for (int k = 0; k < std::max(fracDigits, 1); ++k)
                text += static_cast<char>('0' + rng() % 10);
        }
        if (rng() % 4 == 0) {
            text += 'e';
            text += std::to_string(static_cast<int>(rng() % 80) - 40);
        }
        const Extended got = ParseNumber(text);
        // A fifth of the texts against the slow reference, to keep the test short.
        if (n % 5 == 0) {
            const Extended want = referenceValue(text);
            ASSERT_TRUE(sameBits(got, want)) << "text: \"" << text << "\"\n   got " << bits(got) << "\nwanted " << bits(want);
        }
#if ZAVCALC_HAVE_STRTOLD_L
        const long double libc = strtold_l(text.c_str(), nullptr, c);
        ASSERT_TRUE(sameBits(got, libc)) << "text: \"" << text << "\"\n   got " << bits(got) << "\nwanted " << bits(libc);
#endif
    }
#if ZAVCALC_HAVE_STRTOLD_L
    freelocale(c);
#endif
}

// The exact decimal of n * 2^exp, or of a value a hair above (nudge 1) or below
// (nudge -1) it.
std::string exactDecimal(reference::Big n, int exp, int nudge)
{
    n = exp >= 0 ? n.shifted(exp) : n.times(reference::pow5(-exp));
    std::string digits = n.decimal();
    const std::size_t point = exp < 0 ? static_cast<std::size_t>(-exp) : 0;  // digits after the point
    if (digits.size() <= point)
        digits.insert(0, point - digits.size() + 1, '0');
    std::string text = digits.substr(0, digits.size() - point) + "." + digits.substr(digits.size() - point);
    if (nudge > 0) {
        text += "000000000001";
    } else if (nudge < 0) {
        for (std::size_t k = text.size(); k-- > 0;) {  // one unit less in the last place
            if (text[k] == '.')
                continue;
            if (text[k] != '0') {
                --text[k];
                break;
            }
            text[k] = '9';
        }
        text += "999999999999";
    }
    return text;
}

reference::Big oddMidpoint(std::uint64_t sig)  // 2 sig + 1
{
    reference::Big n = reference::Big::of(sig);
    n.mul(2);
    n.add(1);
    return n;
}

// Ties and near-ties where the digits go beyond the fast path, in every range the
// exact path covers: big integers, fractions, subnormals (whose midpoints run to
// about 11,500 significant digits, past the digits kept whole), and the overflow
// threshold.
// Past the digits a path keeps (19 for the fast one, 11,600 for the exact one), an
// integer digit still counts a power of ten and a fraction digit none, and a leading
// zero on either side counts only its place: long texts whose tails are all zeros
// (the fast path takes them) or hold a nonzero digit (the exact path does).
TEST(ParseNumber, DigitsPastThoseKeptKeepTheirPlace)
{
    const std::string zeros(11700, '0');
    const std::vector<std::string> texts = {
        "12345678901234567890000",
        "1234567890123456789000000000",
        "1234567890123456789000000001",
        "-100000000000000000000000",
        "000000000000000000000001234567890123456789000",
        "12345678901234567890000.000000000000000000000",
        "1234567890123456789000e-5",
        "0.000000000000000000000012345678901234567890000",
        "0.0000000000000000000000123456789012345678900001e10",
        "1" + zeros + "e-11700",
        "1" + zeros + "1e-11701",
        "1" + zeros + "." + zeros + "1e-11700",
        "0." + zeros + "1" + zeros + "e11700",
        "9" + zeros + "9" + "e-11690",
    };
    for (const std::string& text : texts) {
        Extended got = 0.0;
        ASSERT_NO_THROW(got = ParseNumber(text)) << text.substr(0, 60);
        const Extended want = referenceValue(text);
        EXPECT_TRUE(sameBits(got, want)) << text.substr(0, 60) << " (" << text.size() << " characters)\n   got "
                                         << bits(got) << "\nwanted " << bits(want);
    }
}

TEST(ParseNumber, ExactPathRoundsTiesToEvenAndNearTiesToNearest)
{
    std::mt19937_64 rng(5);
    struct Where { int lo, hi; std::uint64_t topBit; };
    const Where ranges[] = {
        {-130, 60, 1ULL << 63},           // normal values: 64-bit significands
        {-16446, -16400, 1ULL << 63},     // the least normal binades
        {-16446, -16446, 0},              // subnormals: any significand below 2^63
        {16200, 16319, 1ULL << 63},       // the largest binades
    };
    for (const Where& w : ranges) {
        for (int n = 0; n < 10; ++n) {
            const int exp = w.lo + static_cast<int>(rng() % static_cast<unsigned>(w.hi - w.lo + 1));
            const std::uint64_t sig = w.topBit ? (rng() | w.topBit) : rng() >> (1 + rng() % 60);
            for (int nudge = -1; nudge <= 1; ++nudge) {
                // Halfway between sig * 2^(exp+1) and the next value up.
                const std::string text = exactDecimal(oddMidpoint(sig), exp, nudge);
                const Extended want = referenceValue(text);
                Extended got = 0.0;
                ASSERT_NO_THROW(got = ParseNumber(text)) << text.size() << " characters";
                ASSERT_TRUE(sameBits(got, want)) << "nudge " << nudge << ", exp " << exp << ", "
                                                  << text.size() << " characters\n   got " << bits(got)
                                                  << "\nwanted " << bits(want);
            }
        }
    }
    // Halfway between the largest finite value and 2^16384 rounds up, out of the
    // range: not a number we accept. A hair below it is the largest value.
    const std::string threshold = exactDecimal(oddMidpoint(~0ULL), 16319, 0);
    EXPECT_THROW(ParseNumber(threshold), EConvertError);
    EXPECT_THROW(ParseNumber(exactDecimal(oddMidpoint(~0ULL), 16319, 1)), EConvertError);
    const Extended largest = ParseNumber(exactDecimal(oddMidpoint(~0ULL), 16319, -1));
    EXPECT_TRUE(sameBits(largest, calc::extendedFromBits({0x7ffe, ~0ULL}))) << bits(largest);
    // Half the least subnormal rounds to even (zero); a hair above it does not.
    EXPECT_TRUE(sameBits(ParseNumber(exactDecimal(reference::Big::of(1), -16446, 0)), Extended(0.0)));
    EXPECT_TRUE(sameBits(ParseNumber(exactDecimal(reference::Big::of(1), -16446, 1)),
                         calc::extendedFromBits({0, 1})));
}

struct FormatCase {
    double value;
    const char* expected;
};

// Expected texts come from an exact decimal model of the rounding rule.
const FormatCase kFormatted[] = {
    {0.0, "0.0000"},
    {-0.0, "0.0000"},
    {1.0, "1.0000"},
    {-1.5, "-1.5000"},
    {185320.0, "185320.0000"},
    {1295994.69, "1295994.6900"},
    {2740.734, "2740.7340"},
    // Half away from zero at an exact tie.
    {0.03125, "0.0313"},
    {-0.03125, "-0.0313"},
    {0.15625, "0.1563"},
    // Just above and below the tie in binary.
    {0.00005, "0.0001"},
    {-0.00005, "-0.0001"},
    {1.00005, "1.0001"},
    {0.12345, "0.1235"},
    {99.99995, "99.9999"},
    // Below the tie in binary, but on it in 18 digits: rounds up.
    {17485808634.03965, "17485808634.0397"},
    {32124599582.72855, "32124599582.7286"},
    {1428522171.29775, "1428522171.2978"},
    // A value that rounds to zero prints no sign.
    {-0.00004, "0.0000"},
    {0.000049999, "0.0000"},
    {-1e-300, "0.0000"},
    {4.9406564584124654e-324, "0.0000"},
    // At most 15 significant digits, zeros after them.
    {123456789012.34567, "123456789012.3460"},
    {123456789012345.0, "123456789012345.0000"},
    {99999999999.99995, "100000000000.0000"},
    // More than 15 integer digits: scientific.
    {999999999999999.875, "1E15"},
    {-999999999999999.875, "-1E15"},
    {1234567890123456.75, "1.23456789012346E15"},
    {1e16, "1E16"},
    {-1e20, "-1E20"},
};

TEST(FormatFixed4, RoundsTheEighteenDigitFormHalfAwayFromZero)
{
    for (const auto& c : kFormatted)
        EXPECT_EQ(FormatFixed4(c.value), c.expected) << "value " << bits(c.value);
}

TEST(FormatFixed4, RoundsExtendedValuesThroughTheirEighteenDigitForm)
{
    // A few ulps below 0.00005 in extended is still 5.00000000000000000e-5 at 18 digits.
    const Extended fiveE5 = referenceValue("0.00005");
    Extended x = fiveE5;
    for (int k = 0; k < 8; ++k)
        x = nextDown(x);
    ASSERT_TRUE(x < fiveE5);
    EXPECT_EQ(FormatFixed4(x), "0.0001") << bits(x);
    // Far enough below it, the 18-digit form is 4.99999999999999999e-5.
    EXPECT_EQ(FormatFixed4(referenceValue("0.0000499999999999999999")), "0.0000");
}

TEST(FormatFixed4, NonFiniteValues)
{
    EXPECT_EQ(FormatFixed4(INFINITY), "INF");
    EXPECT_EQ(FormatFixed4(-INFINITY), "-INF");
    EXPECT_EQ(FormatFixed4(NAN), "NAN");
}

TEST(FormatFixed4, WritesTheGivenDecimalSeparator)
{
    EXPECT_EQ(FormatFixed4(-122179.2, NumberFormat{","}), "-122179,2000");
    EXPECT_EQ(FormatFixed4(0.0, NumberFormat{","}), "0,0000");
    EXPECT_EQ(FormatFixed4(1.5, NumberFormat{"\xd9\xab"}), "1\xd9\xab" "5000");
    EXPECT_EQ(FormatFixed4(1234567890123456.75, NumberFormat{","}), "1,23456789012346E15");
}

TEST(IntToStr, DecimalWithMinus)
{
    EXPECT_EQ(calc::IntToStr(0), "0");
    EXPECT_EQ(calc::IntToStr(179), "179");
    EXPECT_EQ(calc::IntToStr(-5), "-5");
    EXPECT_EQ(calc::IntToStr(INT32_MIN), "-2147483648");
    EXPECT_EQ(calc::IntToStr(INT32_MAX), "2147483647");
}

// A Qt application calls setlocale(LC_ALL, ""); with a German locale the C library
// would read "1.5" as 1 and print "1,5". Nothing here may follow it.
TEST(NumberText, IgnoresTheCLocale)
{
    const std::string saved = std::setlocale(LC_ALL, nullptr);
#ifdef _WIN32
    const char* german = std::setlocale(LC_ALL, "German_Germany.1252");
    ASSERT_NE(german, nullptr) << "the C library has no German locale";
#else
    const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
    ASSERT_NE(german, nullptr) << "the de_DE.UTF-8 locale is not installed (scripts/dev test generates it)";
#endif
    ASSERT_EQ(std::string(localeconv()->decimal_point), ",");

    EXPECT_TRUE(ParseNumber("1.5") == Extended(1.5));
    EXPECT_TRUE(sameBits(ParseNumber("0.12345678901234567890123"), referenceValue("0.12345678901234567890123")));  // slow path
    EXPECT_TRUE(sameBits(ParseNumber("1.5e400"), referenceValue("1.5e400")));
    EXPECT_THROW(ParseNumber("1,5"), EConvertError);
    EXPECT_EQ(FormatFixed4(-122179.2), "-122179.2000");
    EXPECT_EQ(FormatFixed4(1234567890123456.75), "1.23456789012346E15");

    std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace

namespace {

std::string digitsOf(const calc::detail::Decimal18& d)
{
    return std::string(d.digits.begin(), d.digits.end()) + "e" + std::to_string(d.exponent);
}

// The exact integer path for doubles against the general conversion: random bit
// patterns over the whole range it covers, plus exact ties at the 19th digit
// (1 + j/2^18 has 19 significant digits ending in 5), which must go to even.
TEST(Decimal18, FastPathAgreesWithGeneralConversion)
{
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> decade(-5.0, 38.0);
    auto check = [](double x) {
        const auto fast = calc::detail::toDecimal18(x);
        const auto general = calc::detail::toDecimal18General(x);
        ASSERT_EQ(digitsOf(fast), digitsOf(general)) << bits(x);
    };
    for (int n = 0; n < 300000; ++n) {
        const double x = std::pow(10.0, decade(rng)) * (1.0 + static_cast<double>(rng() % 1000) * 1e-3);
        check(x);
        check(std::nextafter(x, 0.0));
    }
    for (int j = 1; j < 20000; j += 2)
        check(1.0 + std::ldexp(static_cast<double>(j), -18));
    for (int p = -16; p <= 37; ++p) {  // around powers of ten
        const double t = std::pow(10.0, p);
        check(t);
        check(std::nextafter(t, 0.0));
        check(std::nextafter(t, 1e300));
    }
}

// The fast path takes every double it claims, from 1e-5 up to 1e38, and nothing
// beyond: in each binade it meets, its lowest, highest and random values, each
// giving the general conversion's digits.
TEST(Decimal18, FastPathTakesEveryDoubleFrom1e5To1e38)
{
    const double least = 1e-5, bound = 1e38;
    std::mt19937_64 rng(18);
    auto expectFast = [](double x) {
        const auto fast = calc::detail::toDecimal18Fast(x);
        ASSERT_TRUE(fast.has_value()) << bits(x);
        EXPECT_EQ(digitsOf(*fast), digitsOf(calc::detail::toDecimal18General(x))) << bits(x);
    };
    for (int b = std::ilogb(least); b <= std::ilogb(bound); ++b) {
        const double low = std::max(std::ldexp(1.0, b), least);
        const double high = std::min(std::nextafter(std::ldexp(1.0, b + 1), 0.0), std::nextafter(bound, 0.0));
        expectFast(low);
        expectFast(high);
        for (int n = 0; n < 200; ++n) {
            const double x = std::ldexp(1.0 + static_cast<double>(rng() >> 12) * 0x1p-52, b);
            if (x >= least && x < bound)
                expectFast(x);
        }
    }
    expectFast(std::nextafter(least, 1.0));
    EXPECT_FALSE(calc::detail::toDecimal18Fast(std::nextafter(least, 0.0)).has_value());
    EXPECT_FALSE(calc::detail::toDecimal18Fast(bound).has_value());
}

// FormatFixed4 rounds a double below 10^11 as one integer; the route digit by digit
// judges it where the rounding decides: random magnitudes from 1e-5 up, the doubles
// nearest the midpoints of the fourth decimal and their neighbours, exact ties
// (binary fractions such as 1.03125), and the carries into another integer digit
// (9.99995, 99999999999.99995), of either sign and with a one- and a two-byte
// separator.
TEST(FormatFixed4, IntegerPathAgreesWithTheDigits)
{
    std::mt19937_64 rng(44);
    auto check = [](double x) {
        for (const char* sep : {".", "\xd9\xab"}) {
            const std::string digits =
                calc::detail::fixed4FromDigits(calc::detail::toDecimal18General(std::fabs(x)), x < 0, sep);
            ASSERT_EQ(FormatFixed4(x, NumberFormat{sep}), digits) << bits(x);
        }
    };
    const auto both = [&](double x) {
        check(x);
        check(std::nextafter(x, 0.0));
        check(std::nextafter(x, 1e300));
        check(-x);
    };
    std::uniform_real_distribution<double> decade(-5.5, 12.5);
    for (int n = 0; n < 40000; ++n)
        both(std::pow(10.0, decade(rng)));
    for (int n = 0; n < 20000; ++n) {
        const auto places = static_cast<int>(rng() % 15) + 1;
        const auto units = static_cast<double>(rng() % static_cast<std::uint64_t>(std::pow(10.0, places)));
        both((units + 0.5) / 1e4);
    }
    for (int n = 0; n < 20000; ++n)
        both(std::ldexp(static_cast<double>(rng() % (std::uint64_t{1} << 30)), -static_cast<int>(rng() % 24)));
    for (int p = -4; p <= 12; ++p) {
        const double t = std::pow(10.0, p);
        both(t);
        both(t - 0.00005);
        both(t - 0.00004);
    }
}

TEST(Decimal18, TiesGoToEven)
{
    // 1.000003814697265625 -> 1.00000381469726562 (the 18th digit 2 is even)
    EXPECT_EQ(digitsOf(calc::detail::toDecimal18(1.0 + std::ldexp(1.0, -18))), "100000381469726562e1");
    // 1.000011444091796875 -> ...79688 (7 is odd: up)
    EXPECT_EQ(digitsOf(calc::detail::toDecimal18(1.0 + std::ldexp(3.0, -18))), "100001144409179688e1");
}

}  // namespace
