// calc's copy of the locale data the decimal separator needs: which codes name a
// language, a script or a territory, and the separator of each combination. Made by
// tools/locale_table.cpp from Qt's locale data (localetable.cpp says how); read by
// decimalseparator.cpp only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace calc::locale_table {

// Ids are Qt's enumeration values; 0 is "any" (no language: the C locale).
struct CodeEntry {
    std::string_view code;
    std::uint16_t id;
};

struct LanguageSeparator {
    std::uint16_t language;
    std::uint8_t separator;  // index into kSeparators
};

// A combination whose separator is not the one the lookup would otherwise give: see
// DecimalSeparatorOfLocale in decimalseparator.cpp for the order of the lookup.
struct Exception {
    std::uint16_t language, script, territory;
    std::uint8_t separator;  // index into kSeparators
};

extern const std::string_view kSeparators[];  // [0] is "."
extern const std::size_t kSeparatorCount;
extern const CodeEntry kLanguageCodes[];  // sorted by code, lower case
extern const std::size_t kLanguageCodeCount;
extern const CodeEntry kTerritoryCodes[];  // sorted by code, upper case
extern const std::size_t kTerritoryCodeCount;
extern const std::string_view kScriptCodes;  // four letters per script, by id from 0
extern const LanguageSeparator kLanguageSeparators[];  // sorted by language
extern const std::size_t kLanguageSeparatorCount;
extern const Exception kExceptions[];  // sorted by language, script, territory
extern const std::size_t kExceptionCount;

}  // namespace calc::locale_table
