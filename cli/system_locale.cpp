// The user's regional decimal separator, found the way the window's Qt finds it, but
// without Qt.
#include "batch.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0600  // GetLocaleInfoEx: Windows Vista and later
#endif
#include <windows.h>
#else
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#endif

namespace cli {

std::string CheckDecimalSeparator(std::string_view separator)
{
    if (separator.empty())
        return "the decimal separator is empty";
    const char first = separator.front();
    if ((first >= '0' && first <= '9') || first == '+' || first == '-' || first == 'e' ||
        first == 'E' || first == ' ')
        return "the decimal separator must not start with a digit, a sign, 'e', 'E' or a blank";
    if (separator.find_first_of(std::string_view("\t\r\n\0", 4)) != std::string_view::npos)
        return "the decimal separator must not hold a tab, a line end or a NUL";
    return {};
}

namespace {

std::string Checked(std::string separator)
{
    // A locale whose separator our number grammar cannot read is not a real one.
    return CheckDecimalSeparator(separator).empty() ? separator : std::string(".");
}

}  // namespace

#ifdef _WIN32

std::string SystemDecimalSeparator()
{
    wchar_t wide[8] = {};
    const int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, wide,
                                  static_cast<int>(sizeof wide / sizeof wide[0]));
    if (n <= 1)
        return ".";
    char utf8[32] = {};
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, n - 1, utf8, sizeof utf8, nullptr, nullptr);
    if (bytes <= 0)
        return ".";
    return Checked(std::string(utf8, static_cast<std::size_t>(bytes)));
}

#else

std::string SystemDecimalSeparator()
{
    const char* name = nullptr;
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            name = value;
            break;
        }
    }
    if (!name || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0)
        return ".";
    const locale_t loc = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr))
        return ".";
    const char* radix = nl_langinfo_l(RADIXCHAR, loc);
    std::string separator = radix && *radix ? radix : ".";
    freelocale(loc);
    return Checked(std::move(separator));
}

#endif

}  // namespace cli
