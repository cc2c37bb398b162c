// Generated commands for the tool, and what direct calls of the library give for them.
//
// CaseGenerator writes random but valid commands (convert dms, convert dm, offset in
// each unit, with and without LATH) whose fields are texts a user might type: whole
// and decimal numbers, signs, exponents, padding blanks, the other separator, text
// that is not a number, values too big for a single or a double; picker texts N, S,
// E, W and the pickers' blank items. LibraryCalls answers each command by calling
// ConvertPosition and OffsetPosition itself, keeping the reference and the latitude
// letter as the tool must, so that the tool can be held against the library text for
// text.
#pragma once

#include "zavcalc/errors.h"
#include "zavcalc/position.h"

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace generated {

class CaseGenerator {
public:
    CaseGenerator(std::uint64_t seed, std::string separator) : rng_(seed), sep_(std::move(separator)) {}

    std::vector<std::string> next()
    {
        const int kind = pick(0, 9);
        if (kind < 2) {
            return {"convert", "dms", number(90), number(60), number(60), hemisphere("NS"),
                    number(180), number(60), number(60), hemisphere("EW")};
        }
        if (kind < 4) {
            return {"convert", "dm", number(90), number(60), hemisphere("NS"), number(180), number(60),
                    hemisphere("EW")};
        }
        static const char* const kUnits[] = {"ft", "m", "nm"};
        std::vector<std::string> line{"offset", kUnits[pick(0, 2)], number(360), distance()};
        if (pick(0, 2) > 0)
            line.push_back(hemisphere("NS"));
        return line;
    }

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

private:
    std::string digits(int count)
    {
        std::string s;
        for (int i = 0; i < count; ++i)
            s += static_cast<char>('0' + pick(0, 9));
        return s;
    }

    std::string decimal(int whole)
    {
        std::string s = std::to_string(pick(0, whole));
        switch (pick(0, 3)) {
        case 0: return s;
        case 1: return s + sep_ + digits(pick(1, 2));
        case 2: return s + sep_ + digits(pick(3, 7));
        default: return s + sep_;  // "5." is a number
        }
    }

    std::string number(int whole)
    {
        const int kind = pick(0, 39);
        if (kind < 24)
            return decimal(whole);
        switch (kind) {
        case 24: case 25: case 26: return "-" + decimal(whole);
        case 27: return "+" + decimal(whole);
        case 28: return sep_ + digits(pick(1, 4));
        case 29: case 30: return digits(1) + sep_ + digits(pick(0, 3)) + (pick(0, 1) ? "e" : "E") +
                                 (pick(0, 1) ? "-" : "") + std::to_string(pick(0, 3));
        case 31: return std::string(static_cast<std::size_t>(pick(1, 3)), ' ') + decimal(whole);
        case 32: return decimal(whole) + " ";
        case 33: return "1e" + std::to_string(pick(30, 45));      // past a single near 3.4e38
        case 34: return "9" + sep_ + "9e" + std::to_string(pick(300, 320));  // past a double
        case 35: return sep_ == "." ? "1,5" : "1.5";               // the other separator
        case 36: return "";
        case 37: return "x" + digits(1);
        case 38: return digits(1) + sep_ + digits(1) + sep_ + digits(1);
        default: return "0" + digits(pick(5, 25));                 // leading zeros, long
        }
    }

    std::string distance()
    {
        switch (pick(0, 4)) {
        case 0: return digits(1);
        case 1: return std::to_string(pick(0, 100000));
        case 2: return std::to_string(pick(0, 600)) + sep_ + digits(pick(1, 3));
        case 3: return number(1000);
        default: return std::to_string(pick(0, 30)) + sep_ + digits(2);
        }
    }

    std::string hemisphere(const char* letters)
    {
        const int kind = pick(0, 19);
        if (kind < 16)
            return std::string(1, letters[kind % 2]);
        // The pickers' blank items, which the window and the tool read alike (the tool
        // reads other texts its own way: its tests cover them).
        static const char* const kBlank[] = {"", " "};
        return kBlank[kind % 2];
    }

    std::mt19937_64 rng_;
    std::string sep_;
};

// One answer: the texts, or the error box's text for a failure.
struct Answer {
    std::vector<std::string> texts;
    bool failed = false;
    std::string error;            // the error box's text
    std::uint64_t line = 0;       // this command's line, counted from 1
    std::uint64_t heldBy = 0;     // an offset refused after the failed conversion on this line
    // The number fields by the tool's names, in the order the library reads them
    // (position.h): a calculation error names the first that fails.
    std::vector<std::pair<std::string, std::string>> numberFields;
    bool convertError = false;    // the error is "'TEXT' is not a valid floating point value"
};

// Answers commands as the tool must, by calling the library directly: the reference
// and the latitude letter carried from command to command, and in a batch an offset
// after a failed conversion refused until a conversion succeeds.
class LibraryCalls {
public:
    explicit LibraryCalls(std::string separator, bool offsetsNeedTheirConversion = true)
        : format_{std::move(separator)}, hold_(offsetsNeedTheirConversion)
    {
    }

    Answer answer(const std::vector<std::string>& f)
    {
        Answer a;
        a.line = ++line_;
        try {
            if (f[0] == "convert") {
                calc::PositionEntry e;
                const bool dms = f[1] == "dms";
                e.style = dms ? calc::DegreesStyle::ddmmss : calc::DegreesStyle::ddmmmm;
                std::size_t k = 2;
                e.latDegrees = f[k++];
                e.latMinutes = f[k++];
                if (dms)
                    e.latSeconds = f[k++];
                e.latHemisphere = f[k++];
                e.lonDegrees = f[k++];
                e.lonMinutes = f[k++];
                if (dms)
                    e.lonSeconds = f[k++];
                e.lonHemisphere = f[k++];
                a.numberFields = {{"latitude degrees", e.latDegrees}, {"longitude degrees", e.lonDegrees},
                                  {"latitude minutes", e.latMinutes}, {"longitude minutes", e.lonMinutes}};
                if (dms)
                    a.numberFields.insert(a.numberFields.end(),
                                          {{"latitude seconds", e.latSeconds}, {"longitude seconds", e.lonSeconds}});
                failedConversion_ = line_;
                const calc::PositionResult r = calc::ConvertPosition(e, reference_, format_);
                failedConversion_ = 0;
                latHemisphere_ = e.latHemisphere;
                a.texts = {r.latitude, r.longitude};
            } else {
                const calc::DistanceStyle unit = f[1] == "ft" ? calc::DistanceStyle::feet
                                                 : f[1] == "m" ? calc::DistanceStyle::metres
                                                               : calc::DistanceStyle::nauticalMiles;
                const calc::OffsetEntry e{f[3], f[2], unit, f.size() > 4 ? f[4] : latHemisphere_};
                a.numberFields = {{"distance", e.distance}, {"bearing", e.bearing}};
                if (hold_ && failedConversion_ != 0) {
                    a.failed = true;
                    a.heldBy = failedConversion_;
                    return a;
                }
                const calc::OffsetResult r = calc::OffsetPosition(e, reference_, format_);
                a.texts = {r.latitude,  r.longitude,  r.latDegrees, r.latMinutes, r.latSeconds,
                           r.latLetter, r.lonDegrees, r.lonMinutes, r.lonSeconds, r.lonLetter};
            }
        } catch (const calc::Exception& x) {
            a.failed = true;
            a.error = calc::ErrorBoxText(x.message());
            a.convertError = dynamic_cast<const calc::EConvertError*>(&x) != nullptr;
        }
        return a;
    }

private:
    calc::NumberFormat format_;
    bool hold_;
    calc::ReferencePosition reference_;
    std::string latHemisphere_ = "N";
    std::uint64_t line_ = 0;
    std::uint64_t failedConversion_ = 0;
};

// Control characters as the tool shows them in an error line: \xHH for C0 and DEL.
inline std::string escapedControls(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            static const char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// Whether `got` is the tool's ERROR line for a failed answer: "ERROR: line N: " and
// the error box's text, or "ERROR: line N, FIELD: " and it when one number field is
// named. A field named for "'TEXT' is not a valid floating point value" is the first
// one, in reading order, holding TEXT; the text may be followed by a note on the
// decimal separator. An offset refused after a failed conversion names that line.
inline bool isToolError(std::string_view got, const Answer& a)
{
    const std::string line = "ERROR: line " + std::to_string(a.line);
    if (a.heldBy != 0)
        return got == line + ": the conversion on line " + std::to_string(a.heldBy) +
                          " failed, so there is no reference for this offset";
    if (got.substr(0, line.size()) != line)
        return false;
    got.remove_prefix(line.size());
    if (got.substr(0, 2) == ", ") {
        got.remove_prefix(2);
        const std::pair<std::string, std::string>* named = nullptr;
        for (const auto& field : a.numberFields)
            if (got.substr(0, field.first.size() + 2) == field.first + ": ")
                named = &field;
        if (!named)
            return false;
        if (a.convertError) {
            for (const auto& field : a.numberFields) {
                if (a.error == "'" + field.second + "' is not a valid floating point value.") {
                    if (&field != named)
                        return false;
                    break;
                }
            }
        }
        got.remove_prefix(named->first.size());
    }
    const std::string text = ": " + escapedControls(a.error);
    if (got.substr(0, text.size()) != text)
        return false;
    got.remove_prefix(text.size());
    return got.empty() || (a.convertError && got.substr(0, 28) == " (the decimal separator is '");
}

inline std::string joinTabs(const std::vector<std::string>& texts)
{
    std::string line;
    for (std::size_t i = 0; i < texts.size(); ++i)
        line += (i ? "\t" : "") + texts[i];
    return line;
}

// RFC 4180: a field holding a comma, a quote or a line end is quoted, quotes doubled;
// so is an empty one, which the tool would otherwise take for a spreadsheet's padding
// at the end of a row.
inline std::string csvField(const std::string& text)
{
    if (!text.empty() && text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string q = "\"";
    for (const char c : text) {
        if (c == '"')
            q += '"';
        q += c;
    }
    return q + "\"";
}

inline std::string joinCsv(const std::vector<std::string>& texts)
{
    std::string line;
    for (std::size_t i = 0; i < texts.size(); ++i)
        line += (i ? "," : "") + csvField(texts[i]);
    return line;
}

// A CSV field's text: a quoted one without its quotes and with "" as one quote.
inline std::string csvUnquoted(std::string_view field)
{
    if (field.size() < 2 || field.front() != '"' || field.back() != '"')
        return std::string(field);
    std::string text;
    for (std::size_t i = 1; i + 1 < field.size(); ++i) {
        text += field[i];
        if (field[i] == '"')
            ++i;
    }
    return text;
}

}  // namespace generated
