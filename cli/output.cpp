#include "output.h"

#include <cstring>
#include <iterator>

namespace cli {

namespace {

constexpr const char* kColumns[] = {"LAT", "LON", "LATD", "LATM", "LATS", "LATH", "LOND", "LONM", "LONS", "LONH"};
constexpr const char* kCompareColumns[] = {"TRUE_LAT", "TRUE_LON", "OFF_BY_M"};
constexpr const char* kLabelColumn = "LABEL";

// n bytes from `from` to `to`, for the short texts of a result (a letter, two
// digits, "185024.4896") without a call into the C library for each: two
// overlapping copies of a fixed size cover every length in their range.
inline void copyShort(char* to, const char* from, std::size_t n)
{
    if (n >= 8 && n <= 16) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n >= 2 && n < 4) {
        std::memcpy(to, from, 2);
        std::memcpy(to + n - 2, from + n - 2, 2);
    } else if (n == 1) {
        *to = *from;
    } else if (n > 16) {
        std::memcpy(to, from, n);
    }
}

}  // namespace

void AppendJoined(std::string& out, std::initializer_list<const std::string*> texts, char separator)
{
    std::size_t total = texts.size() - 1;
    for (const std::string* t : texts)
        total += t->size();
    const std::size_t at = out.size();
    out.resize(at + total);
    char* p = out.data() + at;
    bool first = true;
    for (const std::string* t : texts) {
        if (!first)
            *p++ = separator;
        first = false;
        copyShort(p, t->data(), t->size());
        p += t->size();
    }
}

void AppendHeader(std::string& out, char separator, bool compare)
{
    bool first = true;
    const auto column = [&](const char* name) {
        if (!first)
            out += separator;
        first = false;
        out += name;
    };
    for (const char* name : kColumns)
        column(name);
    if (compare)
        for (const char* name : kCompareColumns)
            column(name);
    column(kLabelColumn);
}

std::size_t ColumnsBeforeLabel(bool compare)
{
    return std::size(kColumns) + (compare ? std::size(kCompareColumns) : 0);
}

}  // namespace cli
