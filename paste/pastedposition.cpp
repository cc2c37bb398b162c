#include "paste/pastedposition.h"

#include "zavcalc/utf8.h"

#include <algorithm>
#include <array>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace paste {

namespace {

// The reader works on code points: a mark or a blank may be several bytes in UTF-8.
using Text = std::u32string;
using TextView = std::u32string_view;


constexpr char32_t kDegree = U'\u00B0';

// The code points of `text`, or nothing when it is not valid UTF-8 (a stray or
// truncated sequence, an overlong one, a surrogate, a value past U+10FFFF) or holds
// more than `limit` code points.
std::optional<Text> Decode(std::string_view text, std::size_t limit)
{
    Text out;
    out.reserve(std::min(text.size(), limit));
    for (std::size_t i = 0; i < text.size();) {
        if (out.size() == limit)
            return std::nullopt;
        const utf8::Character c = utf8::DecodeAt(text, i);
        if (c.length == 0)
            return std::nullopt;
        out += c.code;
        i += c.length;
    }
    return out;
}

bool IsDigit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

// White space: the C0 blanks, U+0085, and Unicode's space, line and paragraph
// separators. The window took exactly these as blanks before the reader left it.
bool IsBlank(char32_t c)
{
    switch (c) {
    case U'\t': case U'\n': case U'\v': case U'\f': case U'\r': case U' ':
    case U'\u0085': case U'\u00A0': case U'\u1680':
    case U'\u2028': case U'\u2029': case U'\u202F': case U'\u205F': case U'\u3000':
        return true;
    default:
        return c >= U'\u2000' && c <= U'\u200A';
    }
}

// The text with every run of white space as one blank, none at the ends, and each mark
// and the minus sign in one spelling: ° ' " -. Two apostrophes in a row are one
// seconds mark, read from the left ("'''" is a seconds mark and a minutes mark).
Text Canonical(TextView text)
{
    Text out;
    out.reserve(text.size());
    bool blank = false;
    for (const char32_t c : text) {
        if (IsBlank(c)) {
            blank = true;
            continue;
        }
        if (blank && !out.empty())
            out += U' ';
        blank = false;
        switch (c) {
        case U'\u00BA':  // masculine ordinal, often typed for the degree sign
        case U'\u02DA':  // ring above
            out += kDegree;
            break;
        case U'\u2032':  // prime
        case U'\u2019':  // right single quotation mark
        case U'\u00B4':  // acute accent
        case U'\'':
            if (!out.empty() && out.back() == U'\'')
                out.back() = U'"';
            else
                out += U'\'';
            break;
        case U'\u2033':  // double prime
        case U'\u201D':  // right double quotation mark
            out += U'"';
            break;
        case U'\u2212':  // minus sign
            out += U'-';
            break;
        default:
            out += c;
        }
    }
    return out;
}

// In a position, d, m and s directly after a digit are marks ("51d28m40s").
void ReadLetterMarks(Text& text)
{
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (!IsDigit(text[i - 1]))
            continue;
        if (text[i] == U'd')
            text[i] = kDegree;
        else if (text[i] == U'm')
            text[i] = U'\'';
        else if (text[i] == U's')
            text[i] = U'"';
    }
}

// The character that separates decimals in `text`, or nothing when its commas could be
// read two ways. A comma with a digit on each side is a decimal comma; any other comma
// separates the halves of the text.
std::optional<char32_t> DecimalCharacter(TextView text)
{
    int decimalCommas = 0;
    int otherCommas = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != U',')
            continue;
        if (i > 0 && i + 1 < text.size() && IsDigit(text[i - 1]) && IsDigit(text[i + 1]))
            ++decimalCommas;
        else
            ++otherCommas;
    }
    if (decimalCommas == 0)
        return U'.';
    if (otherCommas > 0 || text.find(U'.') != TextView::npos)
        return std::nullopt;
    return U',';
}

// A list separator, which stands between the halves of a text: "," ";" "/", though
// no comma where commas are decimal ones.
bool IsList(char32_t c, char32_t decimal)
{
    return c == U';' || c == U'/' || (c == U',' && decimal != U',');
}

// A left-to-right reader of a canonical text whose decimal separator is `decimal`.
// Every step either takes what it asks for and moves on, or takes nothing.
class Scanner {
public:
    Scanner(TextView text, char32_t decimal) : text_(text), decimal_(decimal) {}

    bool atEnd() const { return at_ == text_.size(); }
    TextView rest() const { return text_.substr(at_); }

