// The paste reader's grammar, case by case: each spelling of a mark, blank and minus,
// each unit, each range edge, the list separators, the decimal comma, lengths and
// broken UTF-8. Results are written as one line ("dms 51 28 40 N 0 0 5.31 W", "dm 51
// 28.6667 N ...", "-" for refused) so that a failure shows the whole reading.
#include "paste/pastedposition.h"

#include <gtest/gtest.h>

#include <fstream>
#include <clocale>
#include <locale>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kRefused = "-";

std::string Describe(const std::optional<paste::PastedPosition>& p)
{
    if (!p)
        return kRefused;
    std::string out = p->style == calc::DegreesStyle::ddmmss ? "dms" : "dm";
    for (const std::string* field : {&p->latDegrees, &p->latMinutes, &p->latSeconds, &p->latHemisphere,
                                     &p->lonDegrees, &p->lonMinutes, &p->lonSeconds, &p->lonHemisphere})
        if (!field->empty())
            out += " " + *field;
    return out;
}

std::string Describe(const std::optional<paste::PastedOffset>& o)
{
    if (!o)
        return kRefused;
    const char* unit = o->unit == calc::DistanceStyle::feet            ? "ft"
                       : o->unit == calc::DistanceStyle::metres        ? "m"
                       : o->unit == calc::DistanceStyle::nauticalMiles ? "nm"
                                                                       : "none";
    return o->bearing + " " + o->distance + " " + unit;
}

std::string Position(const std::string& text, const std::string& separator = ".")
{
    return Describe(paste::ReadPastedPosition(text, separator));
}

std::string Offset(const std::string& text, const std::string& separator = ".")
{
    return Describe(paste::ReadPastedOffset(text, separator));
}

struct Case {
    std::string text, read;
};

const std::string kGreenwichDms = "dms 51 28 40 N 0 0 5.31 W";

// The header's examples, each with what it reads as.
const std::vector<Case> kRecognisedPositions = {
    {"51°28'40\"N 0°0'5.31\"W", kGreenwichDms},
    {"51° 28′ 40″ N, 0° 0′ 5.31″ W", kGreenwichDms},
    {"N51°28'40\" W0°0'5.31\"", kGreenwichDms},
    {"51d28m40sN 0d0m5.31sW", kGreenwichDms},
    {"51:28:40N 0:0:5.31W", kGreenwichDms},
    {"51 28 40 N 0 0 5.31 W", kGreenwichDms},
    {"51 28.6667 N 0 0.0885 W", "dm 51 28.6667 N 0 0.0885 W"},
    {"N51°28.6667' W000°00.0885'", "dm 51 28.6667 N 000 00.0885 W"},
    {"51.4778°N 0.0015°W", "dm 51.4778 0 N 0.0015 0 W"},
    {"0°0'5.31\"W 51°28'40\"N", kGreenwichDms},
    {"51°28'40,5\"N 0°0'5,31\"W", "dms 51 28 40.5 N 0 0 5.31 W"},
    {"51.4778, -0.0015", "dm 51.4778 0 N 0.0015 0 W"},
    {"51.4778 -0.0015", "dm 51.4778 0 N 0.0015 0 W"},
    {"51,4778 -0,0015", "dm 51.4778 0 N 0.0015 0 W"},
};

const std::vector<std::string> kRefusedPositions = {
    "51°28'40\"N",
    "51 28 40 0 0 5.31",
    "51 28 40 N 0 0 5.31",
    "N51°28'40\" 0°0'5.31\"W",
    "51°28'40\"N 0°5.31'W",
    "51.5°28'N 0°0'W",
    "51°28'N 0°0'E W",
    "51 28, 0 5",
    "51,4778, -0,0015",
    "51,5,0,5",
    "51.4778,0.0015",
    "91°0'N 0°0'E",
    "51°60'N 0°0'E",
    "-51°28'N 0°0'E",
    "51.4778 -0.0015 x",
};

const std::vector<Case> kRecognisedOffsets = {
    {"090 1.5nm", "090 1.5 nm"},
    {"270° 5000 m", "270 5000 m"},
    {"45 10000 ft", "45 10000 ft"},
    {"090°T/5 NM", "090 5 nm"},
    {"90 0,125 nm", "90 0.125 nm"},
};

