// The plan writer: where points land (north up, east right, the calculator's own
// distances), the scale bar's round lengths, escaping, and documents that XML readers
// accept and renderers can draw, whatever the points and labels.
#include "plan/plan.h"
#include "xml_check.h"

#include "zavcalc/errors.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using calc::DistanceStyle;
using plan::PointKind;

// Coordinates that are not finite; the writer must leave such points out rather than print them.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// --- where an offset lands ---

TEST(OffsetEastNorth, CardinalBearingsInEachUnit)
{
    // The calculator's nautical mile: 1852 m, 6080 ft. Its degrees-per-radian figure
    // is not quite 180/pi, so "zero" components are a hair off zero.
    struct Case {
        DistanceStyle unit;
        const char* bearing;
        const char* distance;
        // The expected place in metres whatever the unit: 3040 ft is 3040 * 1852 / 6080 = 926 m. A
        // negative distance goes backwards along the bearing, so -2 nm at 90 degrees ends 3704 m
        // west.
        double east, north;
    } const cases[] = {
        {DistanceStyle::nauticalMiles, "0", "1", 0, 1852},
        {DistanceStyle::nauticalMiles, "90", "1", 1852, 0},
        {DistanceStyle::metres, "180", "100", 0, -100},
        {DistanceStyle::metres, "270", "100", -100, 0},
        {DistanceStyle::feet, "90", "6080", 1852, 0},
        {DistanceStyle::feet, "0", "3040", 0, 926},
        {DistanceStyle::feet, "45", "6080", 1852 * std::sqrt(0.5), 1852 * std::sqrt(0.5)},
        {DistanceStyle::metres, "30", "200", 100, 200 * std::sqrt(0.75)},
        {DistanceStyle::metres, "360", "5", 0, 5},
        {DistanceStyle::metres, "-90", "5", -5, 0},
        {DistanceStyle::nauticalMiles, "90", "-2", -3704, 0},
        {DistanceStyle::metres, "123", "0", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bearing) + " " + c.distance);
        const plan::EastNorth at = plan::OffsetEastNorth(c.unit, c.bearing, c.distance);
        // The tolerance is absolute because many expected components are zero, where a relative
        // one would allow no error at all.
        EXPECT_NEAR(at.east, c.east, 1e-5);
        EXPECT_NEAR(at.north, c.north, 1e-5);
    }
}

TEST(OffsetEastNorth, OneNauticalMileIsTheSameSpotInEveryUnit)
{
    // The calculator puts 6080 ft, 1852 m and 1 nm on one spot; so does the plan.
    const plan::EastNorth feet = plan::OffsetEastNorth(DistanceStyle::feet, "37", "6080");
    const plan::EastNorth metres = plan::OffsetEastNorth(DistanceStyle::metres, "37", "1852");
    const plan::EastNorth miles = plan::OffsetEastNorth(DistanceStyle::nauticalMiles, "37", "1");
    EXPECT_DOUBLE_EQ(feet.east, miles.east);
    EXPECT_DOUBLE_EQ(feet.north, miles.north);
    EXPECT_DOUBLE_EQ(metres.east, miles.east);
    EXPECT_DOUBLE_EQ(metres.north, miles.north);
    // 1852 / 6080 is rounded before it is multiplied back, so this compares within a few units in
    // the last place. The next two factors are returned as constants and must match exactly.
    EXPECT_DOUBLE_EQ(plan::MetresPer(DistanceStyle::feet) * 6080, 1852);
    EXPECT_EQ(plan::MetresPer(DistanceStyle::metres), 1);
    EXPECT_EQ(plan::MetresPer(DistanceStyle::nauticalMiles), 1852);
}

