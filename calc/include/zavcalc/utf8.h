// UTF-8, read one character at a time: the paste reader's decoding, and the tool's
// cutting and escaping of the texts it quotes, walk bytes by these rules.
#pragma once

#include <cstddef>
#include <string_view>

namespace utf8 {

// Whether a byte continues a character (10xxxxxx).
constexpr bool IsContinuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// One character: its code point and its length in bytes.
struct Character {
    char32_t code = 0;
    std::size_t length = 0;  // 0: the bytes there are not a well-formed character
};

// The character starting at byte `at` of `text`. Not well-formed: a stray
// continuation byte, a lead byte without its continuations, a longer form than the
// code point needs, a surrogate, or a code point past U+10FFFF.
constexpr Character DecodeAt(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return {lead, 1};
    std::size_t length = 0;
    char32_t code = 0;
    char32_t least = 0;  // the smallest code point that needs this length
    if ((lead & 0xE0) == 0xC0)
        length = 2, code = lead & 0x1F, least = 0x80;
    else if ((lead & 0xF0) == 0xE0)
        length = 3, code = lead & 0x0F, least = 0x800;
    else if ((lead & 0xF8) == 0xF0)
        length = 4, code = lead & 0x07, least = 0x10000;
    else
        return {};
    if (text.size() - at < length)
        return {};
    for (std::size_t k = 1; k < length; ++k) {
        if (!IsContinuation(text[at + k]))
            return {};
        code = (code << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return {};
    return {code, length};
}

// Where to cut `text` at or before byte `at` without splitting a character: `at`
// backed up over at most three continuation bytes to a character's start (left as it
// is when none is found, in a text that is not UTF-8).
constexpr std::size_t CutBefore(std::string_view text, std::size_t at)
{
    if (at >= text.size())
        return text.size();
    std::size_t back = at;
    while (back > 0 && back + 3 > at && IsContinuation(text[back]))
        --back;
    return IsContinuation(text[back]) ? at : back;
}

// Whether a C1 control character, U+0080..U+009F (C2 80..C2 9F), starts at byte `at`.
constexpr bool IsC1ControlAt(std::string_view text, std::size_t at)
{
    return static_cast<unsigned char>(text[at]) == 0xC2 && at + 1 < text.size() &&
           static_cast<unsigned char>(text[at + 1]) >= 0x80 && static_cast<unsigned char>(text[at + 1]) <= 0x9F;
}

}  // namespace utf8