const std::vector<std::string> kRefusedOffsets = {
    "1.5nm 090", "090 1.5", "090 10,000 ft", "400 1 nm", "090 1.5 km", "-90 1 nm",
};

TEST(PasteGrammar, HeaderExamples)
{
    for (const Case& c : kRecognisedPositions)
        EXPECT_EQ(Position(c.text), c.read) << c.text;
    for (const std::string& text : kRefusedPositions)
        EXPECT_EQ(Position(text), kRefused) << text;
    for (const Case& c : kRecognisedOffsets)
        EXPECT_EQ(Offset(c.text), c.read) << c.text;
    for (const std::string& text : kRefusedOffsets)
        EXPECT_EQ(Offset(text), kRefused) << text;
    // Neither reader takes the other's texts.
    for (const Case& c : kRecognisedPositions)
        EXPECT_EQ(Offset(c.text), kRefused) << c.text;
    for (const Case& c : kRecognisedOffsets)
        EXPECT_EQ(Position(c.text), kRefused) << c.text;
}

// The examples above are the header's: every example it lists is a row here, and
// every row is in the header, so the two cannot drift apart.
TEST(PasteGrammar, HeaderListsTheseExamples)
{
    std::ifstream in(ZAVCALC_PASTE_HEADER);
    ASSERT_TRUE(in) << ZAVCALC_PASTE_HEADER;
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string header = whole.str();

    // Position examples: the lines under "Recognised:", in columns two or more blanks
    // apart, up to the "Refused" list.
    const std::size_t from = header.find("// Recognised:\n");
    const std::size_t to = header.find("// Refused (pasted as they are):\n");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    std::set<std::string> listed;
    std::istringstream lines(header.substr(from, to - from));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        ASSERT_EQ(line.rfind("//   ", 0), 0u) << line;
        std::string rest = line.substr(5);
        while (!rest.empty()) {
            const std::size_t gap = rest.find("  ");
            listed.insert(rest.substr(0, gap));
            rest = gap == std::string::npos ? "" : rest.substr(rest.find_first_not_of(' ', gap));
        }
    }
    std::set<std::string> rows;
    for (const Case& c : kRecognisedPositions)
        rows.insert(c.text);
    EXPECT_EQ(listed, rows);

    const std::string refusedList = header.substr(to, header.find("// paste::ReadPastedOffset grammar") - to);
    for (const std::string& text : kRefusedPositions)
        EXPECT_NE(refusedList.find("  " + text + "  "), std::string::npos) << text;
    for (const Case& c : kRecognisedOffsets)
        EXPECT_NE(header.find("\"" + c.text + "\""), std::string::npos) << c.text;
    for (const std::string& text : kRefusedOffsets)
        EXPECT_NE(header.find("\"" + text + "\""), std::string::npos) << text;
}

// Every spelling of each mark reads as the plain one; look-alikes that are not in the
// list are refused.
TEST(PasteGrammar, MarkSpellings)
{
    struct Marks {
        std::string degrees, minutes, seconds;
    };
    const Marks spellings[] = {
        {"°", "'", "\""},
        {"º", "′", "″"},           // masculine ordinal, prime, double prime
        {"˚", "’", "”"},           // ring above, right single and double quotation marks
        {"°", "´", "''"},          // acute accent, two apostrophes
        {"d", "m", "s"},
        {"°", "′", "′′"},          // two primes are a double prime
        {"º", "´", "´´"},
        {"˚", "’", "’’"},
    };
    for (const Marks& m : spellings) {
        const std::string text = "51" + m.degrees + "28" + m.minutes + "40" + m.seconds + "N 0" + m.degrees +
                                 "0" + m.minutes + "5.31" + m.seconds + "W";
        EXPECT_EQ(Position(text), kGreenwichDms) << text;
    }
    // Decimal minutes end in the minutes mark, decimal degrees in the degrees mark.
    for (const std::string minutes : {"'", "′", "’", "´", "m"})
        EXPECT_EQ(Position("51°28.5" + minutes + "N 0°1.5" + minutes + "W"), "dm 51 28.5 N 0 1.5 W") << minutes;
    for (const std::string degrees : {"°", "º", "˚", "d"})
        EXPECT_EQ(Position("51.5" + degrees + "N 0.5" + degrees + "W"), "dm 51.5 0 N 0.5 0 W") << degrees;

    const std::string lookAlikes[] = {
        "51°28‘40\"N 0°0‘5.31\"W",          // left single quotation mark
        "51°28'40“N 0°0'5.31“W",            // left double quotation mark
        "51`28'40\"N 0`0'5.31\"W",          // grave accent
        "51ª28'40\"N 0ª0'5.31\"W",          // feminine ordinal
        "51D28M40SN 0D0M5.31SW",            // capitals are not marks
        "51 d 28 m 40 s N 0 d 0 m 5.31 s W",  // letters are marks only right after a digit
        "51°28'40'''N 0°0'5.31'''W",         // three apostrophes: seconds, then minutes
        "51°28' '40\"N 0°0'5.31\"W",         // a blank between two apostrophes
    };
    for (const std::string& text : lookAlikes)
        EXPECT_EQ(Position(text), kRefused) << text;
}