TEST(OffsetEastNorth, ReadsTextsAsTheOffsetDoes)
{
    // With a comma as the decimal separator "1,5" is one and a half, and bearing 90 puts the whole
    // distance on the east axis.
    const plan::EastNorth comma =
        plan::OffsetEastNorth(DistanceStyle::metres, "90", "1,5", calc::NumberFormat{","});
    EXPECT_NEAR(comma.east, 1.5, 1e-9);
    // Spaces around a number and exponents are accepted: " 9e1 " is 90 and "1.5E3" is 1500.
    EXPECT_NEAR(plan::OffsetEastNorth(DistanceStyle::metres, " 9e1 ", "1.5E3").east, 1500, 1e-6);

    // The distance is read first, then the bearing; no unit is an error of its own.
    try {
        // Both texts are unreadable on purpose: the message can name just the one that was read
        // first, here the distance "x".
        plan::OffsetEastNorth(DistanceStyle::metres, "y", "x");
        FAIL() << "no error";
    } catch (const calc::EConvertError& e) {
        EXPECT_EQ(e.message(), "'x' is not a valid floating point value");
    }
    // The distance is valid here, so the error has to come from the bearing.
    EXPECT_THROW(plan::OffsetEastNorth(DistanceStyle::metres, "north", "5"), calc::EConvertError);
    EXPECT_THROW(plan::OffsetEastNorth(DistanceStyle::metres, "90", "1.5", calc::NumberFormat{","}),
                 calc::EConvertError);
    EXPECT_THROW(plan::OffsetEastNorth(DistanceStyle::none, "90", "5"), calc::Exception);
    // 1e400 is beyond the largest double, about 1.8e308, and must be refused instead of becoming
    // infinity.
    EXPECT_THROW(plan::OffsetEastNorth(DistanceStyle::metres, "90", "1e400"), calc::Exception);
}

// --- the scale bar's length and its text ---

TEST(RoundLength, LargestOfOneTwoFiveAtMostTheSpan)
{
    // RoundLengthAtMost starts from the power of ten at or below `most`, then tries 5 and 2 times
    // it. For 0.3 that power is 0.1; 0.5 is too long and 0.2 fits, giving {2, -1}. For the largest
    // double, 2e308 and 5e308 become infinity and are rejected by the comparison, which leaves {1,
    // 308}.
    struct Case {
        double most;
        int mantissa, exponent;
    } const cases[] = {
        {1, 1, 0},           {1.5, 1, 0},         {1.9999, 1, 0},    {2, 2, 0},       {4.999, 2, 0},
        {5, 5, 0},           {9.999, 5, 0},       {10, 1, 1},        {0.3, 2, -1},    {0.2, 2, -1},
        {0.19, 1, -1},       {0.05, 5, -2},       {0.0999, 5, -2},   {12345, 1, 4},   {99999, 5, 4},
        {250, 2, 2},         {1000, 1, 3},        {999.99, 5, 2},    {1e-9, 1, -9},   {3e20, 2, 20},
        {1e22, 1, 22},       {6e23, 5, 23},       {std::numeric_limits<double>::max(), 1, 308},
        {std::numeric_limits<double>::min(), 2, -308},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.most);
        const plan::RoundLength length = plan::RoundLengthAtMost(c.most);
        EXPECT_EQ(length.mantissa, c.mantissa);
        EXPECT_EQ(length.exponent, c.exponent);
        // The limit is inclusive and must hold for the rounded double that value() returns, not
        // just for the decimal length it stands for.
        EXPECT_LE(length.value(), c.most);
    }
}

