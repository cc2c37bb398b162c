// Reads testing/known_answers.tsv, the one table of known answers that the library
// tests, the window tests and the command-line tool's tests all check against.
// The file's own header describes its format.
#pragma once

#include "tabsplit.h"

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace known_answers {

struct Case {
    int line = 0;                         // line number in the file, for messages
    std::string name;
    std::vector<std::string> command;     // "convert", "dms", "51", ... as the tool takes them
    std::vector<std::string> expected;    // result texts, or one "ERROR: message"

    bool isConvert() const { return !command.empty() && command[0] == "convert"; }
    bool isOffset() const { return !command.empty() && command[0] == "offset"; }
    bool expectsError() const { return expected.size() == 1 && expected[0].rfind("ERROR: ", 0) == 0; }
    std::string errorMessage() const { return expected[0].substr(7); }
    // The command as the tool takes it for the same meaning. The window compares a
    // picker's text with "N", "S" or "W" as it is, so "n" is south and " W" east
    // there; the tool reads lower case as capitals and refuses other texts. Each
    // picker text is written here as the letter the window reads it as; the pickers'
    // blank items ("" and " "), which both read alike, stay.
    std::vector<std::string> toolCommand() const
    {
        std::vector<std::string> tool = command;
        const auto letter = [](std::string& text, const char* kept, const char* otherwise) {
            if (!text.empty() && text != " ")
                text = text == kept ? kept : otherwise;
        };
        if (isConvert()) {
            const bool dms = command[1] == "dms";
            letter(tool[dms ? 5 : 4], "N", "S");
            letter(tool[dms ? 9 : 7], "W", "E");
        } else if (isOffset() && tool.size() == 5) {
            letter(tool[4], "S", "N");
        }
        return tool;
    }
    std::string where() const { return "known_answers.tsv:" + std::to_string(line) + " (" + name + ")"; }
};

// Every case in file order. Throws std::runtime_error on a file that cannot be read
// or a line that does not have the shape the header describes, so a broken table
// fails loudly instead of testing nothing.
inline std::vector<Case> load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::vector<Case> cases;
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        if (text.empty() || text[0] == '#')
            continue;
        const std::vector<std::string> fields = tabsplit::Split(text);
        Case c;
        c.line = number;
        c.name = fields[0];
        std::size_t i = 1;
        for (; i < fields.size() && fields[i] != "=>"; ++i)
            c.command.push_back(fields[i]);
        if (i == fields.size())
            throw std::runtime_error(path + ":" + std::to_string(number) + ": no \"=>\"");
        c.expected.assign(fields.begin() + static_cast<std::ptrdiff_t>(i) + 1, fields.end());
        // A convert line's field count depends on its style, so the style is looked at
        // only once the line is known to have one.
        const std::size_t convertFields = c.command.size() < 2       ? 0
                                          : c.command[1] == "dms" ? 10
                                          : c.command[1] == "dm"  ? 8
                                                                  : 0;
        const bool shapeOk =
            (c.isConvert() && convertFields != 0 && c.command.size() == convertFields &&
             (c.expectsError() || c.expected.size() == 2)) ||
            (c.isOffset() && c.command.size() == 5 && (c.expectsError() || c.expected.size() == 10));
        if (!shapeOk)
            throw std::runtime_error(path + ":" + std::to_string(number) + ": malformed case");
        cases.push_back(std::move(c));
    }
    if (cases.empty())
        throw std::runtime_error(path + ": no cases");
    return cases;
}

}  // namespace known_answers
