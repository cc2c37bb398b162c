// The tool's source for the decimal separator: the user's regional setting on
// Windows, the environment elsewhere. calc's rule decides from it
// (zavcalc/numberformat.h), for the window as for the tool.
#include "tool.h"

#include "zavcalc/numberformat.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0600  // GetLocaleInfoEx: Windows Vista and later
#endif
#include <windows.h>
#endif

namespace cli {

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
    return calc::UsableDecimalSeparator(std::string_view(utf8, static_cast<std::size_t>(bytes)));
}

#else

std::string SystemDecimalSeparator()
{
    return calc::DecimalSeparatorFromEnvironment();
}

#endif

}  // namespace cli
