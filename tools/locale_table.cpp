// Writes calc/src/localetable.cpp, calc's table of decimal separators by locale name,
// from the locale data of the Qt this is built with:
//   zavcalc_locale_table > calc/src/localetable.cpp
//
// calc reads a locale name the way QLocale(name) does, without Qt: the codes Qt
// accepts for languages, scripts and territories, and for every language, script and
// territory the decimal separator QLocale gives for them. Most languages use one
// separator wherever they are spoken, so the table holds each language's own and
// only the combinations that differ from it: for a language and territory, from the
// language's; for a language, script and territory, from the language and
// territory's. The answers are asked of QLocale itself, fallbacks and likely
// subtags included, so calc needs no copy of those rules.
#include <QLocale>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

std::string Utf8(const QString& text)
{
    return text.toStdString();
}

// Every code of `length` characters made of `alphabet`, in order.
std::vector<QString> AllCodes(const QString& alphabet, int length)
{
    std::vector<QString> codes{QString()};
    for (int i = 0; i < length; ++i) {
        std::vector<QString> longer;
        for (const QString& code : codes)
            for (QChar c : alphabet)
                longer.push_back(code + c);
        codes = std::move(longer);
    }
    return codes;
}

// A C++ string literal of UTF-8 bytes, each non-ASCII byte escaped in octal (three
// digits at most, so a following digit cannot join the escape).
std::string Literal(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\%03o", c);
            out += escaped;
        }
    }
    out += '"';
    return out;
}

// Items separated by ", ", wrapped into lines of `perLine`, each indented by four.
void PrintRows(const std::vector<std::string>& items, std::size_t perLine)
{
    for (std::size_t i = 0; i < items.size(); ++i)
        std::printf("%s%s,%s", i % perLine == 0 ? "    " : " ", items[i].c_str(),
                    i % perLine == perLine - 1 || i + 1 == items.size() ? "\n" : "");
}

std::string Entry(const std::string& code, int id)
{
    return "{\"" + code + "\", " + std::to_string(id) + "}";
}

}  // namespace