TEST(RoundLength, Texts)
{
    // Exponents from -6 to 15 are written out in plain digits and others take the E form, so the
    // cases sit on both sides of each limit: {1, -6} against {1, -7}, and {1, 15} against {5, 16}.
    struct Case {
        int mantissa, exponent;
        const char* text;
    } const cases[] = {
        {1, 0, "1"},     {2, 1, "20"},       {5, 3, "5000"},   {5, -1, "0.5"},
        {2, -3, "0.002"}, {1, -6, "0.000001"}, {1, -7, "1E-7"}, {1, 15, "1000000000000000"},
        {2, 20, "2E20"}, {5, 16, "5E16"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plan::RoundLengthText({c.mantissa, c.exponent}), c.text);
}

TEST(UnitTally, MostUsedFirstOnATieMetresWithNone)
{
    plan::UnitTally none;
    EXPECT_EQ(none.most(), DistanceStyle::metres);
    // A unit of none returns before anything is counted, so the tally stays empty and still falls
    // back to metres.
    none.add(DistanceStyle::none);
    EXPECT_EQ(none.most(), DistanceStyle::metres);

    plan::UnitTally tally;
    tally.add(DistanceStyle::nauticalMiles);
    tally.add(DistanceStyle::feet);
    // Both counts are 1; nautical miles were added first and hold order 1 against 2 for feet.
    EXPECT_EQ(tally.most(), DistanceStyle::nauticalMiles);  // a tie: the first
    tally.add(DistanceStyle::feet);
    EXPECT_EQ(tally.most(), DistanceStyle::feet);
    tally.add(DistanceStyle::metres);
    tally.add(DistanceStyle::metres);
    // A tie is settled by which unit first appeared in the tally: at two each, feet hold order 2
    // and metres order 3.
    EXPECT_EQ(tally.most(), DistanceStyle::feet);  // feet reached two first
}

// --- escaping ---

TEST(EscapeXml, MarkupControlsAndBrokenUtf8)
{
    // U+FFFD in UTF-8, which EscapeXml puts in place of what XML text cannot carry.
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        // A byte that cannot be decoded is replaced on its own and reading resumes at the next
        // one, so the three-byte surrogate gives three replacements. A character that decodes but
        // is not allowed, such as the two-byte C1 control, gives one. The input with a zero byte
        // needs an explicit length, as the literal would otherwise end there. Text that already
        // looks escaped is escaped again, so a reader gets back exactly what was put in.
        std::string in, out;
    } const cases[] = {
        {"mast", "mast"},
        {"fuel & oil", "fuel &amp; oil"},
        {"<b>", "&lt;b&gt;"},
        {"say \"hi\" 'x'", "say &quot;hi&quot; &apos;x&apos;"},
        {"]]>", "]]&gt;"},
        {"a\tb\nc\rd", "a b c d"},
        {std::string("a\0b", 3), "a" + fffd + "b"},
        {"\x01\x1F\x7F", fffd + fffd + fffd},
        {"Z\xC3\xBCrich \xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1 \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x9B\xA9",
         "Z\xC3\xBCrich \xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1 \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x9B\xA9"},
        {"\xFF", fffd},
        {"\xC3", fffd},
        {"\xC0\xAF", fffd + fffd},            // an overlong '/'
        {"\xED\xA0\x80", fffd + fffd + fffd},  // a surrogate
        {"\xC2\x85", fffd},                    // a C1 control
        {"\xEF\xBF\xBE\xEF\xBF\xBF", fffd + fffd},
        {"&amp;", "&amp;amp;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plan::EscapeXml(c.in), c.out) << c.in;
}

// --- the document ---

// The plan of one reference and its offsets, each given as bearing and distance.
struct Offset {
    std::string label;
    const char* bearing;
    const char* distance;
};

plan::Plan planOf(DistanceStyle unit, const std::vector<Offset>& offsets, std::string title = "places.txt")
{
    // `unit` decides how the distances are read and what the scale bar is labelled in; the points
    // themselves are stored in metres.
    plan::Plan p;
    p.title = std::move(title);
    p.unit = unit;
    // This reference stays valid because no further panel is added before the function returns.
    plan::Panel& panel = p.panels.emplace_back();
    panel.label = "EGLL";
    panel.texts = {"185320.0000", "1295994.6900"};
    panel.points.push_back({"EGLL", PointKind::reference, 0, 0});
    for (const Offset& o : offsets) {
        const plan::EastNorth at = plan::OffsetEastNorth(unit, o.bearing, o.distance);
        panel.points.push_back({o.label, PointKind::offset, at.east, at.north});
    }
    return p;
}

// A plan with the given points around one reference, in metres.
plan::Plan planAt(const std::vector<std::pair<double, double>>& points, DistanceStyle unit = DistanceStyle::metres)
{
    // The coordinates bypass OffsetEastNorth, so a test can place NaN, infinities and extreme
    // doubles that no bearing and distance text would give.
    plan::Plan p;
    p.title = "edge";
    p.unit = unit;
    plan::Panel& panel = p.panels.emplace_back();
    panel.label = "R";
    panel.points.push_back({"R", PointKind::reference, 0, 0});
    // Numbered labels keep the points distinct. Drawn::markers is keyed by label, so two points
    // with one label would count as one marker.
    int n = 0;
    for (const auto& [east, north] : points)
        panel.points.push_back({"p" + std::to_string(++n), PointKind::offset, east, north});
    return p;
}

// Reads a number attribute as SVG writes one here: digits with an optional sign and
// decimals. Anything else (NaN, inf, an exponent) is not one.
bool plainNumber(const std::string& text, double& value)
{
    // The characters are checked first because strtod would also accept "nan", "inf", exponents
    // and hexadecimal.
    if (text.empty() || text.find_first_not_of("-.0123456789") != std::string::npos)
        return false;
    // strtod takes its decimal separator from the C locale, so documents have to be checked while
    // a locale with a point is in force.
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // Text such as "1-2" passes the character test, but strtod stops at the second sign; requiring
    // the end of the text rejects it.
    return end == text.c_str() + text.size() && std::isfinite(value);
}

// What check() read from one document. The pointers in `elements` are filled from xml.root, so
// they are usable just as long as that tree stays in place; check() goes through them before it
// returns.
struct Drawn {
    xmlcheck::Result xml;
    std::vector<const xmlcheck::Element*> elements;
    double width = 0, height = 0;
    std::map<std::string, std::pair<double, double>> markers;  // by label: the marker's centre
    std::map<std::string, std::string> labels;                 // by label: the text shown
    double scaleBar = 0;                                       // its length
    std::string scaleText;                                     // "200 ft"
};

// Reads the document and checks what every plan must be: well-formed XML, SVG 1.1
// with only the plain elements, every number finite and every position on the page.
Drawn check(const std::string& svg)
{
    Drawn d;
    d.xml = xmlcheck::Read(svg);
    // EXPECT rather than ASSERT, because a fatal assertion can return from void functions only.
    // The explicit return keeps the later checks away from a tree that was not read properly.
    EXPECT_TRUE(d.xml.ok) << d.xml.problem;
    if (!d.xml.ok)
        return d;
    const xmlcheck::Element& root = d.xml.root;
    EXPECT_EQ(root.name, "svg");
    // at() throws when the attribute is missing, which GoogleTest reports as a failure of the
    // calling test.
    EXPECT_EQ(root.attributes.at("xmlns"), "http://www.w3.org/2000/svg");
    EXPECT_EQ(root.attributes.at("version"), "1.1");
    EXPECT_TRUE(plainNumber(root.attributes.at("width"), d.width));
    EXPECT_TRUE(plainNumber(root.attributes.at("height"), d.height));
    EXPECT_EQ(root.children.at(0).name, "title");
    EXPECT_EQ(root.children.at(1).name, "desc");
    xmlcheck::Walk(root, d.elements);

    static const std::set<std::string> plain = {"svg", "g", "rect", "circle", "line", "path",
                                                "polygon", "text", "title", "desc"};
    // Positions across are held against the page's width and positions down against its height;
    // sizes need only be plain numbers.
    static const std::set<std::string> across = {"x", "cx", "x1", "x2"}, down = {"y", "cy", "y1", "y2"},
                                        sizes = {"width", "height", "r", "font-size", "stroke-width"};
    for (const xmlcheck::Element* e : d.elements) {
        EXPECT_TRUE(plain.count(e->name)) << e->name;
        for (const auto& [name, value] : e->attributes) {
            double v = 0;
            if (across.count(name) || down.count(name) || sizes.count(name)) {
                const bool number = plainNumber(value, v);
                EXPECT_TRUE(number) << e->name << " " << name << "=\"" << value << "\"";
                if (number && across.count(name)) {
                    EXPECT_TRUE(v >= 0 && v <= d.width) << e->name << " " << name << "=" << v;
                }
                if (number && down.count(name)) {
                    EXPECT_TRUE(v >= 0 && v <= d.height) << e->name << " " << name << "=" << v;
                }
            }
            // A polygon holds pairs like "12.00,30.00" and a path holds spaced tokens like "M
            // 12.00 30.00 H 21.00". Splitting at spaces and then at commas handles both, and a
            // part that is a single letter is a path command, not a number. These numbers are
            // checked for form but not for being on the page.
            if (name == "points" || name == "d") {
                std::istringstream in(value);
                std::string token;
                while (in >> token)
                    for (std::size_t at = 0; at < token.size();) {
                        const std::size_t comma = token.find(',', at);
                        const std::string part = token.substr(at, comma == std::string::npos ? comma : comma - at);
                        // isalpha is undefined for negative values other than EOF, and a plain
                        // char may be negative, hence the cast.
                        if (part.size() != 1 || !std::isalpha(static_cast<unsigned char>(part[0]))) {
                            EXPECT_TRUE(plainNumber(part, v)) << name << "=\"" << value << "\"";
                        }
                        at = comma == std::string::npos ? token.size() : comma + 1;
                    }
            }
        }
        if (e->name == "text") {
            // A missing font-family reads as an empty string here, so it fails the comparison
            // instead of throwing.
            EXPECT_EQ(e->attributes.count("font-family") ? e->attributes.at("font-family") : "", "sans-serif");
        }
        // A point: a group titled "LABEL: ..." holding its marker and its label.
        if (e->name == "g" && !e->children.empty() && e->children[0].name == "title") {
            const std::string& title = e->children[0].text;
            const xmlcheck::Element* circle = nullptr;
            // The writer puts the same label twice, first as a white outline and then plainly; the
            // first one found is enough for its text.
            const xmlcheck::Element* text = nullptr;
            // The scale bar is drawn as two rectangles, one per half, so its length is the sum of
            // their widths.
            double length = 0;
            for (const xmlcheck::Element& c : e->children) {
                if (c.name == "circle" && !circle)
                    circle = &c;
                if (c.name == "text" && !text)
                    text = &c;
                double w = 0;
                if (c.name == "rect" && plainNumber(c.attributes.at("width"), w))
                    length += w;
            }
            // Panels and north arrows are titled groups too, but they have no circle directly
            // inside, so neither branch takes them.
            if (title.rfind("Scale: ", 0) == 0) {
                d.scaleBar = length;
                d.scaleText = title.substr(7);
            } else if (circle && text) {
                // The last ": " is the separator, because a label may contain one itself while the
                // coordinates after it do not.
                const std::string label = title.substr(0, title.rfind(": "));
                double x = 0, y = 0;
                // The results can be ignored, since the same attributes are checked when the loop
                // reaches the circle itself.
                plainNumber(circle->attributes.at("cx"), x);
                plainNumber(circle->attributes.at("cy"), y);
                d.markers[label] = {x, y};
                d.labels[label] = text->text;
            }
        }
    }
    return d;
}

TEST(WriteSvg, NorthIsUpEastIsRight)
{
    // The distances differ in each direction, so a swapped or mirrored axis moves some marker away
    // from its expected place.
    const Drawn d = check(plan::WriteSvg(planOf(DistanceStyle::metres, {{"north", "0", "1000"},
                                                                          {"east", "90", "1000"},
                                                                          {"south", "180", "500"},
                                                                          {"west", "270", "250"}})));
    // Fatal, because the lookups below would throw on a missing marker. Four offsets and the
    // reference make five.
    ASSERT_EQ(d.markers.size(), 5u);
    const auto [rx, ry] = d.markers.at("EGLL");
    const auto [nx, ny] = d.markers.at("north");
    const auto [ex, ey] = d.markers.at("east");
    const auto [sx, sy] = d.markers.at("south");
    const auto [wx, wy] = d.markers.at("west");
    // SVG's y grows downwards.
    const double perMetre = (ry - ny) / 1000;
    // The picture spans 1500 m north to south and 1250 m east to west, so the larger fills the 412
    // units inside the insets: about 0.27 units per metre.
    EXPECT_GT(perMetre, 0.1);
    // Positions are written with two decimals, so the difference of two may be off by 0.01. The
    // scaled comparisons allow more because perMetre carries such an error as well.
    EXPECT_NEAR(nx, rx, 0.02);
    EXPECT_NEAR(ex - rx, 1000 * perMetre, 0.05);
    EXPECT_NEAR(ey, ry, 0.02);
    EXPECT_NEAR(sy - ry, 500 * perMetre, 0.05);
    EXPECT_NEAR(sx, rx, 0.02);
    EXPECT_NEAR(rx - wx, 250 * perMetre, 0.05);
    EXPECT_NEAR(wy, ry, 0.02);
}

TEST(WriteSvg, ScaleBarIsItsLabelLongInTheBatchsUnit)
{
    struct Case {
        DistanceStyle unit;
        const char* distance;
        // For 2500 m the span is 5000 m, of which 160 / 412 is about 1942 m, and the longest round
        // length within that is 1000 m.
        const char* bar;
    } const cases[] = {
        // The span (twice the distance) is 412 units wide, the bar at most 160 of them:
        // at most 0.388 of the span.
        {DistanceStyle::feet, "1000", "500 ft"},
        {DistanceStyle::metres, "1000", "500 m"},
        {DistanceStyle::metres, "2500", "1000 m"},
        {DistanceStyle::nauticalMiles, "1", "0.5 nm"},
        {DistanceStyle::nauticalMiles, "30", "20 nm"},
        {DistanceStyle::nauticalMiles, "12", "5 nm"},
        {DistanceStyle::feet, "0.01", "0.005 ft"},
        {DistanceStyle::metres, "1e9", "500000000 m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        // Equal distances north and south make the span exactly twice the distance, with the
        // reference in the middle.
        const Drawn d = check(plan::WriteSvg(planOf(c.unit, {{"n", "0", c.distance}, {"s", "180", c.distance}})));
        // The scale is measured from the drawn markers, so the bar is checked against the picture
        // rather than against the writer's own arithmetic.
        const double perMetre = (d.markers.at("s").second - d.markers.at("n").second) /
                                (2 * std::strtod(c.distance, nullptr) * plan::MetresPer(c.unit));
        EXPECT_EQ(d.scaleText, c.bar);
        // strtod stops at the space, so "500 ft" gives 500.
        EXPECT_NEAR(d.scaleBar, std::strtod(c.bar, nullptr) * plan::MetresPer(c.unit) * perMetre, 0.05);
        // The extra 0.01 allows for each half of the bar being rounded to two decimals.
        EXPECT_LE(d.scaleBar, 160.01);
        // Neighbouring round lengths differ by a factor of 2.5 at most, so the longest that fits
        // is more than 160 / 2.5 = 64 units.
        EXPECT_GE(d.scaleBar, 60);
    }
}

TEST(WriteSvg, LabelsEscapedAndShortenedTheWholeInTheTooltip)
{
    // Well over the 32 characters a label shows.
    const std::string lengthy(200, 'x');
    plan::Plan p = planOf(DistanceStyle::feet,
                          {{"fuel & <oil>", "10", "100"},
                           {"\"quoted\" 'too'", "20", "100"},
                           {std::string("bad\xFF\x01\tbytes"), "30", "100"},
                           {lengthy, "40", "100"},
                           {"line 7", "50", "100"}},
                          "a <b> & \"c\"\xC3");
    // Drawn does not collect panel headings, so this label is looked for in the raw document
    // below.
    p.panels[0].label = "ref & <co>";
    const std::string svg = plan::WriteSvg(p);
    const Drawn d = check(svg);
    EXPECT_EQ(d.labels.at("fuel & <oil>"), "fuel & <oil>");
    EXPECT_EQ(d.labels.at("\"quoted\" 'too'"), "\"quoted\" 'too'");
    // The keys come from the escaped titles, so the lookup uses the cleaned label: one replacement
    // each for the 0xFF byte and the control character, and a space for the tab.
    EXPECT_EQ(d.labels.at("bad\xEF\xBF\xBD\xEF\xBF\xBD bytes"), "bad\xEF\xBF\xBD\xEF\xBF\xBD bytes");
    // The key is the full 200 characters from the tooltip, while the text shown is 32 of them and
    // an ellipsis.
    EXPECT_EQ(d.labels.at(lengthy), std::string(32, 'x') + "\u2026");
    EXPECT_EQ(d.labels.at("line 7"), "line 7");
    // The title ends in the first byte of an unfinished two-byte character, which becomes a single
    // replacement.
    EXPECT_EQ(d.xml.root.children.at(0).text, "a <b> & \"c\"\xEF\xBF\xBD");
    EXPECT_NE(svg.find("ref &amp; &lt;co&gt;"), std::string::npos);
}

TEST(WriteSvg, EdgeCasesGiveDrawablePlans)
{
    // Opposite corners at this distance are farther apart than a double can hold. The writer
    // divides by the largest coordinate before subtracting, so it works with fractions from -1 to
    // 1.
    const double huge = std::numeric_limits<double>::max();
    const double tiny = std::numeric_limits<double>::denorm_min();
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> points;
        // A point is dropped when either coordinate is not finite, so of the four that include NaN
        // and infinities just {3, 4} remains beside the reference.
        std::size_t drawn;  // markers, the reference's included
    } const cases[] = {
        {"the reference alone", {}, 1},
        {"every offset on the reference", {{0, 0}, {0, 0}}, 3},
        {"a line north", {{0, 10}, {0, 20}, {0, 30}}, 4},
        {"a line east", {{-5, 0}, {5, 0}}, 3},
        {"one far point", {{1e7, 1e7}}, 2},
        {"the largest doubles", {{huge, -huge}, {-huge, huge}}, 3},
        {"the smallest doubles", {{tiny, 0}, {0, -tiny}}, 3},
        {"points that cannot be placed", {{kNaN, 0}, {0, kInf}, {-kInf, kNaN}, {3, 4}}, 2},
        {"millimetres and megametres", {{0.001, 0.001}, {2e6, -3e6}}, 3},
    };
    // The coordinates are metres in each round; the unit changes the scale bar, whose length goes
    // through a different conversion.
    for (const DistanceStyle unit : {DistanceStyle::feet, DistanceStyle::metres, DistanceStyle::nauticalMiles})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const Drawn d = check(plan::WriteSvg(planAt(c.points, unit)));
            EXPECT_EQ(d.markers.size(), c.drawn);
            EXPECT_FALSE(d.scaleText.empty());
            // Any positive length will do: at the extreme distances the writer clamps the round
            // length and may fall back to its longest bar.
            EXPECT_GT(d.scaleBar, 0);
        }
}

TEST(WriteSvg, PanelsOnePerReferenceAndAnEmptyPlan)
{
    plan::Plan p = planOf(DistanceStyle::feet, {{"a", "0", "100"}});
    // The fields are the label, the heading texts and the points; these points are given directly
    // in metres.
    p.panels.push_back({"second", {"1", "2"}, {{"second", PointKind::reference, 0, 0}, {"b", PointKind::offset, 5, 5}}});
    p.panels.push_back({"third", {}, {{"third", PointKind::reference, 0, 0}}});
    const Drawn three = check(plan::WriteSvg(p));
    EXPECT_EQ(three.markers.size(), 5u);
    std::size_t panels = 0;
    // Counts direct children of the root, so the groups nested inside a panel for its points,
    // arrow and scale bar are left out.
    for (const xmlcheck::Element& e : three.xml.root.children)
        panels += e.name == "g";
    EXPECT_EQ(panels, 3u);
    // For screen readers: what the picture and each panel hold.
    EXPECT_EQ(three.xml.root.children.at(1).text,
              "Plan view of places.txt: 2 offsets around 3 references, north up, in metres east and north of each "
              "reference.");
    std::vector<std::string> panelDescs;
    for (const xmlcheck::Element& e : three.xml.root.children)
        if (e.name == "g" && e.children.size() > 1 && e.children[1].name == "desc")
            panelDescs.push_back(e.children[1].text);
    // One offset takes the singular, and zero takes the plural.
    EXPECT_EQ(panelDescs, (std::vector<std::string>{"1 offset around EGLL", "1 offset around second",
                                                    "0 offsets around third"}));
    // Two columns: the third panel is under the first.
    EXPECT_NEAR(three.markers.at("third").first, three.markers.at("EGLL").first,
                std::fabs(three.markers.at("EGLL").first - three.markers.at("second").first) / 2);
    // Rows are 52 + 500 + 40 + 24 = 616 units apart. The second panel's reference lies 206 below
    // its plot's centre because its offset is to the north-east, while the third's is centred, so
    // the difference is about 410.
    EXPECT_GT(three.markers.at("third").second, three.markers.at("second").second + 300);

    // Without panels the page still has its title, description and notes, and must pass the same
    // checks.
    plan::Plan none;
    none.title = "empty.txt";
    const Drawn empty = check(plan::WriteSvg(none));
    EXPECT_TRUE(empty.markers.empty());
    EXPECT_EQ(empty.xml.root.children.at(0).text, "empty.txt");
}

TEST(WriteSvg, SameInputSameBytesStreamOrString)
{
    // Few enough points for the writer to try several places for each label, so that choice has to
    // be repeatable too.
    const plan::Plan p = planOf(DistanceStyle::feet, {{"a", "10", "100"}, {"b", "200", "3000"}, {"c", "300", "20"}});
    const std::string first = plan::WriteSvg(p);
    EXPECT_EQ(plan::WriteSvg(p), first);
    std::ostringstream stream;
    plan::WriteSvg(p, stream);
    EXPECT_EQ(stream.str(), first);
    // A plan too big for one piece comes in pieces that make the same bytes.
    plan::Plan big = p;
    // A grid of 100 columns 7 m apart and 30 rows 9 m apart; i / 100 is an integer division. This
    // is past the 250 points up to which labels are arranged, and its text is many times the 64 KB
    // at which the writer hands a piece on.
    for (int i = 0; i < 3000; ++i)
        big.panels[0].points.push_back({"point " + std::to_string(i), PointKind::offset, i % 100 * 7.0, i / 100 * 9.0});
    const std::string whole = plan::WriteSvg(big);
    std::string joined;
    int pieces = 0;
    // Each piece has to be copied during the call, because the writer empties its buffer as soon
    // as the callback returns.
    plan::WriteSvg(big, [&](std::string_view piece) {
        joined += piece;
        ++pieces;
    });
    EXPECT_EQ(joined, whole);
    EXPECT_GT(pieces, 3);
    // The stream version goes through the callback version, so this covers pieces being written
    // one after another.
    std::ostringstream bigStream;
    plan::WriteSvg(big, bigStream);
    EXPECT_EQ(bigStream.str(), whole);
    EXPECT_EQ(first.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u);
    EXPECT_EQ(first.back(), '\n');
    // Numbers are written the same whatever the C library's locale (a comma one where
    // the machine has it).
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // setlocale returns null when the machine lacks the locale, and the comparison is then
    // skipped. The earlier name was copied into a string because a later call may overwrite the
    // one setlocale returned.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        EXPECT_EQ(plan::WriteSvg(p), first);
        // The locale belongs to the whole process and plainNumber depends on it, so it must be put
        // back. A failed EXPECT does not return early, so this line is still reached.
        std::setlocale(LC_ALL, before.c_str());
    }
}

}  // namespace
