// Tab-separated fields for the test tooling (the table of known answers, the model's
// driver protocol). Written apart from the tool's own splitter, so that a splitting
// fault in the tool cannot hide itself by agreeing with the tests.
//
// Every tab separates, so empty fields and blanks are kept exactly as written, and a
// line without a tab is one field ("" is one empty field).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tabsplit {

inline std::vector<std::string> Split(std::string_view line)
{
    std::vector<std::string> fields(1);
    for (const char c : line) {
        if (c == '\t')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

}  // namespace tabsplit
