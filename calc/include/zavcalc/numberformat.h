// How numbers are written in the fields: the user's regional settings the texts
// follow. Every front end builds one and passes it to the calculations.
#pragma once

#include <string>
#include <string_view>

namespace calc {

struct NumberFormat {
    // The user's regional decimal separator, UTF-8, possibly more than one byte:
    // one that passes CheckDecimalSeparator below, as every front end's does.
    std::string decimalSeparator = ".";
};

// The decimal separator: one rule for every front end, so that the window, the
// command-line tool and the web page read and write the same numbers.
//   - Where the user's settings are a locale's name (the environment on Linux, the
//     browser's language), the name alone decides, whether or not that locale is
//     installed: the separator is the one Qt's locale data give for it, which calc
//     carries in a table (DecimalSeparatorOfLocale). The name comes from the first
//     non-empty of LC_ALL, LC_NUMERIC and LANG ("C" when all are empty).
//   - On Windows the user's regional setting decides (for the window on macOS too),
//     read by each front end from its own source (the Windows API or Qt), and passed
//     through UsableDecimalSeparator.
//   - A separator that fails CheckDecimalSeparator is ".".

// What is wrong with `separator` as a decimal separator, or "" when it will do. It
// must be non-empty, must not start with a digit, a sign, 'E', 'e' or a blank (the
// number grammar could not tell it apart), and must not hold a tab, CR, LF or NUL
// (it would split the output's fields or lines).
std::string CheckDecimalSeparator(std::string_view separator);

// `separator` when it passes CheckDecimalSeparator, "." otherwise.
std::string UsableDecimalSeparator(std::string_view separator);

// The separator of the locale named `localeName`: a POSIX name
// (language[_Script][_TERRITORY][.codeset][@modifier], "de_DE.UTF-8") or a BCP 47
// tag ("de-DE"), read as Qt reads it: codes in any case, a script's code only as
// written in the standard ("Latn"), the territory's code as two letters or three
// digits; what follows the territory is ignored. A territory or script the language
// has no locale for gives the language's usual separator; "C", "POSIX", "" and a
// name whose language is not known give ".".
std::string DecimalSeparatorOfLocale(std::string_view localeName);

// The name of the locale numbers follow: the first non-empty of the three values of
// LC_ALL, LC_NUMERIC and LANG, or "C".
std::string_view NumericLocaleName(std::string_view lcAll, std::string_view lcNumeric,
                                   std::string_view lang);

// DecimalSeparatorOfLocale of the locale this process's environment names.
std::string DecimalSeparatorFromEnvironment();

}  // namespace calc