    bool take(char32_t c)
    {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    // A blank (one at most in a canonical text), if there is one.
    void skipBlank() { take(U' '); }
    // `c`, with or without a blank before it.
    bool takeAfterBlank(char32_t c)
    {
        const std::size_t start = at_;
        skipBlank();
        if (take(c))
            return true;
        at_ = start;
        return false;
    }
    // What separates two parts of a text: a list separator with a blank before and
    // after it or not, or else one blank.
    bool takeSeparator()
    {
        const std::size_t start = at_;
        skipBlank();
        if (at_ < text_.size() && IsList(text_[at_], decimal_)) {
            ++at_;
            skipBlank();
            return true;
        }
        at_ = start;
        return take(U' ');
    }

    enum class Fraction { none, optional, required };
    // Digits, then as `fraction` says the decimal separator and more digits. The digits
    // are all taken: a run of digits is never split between two numbers.
    std::optional<TextView> number(Fraction fraction = Fraction::optional)
    {
        const std::size_t start = at_;
        if (!digits())
            return std::nullopt;
        const bool decimals = fraction != Fraction::none && at_ + 1 < text_.size() && text_[at_] == decimal_ &&
                              IsDigit(text_[at_ + 1]);
        if (decimals) {
            ++at_;
            digits();
        } else if (fraction == Fraction::required) {
            at_ = start;
            return std::nullopt;
        }
        return text_.substr(start, at_ - start);
    }

private:
    bool digits()
    {
        const std::size_t start = at_;
        while (at_ < text_.size() && IsDigit(text_[at_]))
            ++at_;
        return at_ > start;
    }

    TextView text_;
    char32_t decimal_;
    std::size_t at_ = 0;
};

// The body forms of a half, in the order of the grammar: in a form, W is a whole
// number, N a number, "_" a blank and "?" an optional blank; any other character
// stands for itself. Halves of one position must have the same form (its index).
constexpr std::array<std::u32string_view, 8> kBodyForms = {
    U"W?°?W?'?N?\"", U"W?°?N?'", U"N?°",  // marked
    U"W:W:N",        U"W:N",               // colons
    U"W_W_N",        U"W_N",     U"N",     // blanks
};

// One half of a position: its numbers as written and its letter.
struct Half {
    std::size_t form = 0;
    std::vector<TextView> numbers;
    char32_t letter = 0;
};

// The numbers of `body` when all of it has the form `form`.
std::optional<std::vector<TextView>> MatchForm(std::u32string_view form, TextView body, char32_t decimal)
{
    Scanner scan(body, decimal);
    std::vector<TextView> numbers;
    for (const char32_t piece : form) {
        if (piece == U'W' || piece == U'N') {
            const auto number = scan.number(piece == U'N' ? Scanner::Fraction::optional : Scanner::Fraction::none);
            if (!number)
                return std::nullopt;
            numbers.push_back(*number);
        } else if (piece == U'?') {
            scan.skipBlank();
        } else if (!scan.take(piece == U'_' ? U' ' : piece)) {
            return std::nullopt;
        }
    }
    if (!scan.atEnd())
        return std::nullopt;
    return numbers;
}

std::optional<Half> ReadHalf(TextView body, char32_t letter, char32_t decimal)
{
    for (std::size_t form = 0; form < kBodyForms.size(); ++form)
        if (auto numbers = MatchForm(kBodyForms[form], body, decimal))
            return Half{form, std::move(*numbers), letter};
    return std::nullopt;
}

// A number's value: the double nearest to it, whatever the process's locale.
double Value(TextView number, char32_t decimal)
{
    // Most numbers are short: their digits as an integer below 2^53 and at most 22
    // decimals make both operands exact doubles, and one division rounds correctly.
    constexpr std::uint64_t kExact = std::uint64_t{1} << 53;
    constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    std::uint64_t digits = 0;
    std::size_t decimals = 0;
    bool fraction = false;
    bool exact = true;
    for (const char32_t c : number) {
        if (c == decimal) {
            fraction = true;
            continue;
        }
        digits = digits * 10 + (c - U'0');
        decimals += fraction;
        if (digits > kExact || decimals >= std::size(kPowersOfTen)) {
            exact = false;
            break;
        }
    }
    if (exact)
        return static_cast<double>(digits) / kPowersOfTen[decimals];

    // Longer numbers: the C library's strtod, which rounds correctly, given the
    // decimal point of whatever locale the process runs in (the window sets the
    // user's). No string stream: it would bring the whole of iostreams and the C++
    // locales into the web page's module.
    const std::string_view point = std::localeconv()->decimal_point;
    std::string text;
    text.reserve(number.size() + point.size());
    for (const char32_t c : number) {
        if (c == decimal)
            text += point;
        else
            text += static_cast<char>(c);
    }
    return std::strtod(text.c_str(), nullptr);
}

// A number as the fields take it: the decimal separator made the regional one.
std::string AsTyped(TextView number, char32_t decimal, std::string_view regional)
{
    std::string out;
    out.reserve(number.size() + regional.size());
    for (const char32_t c : number) {
        if (c == decimal)
            out += regional;
        else
            out += static_cast<char>(c);
    }
    return out;
}

bool IsLatitudeLetter(char32_t c)
{
    return c == U'N' || c == U'S';
}

bool IsHemisphereLetter(char32_t c)
{
    return IsLatitudeLetter(c) || c == U'E' || c == U'W';
}

// Latitude at most 90 degrees, longitude at most 180, minutes and seconds below 60.
bool InRange(const Half& half, char32_t decimal)
{
    const double limit = IsLatitudeLetter(half.letter) ? 90 : 180;
    double total = 0;
    double scale = 1;
    for (std::size_t i = 0; i < half.numbers.size(); ++i) {
        const double value = Value(half.numbers[i], decimal);
        if (i > 0 && value >= 60)
            return false;
        total += value / scale;
        scale *= 60;
    }
    return total <= limit;
}

// `text` without a blank at either end.
TextView Trimmed(TextView text)
{
    if (!text.empty() && text.front() == U' ')
        text.remove_prefix(1);
    if (!text.empty() && text.back() == U' ')
        text.remove_suffix(1);
    return text;
}

// The two halves of a text with hemisphere letters, or nothing.
std::optional<std::array<Half, 2>> ReadLetteredHalves(TextView text, char32_t decimal)
{
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (IsHemisphereLetter(text[i]))
            at.push_back(i);
    if (at.size() != 2 || IsLatitudeLetter(text[at[0]]) == IsLatitudeLetter(text[at[1]]))
        return std::nullopt;

    const bool before = at[0] == 0;
    const bool after = at[1] == text.size() - 1;
    if (before == after)
        return std::nullopt;
    // The list separator sits between the halves: at the end of the first body when the
    // letters come first, at the start of the second body when they come last.
    TextView first, second;
    if (before) {
        first = Trimmed(text.substr(1, at[1] - 1));
        second = Trimmed(text.substr(at[1] + 1));
        if (!first.empty() && IsList(first.back(), decimal))
            first = Trimmed(first.substr(0, first.size() - 1));
    } else {
        first = Trimmed(text.substr(0, at[0]));
        second = Trimmed(text.substr(at[0] + 1, at[1] - at[0] - 1));
        if (!second.empty() && IsList(second.front(), decimal))
            second = Trimmed(second.substr(1));
    }
    auto one = ReadHalf(first, text[at[0]], decimal);
    auto other = ReadHalf(second, text[at[1]], decimal);
    if (!one || !other || one->form != other->form)
        return std::nullopt;
    return std::array<Half, 2>{std::move(*one), std::move(*other)};
}

std::string Letter(char32_t c)
{
    return std::string(1, static_cast<char>(c));
}

// Signed decimal degrees, latitude first: [+|-] fraction [°] (LIST | blank) ...
std::optional<PastedPosition> ReadSignedPair(TextView text, char32_t decimal, std::string_view regional)
{
    Scanner scan(text, decimal);
    std::array<TextView, 2> degrees;
    std::array<bool, 2> negative{};
    for (std::size_t k = 0; k < 2; ++k) {
        if (k == 1 && !scan.takeSeparator())
            return std::nullopt;
        negative[k] = scan.take(U'-');
        if (!negative[k])
            scan.take(U'+');
        const auto number = scan.number(Scanner::Fraction::required);
        if (!number)
            return std::nullopt;
        degrees[k] = *number;
        scan.takeAfterBlank(kDegree);
    }
    if (!scan.atEnd())
        return std::nullopt;
    if (Value(degrees[0], decimal) > 90 || Value(degrees[1], decimal) > 180)
        return std::nullopt;
    PastedPosition position;
    position.style = calc::DegreesStyle::ddmmmm;
    position.latDegrees = AsTyped(degrees[0], decimal, regional);
    position.latMinutes = "0";
    position.lonDegrees = AsTyped(degrees[1], decimal, regional);
    position.lonMinutes = "0";
    position.latHemisphere = negative[0] ? "S" : "N";
    position.lonHemisphere = negative[1] ? "W" : "E";
    return position;
}

// Case folding of the letters a unit is spelled with, as Unicode's simple folding
// has it: ASCII capitals, and the long s, which folds to s.
char32_t Folded(char32_t c)
{
    if (c >= U'A' && c <= U'Z')
        return c - U'A' + U'a';
    if (c == U'\u017F')
        return U's';
    return c;
}

// The unit `text` names, in any case, or none.
calc::DistanceStyle Unit(TextView text)
{
    struct Name {
        std::u32string_view name;
        calc::DistanceStyle unit;
    };
    static constexpr Name kUnits[] = {
        {U"ft", calc::DistanceStyle::feet},        {U"feet", calc::DistanceStyle::feet},
        {U"foot", calc::DistanceStyle::feet},      {U"m", calc::DistanceStyle::metres},
        {U"metre", calc::DistanceStyle::metres},   {U"metres", calc::DistanceStyle::metres},
        {U"meter", calc::DistanceStyle::metres},   {U"meters", calc::DistanceStyle::metres},
        {U"nm", calc::DistanceStyle::nauticalMiles}, {U"nmi", calc::DistanceStyle::nauticalMiles},
    };
    for (const Name& unit : kUnits) {
        const bool same = unit.name.size() == text.size() &&
                          std::equal(text.begin(), text.end(), unit.name.begin(),
                                     [](char32_t a, char32_t b) { return Folded(a) == b; });
        if (same)
            return unit.unit;
    }
    return calc::DistanceStyle::none;
}

// One to three digits, not starting with 0, then exactly three decimals: a thousands
// group, or a fraction?
bool MayBeThousands(TextView number, char32_t decimal)
{
    const std::size_t separator = number.find(decimal);
    return separator != TextView::npos && separator >= 1 && separator <= 3 && number.front() != U'0' &&
           number.size() - separator - 1 == 3;
}

}  // namespace