// Blanks: every white-space character the reader takes, alone and in runs; others
// that look blank are refused.
TEST(PasteGrammar, Blanks)
{
    const std::string blanks[] = {
        " ",        "\t",       "\n",       "\v",       "\f",       "\r",       "\u0085",
        "\u00A0",   "\u1680",   "\u2000",   "\u2001",   "\u2002",   "\u2003",   "\u2004",
        "\u2005",   "\u2006",   "\u2007",   "\u2008",   "\u2009",   "\u200A",   "\u2028",
        "\u2029",   "\u202F",   "\u205F",   "\u3000",   "\r\n",     " \u00A0\t ",
    };
    for (const std::string& b : blanks) {
        const std::string text = b + "51" + b + "28" + b + "40" + b + "N" + b + "0" + b + "0" + b + "5.31" + b + "W" + b;
        EXPECT_EQ(Position(text), kGreenwichDms) << testing::PrintToString(b);
        EXPECT_EQ(Offset("090" + b + "1.5" + b + "nm" + b), "090 1.5 nm");
    }
    const std::string notBlanks[] = {
        std::string(1, '\0'), "\x1c", "\x1f", "\u180E", "\u200B", "\u2060", "\uFEFF", "_",
    };
    for (const std::string& b : notBlanks) {
        EXPECT_EQ(Position("51" + b + "28 40 N 0 0 5.31 W"), kRefused);
        EXPECT_EQ(Offset("090" + b + "1.5 nm"), kRefused);
    }
}

// Signs: "-" and the minus sign give S and W, "+" or none N and E; with letters, or
// on a whole number, no sign at all.
TEST(PasteGrammar, SignedDecimalDegrees)
{
    const Case cases[] = {
        {"-33.8688 151.2093", "dm 33.8688 0 S 151.2093 0 E"},
        {"−33.8688 −151.2093", "dm 33.8688 0 S 151.2093 0 W"},
        {"+33.8688 +151.2093", "dm 33.8688 0 N 151.2093 0 E"},
        {"33.8688°, -151.2093°", "dm 33.8688 0 N 151.2093 0 W"},
        {"33.8688 ° ; 151.2093 °", "dm 33.8688 0 N 151.2093 0 E"},
        {"33.8688/151.2093", "dm 33.8688 0 N 151.2093 0 E"},
        {"33.8688,151.2093", kRefused},    // a decimal comma beside full stops
        {"33.8688 , 151.2093", "dm 33.8688 0 N 151.2093 0 E"},
        {"33,8688;151,2093", "dm 33.8688 0 N 151.2093 0 E"},
        {"33,8688 / -151,2093", "dm 33.8688 0 N 151.2093 0 W"},
        {"‐33.8688 151.2093", kRefused},   // a hyphen is not a minus
        {"–33.8688 151.2093", kRefused},   // nor an en dash
        {"--33.8688 151.2093", kRefused},
        {"+-33.8688 151.2093", kRefused},
        {"- 33.8688 151.2093", kRefused},
        {"33 151.2093", kRefused},         // each needs a fraction
        {"33.8688 151", kRefused},
        {"33.8688°151.2093°", kRefused},   // nothing between them
        {"33.8688 151.2093 0.5", kRefused},
        {"-33.8688 S 151.2093 E", kRefused},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Position(c.text), c.read) << c.text;
}

