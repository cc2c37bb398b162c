#include "output.h"

#include <cstring>
#include <iterator>

namespace cli {

namespace {

constexpr const char* kColumns[] = {"LAT", "LON", "LATD", "LATM", "LATS", "LATH", "LOND", "LONM", "LONS", "LONH"};
constexpr const char* kCompareColumns[] = {"TRUE_LAT", "TRUE_LON", "OFF_BY_M"};
constexpr const char* kLabelColumn = "LABEL";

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
        std::memcpy(p, t->data(), t->size());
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
