// Tab-separated fields: the tool's batch lines, the table of known answers and the
// model's driver protocol all split their lines this one way.
//
// Every tab separates, so empty fields and blanks are kept exactly as written, and a
// line without a tab is one field ("" is one empty field).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Calls `field(std::string_view)` for each field of `line`, in order. The views point
// into `line`.
template <class Field>
void ForEachTabField(std::string_view line, Field&& field)
{
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            field(line.substr(start));
            return;
        }
        field(line.substr(start, tab - start));
        start = tab + 1;
    }
}

// The fields of `line` as strings of their own.
inline std::vector<std::string> SplitTabs(std::string_view line)
{
    std::vector<std::string> fields;
    ForEachTabField(line, [&](std::string_view f) { fields.emplace_back(f); });
    return fields;
}

}  // namespace cli