// Each unit in each spelling and case; others refused.
TEST(PasteGrammar, Units)
{
    const Case cases[] = {
        {"ft", "ft"},   {"FT", "ft"},    {"feet", "ft"},   {"Feet", "ft"},   {"foot", "ft"},   {"FOOT", "ft"},
        {"m", "m"},     {"M", "m"},      {"metre", "m"},   {"metres", "m"},  {"Metres", "m"},  {"meter", "m"},
        {"meters", "m"}, {"METERS", "m"}, {"metreſ", "m"},  // the long s is an s in any case
        {"nm", "nm"},   {"NM", "nm"},    {"Nm", "nm"},     {"nmi", "nm"},    {"NMI", "nm"},    {"nMi", "nm"},
        {"km", kRefused},    {"mi", kRefused},     {"nmis", kRefused},   {"feets", kRefused},
        {"foots", kRefused}, {"fts", kRefused},    {"mtr", kRefused},    {"metress", kRefused},
        {"n m", kRefused},   {"ft.", kRefused},    {"f", kRefused},      {"n", kRefused},
        {"\u212Am", kRefused},  // Kelvin sign
        {"ｍ", kRefused},       // fullwidth m
    };
    for (const Case& c : cases) {
        const std::string expected = c.read == kRefused ? kRefused : "090 1.5 " + c.read;
        EXPECT_EQ(Offset("090 1.5 " + c.text), expected) << c.text;
        EXPECT_EQ(Offset("090 1.5" + c.text), expected) << c.text;
    }
}

// Range edges: exactly 90 and 180 are in, anything past is out, in every form and
// hemisphere; minutes and seconds stop below 60; the bearing stops at 360.
TEST(PasteGrammar, RangeEdges)
{
    const Case positions[] = {
        {"90°0'0\"N 180°0'0\"E", "dms 90 0 0 N 180 0 0 E"},
        {"90°0'0\"S 180°0'0\"W", "dms 90 0 0 S 180 0 0 W"},
        {"90°N 180°W", "dm 90 0 N 180 0 W"},
        {"S90 0 W180 0", "dm 90 0 S 180 0 W"},
        {"90:0N 180:0E", "dm 90 0 N 180 0 E"},
        {"90.0 180.0", "dm 90.0 0 N 180.0 0 E"},
        {"-90.0, -180.0", "dm 90.0 0 S 180.0 0 W"},
        {"89°59'59.9999\"S 179°59'59.9999\"E", "dms 89 59 59.9999 S 179 59 59.9999 E"},
        {"89°59.9999'S 179°59.9999'E", "dm 89 59.9999 S 179 59.9999 E"},
        {"90°0'0.0001\"N 0°0'0\"E", kRefused},
        {"90°0'0.0001\"S 0°0'0\"E", kRefused},
        {"90°0.0001'S 0°0'E", kRefused},
        {"90.0001°S 0°E", kRefused},
        {"91 S 0 E", kRefused},
        {"S91 E0", kRefused},
        {"0°0'0\"N 180°0'0.0001\"E", kRefused},
        {"0°0'0\"N 180°0'0.0001\"W", kRefused},
        {"0°N 181°W", kRefused},
        {"0 180.0001 W 0 N", kRefused},
        {"90.0001 0.5", kRefused},
        {"-90.0001 0.5", kRefused},
        {"−90.0001, 0.5", kRefused},
        {"0.5 180.0001", kRefused},
        {"0.5 -180.0001", kRefused},
        // Minutes and seconds below 60, in either half.
        {"51°59'59\"N 0°59'59\"E", "dms 51 59 59 N 0 59 59 E"},
        {"51°60'0\"N 0°0'0\"E", kRefused},
        {"51°0'60\"N 0°0'0\"E", kRefused},
        {"51°0'0\"N 0°60'0\"E", kRefused},
        {"51°0'0\"N 0°0'60\"E", kRefused},
        {"51°59.99999'N 0°0'E", "dm 51 59.99999 N 0 0 E"},
        {"51°60.0'N 0°0'E", kRefused},
        {"51 0 60.0 N 0 0 0 E", kRefused},
        // The sum, not each part: 89° 60' would be past 90 anyway, but 90° 0' 1" is too.
        {"90 0 1 N 0 0 0 E", kRefused},
        {"179 59 59 E 90 0 0 N", "dms 90 0 0 N 179 59 59 E"},
        // Numbers are read as the nearest double: these round to exactly 90 and 180.
        {"90.00000000000000000001°N 180.00000000000000000001°E",
         "dm 90.00000000000000000001 0 N 180.00000000000000000001 0 E"},
    };
    for (const Case& c : positions)
        EXPECT_EQ(Position(c.text), c.read) << c.text;

    const Case offsets[] = {
        {"360 1 nm", "360 1 nm"},
        {"360.0 1 nm", "360.0 1 nm"},
        {"0 1 nm", "0 1 nm"},
        {"359.9999 1 nm", "359.9999 1 nm"},
        {"360.0001 1 nm", kRefused},
        {"361 1 nm", kRefused},
        {"3600 1 nm", kRefused},
    };
    for (const Case& c : offsets)
        EXPECT_EQ(Offset(c.text), c.read) << c.text;
}

