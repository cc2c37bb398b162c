/*
 * Appends text of any bytes to JSON or XML output, keeping the result well-formed UTF-8. Both
 * writers copy runs of plain ASCII whole and decode a character where a run stops, then escape,
 * replace or copy it. The validity check walks the text with the same decoder.
 */
#include "places/text.h"

#include "zavcalc/utf8.h"

namespace places {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
constexpr char kHex[] = "0123456789abcdef";

// Printable ASCII that needs no escape in either format.
bool plainAscii(unsigned char c, bool xml)
{
    // Bytes from 0x80 up are refused as well, which sends multibyte characters to the decoder.
    if (c < 0x20 || c >= 0x7F)
        return false;
    if (xml)
        return c != '&' && c != '<' && c != '>' && c != '"';
    return c != '"' && c != '\\';
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text)
{
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t run = i;
        while (run < text.size() && plainAscii(static_cast<unsigned char>(text[run]), false))
            ++run;
        out.append(text.substr(i, run - i));
        i = run;
        if (i == text.size())
            break;
        const utf8::Character ch = utf8::DecodeAt(text, i);
        // Length 0 means malformed UTF-8. Moving on by a single byte lets decoding resume at the
        // next valid character; a cut E6 9D gives two replacements.
        if (ch.length == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        const char32_t c = ch.code;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out.append(text.substr(i, ch.length));
        }
        i += ch.length;
    }
    out += '"';
}

void AppendXmlText(std::string& out, std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t run = i;
        while (run < text.size() && plainAscii(static_cast<unsigned char>(text[run]), true))
            ++run;
        out.append(text.substr(i, run - i));
        i = run;
        if (i == text.size())
            break;
        const utf8::Character ch = utf8::DecodeAt(text, i);
        if (ch.length == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        switch (ch.code) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        // A literal carriage return would be read back as a line feed by an XML parser.
        case '\r':
            out += "&#13;";
            break;
        case '\t':
        case '\n':
            out += static_cast<char>(ch.code);
            break;
        default:
            // These decode properly but XML 1.0 does not allow them, even as character references.
            if (ch.code < 0x20 || ch.code == 0xFFFE || ch.code == 0xFFFF)
                out += kReplacement;
            else
                out.append(text.substr(i, ch.length));
        }
        i += ch.length;
    }
}

bool IsValidUtf8(std::string_view text)
{
    // An empty text counts as valid.
    for (std::size_t i = 0; i < text.size();) {
        const utf8::Character ch = utf8::DecodeAt(text, i);
        if (ch.length == 0)
            return false;
        i += ch.length;
    }
    return true;
}

}  // namespace places
