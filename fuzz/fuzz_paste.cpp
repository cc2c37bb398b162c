// The paste reader on any text: whatever a clipboard may hold.
//
// Input: one control byte (low two bits pick the regional decimal separator), then the
// text. Checks:
// - no crash, no sanitizer report;
// - text that is not well-formed UTF-8, or longer than 120 characters, is refused;
// - the regional separator changes nothing but the separator in the fields;
// - a recognised position or offset is complete (every field it fills is a number
//   with at most one separator, the seconds filled exactly in the DD MM SS style, the
//   letters one of N/S and one of E/W) -- a refusal is empty by type, so nothing is
//   ever half-filled;
// - a recognised position's fields, written back in every form that can hold them
//   (the form the text was in among them: marks, colons or blanks, letters before or
//   after, either half first, any list separator, signed degrees), are recognised
//   again as the same fields; an offset's likewise, in each spelling of its unit.
#include "oracle.h"
#include "paste/pastedposition.h"

#include <array>
#include <initializer_list>
#include <iterator>

namespace {

constexpr std::size_t kLongestText = 120;

// Well-formed UTF-8 after the Unicode standard's table of byte sequences (no overlong
// forms, no surrogates, nothing past U+10FFFF), and its count of code points.
std::optional<std::size_t> CodePoints(std::string_view s)
{
    std::size_t count = 0;
    std::size_t i = 0;
    const auto in = [&](std::size_t k, unsigned lo, unsigned hi) {
        return i + k < s.size() && static_cast<unsigned char>(s[i + k]) >= lo &&
               static_cast<unsigned char>(s[i + k]) <= hi;
    };
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t length = 0;
        if (b <= 0x7F)
            length = 1;
        else if (b >= 0xC2 && b <= 0xDF && in(1, 0x80, 0xBF))
            length = 2;
        else if (b == 0xE0 && in(1, 0xA0, 0xBF) && in(2, 0x80, 0xBF))
            length = 3;
        else if (((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) && in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF))
            length = 3;
        else if (b == 0xED && in(1, 0x80, 0x9F) && in(2, 0x80, 0xBF))
            length = 3;
        else if (b == 0xF0 && in(1, 0x90, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF))
            length = 4;
        else if (b >= 0xF1 && b <= 0xF3 && in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF))
            length = 4;
        else if (b == 0xF4 && in(1, 0x80, 0x8F) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF))
            length = 4;
        else
            return std::nullopt;
        i += length;
        ++count;
    }
    return count;
}