std::optional<PastedPosition> ReadPastedPosition(std::string_view pasted, std::string_view decimalSeparator)
{
    const std::optional<Text> decoded = Decode(pasted, kLongestPastedText);
    if (!decoded)
        return std::nullopt;
    Text text = Canonical(*decoded);
    ReadLetterMarks(text);

    const std::optional<char32_t> decimal = DecimalCharacter(text);
    if (!decimal)
        return std::nullopt;

    const auto halves = ReadLetteredHalves(text, *decimal);
    if (!halves)
        return ReadSignedPair(text, *decimal, decimalSeparator);

    const bool latitudeFirst = IsLatitudeLetter((*halves)[0].letter);
    const Half& lat = (*halves)[latitudeFirst ? 0 : 1];
    const Half& lon = (*halves)[latitudeFirst ? 1 : 0];
    if (!InRange(lat, *decimal) || !InRange(lon, *decimal))
        return std::nullopt;
    const auto typed = [&](TextView number) { return AsTyped(number, *decimal, decimalSeparator); };
    const std::size_t count = lat.numbers.size();
    PastedPosition position;
    position.style = count == 3 ? calc::DegreesStyle::ddmmss : calc::DegreesStyle::ddmmmm;
    position.latDegrees = typed(lat.numbers[0]);
    position.lonDegrees = typed(lon.numbers[0]);
    position.latMinutes = count > 1 ? typed(lat.numbers[1]) : "0";
    position.lonMinutes = count > 1 ? typed(lon.numbers[1]) : "0";
    if (count == 3) {
        position.latSeconds = typed(lat.numbers[2]);
        position.lonSeconds = typed(lon.numbers[2]);
    }
    position.latHemisphere = Letter(lat.letter);
    position.lonHemisphere = Letter(lon.letter);
    return position;
}

