// The decimal separator from a locale's name, and what a separator may be. (The whole
// table is checked against Qt's locale data by ui/tests/tst_separator.cpp.)
#include "zavcalc/numberformat.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

const std::string kArabic = "\xd9\xab";  // U+066B ARABIC DECIMAL SEPARATOR

TEST(DecimalSeparator, OfLocaleNamesAsTheyAreWritten)
{
    struct Case {
        const char* name;
        std::string separator;
    };
    const Case cases[] = {
        // POSIX names with a codeset and a modifier, which say nothing of numbers.
        {"de_DE.UTF-8", ","},
        {"de_DE@euro", ","},
        {"en_DK.UTF-8@euro", ","},
        {"sr_RS@latin", ","},
        {"ru_RU.KOI8-R", ","},
        // The territory decides within a language; the language alone gives its own.
        {"en_US", "."},
        {"en_DK", ","},
        {"de", ","},
        {"de_CH", "."},
        {"de_LI", "."},
        {"it_CH", "."},
        {"fr_CH", ","},
        {"es_ES", ","},
        {"es_MX", "."},
        {"es_419", "."},
        {"pt_BR", ","},
        {"ar_EG", kArabic},
        {"ar_MA", ","},
        {"fa_IR", kArabic},
        {"pa_PK", kArabic},
        // A territory the language has no locale in gives the language's own.
        {"de_XX", ","},
        {"de_US", ","},
        // A script of the language decides; one it is not written in is ignored.
        {"uz_UZ", ","},
        {"uz_AF", kArabic},
        {"uz_Arab", kArabic},
        {"pa_Guru_PK", "."},
        {"az_IR", "."},
        {"az_Latn_IR", ","},
        {"en_Latn_DK", ","},
        {"en_Cyrl_DK", ","},
        // A script's code only as the standard writes it, and whole: "latn", "dlmA" and
        // "AdlmAhom" (from a list of codes) are read as territories, unknown ones, so
        // English's own. "Zzzz" is a script's code: no particular script.
        {"en_latn_DK", "."},
        {"en_dlmA_DK", "."},
        {"en_AdlmAhom_DK", "."},
        {"en_Zzzz_DK", ","},
        // BCP 47 tags from a browser, other part separators, codes in any case.
        {"de-DE", ","},
        {"zh-Hant-TW", "."},
        {"en-dk", ","},
        {"en.DK", ","},
        {"en@DK", ","},
        {"DE_de", ","},
        // Three-letter and legacy language codes.
        {"deu", ","},
        {"ger_DE", ","},
        {"no_NO", ","},
        {"iw_IL", "."},
        // Only the first part after the language may be a territory; a part that is not
        // letters and digits ends the name.
        {"de_DE_CH", ","},
        {"en_US_DK", "."},
        {"en__DK", "."},
        {"en_DK!", "."},
        // No locale at all: the C locale's full stop.
        {"C", "."},
        {"c", "."},
        {"C.UTF-8", "."},
        {"POSIX", "."},
        {"", "."},
        {"xx_YY", "."},
        {"d_DE", "."},
        {"deut_DE", "."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(calc::DecimalSeparatorOfLocale(c.name), c.separator) << '"' << c.name << '"';
}

TEST(DecimalSeparator, LocaleNameIsTheFirstNonEmptyOfLcAllLcNumericLang)
{
    struct Case {
        const char *all, *numeric, *lang, *name;
    };
    const Case cases[] = {
        {"fr_FR", "de_DE", "nl_NL", "fr_FR"},
        {"", "de_DE", "nl_NL", "de_DE"},
        {"", "", "nl_NL", "nl_NL"},
        {"C", "de_DE", "nl_NL", "C"},
        {"", "", "", "C"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(calc::NumericLocaleName(c.all, c.numeric, c.lang), c.name)
            << "LC_ALL=" << c.all << " LC_NUMERIC=" << c.numeric << " LANG=" << c.lang;
}

TEST(DecimalSeparator, CheckRefusesWhatTheGrammarOrTheOutputCannotCarry)
{
    for (const std::string& good : {"."s, ","s, kArabic, "\xc2\xb7"s, "'"s, "x"s, ", "s})
        EXPECT_EQ(calc::CheckDecimalSeparator(good), "") << good;
    for (const std::string& bad :
         {""s, "0"s, "1"s, "9"s, "+"s, "-"s, "e"s, "E"s, " ,"s, "\t"s, ",\t"s, ",\n"s, ",\r"s, ".\0"s})
        EXPECT_NE(calc::CheckDecimalSeparator(bad), "") << '"' << bad << '"';
}

TEST(DecimalSeparator, UsableIsTheSeparatorOrAFullStop)
{
    EXPECT_EQ(calc::UsableDecimalSeparator(","), ",");
    EXPECT_EQ(calc::UsableDecimalSeparator(kArabic), kArabic);
    for (const std::string& bad : {""s, "1"s, "-"s, ",\n"s})
        EXPECT_EQ(calc::UsableDecimalSeparator(bad), ".") << '"' << bad << '"';
}

}  // namespace