int main()
{
    const QString lower = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    const QString upper = lower.toUpper();
    const QString digits = QStringLiteral("0123456789");

    // Language codes (Qt accepts them in any case; we keep them in lower case).
    std::map<std::string, int> languageCodes;
    for (int length : {2, 3})
        for (const QString& code : AllCodes(lower, length))
            if (const QLocale::Language language = QLocale::codeToLanguage(code);
                language != QLocale::AnyLanguage)
                languageCodes[Utf8(code)] = language;

    // Territory codes (any case too; kept in upper case): two letters, three letters or
    // three digits.
    std::map<std::string, int> territoryCodes;
    std::vector<QString> territoryCandidates = AllCodes(upper, 2);
    for (const QString& code : AllCodes(upper, 3))
        territoryCandidates.push_back(code);
    for (const QString& code : AllCodes(digits, 3))
        territoryCandidates.push_back(code);
    for (const QString& code : territoryCandidates)
        if (const QLocale::Territory territory = QLocale::codeToTerritory(code);
            territory != QLocale::AnyTerritory)
            territoryCodes[Utf8(code)] = territory;

    // Script codes, four letters each, in Qt's order (a script's id is its place).
    std::string scriptCodes;
    // Id 0, "any script", has no code of its own here but is "Zzzz" in Qt's list.
    for (int script = 0; script <= QLocale::LastScript; ++script) {
        const std::string code =
            script == QLocale::AnyScript ? "Zzzz" : Utf8(QLocale::scriptToCode(QLocale::Script(script)));
        if (code.size() != 4) {
            std::fprintf(stderr, "script %d has the code \"%s\"\n", script, code.c_str());
            return 1;
        }
        scriptCodes += code;
    }

    std::vector<int> languages;
    for (const auto& [code, language] : languageCodes)
        if (std::find(languages.begin(), languages.end(), language) == languages.end())
            languages.push_back(language);
    std::sort(languages.begin(), languages.end());
    std::vector<int> territories{QLocale::AnyTerritory};
    for (const auto& [code, territory] : territoryCodes)
        if (std::find(territories.begin(), territories.end(), territory) == territories.end())
            territories.push_back(territory);
    std::sort(territories.begin(), territories.end());

    std::vector<std::string> separators;
    const auto separatorIndex = [&](const QString& separator) {
        const std::string text = Utf8(separator);
        const auto found = std::find(separators.begin(), separators.end(), text);
        if (found != separators.end())
            return int(found - separators.begin());
        separators.push_back(text);
        return int(separators.size() - 1);
    };
    separatorIndex(QStringLiteral("."));  // index 0: the C locale's, and unknown names'

    const auto name = [&](int language, int script, int territory) {
        QString text = QLocale::languageToCode(QLocale::Language(language));
        if (script != QLocale::AnyScript)
            text += u'_' + QLocale::scriptToCode(QLocale::Script(script));
        if (territory != QLocale::AnyTerritory)
            text += u'_' + QLocale::territoryToCode(QLocale::Territory(territory));
        return text;
    };
    const auto separatorOf = [&](int language, int script, int territory) {
        return separatorIndex(QLocale(name(language, script, territory)).decimalPoint());
    };

    std::map<int, int> languageSeparator;
    std::vector<std::tuple<int, int, int, int>> exceptions;  // language, script, territory, separator
    for (int language : languages) {
        if (QLocale::codeToLanguage(QLocale::languageToCode(QLocale::Language(language))) != language) {
            std::fprintf(stderr, "language %d does not read back from its code\n", language);
            return 1;
        }
        const int own = separatorOf(language, QLocale::AnyScript, QLocale::AnyTerritory);
        languageSeparator[language] = own;
        std::map<int, int> byTerritory;
        for (int territory : territories) {
            const int separator = separatorOf(language, QLocale::AnyScript, territory);
            byTerritory[territory] = separator;
            if (separator != own)
                exceptions.emplace_back(language, QLocale::AnyScript, territory, separator);
        }
        // A script of the language's own decides wherever it is written; any other is
        // ignored and the territory decides.
        for (int script = 1; script <= QLocale::LastScript; ++script) {
            const int withScript = separatorOf(language, script, QLocale::AnyTerritory);
            if (withScript != own)
                exceptions.emplace_back(language, script, QLocale::AnyTerritory, withScript);
            for (int territory : territories) {
                if (territory == QLocale::AnyTerritory)
                    continue;
                const int expected = withScript != own ? withScript : byTerritory[territory];
                const int separator = separatorOf(language, script, territory);
                if (separator != expected)
                    exceptions.emplace_back(language, script, territory, separator);
            }
        }
    }
    std::sort(exceptions.begin(), exceptions.end());

    std::printf("// Generated by tools/locale_table.cpp from the locale data of Qt %s; do not edit.\n"
                "// Regenerate it when Qt's locale data change (ui/tests/tst_separator.cpp fails then):\n"
                "//   cmake --build build/test --target zavcalc_locale_table\n"
                "//   build/test/tools/zavcalc_locale_table > calc/src/localetable.cpp\n"
                "// clang-format off\n"
                "#include \"localetable.h\"\n\n"
                "namespace calc::locale_table {\n\n",
                qVersion());

    std::vector<std::string> items;
    for (const std::string& separator : separators)
        items.push_back(Literal(separator));
    std::printf("const std::string_view kSeparators[] = {\n");
    PrintRows(items, 8);
    std::printf("};\nconst std::size_t kSeparatorCount = std::size(kSeparators);\n\n");

    items.clear();
    for (const auto& [code, language] : languageCodes)
        items.push_back(Entry(code, language));
    std::printf("const CodeEntry kLanguageCodes[] = {\n");
    PrintRows(items, 8);
    std::printf("};\nconst std::size_t kLanguageCodeCount = std::size(kLanguageCodes);\n\n");

    items.clear();
    for (const auto& [code, territory] : territoryCodes)
        items.push_back(Entry(code, territory));
    std::printf("const CodeEntry kTerritoryCodes[] = {\n");
    PrintRows(items, 8);
    std::printf("};\nconst std::size_t kTerritoryCodeCount = std::size(kTerritoryCodes);\n\n");

    std::printf("const std::string_view kScriptCodes =");
    for (std::size_t i = 0; i < scriptCodes.size(); i += 64)
        std::printf("\n    \"%s\"", scriptCodes.substr(i, 64).c_str());
    std::printf(";\n\n");

    items.clear();
    for (const auto& [language, separator] : languageSeparator)
        items.push_back("{" + std::to_string(language) + ", " + std::to_string(separator) + "}");
    std::printf("const LanguageSeparator kLanguageSeparators[] = {\n");
    PrintRows(items, 10);
    std::printf("};\nconst std::size_t kLanguageSeparatorCount = std::size(kLanguageSeparators);\n\n");

    std::printf("const Exception kExceptions[] = {\n");
    for (const auto& [language, script, territory, separator] : exceptions)
        std::printf("    {%d, %d, %d, %d},  // %s\n", language, script, territory, separator,
                    Utf8(name(language, script, territory)).c_str());
    std::printf("};\nconst std::size_t kExceptionCount = std::size(kExceptions);\n\n"
                "}  // namespace calc::locale_table\n");
    return 0;
}
