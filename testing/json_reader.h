// A strict JSON reader (RFC 8259) for the tests and fuzz targets of the GeoJSON
// output: the whole text must be one value, valid UTF-8 throughout, with nothing
// the grammar does not allow (no trailing commas, no leading zeros, no bare control
// characters in strings, no duplicate names in an object). It gives the value as a
// tree, objects keeping their members' order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace jsontest {

// One node of the tree. Which members mean something depends on type: boolean for a boolean, text
// for a number or string, items for an array, items with names for an object. The rest keep their
// defaults. A default Value is a JSON null, so the parsers start from a fresh one and set only
// what applies.
struct Value {
    enum class Type { null, boolean, number, string, array, object } type = Type::null;
    bool boolean = false;
    // Keeping a number's spelling means no rounding: 1.50 stays "1.50" and differs from "1.5", so
    // a test can check the digits written.
    std::string text;  // a number as written, or a string's characters (UTF-8)
    std::vector<Value> items;       // an array's items, or an object's members' values
    // Runs parallel to items: names[i] belongs to items[i], so both must grow together. It stays
    // empty for an array.
    std::vector<std::string> names;  // an object's members' names, in order

    // A linear search on exact bytes. On anything but an object names is empty, so the result is
    // null. The pointer refers into items and lasts only until this Value is changed or destroyed.
    const Value* find(std::string_view name) const
    {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return &items[i];
        return nullptr;
    }
    bool isNull() const { return type == Type::null; }
};

// A recursive descent parser with one cursor, at_, shared by all the methods. Each parser starts
// at the first character of its construct and, on success, leaves at_ just past the last one. A
// false return means error_ is already set, and callers simply pass it up.
class Reader {
public:
    // The value, or nothing with error() saying where the text breaks the grammar.
    std::optional<Value> read(std::string_view text)
    {
        // Only a view is kept, so the caller's text must outlive the call. Resetting the other
        // state lets one Reader be used again, even after a failure that left depth_ raised.
        text_ = text;
        at_ = 0;
        error_.clear();
        depth_ = 0;
        Value v;
        blanks();
        if (!value(v))
            return std::nullopt;
        blanks();
        // The parsers stop where their construct ends, so leftovers are caught here: in "01" the
        // number is just the 0, and the 1 is refused as text after the value.
        if (at_ != text_.size())
            return fail("text after the value");
        return v;
    }
    const std::string& error() const { return error_; }

private:
    // The first message wins, because it is set deepest in the recursion and at the place of the
    // break. Later, more general messages from callers leave it alone.
    std::nullopt_t fail(const std::string& what)
    {
        if (error_.empty())
            error_ = what + " at byte " + std::to_string(at_);
        return std::nullopt;
    }
    // The same as fail, for the methods that return bool.
    bool bad(const std::string& what)
    {
        fail(what);
        return false;
    }
    void blanks()
    {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }
    // Near the end of the text substr gives a shorter piece, which cannot match, so a cut-off
    // "tru" fails without reading past the end.
    bool literal(std::string_view word)
    {
        if (text_.substr(at_, word.size()) != word)
            return bad("not a value");
        at_ += word.size();
        return true;
    }
    static bool digit(char c) { return c >= '0' && c <= '9'; }

    // Chooses the parser from the first character alone, which is enough in JSON. Blanks must
    // already be skipped by the caller.
    bool value(Value& v)
    {
        // Bounds the recursion so that hostile nesting cannot exhaust the stack. Scalars count
        // too: 200 nested arrays pass if the innermost is empty, but a number inside it would be
        // level 201 and fails.
        if (++depth_ > 200)
            return bad("nested too deep");
        bool ok = false;
        if (at_ >= text_.size())
            ok = bad("end of text where a value should be");
        else if (text_[at_] == '{')
            ok = object(v);
        else if (text_[at_] == '[')
            ok = array(v);
        else if (text_[at_] == '"')
            ok = (v.type = Value::Type::string, string(v.text));
        else if (text_[at_] == 't')
            ok = (v.type = Value::Type::boolean, v.boolean = true, literal("true"));
        else if (text_[at_] == 'f')
            ok = (v.type = Value::Type::boolean, literal("false"));
        else if (text_[at_] == 'n')
            ok = (v.type = Value::Type::null, literal("null"));
        else
            ok = number(v);
        --depth_;
        return ok;
    }

