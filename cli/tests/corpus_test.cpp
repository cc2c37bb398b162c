// Generated commands through the line processor, in every form a line can take,
// against the library called directly.
#include "batch.h"
#include "generated_cases.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// Blank-separated form, where the fields allow it (no blanks in them, none empty).
bool blankSplittable(const std::vector<std::string>& fields)
{
    // An empty field would vanish between blanks and a field holding a blank would become two, so
    // either one rules this form out.
    for (const std::string& f : fields)
        if (f.empty() || f.find(' ') != std::string::npos)
            return false;
    return true;
}

// One to three blanks go before each field, the first included, so the line also starts with
// blanks.
std::string joinBlanks(const std::vector<std::string>& fields, std::mt19937& rng)
{
    std::string line;
    for (const std::string& f : fields)
        line += std::string(1 + rng() % 3, ' ') + f;
    return line;
}

class GeneratedCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(GeneratedCorpus, ToolGivesTheLibrarysTexts)
{
    const std::string separator = GetParam();
    constexpr int kLines = 20000;
    generated::CaseGenerator generate(20240611, separator);
    generated::LibraryCalls library(separator);
    cli::LineProcessor mixed({calc::NumberFormat{separator}, false});
    cli::LineProcessor csv({calc::NumberFormat{separator}, true});
    // The forms draw from a generator of their own with a fixed seed, so a given case number takes
    // the same form on each run.
    std::mt19937 form(7);

    int failures = 0, offsets = 0, blankForms = 0, mismatches = 0;
    // Ten mismatches end the loop, which keeps a general failure from printing thousands of cases.
    for (int i = 0; i < kLines && mismatches < 10; ++i) {
        const std::vector<std::string> fields = generate.next();
        const generated::Answer a = library.answer(fields);
        failures += a.failed;
        offsets += fields[0] == "offset";

        // The same command as tab-separated text, blank-separated text or arguments.
        cli::LineResult got;
        std::string shown;
        // Values 2 and 3 take the tab form, and so does 0 when the fields can't be split at
        // blanks.
        const unsigned how = form() % 4;
        if (how == 0 && blankSplittable(fields)) {
            shown = joinBlanks(fields, form);
            // A carriage return ends about half of these lines and must not change the answer.
            got = mixed.process(shown + (form() % 2 ? "\r" : ""));
            ++blankForms;
        } else if (how == 1) {
            const std::vector<std::string_view> views(fields.begin(), fields.end());
            shown = "arguments " + generated::joinTabs(fields);
            got = mixed.processFields(views);
        } else {
            shown = generated::joinTabs(fields);
            got = mixed.process(shown);
        }
        // CSV rows sometimes padded with empty cells, as a spreadsheet pads a short row.
        const std::string csvLine = generated::joinCsv(fields) + std::string(form() % 3 == 0 ? form() % 4 : 0, ',');
        const cli::LineResult gotCsv = csv.process(csvLine);

        // Success needs the exact joined texts. Failure needs the tool's form of the error,
        // unquoted first for CSV, plus the library's own message in errorBoxText.
        const auto right = [&](const cli::LineResult& r, bool inCsv) {
            if (r.failed() != a.failed)
                return false;
            if (!a.failed)
                return r.text == (inCsv ? generated::joinCsv(a.texts) : generated::joinTabs(a.texts));
            return generated::isToolError(inCsv ? generated::csvUnquoted(r.text) : r.text, a) &&
                   r.errorBoxText == a.error;
        };
        if (!right(got, false) || !right(gotCsv, true)) {
            ++mismatches;
            ADD_FAILURE() << "case " << i << ": " << shown << "\n  tool:    " << got.text << "\n  library: "
                          << (a.failed ? a.error : generated::joinTabs(a.texts)) << "\n  CSV in:  " << csvLine
                          << "\n  tool:    " << gotCsv.text << "\n  held by line " << a.heldBy;
        }
    }
    // The corpus covers both outcomes, both commands and the blank form in bulk.
    EXPECT_GT(failures, kLines / 10);
    // With 20000 lines these limits ask for 2001 to 17999 failures, at least 6667 offsets and at
    // least 1001 blank forms.
    EXPECT_LT(failures, kLines * 9 / 10);
    EXPECT_GT(offsets, kLines / 3);
    EXPECT_GT(blankForms, kLines / 20);
}

INSTANTIATE_TEST_SUITE_P(Separators, GeneratedCorpus, ::testing::Values(".", ",", "\xd9\xab"),
                         [](const auto& info) {
                             // A separator can't be part of a test name, so the index picks a
                             // word; the order must match Values above.
                             return std::string(info.index == 0 ? "FullStop" : info.index == 1 ? "Comma" : "ArabicDecimal");
                         });

}  // namespace
