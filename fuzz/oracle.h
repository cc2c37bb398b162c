// Independent references the fuzz targets compare the calc library against.
//
// Nothing here calls into calc: the grammar is a separate state machine, values come
// from the exact references of testing/exact_reference.h (and, where long double is
// the x87 format and the C library is glibc, must equal strtold_l's in a "C" locale),
// and the four-decimal text is built from the exact 18-digit decimal (and printf's,
// on the same platforms) with integer arithmetic.
#pragma once

#include "zavcalc/errors.h"
#include "exact_reference.h"
#include "numtext.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#if ZAVCALC_NATIVE_EXTENDED && defined(__GLIBC__)
#define ZAVCALC_ORACLE_LIBC 1
#include <locale.h>
#include <stdlib.h>
#else
#define ZAVCALC_ORACLE_LIBC 0
#endif

namespace fuzz {

// A failed property: print what was seen and abort, which libFuzzer records as a
// crash together with the input that caused it.
[[noreturn]] inline void fail(const char* what, std::string_view detail = {})
{
    std::fprintf(stderr, "PROPERTY FAILED: %s\n", what);
    if (!detail.empty())
        std::fprintf(stderr, "  detail: %.*s\n", static_cast<int>(detail.size()), detail.data());
    std::abort();
}

#define FUZZ_CHECK(cond, detail)                                      \
    do {                                                              \
        if (!(cond))                                                  \
            ::fuzz::fail(#cond " (" __FILE__ ":" FUZZ_STR(__LINE__) ")", detail); \
    } while (0)
#define FUZZ_STR2(x) #x
#define FUZZ_STR(x) FUZZ_STR2(x)

// Inputs larger than this are ignored, so no run can spend long on one input.
constexpr std::size_t kMaxInput = 4096;

// Decimal separators a user's regional settings can give: full stop, comma, and two
// multi-byte ones (Arabic decimal separator, middle dot).
inline calc::NumberFormat formatFromBits(unsigned bits)
{
    static const char* const kSeparators[] = {".", ",", "\xd9\xab", "\xc2\xb7"};
    return calc::NumberFormat{kSeparators[bits & 3u]};
}

// Every input is split into fields at '\n'; missing fields are empty.
inline std::vector<std::string> splitFields(std::string_view data, std::size_t count)
{
    std::vector<std::string> fields(count);
    std::size_t k = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= data.size() && k < count; ++i) {
        if (i == data.size() || data[i] == '\n') {
            fields[k++] = std::string(data.substr(start, i - start));
            start = i + 1;
        }
    }
    return fields;
}

inline std::string quoteError(std::string_view text)
{
    return "'" + std::string(text) + "' is not a valid floating point value";
}

// The number grammar, written as a plain state machine:
//   blank* [+|-] (digit+ [sep digit*] | sep digit+) [(E|e) [+|-] digit+] blank*
// Returns the text with blanks dropped and the separator turned into '.', or nothing
// when the text is not in the grammar.
inline std::optional<std::string> normaliseNumber(std::string_view text, std::string_view sep)
{
    enum State { lead, sign, intDigits, sepNoInt, fracDigits, expMark, expSign, expDigits, trail };
    State s = lead;
    std::string out;
    std::size_t i = 0;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto atSep = [&] { return !sep.empty() && text.substr(i, sep.size()) == sep; };
    while (i < text.size()) {
        const char c = text[i];
        switch (s) {
        case lead:
            if (c == ' ') { ++i; continue; }
            [[fallthrough]];
        case sign:
            if (s == lead && (c == '+' || c == '-')) { out += c; ++i; s = sign; continue; }
            if (digit(c)) { out += c; ++i; s = intDigits; continue; }
            if (atSep()) { out += '.'; i += sep.size(); s = sepNoInt; continue; }
            return std::nullopt;
        case intDigits:
            if (digit(c)) { out += c; ++i; continue; }
            if (atSep()) { out += '.'; i += sep.size(); s = fracDigits; continue; }
            [[fallthrough]];
        case fracDigits:
            if (digit(c)) { out += c; ++i; continue; }
            if (c == 'e' || c == 'E') { out += 'e'; ++i; s = expMark; continue; }
            if (c == ' ') { ++i; s = trail; continue; }
            return std::nullopt;
        case sepNoInt:
            if (digit(c)) { out += c; ++i; s = fracDigits; continue; }
            return std::nullopt;
        case expMark:
            if (c == '+' || c == '-') { out += c; ++i; s = expSign; continue; }
            [[fallthrough]];
        case expSign:
            if (digit(c)) { out += c; ++i; s = expDigits; continue; }
            return std::nullopt;
        case expDigits:
            if (digit(c)) { out += c; ++i; continue; }
            if (c == ' ') { ++i; s = trail; continue; }
            return std::nullopt;
        case trail:
            if (c == ' ') { ++i; continue; }
            return std::nullopt;
        }
    }
    if (s == intDigits || s == fracDigits || s == expDigits || s == trail)
        return out;
    return std::nullopt;
}

#if ZAVCALC_ORACLE_LIBC
inline locale_t cLocale()
{
    static const locale_t loc = [] {
        const locale_t made = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        if (made == static_cast<locale_t>(nullptr)) {
            // Without it the oracle would judge every text by the user's locale.
            std::fprintf(stderr, "oracle: newlocale(\"C\") failed\n");
            std::abort();
        }
        return made;
    }();
    return loc;
}

#endif

inline bool sameBits(calc::Extended a, calc::Extended b) { return calc::bitsOf(a) == calc::bitsOf(b); }

// Whether to run the slow exact references on these bytes (a text, or the bits of a
// value). Where the C library's conversions are there to compare with (glibc, x87),
// they are the oracle's answer and the exact references check them on one input in
// eight, so that fuzzing keeps its speed; elsewhere the exact references answer every
// time. The choice is a hash of the bytes themselves (FNV-1a, its top three bits), so
// a finding reproduces from its input alone, whatever ran before it.
inline bool exactFor(std::string_view bytes)
{
#if ZAVCALC_ORACLE_LIBC
    std::uint64_t hash = 14695981039346656037ULL;
    for (const unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash >> 61 == 0;
#else
    static_cast<void>(bytes);
    return true;
#endif
}

inline bool exactFor(calc::ExtendedBits bits)
{
    char bytes[sizeof bits.significand + sizeof bits.signExponent];
    std::memcpy(bytes, &bits.significand, sizeof bits.significand);
    std::memcpy(bytes + sizeof bits.significand, &bits.signExponent, sizeof bits.signExponent);
    return exactFor(std::string_view(bytes, sizeof bytes));
}

// What ParseNumber must do with `text`: nothing (a conversion error) or this value.
inline std::optional<calc::Extended> referenceParse(std::string_view text, std::string_view sep)
{
    const auto plain = normaliseNumber(text, sep);
    if (!plain)
        return std::nullopt;
#if ZAVCALC_ORACLE_LIBC
    const long double libc = strtold_l(plain->c_str(), nullptr, cLocale());
    if (exactFor(text)) {
        const auto bits = reference::decimalToExtended(*plain);
        if (std::isinf(libc) ? bits.has_value() : !bits || !sameBits(calc::extendedFromBits(*bits), libc))
            fail("oracle: the exact reference and strtold_l differ", *plain);
    }
    if (std::isinf(libc))
        return std::nullopt;  // beyond the extended range
    return libc;
#else
    const auto bits = reference::decimalToExtended(*plain);
    if (!bits)
        return std::nullopt;  // beyond the extended range
    return calc::extendedFromBits(*bits);
#endif
}

// The four-decimal text of `value`, built independently: printf (or the exact
// reference) gives the 18-digit decimal (correctly rounded, ties to even), which is
// then rounded half away from zero as an integer to min(15, digits up to the fourth
// decimal) digits.
inline std::string referenceFormat(calc::Extended x, std::string_view sep)
{
    const long double value = reference::toLongDouble(x);
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    const std::string zero = "0" + std::string(sep) + "0000";
    if (value == 0)
        return zero;

    std::uint64_t n = 0;  // the 18 digits as an integer: value = n * 10^(e - 17)
    int e = 0;
#if ZAVCALC_ORACLE_LIBC
    {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.17Le", std::fabs(value));
        // buf = d<point>ddddddddddddddddde<exp>; the point is whatever the locale says,
        // so collect digits up to the 'e' instead of assuming its position.
        const char* p = buf;
        for (; *p != 'e'; ++p)
            if (*p >= '0' && *p <= '9')
                n = n * 10 + static_cast<std::uint64_t>(*p - '0');
        e = std::atoi(p + 1);
        if (exactFor(calc::bitsOf(x)) && reference::decimal18(calc::bitsOf(x)) != std::pair{std::to_string(n), e + 1})
            fail("oracle: the exact 18 digits and printf's differ", buf);
    }
#else
    {
        const auto [digits18, exponent] = reference::decimal18(calc::bitsOf(x));
        for (char c : digits18)
            n = n * 10 + static_cast<std::uint64_t>(c - '0');
        e = exponent - 1;
    }
#endif
    const int keep = std::min(15, e + 5);  // digits from the first to the 4th decimal
    if (keep < 0)
        return zero;
    std::uint64_t div = 1;
    for (int k = 0; k < 18 - keep; ++k)
        div *= 10;
    std::uint64_t q = n / div;
    if ((n % div) * 2 >= div)
        ++q;
    if (q == 0)
        return zero;
    int scale = e + 1 - keep;  // value ~= q * 10^scale
    while (q % 10 == 0) {
        q /= 10;
        ++scale;
    }
    const std::string qs = std::to_string(q);
    const int intDigits = static_cast<int>(qs.size()) + scale;
    std::string out = value < 0 ? "-" : "";
    if (intDigits > 15) {
        out += qs[0];
        if (qs.size() > 1)
            out += std::string(sep) + qs.substr(1);
        return out + "E" + std::to_string(intDigits - 1);
    }
    // In units of the fourth decimal; below 10^19, so it fits.
    std::uint64_t units = q;
    for (int k = 0; k < scale + 4; ++k)
        units *= 10;
    char frac[8];
    std::snprintf(frac, sizeof frac, "%04u", static_cast<unsigned>(units % 10000));
    return out + std::to_string(units / 10000) + std::string(sep) + frac;
}

// The properties every four-decimal text must have, whatever produced it, given the
// value it was made from. Returns the value the text parses back to.
inline long double checkFormatted(calc::Extended x, const std::string& text,
                                  const calc::NumberFormat& format)
{
    FUZZ_CHECK(text == referenceFormat(x, format.decimalSeparator), text);
    const long double value = reference::toLongDouble(x);
    if (std::isnan(value) || std::isinf(value))
        return value;

    const std::string& sep = format.decimalSeparator;
    const std::size_t at = text.find(sep);
    const std::size_t ePos = text.find('E');
    const bool negative = !text.empty() && text[0] == '-';
    const std::size_t first = negative ? 1 : 0;
    int significant = 0, nonzero = 0;
    bool leading = true;
    for (std::size_t i = first; i < std::min(text.size(), ePos); ++i) {
        if (i >= at && i < at + sep.size())
            continue;
        const char c = text[i];
        FUZZ_CHECK(c >= '0' && c <= '9', text);
        if (c != '0')
            ++nonzero;
        if (c != '0' || !leading) {
            leading = false;
            ++significant;
        }
    }
    FUZZ_CHECK(!negative || nonzero > 0, text);  // no "-0.0000"
    if (ePos == std::string::npos) {
        FUZZ_CHECK(at != std::string::npos && at > first, text);
        FUZZ_CHECK(text.size() - at - sep.size() == 4, text);  // exactly four decimals
        FUZZ_CHECK(at - first <= 15, text);                    // at most 15 integer digits
        FUZZ_CHECK(at - first == 1 || text[first] != '0', text);
        // Beyond 15 significant digits only zeros follow.
        int seen = 0;
        for (std::size_t i = first; i < text.size(); ++i) {
            if (text[i] < '0' || text[i] > '9')
                continue;
            if (seen > 0 || text[i] != '0')
                ++seen;
            FUZZ_CHECK(seen <= 15 || text[i] == '0', text);
        }
    } else {
        FUZZ_CHECK(text[first] >= '1' && text[first] <= '9', text);
        FUZZ_CHECK(significant <= 15 && text[ePos - 1] != '0', text);
        FUZZ_CHECK(std::atoi(text.c_str() + ePos + 1) >= 15, text);
    }

    long double back = 0;
    try {
        back = reference::toLongDouble(calc::ParseNumber(text, format));
    } catch (const calc::Exception&) {
        fail("a formatted text does not parse back", text);
    }
    const long double ax = std::fabs(value);
    // Half a unit of the fourth decimal, plus what the 18-digit step and the parse back
    // may add; past 11 integer digits only 15 significant digits are kept.
    const long double bound = ax < 1e11L ? 0.00005L + ax * 1e-17L : ax * 5.1e-15L;
    FUZZ_CHECK(std::fabs(back - value) <= bound, text);
    FUZZ_CHECK(back == 0 || std::signbit(back) == std::signbit(value), text);
    // The text is already rounded: formatting its value again changes nothing.
    FUZZ_CHECK(calc::FormatFixed4(calc::ParseNumber(text, format), format) == text, text);
    return back;
}

// Runs `call`; returns true if it returned, false if it threw calc::EConvertError with
// exactly the message for `text`. Any other outcome fails.
template <class F>
bool parsesOrQuotes(F&& call, std::string_view text)
{
    try {
        call();
        return true;
    } catch (const calc::EConvertError& e) {
        FUZZ_CHECK(e.message() == quoteError(text), e.message());
        return false;
    } catch (const std::exception& e) {
        fail("unexpected exception", e.what());
    }
}

// The C library follows the user's regional settings once a Qt application has
// started; run under a comma locale so that any dependence on it shows.
inline void useCommaLocale()
{
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "German_Germany.1252"))
        std::setlocale(LC_ALL, "C.UTF-8");
}

}  // namespace fuzz

// The libFuzzer entry points every target shares: the comma locale set once before any
// input (the library must not read it), and inputs of 1 to kMaxInput bytes handed to
// the body that follows, `int` returning; others are refused, so that no run spends
// long on one input. Use: FUZZ_TARGET(data, size) { ... return 0; }
#define FUZZ_TARGET(data, size)                                                        \
    static int fuzzOneInput(const std::uint8_t* data, std::size_t size);              \
    extern "C" int LLVMFuzzerInitialize(int*, char***)                                \
    {                                                                                  \
        ::fuzz::useCommaLocale();                                                      \
        return 0;                                                                      \
    }                                                                                  \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) \
    {                                                                                  \
        if (size < 1 || size > ::fuzz::kMaxInput)                                      \
            return -1;                                                                 \
        return fuzzOneInput(data, size);                                               \
    }                                                                                  \
    static int fuzzOneInput(const std::uint8_t* data, std::size_t size)

