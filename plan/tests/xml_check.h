// A small XML reader for the tests: enough of XML 1.0 to tell whether a document the
// plan writer made is well-formed, and to hand back its elements for checks.
//
// It reads an optional XML declaration, then one root element holding elements,
// character data, the five predefined entities and numeric character references.
// No DTD, comments, CDATA or processing instructions (the writer makes none).
#pragma once

#include "zavcalc/utf8.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace xmlcheck {

// Parses a document held in memory into a tree of Element values, or reports the first problem
// with its byte offset. Read() builds a Reader, whose read() first passes over the whole text to
// check its characters and then parses from byte 0 by recursive descent. The parsing methods share
// one cursor, at_, and each expects it to stand on the first byte of its own construct. A failure
// travels up as false, with its description already stored in the Result. Walk() flattens a
// finished tree for callers that want to look through its elements.
struct Element {
    std::string name;
    // Keyed by name, so document order is lost; a repeated name fails the parse instead of
    // overwriting.
    std::map<std::string, std::string> attributes;  // values with references resolved
    // Pieces around child elements are joined: <a>x<b/>y</a> gives "xy".
    std::string text;                               // its own character data, resolved
    std::vector<Element> children;
};

struct Result {
    bool ok = false;
    std::string problem;  // where and what, when not ok
    // May be partly filled when ok is false, because parsing writes straight into it.
    Element root;
};

class Reader {
public:
    explicit Reader(std::string_view doc) : doc_(doc) {}

    Result read()
    {
        Result result;
        // Must come first: it leaves at_ on the offending byte for the message, or back at 0 for
        // parsing.
        if (!characters()) {
            result.problem = "not UTF-8 or holds a character XML forbids, at byte " + std::to_string(at_);
            return result;
        }
        // Only matched at byte 0; after a leading blank, the '<?' reaches element() and fails as a
        // bad element name.
        if (doc_.substr(0, 5) == "<?xml") {
            const std::size_t end = doc_.find("?>");
            if (end == std::string_view::npos)
                return fail(result, "unterminated XML declaration");
            at_ = end + 2;
        }
        skipBlanks();
        if (!element(result.root, result))
            return result;
        skipBlanks();
        // A second root is caught here: "<a/><b/>" stops with at_ at 4, short of the size 8.
        if (at_ != doc_.size())
            return fail(result, "content after the root element");
        result.ok = true;
        return result;
    }

private:
    Result& fail(Result& result, const std::string& problem)
    {
        // The offset is wherever at_ stands now, so call this before moving the cursor. An earlier
        // problem is kept.
        if (result.problem.empty())
            result.problem = problem + " at byte " + std::to_string(at_);
        result.ok = false;
        return result;
    }

    // Every character is well-formed UTF-8 and an XML Char.
    bool characters()
    {
        for (at_ = 0; at_ < doc_.size();) {
            const utf8::Character c = utf8::DecodeAt(doc_, at_);
            if (c.length == 0)
                return false;
            if ((c.code < 0x20 && c.code != '\t' && c.code != '\n' && c.code != '\r') || c.code == 0xFFFE ||
                c.code == 0xFFFF)
                return false;
            at_ += c.length;
        }
        at_ = 0;
        return true;
    }

    static bool isNameChar(char c, bool first)
    {
        // Plain char may be signed, and bytes from 0x80 up would then compare as negative. Those
        // bytes count as name characters, so a multi-byte UTF-8 character stays whole in a name.
        const auto u = static_cast<unsigned char>(c);
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80 ||
               (!first && ((u >= '0' && u <= '9') || u == '-' || u == '.'));
    }

    void skipBlanks()
    {
        while (at_ < doc_.size() && (doc_[at_] == ' ' || doc_[at_] == '\n' || doc_[at_] == '\t' || doc_[at_] == '\r'))
            ++at_;
    }

    // On failure neither at_ nor out changes.
    bool name(std::string& out)
    {
        const std::size_t start = at_;
        if (at_ >= doc_.size() || !isNameChar(doc_[at_], true))
            return false;
        while (at_ < doc_.size() && isNameChar(doc_[at_], false))
            ++at_;
        out.assign(doc_.substr(start, at_ - start));
        return true;
    }

