/*
 * Checks how an error message gets its closing full stop for display: one is appended only when
 * the last character sorts above ".", so a message ending in "." or "!" stays as it is. A table
 * pins the rule at its boundaries, then messages from the library's own exceptions go through the
 * same call.
 */
#include "zavcalc/errors.h"
#include "numtext.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace std::string_literals;

TEST(ErrorBoxText, FullStopOnlyAfterACharacterSortingAboveIt)
{
    struct Case {
        // Strings with a length, not char pointers, so the rows with a NUL are compared whole.
        std::string message, shown;
    };
    const Case cases[] = {
        {"Floating point overflow", "Floating point overflow."},
        {"Already ends.", "Already ends."},
        {"Look out!", "Look out!"},
        {"", ""},
        // Around "." (0x2E) in ASCII: "-", "," and the quote sort below it, "/" and "0" above.
        {"ends in -", "ends in -"},
        {"ends in ,", "ends in ,"},
        {"ends in /", "ends in /."},
        {"ends in 0", "ends in 0."},
        {"trailing blank ", "trailing blank "},
        {"quoted '", "quoted '"},  // 0x27
        // Non-ASCII last characters are above "." whatever their UTF-8 bytes are.
        {"caf\xc3\xa9", "caf\xc3\xa9."},
        {"\xd9\xab", "\xd9\xab."},
        {"half a character \xd9", "half a character \xd9."},
        // A NUL sorts below "."; one inside the message is kept.
        {"ends in NUL\0"s, "ends in NUL\0"s},
        {"NUL\0inside"s, "NUL\0inside."s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(calc::ErrorBoxText(c.message), c.shown) << '"' << c.message << '"';
}

TEST(ErrorBoxText, OfTheLibrarysOwnMessages)
{
    const auto shownFor = [](std::string_view text) {
        try {
            calc::ParseNumber(text);
        } catch (const calc::Exception& e) {
            return calc::ErrorBoxText(e.message());
        }
        // Reached only if the text parses; it equals no expected message, so a wrongly accepted
        // text fails the comparison.
        return "parsed"s;
    };
    EXPECT_EQ(shownFor("abc"), "'abc' is not a valid floating point value.");
    // The literal is split because "\05" would be read as a single octal escape; the s suffix
    // keeps what follows the NUL.
    EXPECT_EQ(shownFor("1\0" "5"s), "'1\0" "5' is not a valid floating point value."s);
    EXPECT_EQ(calc::ErrorBoxText(calc::EOverflow().message()), "Floating point overflow.");
    EXPECT_EQ(calc::ErrorBoxText(calc::EInvalidOp().message()), "Invalid floating point operation.");
}

}  // namespace