// The list separator between the halves, wherever the letters stand.
TEST(PasteGrammar, ListSeparators)
{
    for (const std::string list : {",", ";", "/", " ,", ", ", " , ", " ; ", "/ "}) {
        EXPECT_EQ(Position("N51°28'40\"" + list + "W0°0'5.31\""), kGreenwichDms) << list;
        EXPECT_EQ(Position("N51°28'40\"" + list + " W0°0'5.31\""), kGreenwichDms) << list;
        EXPECT_EQ(Position("51°28'40\"N" + list + "0°0'5.31\"W"), kGreenwichDms) << list;
        EXPECT_EQ(Position("51 28 40 N" + list + " 0 0 5.31 W"), kGreenwichDms) << list;
        EXPECT_EQ(Position("N51 28 40" + list + " W0 0 5.31"), kGreenwichDms) << list;
        EXPECT_EQ(Offset("090°T" + list + "1.5 nm"), "090 1.5 nm") << list;
    }
    const std::string refused[] = {
        "N51°28'40\",, W0°0'5.31\"",  // two separators
        "N51°28'40\" W,0°0'5.31\"",   // the separator after the second letter
        "51°28'40\", N 0°0'5.31\"W",  // before the first letter
        "51°28'40\"N 0°0'5.31\"W,",   // at the end
        ",51°28'40\"N 0°0'5.31\"W",
        "N51°28'40\": W0°0'5.31\"",   // not a list separator
        "N51°28'40\"| W0°0'5.31\"",
        "51°28'40\"N - 0°0'5.31\"W",
    };
    for (const std::string& text : refused)
        EXPECT_EQ(Position(text), kRefused) << text;
    // With decimal commas, a comma cannot separate the halves.
    EXPECT_EQ(Position("N51 28,5; W0 0,5"), "dm 51 28.5 N 0 0.5 W");
    EXPECT_EQ(Position("N51 28,5, W0 0,5"), kRefused);
    EXPECT_EQ(Offset("90,5 1,5 nm"), "90.5 1.5 nm");
    EXPECT_EQ(Offset("90,5, 1,5 nm"), kRefused);
    EXPECT_EQ(Offset("90,5; 1,5 nm"), "90.5 1.5 nm");
}

