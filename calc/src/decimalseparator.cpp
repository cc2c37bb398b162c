// The decimal separator from a locale's name: the name read as Qt's QLocale reads it,
// the separator from the table Qt's own locale data made (localetable.cpp).
#include "zavcalc/numberformat.h"

#include "localetable.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <tuple>

namespace calc {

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

std::string UsableDecimalSeparator(std::string_view separator)
{
    return CheckDecimalSeparator(separator).empty() ? std::string(separator) : std::string(".");
}

namespace {

using namespace locale_table;

// A locale name's parts, as ids of the table; 0 where the name has none (or one the
// table does not know).
struct LocaleId {
    std::uint16_t language = 0, script = 0, territory = 0;
};

std::string Cased(std::string_view text, bool upper)
{
    std::string out(text);
    for (char& c : out) {
        if (upper && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (!upper && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::uint16_t FindCode(const CodeEntry* begin, std::size_t count, const std::string& code)
{
    const CodeEntry* end = begin + count;
    const CodeEntry* found = std::lower_bound(
        begin, end, code, [](const CodeEntry& entry, const std::string& c) { return entry.code < c; });
    return found != end && found->code == code ? found->id : 0;
}

// Whether `tag` is one of the table's script codes, spelt exactly (a capital and
// three small letters); its id then. Id 0 ("Zzzz", no particular script) is one too.
std::optional<std::uint16_t> ScriptId(std::string_view tag)
{
    if (tag.size() != 4)
        return std::nullopt;
    // Only the first occurrence counts, and only where a code starts: "dlmA" inside
    // "AdlmAhom" is no script.
    const std::size_t at = kScriptCodes.find(tag);
    if (at == std::string_view::npos || at % 4 != 0)
        return std::nullopt;
    return static_cast<std::uint16_t>(at / 4);
}

// language[{_-.@}Script][{_-.@}TERRITORY][{_-.@}anything]: POSIX names
// ("de_DE.UTF-8", "sr_RS@latin") and BCP 47 tags ("de-DE", "zh-Hant-TW") alike. The
// part after the language is the script when it is a script's code, else the
// territory; a codeset, a modifier or anything else after that is not read. A part
// that is no known code counts as absent; a name whose language is no known code
// ("C", "POSIX", "C.UTF-8", "") is the C locale.
LocaleId ParseLocaleName(std::string_view name)
{
    std::string_view parts[3];
    for (std::string_view& part : parts) {
        const std::size_t end = name.find_first_of("_-.@");
        part = name.substr(0, end);
        name = end == std::string_view::npos ? std::string_view() : name.substr(end + 1);
    }
    LocaleId id;
    id.language = FindCode(kLanguageCodes, kLanguageCodeCount, Cased(parts[0], false));
    std::string_view territory = parts[1];
    if (const auto script = ScriptId(parts[1])) {
        id.script = *script;
        territory = parts[2];
    }
    id.territory = FindCode(kTerritoryCodes, kTerritoryCodeCount, Cased(territory, true));
    return id;
}

const Exception* FindException(std::uint16_t language, std::uint16_t script, std::uint16_t territory)
{
    const Exception* end = kExceptions + kExceptionCount;
    const auto key = [](const Exception& e) { return std::tie(e.language, e.script, e.territory); };
    const Exception probe{language, script, territory, 0};
    const Exception* found = std::lower_bound(
        kExceptions, end, probe, [&](const Exception& a, const Exception& b) { return key(a) < key(b); });
    return found != end && key(*found) == key(probe) ? found : nullptr;
}

}  // namespace

std::string DecimalSeparatorOfLocale(std::string_view localeName)
{
    const LocaleId id = ParseLocaleName(localeName);
    if (id.language == 0)
        return ".";  // the C locale
    // The most particular entry first: language, script and territory; then a script
    // the language is written in, which decides wherever it is used; then the
    // territory; then the language's own separator.
    const Exception* exception = nullptr;
    if (id.script != 0 && id.territory != 0)
        exception = FindException(id.language, id.script, id.territory);
    if (!exception && id.script != 0)
        exception = FindException(id.language, id.script, 0);
    if (!exception && id.territory != 0)
        exception = FindException(id.language, 0, id.territory);
    std::size_t separator = 0;
    if (exception) {
        separator = exception->separator;
    } else {
        const LanguageSeparator* end = kLanguageSeparators + kLanguageSeparatorCount;
        const LanguageSeparator* found = std::lower_bound(
            kLanguageSeparators, end, id.language,
            [](const LanguageSeparator& entry, std::uint16_t language) { return entry.language < language; });
        if (found != end && found->language == id.language)
            separator = found->separator;
    }
    return UsableDecimalSeparator(kSeparators[separator < kSeparatorCount ? separator : 0]);
}

std::string_view NumericLocaleName(std::string_view lcAll, std::string_view lcNumeric, std::string_view lang)
{
    for (const std::string_view name : {lcAll, lcNumeric, lang})
        if (!name.empty())
            return name;
    return "C";
}

std::string DecimalSeparatorFromEnvironment()
{
    const auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string_view(value ? value : "");
    };
    return DecimalSeparatorOfLocale(
        NumericLocaleName(variable("LC_ALL"), variable("LC_NUMERIC"), variable("LANG")));
}

}  // namespace calc