    // A reference after '&': appends what it stands for.
    bool reference(std::string& out)
    {
        const std::size_t end = doc_.find(';', at_);
        // The limit leaves room for at most 8 decimal or 7 hex digits, so std::stoul below cannot
        // overflow. "&#x10FFFF;" has its ';' 9 bytes after the '&' and passes.
        if (end == std::string_view::npos || end - at_ > 10)
            return false;
        const std::string_view ref = doc_.substr(at_ + 1, end - at_ - 1);
        static const std::map<std::string_view, char> named = {
            {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
        if (const auto it = named.find(ref); it != named.end()) {
            out += it->second;
        } else if (ref.size() > 1 && ref[0] == '#') {
            const bool hex = ref[1] == 'x';
            const std::string digits(ref.substr(hex ? 2 : 1));
            // Checked before std::stoul, which would throw on no digits and accept a sign or
            // leading blanks. "&#x;" ends here with empty digits.
            if (digits.empty() || digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") !=
                                      std::string::npos)
                return false;
            // For "&#x41;" the digits are "41" in base 16, giving 65, which is in range, so one
            // "?" is appended.
            const unsigned long code = std::stoul(digits, nullptr, hex ? 16 : 10);
            if (code == 0 || code > 0x10FFFF)
                return false;
            out += "?";  // the character itself does not matter to the checks
        } else {
            return false;
        }
        at_ = end + 1;
        return true;
    }

    // Enters with at_ on '<' and, on success, leaves it just past the closing '>' or '/>'. The
    // callers of fail() here use the comma operator to record the problem and return false in one
    // statement.
    bool element(Element& e, Result& result)
    {
        if (at_ >= doc_.size() || doc_[at_] != '<')
            return fail(result, "expected an element"), false;
        ++at_;
        if (!name(e.name))
            return fail(result, "bad element name"), false;
        for (;;) {
            // Remembered to tell whether a blank was skipped. In <a b="1"c="2"> none precedes c,
            // so the tag is refused, while '>' and '/>' are tested first and need no blank.
            const std::size_t before = at_;
            skipBlanks();
            if (at_ >= doc_.size())
                return fail(result, "unterminated start tag"), false;
            if (doc_.substr(at_, 2) == "/>") {
                at_ += 2;
                return true;
            }
            if (doc_[at_] == '>') {
                ++at_;
                break;
            }
            if (at_ == before)
                return fail(result, "attributes must be separated by blanks"), false;
            std::string attribute;
            if (!name(attribute))
                return fail(result, "bad attribute name"), false;
            if (e.attributes.count(attribute))
                return fail(result, "attribute " + attribute + " given twice"), false;
            if (at_ >= doc_.size() || doc_[at_] != '=')
                return fail(result, "expected '='"), false;
            ++at_;
            if (at_ >= doc_.size() || (doc_[at_] != '"' && doc_[at_] != '\''))
                return fail(result, "attribute value not quoted"), false;
            const char quote = doc_[at_++];
            std::string value;
            for (;;) {
                if (at_ >= doc_.size())
                    return fail(result, "unterminated attribute value"), false;
                const char c = doc_[at_];
                // Only the quote that opened the value closes it; the other kind is ordinary data.
                if (c == quote) {
                    ++at_;
                    break;
                }
                if (c == '<')
                    return fail(result, "'<' in an attribute value"), false;
                if (c == '&') {
                    if (!reference(value))
                        return fail(result, "bad reference"), false;
                    // reference() has already moved at_ past the ';'.
                    continue;
                }
                value += c;
                ++at_;
            }
            e.attributes[attribute] = value;
        }
        // Content up to the matching end tag.
        for (;;) {
            if (at_ >= doc_.size())
                return fail(result, "element " + e.name + " not closed"), false;
            const char c = doc_[at_];
            if (c == '<') {
                if (doc_.substr(at_, 2) == "</") {
                    at_ += 2;
                    std::string end;
                    // name() takes the longest run of name characters, so </ab> cannot close an
                    // element named a.
                    if (!name(end) || end != e.name)
                        return fail(result, "end tag does not match " + e.name), false;
                    skipBlanks();
                    if (at_ >= doc_.size() || doc_[at_] != '>')
                        return fail(result, "bad end tag"), false;
                    ++at_;
                    return true;
                }
                Element child;
                // at_ still stands on the child's '<', as element() requires. The child joins the
                // tree only once it has parsed completely.
                if (!element(child, result))
                    return false;
                e.children.push_back(std::move(child));
            } else if (c == '&') {
                if (!reference(e.text))
                    return fail(result, "bad reference"), false;
            } else {
                // Looks back in the raw document, not in e.text, so an escaped "]]&gt;" is
                // accepted. The at_ >= 2 test keeps the subtraction from wrapping below zero.
                if (c == '>' && at_ >= 2 && doc_.substr(at_ - 2, 2) == "]]")
                    return fail(result, "']]>' in text"), false;
                e.text += c;
                ++at_;
            }
        }
    }

    // A view, so the caller's text must outlive the Reader; the Result holds its own copies.
    std::string_view doc_;
    std::size_t at_ = 0;
};

inline Result Read(std::string_view doc) { return Reader(doc).read(); }

// Every element of the tree, depth first, the root first.
inline void Walk(const Element& e, std::vector<const Element*>& out)
{
    // Appends without clearing out. The pointers refer into the caller's tree and hold only while
    // it lives and its children vectors stay unchanged. A root a with children b and d, where b
    // holds c, gives a, b, c, d.
    out.push_back(&e);
    for (const Element& c : e.children)
        Walk(c, out);
}

}  // namespace xmlcheck