// Forms of each half, and halves that do not match.
TEST(PasteGrammar, Forms)
{
    const Case cases[] = {
        {"51 ° 28 ' 40 \" N 0 ° 0 ' 5.31 \" W", kGreenwichDms},
        {"51°28'40\" N 0°0'5.31\" W", kGreenwichDms},
        {"51:28.6667N 0:0.0885W", "dm 51 28.6667 N 0 0.0885 W"},
        {"51 : 28 : 40 N 0:0:5.31 W", kRefused},  // colons take no blanks
        {"51 28 40 N 0:0:5.31 W", kRefused},
        {"51°28'N 0 0 W", kRefused},
        {"51.4778 N 0.0015 W", "dm 51.4778 0 N 0.0015 0 W"},
        {"51 N 0 W", "dm 51 0 N 0 0 W"},
        {"51°28.5'40\"N 0°0'5.31\"W", kRefused},   // fraction before the last number
        {"51:28.5:40N 0:0:5.31W", kRefused},
        {"51 28.5 40 N 0 0 5.31 W", kRefused},
        {"51.°28'N 0°0'W", kRefused},              // no digit after the separator
        {"51°.5'N 0°0'W", kRefused},
        {"51°28'40\"n 0°0'5.31\"w", kRefused},     // letters are capitals
        {"51°28'40\"N 0°0'5.31\"N", kRefused},     // two latitudes
        {"0°0'5.31\"E 0°0'5.31\"W", kRefused},
        {"51 28 40 N 0 0 5.31 W 1", kRefused},
        {"N51 28 40 W0 0 5.31 1", kRefused},
        {"N 51 28 40 W 0 0 5.31", kGreenwichDms},
        {"0.00000000000000000000001°S 0.5°E", "dm 0.00000000000000000000001 0 S 0.5 0 E"},  // 23 decimals
        {"1e2 N 0 W", kRefused},
        {"٥١ N 0 W", kRefused},  // Arabic-Indic digits
    };
    for (const Case& c : cases)
        EXPECT_EQ(Position(c.text), c.read) << c.text;
}

// What may stand between the bearing and the distance.
TEST(PasteGrammar, OffsetForms)
{
    const Case cases[] = {
        {"270 ° 5000 m", "270 5000 m"},   {"270°5000m", "270 5000 m"},     {"090 T 5 nm", "090 5 nm"},
        {"090T5nm", "090 5 nm"},          {"090 ° T 5 nm", "090 5 nm"},    {"090°T 5 nm", "090 5 nm"},
        {"090 ° T / 5 nm", "090 5 nm"},   {"090;5 nm", "090 5 nm"},        {"090 , 5 nm", "090 5 nm"},
        {"090º 5 nm", "090 5 nm"},        {"090˚ 5 nm", "090 5 nm"},       {"090° 1.5 nm", "090 1.5 nm"},
        {"090t 5 nm", kRefused},          {"090°t/5 nm", kRefused},        {"090 T° 5 nm", kRefused},
        {"090°° 5 nm", kRefused},         {"090 TT 5 nm", kRefused},       {"0905nm", kRefused},
        {"090 5 nm T", kRefused},         {"090 5 5 nm", kRefused},        {"090 ; ; 5 nm", kRefused},
        {"090d 5 nm", kRefused},          {"090 5 nm 5", kRefused},        {"090 -5 nm", kRefused},
        {"+090 5 nm", kRefused},          {"090 5e3 ft", kRefused},        {"090 .5 nm", kRefused},
        {"090 5. nm", kRefused},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Offset(c.text), c.read) << c.text;
}

// The decimal separator becomes the regional one, whatever it is; digits stay as
// written.
TEST(PasteGrammar, RegionalSeparator)
{
    EXPECT_EQ(Position("51°28'40.5\"N 0°0'5.31\"W", ","), "dms 51 28 40,5 N 0 0 5,31 W");
    EXPECT_EQ(Position("51°28'40,5\"N 0°0'5,31\"W", ","), "dms 51 28 40,5 N 0 0 5,31 W");
    EXPECT_EQ(Position("-051.4778 -000.0015", "\u066B"), "dm 051\u066B4778 0 S 000\u066B0015 0 W");
    EXPECT_EQ(Offset("090 1.5nm", ","), "090 1,5 nm");
    EXPECT_EQ(Offset("090 1,5nm", "\u00B7"), "090 1\u00B75 nm");
    EXPECT_EQ(Offset("090,5 1.5nm", ","), kRefused);
}