std::string Replaced(std::string text, std::string_view from, std::string_view to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Digits, optionally `separator` and more digits.
bool IsNumber(std::string_view field, std::string_view separator)
{
    const auto digits = [&](std::size_t from) {
        std::size_t i = from;
        while (i < field.size() && field[i] >= '0' && field[i] <= '9')
            ++i;
        return i;
    };
    const std::size_t whole = digits(0);
    if (whole == 0)
        return false;
    if (whole == field.size())
        return true;
    if (field.substr(whole, separator.size()) != separator)
        return false;
    const std::size_t fraction = whole + separator.size();
    return fraction < field.size() && digits(fraction) == field.size();
}

paste::PastedPosition WithSeparator(paste::PastedPosition p, std::string_view from, std::string_view to)
{
    for (std::string* field : {&p.latDegrees, &p.latMinutes, &p.latSeconds, &p.lonDegrees, &p.lonMinutes,
                               &p.lonSeconds})
        *field = Replaced(*field, from, to);
    return p;
}

paste::PastedOffset WithSeparator(paste::PastedOffset o, std::string_view from, std::string_view to)
{
    o.bearing = Replaced(o.bearing, from, to);
    o.distance = Replaced(o.distance, from, to);
    return o;
}

void CheckComplete(const paste::PastedPosition& p, std::string_view separator, std::string_view text)
{
    const bool seconds = p.style == calc::DegreesStyle::ddmmss;
    for (const std::string* field : {&p.latDegrees, &p.latMinutes, &p.lonDegrees, &p.lonMinutes})
        FUZZ_CHECK(IsNumber(*field, separator), text);
    for (const std::string* field : {&p.latSeconds, &p.lonSeconds})
        FUZZ_CHECK(seconds ? IsNumber(*field, separator) : field->empty(), text);
    FUZZ_CHECK(p.latHemisphere == "N" || p.latHemisphere == "S", text);
    FUZZ_CHECK(p.lonHemisphere == "E" || p.lonHemisphere == "W", text);
}

// A position read again from `text` with a full stop as the regional separator must
// give `expected`, unless `text` is too long to be read at all.
void CheckReadsAs(const std::string& text, const paste::PastedPosition& expected, std::string_view original)
{
    if (*CodePoints(text) > kLongestText)
        return;
    const auto again = paste::ReadPastedPosition(text, ".");
    FUZZ_CHECK(again.has_value(), std::string(original) + " -> " + text);
    FUZZ_CHECK(*again == expected, std::string(original) + " -> " + text);
}

// Every form the fields of `p` (full stops as separators) can be written in.
void CheckWrittenBack(const paste::PastedPosition& p, std::string_view original)
{
    struct Half {
        std::string degrees, minutes, seconds, letter;
    };
    const Half lat{p.latDegrees, p.latMinutes, p.latSeconds, p.latHemisphere};
    const Half lon{p.lonDegrees, p.lonMinutes, p.lonSeconds, p.lonHemisphere};
    const bool seconds = p.style == calc::DegreesStyle::ddmmss;
    const bool wholeDegrees = lat.degrees.find('.') == std::string::npos && lon.degrees.find('.') == std::string::npos;
    const bool noMinutes = !seconds && lat.minutes == "0" && lon.minutes == "0";

    // A half's body in each form: marks, colons, blanks.
    using Body = std::string (*)(const Half&, bool);
    const Body bodies[] = {
        [](const Half& h, bool s) { return h.degrees + "°" + h.minutes + "'" + (s ? h.seconds + "\"" : ""); },
        [](const Half& h, bool s) { return h.degrees + ":" + h.minutes + (s ? ":" + h.seconds : ""); },
        [](const Half& h, bool s) { return h.degrees + " " + h.minutes + (s ? " " + h.seconds : ""); },
    };
    const Body lone[] = {
        [](const Half& h, bool) { return h.degrees + "°"; },
        [](const Half& h, bool) { return h.degrees; },
    };
    const auto each = [&](const Body* forms, std::size_t count) {
        for (std::size_t f = 0; f < count; ++f)
            for (const char* list : {" ", ", ", ";", " / "})
                for (const bool latitudeFirst : {true, false}) {
                    const Half& one = latitudeFirst ? lat : lon;
                    const Half& other = latitudeFirst ? lon : lat;
                    const std::string a = forms[f](one, seconds), b = forms[f](other, seconds);
                    CheckReadsAs(a + one.letter + list + b + other.letter, p, original);
                    CheckReadsAs(one.letter + a + list + other.letter + b, p, original);
                }
    };
    if (wholeDegrees)
        each(bodies, std::size(bodies));
    if (noMinutes) {
        each(lone, std::size(lone));
        const bool fractions = lat.degrees.find('.') != std::string::npos && lon.degrees.find('.') != std::string::npos;
        if (fractions) {
            const std::string latitude = (lat.letter == "S" ? "-" : "+") + lat.degrees;
            const std::string longitude = (lon.letter == "W" ? "\u2212" : "") + lon.degrees;
            CheckReadsAs(latitude + " " + longitude, p, original);
            CheckReadsAs(latitude + "°, " + longitude + "°", p, original);
        }
    }
}

void CheckOffset(const paste::PastedOffset& o, std::string_view original)
{
    const char* const* spellings = nullptr;
    static const char* const kFeet[] = {"ft", "FEET", "foot"};
    static const char* const kMetres[] = {"m", "Metres", "meter"};
    static const char* const kMiles[] = {"nm", "NMI", "nM"};
    switch (o.unit) {
    case calc::DistanceStyle::feet: spellings = kFeet; break;
    case calc::DistanceStyle::metres: spellings = kMetres; break;
    case calc::DistanceStyle::nauticalMiles: spellings = kMiles; break;
    case calc::DistanceStyle::none: FUZZ_CHECK(!"a recognised offset has a unit", original);
    }
    for (std::size_t k = 0; k < 3; ++k)
        for (const char* between : {" ", "°T/", " ° T , ", "T"}) {
            const std::string text = o.bearing + between + o.distance + (k == 1 ? " " : "") + spellings[k];
            if (*CodePoints(text) > kLongestText)
                continue;
            const auto again = paste::ReadPastedOffset(text, ".");
            FUZZ_CHECK(again.has_value(), std::string(original) + " -> " + text);
            FUZZ_CHECK(*again == o, std::string(original) + " -> " + text);
        }
}

}  // namespace

FUZZ_TARGET(data, size)
{
    const std::string separator = fuzz::formatFromBits(data[0]).decimalSeparator;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    const auto position = paste::ReadPastedPosition(text, separator);
    const auto offset = paste::ReadPastedOffset(text, separator);
    const std::optional<std::size_t> length = CodePoints(text);
    if (!length || *length > kLongestText) {
        FUZZ_CHECK(!position && !offset, text);
        return 0;
    }

    const auto plainPosition = paste::ReadPastedPosition(text, ".");
    FUZZ_CHECK(position.has_value() == plainPosition.has_value(), text);
    if (position) {
        CheckComplete(*position, separator, text);
        FUZZ_CHECK(WithSeparator(*position, separator, ".") == *plainPosition, text);
        CheckWrittenBack(*plainPosition, text);
    }

    const auto plainOffset = paste::ReadPastedOffset(text, ".");
    FUZZ_CHECK(offset.has_value() == plainOffset.has_value(), text);
    if (offset) {
        FUZZ_CHECK(IsNumber(offset->bearing, separator) && IsNumber(offset->distance, separator), text);
        FUZZ_CHECK(WithSeparator(*offset, separator, ".") == *plainOffset, text);
        CheckOffset(*plainOffset, text);
    }
    return 0;
}
