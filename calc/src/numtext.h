// Number <-> text conversions used by every field of the calculator.
//
// None of this depends on the C library's locale: a Qt application calls
// setlocale(LC_ALL, "") at start, after which strtod and printf follow the user's
// regional settings. The decimal separator is passed in explicitly instead.
#pragma once

#include "extended.h"
#include "zavcalc/numberformat.h"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace calc {

// "Extended precision" throughout this library is the x87 80-bit format, native or in
// software (extended.h).
static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<float>::is_iec559,
              "calc needs IEEE single and double");

// ParseNumber: a field's text to an extended-precision value.
//
// Grammar (blank means the space character U+0020 only; sep is the decimal separator):
//   blank* [+|-] mantissa [ (E|e) [+|-] digit+ ] blank*
//   mantissa = digit+ | digit+ sep digit* | sep digit+
// Accepted:  "12", " -3.5 ", "+.5", "5.", "1e3", "1.5E-2", "007", "1e+0004"
// Rejected:  "", "   ", ".", "-", "1 2", "1,5" (with sep "."), "1.2.3", "1e", "1e+",
//            "e5", "0x10", "inf", "nan", "1_000", "\t1", "１" (full-width digit)
// The value is the nearest extended to the exact decimal (round half to even), on
// every platform: no C library conversion is involved.
// A value whose magnitude is beyond the extended range (about 1.19e4932) is rejected;
// one too small for it gives zero or a subnormal, as the hardware would.
// Throws EConvertError("'<text>' is not a valid floating point value") with the whole
// text, blanks included.
Extended ParseNumber(std::string_view text, const NumberFormat& format = {});

// FormatFixed4: a result to text with exactly four decimals.
//
// The value is first written as its 18-significant-digit decimal (nearest, ties to
// even), then rounded half away from zero, on those 18 digits, to four decimal places
// and to at most 15 significant digits. Notes:
//   - double rounding is intended: 0.000049999999999999999998 has the 18-digit form
//     5.00000000000000000e-5 and so gives "0.0001";
//   - past 15 significant digits the decimals are zeros: 123456789012.34567 gives
//     "123456789012.3460";
//   - no "-" when the rounded value is zero: -0.00004 and -0.0 give "0.0000";
//   - no thousands separator;
//   - a value needing more than 15 integer digits (after rounding) is written in
//     scientific form instead: 15 significant digits at most, trailing zeros dropped,
//     "E" and the exponent, e.g. "1.23456789012346E17", "1E20";
//   - infinities and NaN give "INF", "-INF" and "NAN" (the calculations never
//     produce them: they raise an error first).
std::string FormatFixed4(Extended value, const NumberFormat& format = {});

namespace detail {

// A number's text as ParseNumber's grammar splits it, before any arithmetic.
struct NumberSpans {
    bool negative = false;
    std::string_view integer;   // the digits before the separator (maybe none)
    std::string_view fraction;  // the digits after it (maybe none)
    long long exponent = 0;     // as written, saturated beyond +-kExponentLimit
};

// The exponent saturates far beyond anything that can matter (no text is long enough
// to bring such a value back into the extended range, or into any field's range).
constexpr long long kExponentLimit = 1000000000000000LL;

// Splits `text` by ParseNumber's grammar; false if it is not a number. Every field
// that reads a number decides with this which texts are numbers.
bool scanNumber(std::string_view text, std::string_view sep, NumberSpans& out);

// "'<text>' is not a valid floating point value", with the whole text.
std::string NotANumberMessage(std::string_view text);

}  // namespace detail

// IntToStr: decimal digits with a leading "-" when negative.
std::string IntToStr(std::int32_t value);

}  // namespace calc
