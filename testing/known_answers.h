// Reads testing/known_answers.tsv, the one table of known answers that the library
// tests, the window tests and the command-line tool's tests all check against.
// The file's own header describes its format.
#pragma once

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
    std::string where() const { return "known_answers.tsv:" + std::to_string(line) + " (" + name + ")"; }
};

inline std::vector<std::string> splitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::string::size_type start = 0;
    for (;;) {
        const auto tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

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
        const std::vector<std::string> fields = splitTabs(text);
        Case c;
        c.line = number;
        c.name = fields[0];
        std::size_t i = 1;
        for (; i < fields.size() && fields[i] != "=>"; ++i)
            c.command.push_back(fields[i]);
        if (i == fields.size())
            throw std::runtime_error(path + ":" + std::to_string(number) + ": no \"=>\"");
        c.expected.assign(fields.begin() + static_cast<std::ptrdiff_t>(i) + 1, fields.end());
        const bool shapeOk =
            (c.isConvert() && c.command.size() >= 2 && c.command.size() == (c.command[1] == "dms" ? 10u : 8u) &&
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