    bool number(Value& v)
    {
        const std::size_t start = at_;
        if (at_ < text_.size() && text_[at_] == '-')
            ++at_;
        if (at_ >= text_.size() || !digit(text_[at_]))
            return bad("not a value");
        // A leading zero must stand alone, so no further digits are taken after it.
        if (text_[at_] == '0')
            ++at_;
        else
            while (at_ < text_.size() && digit(text_[at_]))
                ++at_;
        if (at_ < text_.size() && text_[at_] == '.') {
            ++at_;
            if (at_ >= text_.size() || !digit(text_[at_]))
                return bad("no digit after a decimal point");
            while (at_ < text_.size() && digit(text_[at_]))
                ++at_;
        }
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            ++at_;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-'))
                ++at_;
            if (at_ >= text_.size() || !digit(text_[at_]))
                return bad("no digit in an exponent");
            while (at_ < text_.size() && digit(text_[at_]))
                ++at_;
        }
        v.type = Value::Type::number;
        v.text.assign(text_.substr(start, at_ - start));
        return true;
    }

    // Expects a code point that is not a surrogate, at most U+10FFFF. For example U+00E9 gives
    // 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
    static void appendUtf8(std::string& out, std::uint32_t c)
    {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    bool hex4(std::uint32_t& c)
    {
        c = 0;
        // at_ moves only past accepted digits, so an error reports the offending character's own
        // position.
        for (int k = 0; k < 4; ++k, ++at_) {
            if (at_ >= text_.size())
                return bad("a short \\u escape");
            const char h = text_[at_];
            c <<= 4;
            if (digit(h))
                c |= static_cast<std::uint32_t>(h - '0');
            else if (h >= 'a' && h <= 'f')
                c |= static_cast<std::uint32_t>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                c |= static_cast<std::uint32_t>(h - 'A' + 10);
            else
                return bad("not a hex digit in a \\u escape");
        }
        return true;
    }

    // One UTF-8 character of a string, well-formed (no overlong form, surrogate or
    // code point past U+10FFFF).
    bool character(std::string& out)
    {
        const auto lead = static_cast<unsigned char>(text_[at_]);
        // The lead byte's high bits give the length; 0 marks a stray continuation byte or a lead
        // of F8 and above.
        std::size_t n = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
        if (n == 0 || at_ + n > text_.size())
            return bad("invalid UTF-8");
        std::uint32_t c = n == 1 ? lead : n == 2 ? (lead & 0x1Fu) : n == 3 ? (lead & 0x0Fu) : (lead & 0x07u);
        for (std::size_t k = 1; k < n; ++k) {
            const auto b = static_cast<unsigned char>(text_[at_ + k]);
            if ((b & 0xC0) != 0x80)
                return bad("invalid UTF-8");
            c = (c << 6) | (b & 0x3Fu);
        }
        // The least code point that needs n bytes. C0 80 decodes to 0, below 0x80, so it is
        // refused as overlong.
        const std::uint32_t least = n == 1 ? 0 : n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return bad("invalid UTF-8");
        out.append(text_.substr(at_, n));
        at_ += n;
        return true;
    }

    bool string(std::string& out)
    {
        ++at_;  // the opening quote
        out.clear();
        for (;;) {
            if (at_ >= text_.size())
                return bad("a string not closed");
            const auto c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') {
                ++at_;
                return true;
            }
            if (c < 0x20)
                return bad("a control character in a string");
            if (c != '\\') {
                if (!character(out))
                    return false;
                continue;
            }
            if (++at_ >= text_.size())
                return bad("a string not closed");
            const char e = text_[at_++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                std::uint32_t u = 0;
                if (!hex4(u))
                    return false;
                if (u >= 0xD800 && u <= 0xDBFF) {
                    std::uint32_t low = 0;
                    if (text_.substr(at_, 2) != "\\u")
                        return bad("a lone surrogate escape");
                    at_ += 2;
                    if (!hex4(low) || low < 0xDC00 || low > 0xDFFF)
                        return bad("a lone surrogate escape");
                    u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                } else if (u >= 0xDC00 && u <= 0xDFFF) {
                    return bad("a lone surrogate escape");
                }
                appendUtf8(out, u);
                break;
            }
            default:
                return bad("an unknown escape");
            }
        }
    }

    bool array(Value& v)
    {
        v.type = Value::Type::array;
        ++at_;
        blanks();
        // The empty array is accepted only here. After a comma the loop demands a value, so "[1,]"
        // fails at the bracket.
        if (at_ < text_.size() && text_[at_] == ']') {
            ++at_;
            return true;
        }
        for (;;) {
            Value item;
            blanks();
            if (!value(item))
                return false;
            v.items.push_back(std::move(item));
            blanks();
            if (at_ < text_.size() && text_[at_] == ',') {
                ++at_;
                continue;
            }
            if (at_ < text_.size() && text_[at_] == ']') {
                ++at_;
                return true;
            }
            return bad("expected ',' or ']'");
        }
    }

    bool object(Value& v)
    {
        v.type = Value::Type::object;
        ++at_;
        blanks();
        if (at_ < text_.size() && text_[at_] == '}') {
            ++at_;
            return true;
        }
        for (;;) {
            blanks();
            if (at_ >= text_.size() || text_[at_] != '"')
                return bad("expected a member's name");
            std::string name;
            if (!string(name))
                return false;
            if (v.find(name))
                return bad("a duplicate member \"" + name + "\"");
            blanks();
            if (at_ >= text_.size() || text_[at_] != ':')
                return bad("expected ':'");
            ++at_;
            blanks();
            Value member;
            if (!value(member))
                return false;
            // Added only once the member's value has parsed, which keeps names and items the same
            // length.
            v.names.push_back(std::move(name));
            v.items.push_back(std::move(member));
            blanks();
            if (at_ < text_.size() && text_[at_] == ',') {
                ++at_;
                continue;
            }
            if (at_ < text_.size() && text_[at_] == '}') {
                ++at_;
                return true;
            }
            return bad("expected ',' or '}'");
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::string error_;
    int depth_ = 0;
};

}  // namespace jsontest
