/*
 * Helpers that word the messages for a bad input line, holding no state between calls. Each hint
 * is either empty or a tail starting with its own punctuation, so it can be appended to a message
 * unconditionally. Quoting shortens text but leaves control characters to the escaping function.
 */
#include "diagnosis.h"

#include "zavcalc/utf8.h"

#include <algorithm>

namespace cli {

std::string EscapeControls(std::string_view text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    const auto escape = [&](unsigned char c) {
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            escape(c);
        } else if (utf8::IsC1ControlAt(text, i)) {
            // This control takes two bytes in UTF-8, so both are escaped and ++i steps over the
            // second.
            escape(c);
            escape(static_cast<unsigned char>(text[++i]));
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string Quoted(std::string_view text)
{
    constexpr std::size_t kShown = 40;
    // Never inside a character, so a message stays valid UTF-8 when the text was.
    const std::size_t cut = utf8::CutBefore(text, kShown);
    std::string q = "'";
    q.append(text.substr(0, cut));
    if (cut < text.size())
        q += "...";
    q += '\'';
    return q;
}

// Reads the delimiter off an unsplit first field: "convert;dms" gives the word "convert" and ';'.
std::string DelimiterHint(std::string_view command, bool csv, char delimiter)
{
    const std::size_t at = command.find_first_of(";,");
    if (at == std::string_view::npos)
        return {};
    const std::string_view word = command.substr(0, at);
    if (word != "convert" && word != "offset" && word != "degrees")
        return {};
    const char used = command[at];
    if (csv && used == delimiter)
        return {};
    return std::string("; for CSV with '") + used + "' between fields use --delimiter '" + used + "'";
}

// Tests only the first character after blanks and signs, so "-.5" and "5x" both pass.
bool LooksLikeNumber(std::string_view field)
{
    const std::size_t at = field.find_first_not_of(" +-");
    return at != std::string_view::npos &&
           ((field[at] >= '0' && field[at] <= '9') || field[at] == '.' || field[at] == ',');
}

std::string ExtraFieldHint(std::span<const std::string_view> fields, std::size_t most)
{
    if (most >= fields.size())
        return {};
    // Index `most` is the first surplus field; with most = 4 and fields[4] empty, fields[5] is
    // reported as field 6.
    std::size_t k = most;
    while (k < fields.size() && fields[k].empty())
        ++k;
    // All surplus fields are empty, so name the first.
    if (k == fields.size())
        k = most;
    return ": " + Quoted(fields[k]) + ", field " + std::to_string(k + 1) +
           " of the line, does not belong to it; a label starts with '#'";
}

}  // namespace cli