// A number that may be a thousands group is refused; other three-decimal numbers are
// fine.
TEST(PasteGrammar, ThousandsGroups)
{
    const Case cases[] = {
        {"090 1.500 nm", kRefused},      {"090 10,000 ft", kRefused},  {"090 999.000 ft", kRefused},
        {"1.500 1 nm", kRefused},        {"090 1.50 nm", "090 1.50 nm"}, {"090 1.5000 nm", "090 1.5000 nm"},
        {"090 0.500 nm", "090 0.500 nm"}, {"090 1000.500 ft", "090 1000.500 ft"},
        {"090 0,500 nm", "090 0.500 nm"}, {"0.125 1 nm", "0.125 1 nm"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Offset(c.text), c.read) << c.text;
}

// Numbers are read the same whatever the program's locale: the window runs in the
// user's, where the decimal point may be a comma.
TEST(PasteGrammar, SameInAnyGlobalLocale)
{
    struct DecimalComma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    const Case positions[] = {
        {"90.0001°N 0°E", kRefused},
        {"89.9999°N 0°E", "dm 89.9999 0 N 0 0 E"},
        {"51°59.9999'N 0°0'E", "dm 51 59.9999 N 0 0 E"},
        {"51°60.0001'N 0°0'E", kRefused},
        {"-90.0001 0.5", kRefused},
        {"0.5 180.0001", kRefused},
        {"0,5 180,0001", kRefused},
        // Too many digits for one exact division: read another way.
        {"90.000000000000100000000001°N 0°E", kRefused},
        {"0.5 -180.000000000000100000000001", kRefused},
        {"51°59.99999999999999999999999'N 0°0'E", kRefused},  // 60 as the nearest double
    };
    const auto readAll = [&](const char* where) {
        for (const Case& c : positions)
            EXPECT_EQ(Position(c.text), c.read) << c.text << " in " << where;
        EXPECT_EQ(Offset("360.0001 1 nm"), kRefused) << where;
        EXPECT_EQ(Offset("359.9999 1 nm"), "359.9999 1 nm") << where;
        EXPECT_EQ(Offset("360.000000000000100000000001 1 nm"), kRefused) << where;
    };
    const std::locale before = std::locale::global(std::locale(std::locale::classic(), new DecimalComma));
    readAll("a C++ locale with a decimal comma");
    std::locale::global(before);
    // The C library's locale too, where it has a comma locale under this name
    // (scripts/dev test generates it here; NumberText.IgnoresTheCLocale insists).
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        readAll("the C library's de_DE.UTF-8");
        std::setlocale(LC_NUMERIC, previous.c_str());
    }
}

// Lengths count characters, not bytes: 120 at most. Text outside the Basic
// Multilingual Plane and text that is not UTF-8 are refused, never misread.
TEST(PasteGrammar, LengthAndEncoding)
{
    const std::string position = "51 28 40 N 0 0 5.31 W";  // 21 characters
    const std::string offset = "090 1.5 nm";                // 10 characters
    std::string padded = position, paddedOffset = offset;
    for (int i = 21; i < 120; ++i)
        padded += "\u00A0";  // two bytes each
    for (int i = 10; i < 120; ++i)
        paddedOffset = "\u3000" + paddedOffset;  // three bytes each
    EXPECT_EQ(Position(padded), kGreenwichDms);
    EXPECT_EQ(Position(padded + " "), kRefused);
    EXPECT_EQ(Offset(paddedOffset), "090 1.5 nm");
    EXPECT_EQ(Offset(" " + paddedOffset), kRefused);

    const std::string broken[] = {
        "\x80",              // a stray continuation byte
        "\xC2",              // a sequence cut short
        "\xE3\x80",
        "\xC0\xA0",          // an overlong blank
        "\xE0\x80\xA0",
        "\xED\xA0\x80",      // a surrogate
        "\xF4\x90\x80\x80",  // past U+10FFFF
        "\xF8\x88\x80\x80\x80",
        "\xFF",
        "\U0001F30D",        // a character outside the BMP
        "\U00020000",
    };
    for (const std::string& b : broken) {
        EXPECT_EQ(Position("51 28 40 N" + b + "0 0 5.31 W"), kRefused);
        EXPECT_EQ(Position(position + b), kRefused);
        EXPECT_EQ(Offset("090" + b + "1.5 nm"), kRefused);
        EXPECT_EQ(Offset(offset + b), kRefused);
    }
    EXPECT_EQ(Position(""), kRefused);
    EXPECT_EQ(Offset(""), kRefused);
    EXPECT_EQ(Position("   "), kRefused);
}

}  // namespace
