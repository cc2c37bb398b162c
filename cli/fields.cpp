#include "fields.h"

#include <algorithm>
#include <cstring>

namespace cli {

std::size_t LabelStart(std::span<const std::string_view> fields)
{
    std::size_t k = 1;
    while (k < fields.size() && (fields[k].empty() || fields[k].front() != '#'))
        ++k;
    return std::min(k, fields.size());
}

void SetFields(std::span<const std::string_view> fields, Line& line)
{
    const std::size_t k = LabelStart(fields);
    line.fields.assign(fields.begin(), fields.begin() + static_cast<std::ptrdiff_t>(k));
    line.label.assign(fields.begin() + static_cast<std::ptrdiff_t>(k), fields.end());
}

void SplitText(std::string_view text, Line& line)
{
    line.clear();
    line.raw = text;
    std::vector<std::string_view>& f = line.fields;
    // An invisible tab at the end of a blank-separated line does not make it a
    // tab-separated one: a tab counts only when something other than blanks and tabs
    // follows it.
    const auto* tab = static_cast<const char*>(std::memchr(text.data(), '\t', text.size()));
    const std::size_t firstTab = tab ? static_cast<std::size_t>(tab - text.data()) : text.size();
    if (firstTab < text.size() && text.find_first_not_of(" \t", firstTab) != std::string_view::npos) {
        // Inside a tab-separated line every field counts, blanks and the empty ones
        // at its end included.
        std::size_t start = 0;
        for (;;) {
            const std::size_t next = text.find('\t', start);
            if (next == std::string_view::npos) {
                f.push_back(text.substr(start));
                break;
            }
            f.push_back(text.substr(start, next - start));
            start = next + 1;
        }
    } else {
        // Fields at runs of blanks, up to the trailing tabs if any. Each runs to the
        // next blank: memchr finds it faster than a loop over its bytes.
        const char* p = text.data();
        const char* const end = p + firstTab;
        while (p < end) {
            if (*p == ' ') {
                ++p;
                continue;
            }
            const void* blank = std::memchr(p, ' ', static_cast<std::size_t>(end - p));
            const char* const fieldEnd = blank ? static_cast<const char*>(blank) : end;
            f.emplace_back(p, static_cast<std::size_t>(fieldEnd - p));
            p = fieldEnd;
        }
    }
    const std::size_t k = LabelStart(f);
    line.label.assign(f.begin() + static_cast<std::ptrdiff_t>(k), f.end());
    f.resize(k);
}

CsvSplitter::Result CsvSplitter::split(std::string_view record, char delimiter, Line& line, std::string& problem)
{
    line.clear();
    cells_.clear();
    quoted_.clear();
    std::size_t used = 0;  // unquoted_ buffers in use in this record
    std::size_t i = 0;
    const std::size_t n = record.size();
    for (bool more = true; more;) {
        if (i < n && record[i] == '"') {
            const std::size_t start = ++i;
            bool doubled = false;
            for (;;) {
                const std::size_t q = record.find('"', i);
                if (q == std::string_view::npos) {
                    problem = "a quoted CSV field is not closed";
                    return Result::malformed;
                }
                if (q + 1 < n && record[q + 1] == '"') {
                    doubled = true;
                    i = q + 2;
                    continue;
                }
                i = q + 1;
                break;
            }
            std::string_view inner = record.substr(start, i - 1 - start);
            if (doubled) {
                if (used == unquoted_.size())
                    unquoted_.emplace_back();
                std::string& buffer = unquoted_[used++];
                buffer.clear();
                for (std::size_t k = 0; k < inner.size(); ++k) {
                    buffer += inner[k];
                    if (inner[k] == '"')
                        ++k;  // the second quote of the pair
                }
                inner = buffer;
            }
            cells_.push_back(inner);
            quoted_.push_back(true);
            if (i == n) {
                more = false;
            } else if (record[i] != delimiter) {
                problem = "text after the closing quote of a CSV field";
                return Result::malformed;
            } else {
                ++i;
            }
        } else {
            const std::size_t next = record.find(delimiter, i);
            const std::size_t end = next == std::string_view::npos ? n : next;
            const std::string_view field = record.substr(i, end - i);
            if (field.find('"') != std::string_view::npos) {
                problem = "a quote inside an unquoted CSV field";
                return Result::malformed;
            }
            cells_.push_back(field);
            quoted_.push_back(false);
            more = next != std::string_view::npos;
            i = next + 1;
        }
    }

    // A spreadsheet pads a short row with empty cells: they are not fields.
    const auto padding = [this](std::size_t k) { return cells_[k].empty() && !quoted_[k]; };
    std::size_t n2 = cells_.size();
    while (n2 > 0 && padding(n2 - 1))
        --n2;
    if (n2 == 0)
        return Result::blank;
    // So does the padding between the command and a label.
    const std::size_t label = LabelStart(std::span(cells_).first(n2));
    std::size_t end = label;
    while (end > 1 && padding(end - 1))
        --end;
    line.fields.assign(cells_.begin(), cells_.begin() + static_cast<std::ptrdiff_t>(end));
    line.label.assign(cells_.begin() + static_cast<std::ptrdiff_t>(label),
                      cells_.begin() + static_cast<std::ptrdiff_t>(n2));
    return Result::ok;
}

void AppendCsvField(std::string& out, std::string_view text, char delimiter)
{
    const char special[] = {delimiter, '"', '\r', '\n'};
    if (text.find_first_of(std::string_view(special, 4)) == std::string_view::npos) {
        out.append(text);
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace cli
