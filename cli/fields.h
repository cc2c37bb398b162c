// Field syntax of the tool's input lines: tab, blank and CSV splitting, unquoting, and
// the label rule. Nothing here knows the commands.
//
// On a line holding a tab (blanks and tabs at its end aside), fields are split at
// every tab and kept exactly as written; otherwise at runs of blanks. With CSV,
// RFC 4180 fields instead (a quoted field may hold line breaks), and empty unquoted
// cells at the end of the command are a spreadsheet's padding, not fields ("" is an
// empty field).
#pragma once

#include <cstddef>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// One input line (or CSV record), split.
struct Line {
    std::vector<std::string_view> fields;  // the command word and its fields
    std::vector<std::string_view> label;   // the label: its first field starts with '#'
    // A tab or blank line as written, which `fields` and `label` point into: the text
    // of "convert pos" and the label are copied from it as written. Empty for CSV and
    // for the program's arguments.
    std::string_view raw;

    void clear()
    {
        fields.clear();
        label.clear();
        raw = {};
    }
};

// Where the label starts in `fields`: the first field after the command word starting
// with '#', or fields.size() when there is none.
std::size_t LabelStart(std::span<const std::string_view> fields);

// `fields` cut into command and label.
void SetFields(std::span<const std::string_view> fields, Line& line);

// A tab or blank line: not blank, without its line end.
void SplitText(std::string_view text, Line& line);

// CSV records, reusing their buffers from record to record.
class CsvSplitter {
public:
    enum class Result {
        ok,
        blank,      // nothing but empty cells: a blank line
        malformed,  // `problem` says what is wrong
    };

    // The RFC 4180 fields of one record, without its line end. A field starting with a
    // quote runs to the next lone quote, "" standing for one quote inside it, line
    // breaks included. A quote anywhere else, text after a closing quote, or a quote
    // left open at the end make the record malformed.
    Result split(std::string_view record, char delimiter, Line& line, std::string& problem);

private:
    std::vector<std::string_view> cells_;
    std::vector<bool> quoted_;
    std::deque<std::string> unquoted_;  // fields with "" inside; a deque keeps views valid
};

// The text as one CSV field: quoted when it holds the delimiter, a quote or a line end.
void AppendCsvField(std::string& out, std::string_view text, char delimiter);

// Whether a line is blank: nothing but blanks and tabs.
inline bool IsBlankLine(std::string_view line)
{
    if (!line.empty() && line.front() != ' ' && line.front() != '\t')
        return false;  // most lines: decided by their first byte
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace cli