std::optional<PastedOffset> ReadPastedOffset(std::string_view pasted, std::string_view decimalSeparator)
{
    const std::optional<Text> decoded = Decode(pasted, kLongestPastedText);
    if (!decoded)
        return std::nullopt;
    const Text text = Canonical(*decoded);
    const std::optional<char32_t> decimal = DecimalCharacter(text);
    if (!decimal)
        return std::nullopt;

    // number [°] [T] [separator] number [blank] unit
    Scanner scan(text, *decimal);
    const auto bearing = scan.number();
    if (!bearing)
        return std::nullopt;
    scan.takeAfterBlank(kDegree);
    scan.takeAfterBlank(U'T');
    scan.takeSeparator();
    const auto distance = scan.number();
    if (!distance)
        return std::nullopt;
    scan.skipBlank();
    const calc::DistanceStyle unit = Unit(scan.rest());
    if (unit == calc::DistanceStyle::none)
        return std::nullopt;

    if (MayBeThousands(*bearing, *decimal) || MayBeThousands(*distance, *decimal))
        return std::nullopt;
    if (Value(*bearing, *decimal) > 360)
        return std::nullopt;

    PastedOffset result;
    result.bearing = AsTyped(*bearing, *decimal, decimalSeparator);
    result.distance = AsTyped(*distance, *decimal, decimalSeparator);
    result.unit = unit;
    return result;
}

}  // namespace paste
