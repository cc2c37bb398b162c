// The records' GeoJSON and KML: decimal degrees from the printed texts and back, the
// collection's shape, and texts of any bytes made safe.
#include "places/coordinates.h"
#include "places/geojson.h"
#include "places/kml.h"
#include "places/record.h"
#include "places/text.h"

#include "json_reader.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

using places::Kind;
using places::Record;

// "N.NNNN" for a count of ten-thousandths of an arc-second.
std::string arcSecondsText(std::int64_t tenThousandths, const std::string& separator)
{
    // The sign is split off first because the quotient and remainder are printed separately: -18
    // gives 0 and 18, hence "-0.0018". Negating as unsigned avoids overflow even for the smallest
    // int64.
    const bool negative = tenThousandths < 0;
    const std::uint64_t m = negative ? 0 - static_cast<std::uint64_t>(tenThousandths)
                                     : static_cast<std::uint64_t>(tenThousandths);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s%" PRIu64 "%s%04" PRIu64, negative ? "-" : "", m / 10000, separator.c_str(),
                  m % 10000);
    return buffer;
}

// A degree text as a count of billionths of a degree (it has at most nine decimals).
std::int64_t billionths(const std::string& degrees)
{
    std::size_t i = 0;
    // The minus is remembered apart from the digits, since the whole part of "-0.001475" is 0 and
    // could not carry it.
    const bool negative = degrees[0] == '-';
    if (negative)
        ++i;
    std::int64_t whole = 0, fraction = 0;
    int places = 0;
    for (; i < degrees.size() && degrees[i] != '.'; ++i)
        whole = whole * 10 + (degrees[i] - '0');
    if (i < degrees.size())
        for (++i; i < degrees.size(); ++i, ++places)
            fraction = fraction * 10 + (degrees[i] - '0');
    EXPECT_LE(places, places::kDegreeDecimals) << degrees;
    // Missing decimals are filled up to nine: "-0.001475" has fraction 1475 after six places,
    // which becomes 1475000, so the result is -1475000. A text with more than nine decimals would
    // not be scaled down.
    for (; places < 9; ++places)
        fraction *= 10;
    const std::int64_t v = whole * 1000000000 + fraction;
    return negative ? -v : v;
}

// The arc-seconds a degree text stands for, as a reader holding it in a double gets
// them back: times 3600 (plus 360 degrees for a west longitude), rounded to four
// decimals.
std::string readBack(const std::string& degrees, bool westLongitude)
{
    // For "-0.001475" as a west longitude this gives -5.31, and adding a full turn of 1296000
    // gives 1295994.6900.
    double arcSeconds = std::strtod(degrees.c_str(), nullptr) * 3600.0;
    if (westLongitude)
        arcSeconds += 1296000.0;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4f", arcSeconds);
    std::string text = buffer;
    // printf keeps the sign of a negative value that rounds to zero, while the texts compared with
    // it write zero without one.
    return text == "-0.0000" ? "0.0000" : text;
}

TEST(Coordinates, KnownPositions)
{
    struct Case {
        const char* arcSeconds;
        bool longitude;
        const char* degrees;
    };
    // Values are arc-seconds, so 185320 / 3600 is 51.477777778 at nine decimals. A longitude above
    // 648000 has a full turn taken off first: 1295994.69 - 1296000 is -5.31, or -0.001475 degrees.
    // Trailing zeros are dropped, and a negative zero loses its sign.
    const Case cases[] = {
        {"185320.0000", false, "51.477777778"},
        {"-122179.2000", false, "-33.938666667"},
        {"324000.0000", false, "90"},
        {"-0.0000", false, "0"},
        {"0.0001", false, "0.000000028"},
        {"-0.0018", false, "-0.0000005"},
        {"1295994.6900", true, "-0.001475"},
        {"544237.2000", true, "151.177"},
        {"91.0263", true, "0.025285083"},
        {"648000.0000", true, "180"},          // 180 stays east
        {"648000.0001", true, "-179.999999972"},  // just past it is west
        {"1296000.0000", true, "0"},
        {"0.0000", true, "0"},
        {"1299600.0000", true, "1"},           // past a full turn: one turn less, no more
        {"-3600.0000", true, "-1"},
        {"3599.99999999", true, "1"},          // rounds up into the next degree
        {"3.6E41", false, "100000000000000000000000000000000000000"},  // too large for four decimals
        {"1.296E6", true, "0"},
        {"3.6e-3", false, "0.000001"},
    };
    for (const Case& c : cases) {
        const auto got = c.longitude ? places::LongitudeDegrees(c.arcSeconds, ".")
                                     : places::LatitudeDegrees(c.arcSeconds, ".");
        // Ends the test on an empty result, since the next line dereferences it.
        ASSERT_TRUE(got) << c.arcSeconds;
        EXPECT_EQ(*got, c.degrees) << c.arcSeconds;
    }
}

TEST(Coordinates, ReadsTheRunsSeparatorAndRefusesOtherTexts)
{
    EXPECT_EQ(places::LatitudeDegrees("185320,0000", ","), "51.477777778");
    // The separator may be longer than one byte; here it is U+066B, two bytes in UTF-8. The
    // literal is split so that the digits after it are not read as part of the hex escape.
    EXPECT_EQ(places::LongitudeDegrees("1295994\xD9\xAB" "6900", "\xD9\xAB"), "-0.001475");
    // With a comma as separator, a point is refused like any other stray character. The rest are
    // an empty text, a sign alone, a missing leading digit, a second separator, a leading blank, a
    // non-number, incomplete exponents, an exponent of 401 and trailing letters.
    for (const char* bad : {"", "-", ",5x", "185320.0000", "185320,0000,1", " 1,0", "NAN", "1E", "E5", "1E401", "1E5x"})
        EXPECT_FALSE(places::LatitudeDegrees(bad, ",")) << bad;
}

TEST(Coordinates, FromDegreesMinutesAndSeconds)
{
    // 51 + 28/60 + 40/3600 is 51.477777778, the same text that 185320 arc-seconds give in
    // KnownPositions.
    EXPECT_EQ(places::DegreesFromDms("51", "28", "40.0000", "N", "."), "51.477777778");
    EXPECT_EQ(places::DegreesFromDms("0", "0", "5.3100", "W", "."), "-0.001475");
    EXPECT_EQ(places::DegreesFromDms("33", "56", "19,2000", "S", ","), "-33.938666667");
    EXPECT_EQ(places::DegreesFromDms("180", "0", "0.0000", "E", "."), "180");
    // A west or south letter must not turn zero into "-0".
    EXPECT_EQ(places::DegreesFromDms("0", "0", "0.0000", "W", "."), "0");
    // The letter carries the sign, so degrees with a minus of their own are refused, as is a
    // letter that names no direction.
    EXPECT_FALSE(places::DegreesFromDms("51", "28", "40.0000", "X", "."));
    EXPECT_FALSE(places::DegreesFromDms("-51", "28", "40.0000", "N", "."));
}

// Every four-decimal arc-second text comes back exactly from its degree text: by exact
// integer arithmetic on the digits (within half a ten-thousandth), and read into a
// double as a GIS program reads it. Whole range, both axes, two separators.
TEST(Coordinates, DegreesGiveTheArcSecondsBack)
{
    // The fixed seed makes every run test the same values, so a failure can be repeated.
    std::mt19937_64 random(20261216);
    const std::int64_t fullTurn = 12960000000;  // 1296000 arc-seconds in ten-thousandths
    // Chosen by hand for the edges: zero and the smallest steps, both sides of the half turn where
    // east becomes west, the full turn, and 3240000000, which is 90 degrees. The random values are
    // added after them.
    std::vector<std::int64_t> values = {0, 1, 5, 9, 18, 36, 3599999, 3600000, fullTurn / 2 - 1, fullTurn / 2,
                                        fullTurn / 2 + 1, fullTurn - 1, fullTurn, 3240000000, 1853200000};
    for (int i = 0; i < 200000; ++i)
        values.push_back(static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(fullTurn + 1)));
    for (const std::string separator : {".", ","}) {
        for (const std::int64_t v : values) {
            // As a longitude, counted eastward.
            const std::string lonText = arcSecondsText(v, separator);
            const std::optional<std::string> lon = places::LongitudeDegrees(lonText, separator);
            ASSERT_TRUE(lon) << lonText;
            // Exactly half a turn, 180 degrees, counts as east; one ten-thousandth more is west
            // and has a full turn taken off below.
            const bool west = v > fullTurn / 2;
            const std::int64_t eastward = v - (west ? fullTurn : 0);
            // |degrees * 3600 - arcSeconds| < 0.00005, in billionths and ten-thousandths.
            ASSERT_LT(std::llabs(billionths(*lon) * 36 - eastward * 1000), 500) << lonText << " -> " << *lon;
            // The expected text uses a point whatever the separator of the input, because readBack
            // prints with one.
            ASSERT_EQ(readBack(*lon, west), arcSecondsText(v, ".")) << lonText << " -> " << *lon;
            // These bounds are -180 and 180 degrees in billionths, both ends allowed.
            ASSERT_GE(billionths(*lon), -180000000000);
            ASSERT_LE(billionths(*lon), 180000000000);
            // The same value written with more decimals than the short way takes
            // goes the long way, to the same text.
            if (v % 7 == 0) {
                // The value is unchanged by these zeros: lonText already has four decimals, and it
                // has no minus because v is not negative, so zeros may also go in front.
                ASSERT_EQ(places::LongitudeDegrees(lonText + "000000", separator), lon) << lonText;
                ASSERT_EQ(places::LongitudeDegrees("000000000000000" + lonText, separator), lon) << lonText;
            }
            // As a latitude, either side of the equator.
            const std::int64_t signedLat = (v % 6480000001) - 3240000000;
            // signedLat covers -3240000000 to 3240000000, which is -90 to 90 degrees with both
            // poles included: the remainder runs from 0 to 6480000000 before the subtraction.
            const std::string latText = arcSecondsText(signedLat, separator);
            const std::optional<std::string> lat = places::LatitudeDegrees(latText, separator);
            ASSERT_TRUE(lat) << latText;
            // Billionths of a degree times 36, and ten-thousandths of an arc-second times 1000,
            // are both counts of 1e-7 arc-second, so 500 is half a ten-thousandth. For signedLat 1
            // the text is "0.000000028", and 28 * 36 = 1008 against 1000 differs by 8.
            ASSERT_LT(std::llabs(billionths(*lat) * 36 - signedLat * 1000), 500) << latText << " -> " << *lat;
            ASSERT_EQ(readBack(*lat, false), arcSecondsText(signedLat, ".")) << latText << " -> " << *lat;
            // Zeros are added at the end but not in front, where a minus sign may stand.
            if (v % 7 == 0) {
                ASSERT_EQ(places::LatitudeDegrees(latText + "000000", separator), lat) << latText;
            }
        }
    }
}

TEST(Text, JsonStringsEscapeAndReplace)
{
    // std::string rather than const char* lets a case contain a NUL byte.
    struct Case {
        std::string text, json;
    };
    // The NUL case passes its length, 13, because the constructor would otherwise stop at the NUL;
    // its literal is split so that "de" is not taken into the hex escape. Malformed input costs
    // one U+FFFD for each byte, so the cut two-byte sequence gives two and the surrogate three.
    const Case cases[] = {
        {"buoy", "\"buoy\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"a\tb\nc\rd", "\"a\\tb\\nc\\rd\""},
        {std::string("nul\0bell\x07" "del\x7F", 13), "\"nul\\u0000bell\\u0007del\\u007f\""},
        {"c1 \xC2\x85", "\"c1 \\u0085\""},
        {"<&>'", "\"<&>'\""},
        {"Zürich 東京 \xF0\x9F\x97\xBC", "\"Zürich 東京 \xF0\x9F\x97\xBC\""},
        {"bad \xFF\xFE end", "\"bad \xEF\xBF\xBD\xEF\xBF\xBD end\""},
        {"cut \xE6\x9D", "\"cut \xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"overlong \xC0\xAF", "\"overlong \xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"surrogate \xED\xA0\x80", "\"surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const Case& c : cases) {
        std::string out;
        places::AppendJsonString(out, c.text);
        EXPECT_EQ(out, c.json);
        EXPECT_TRUE(places::IsValidUtf8(out));
        // Reading the result back checks that it is a complete JSON string by the reader's rules
        // as well as equal to the expected bytes.
        jsontest::Reader reader;
        const auto v = reader.read(out);
        ASSERT_TRUE(v) << reader.error() << " in " << out;
    }
}

TEST(Text, XmlTextEscapesAndReplaces)
{
    struct Case {
        std::string text, xml;
    };
    // A carriage return has to be a character reference, since an XML parser turns a literal one
    // into a line feed. U+FFFE and U+FFFF are well-formed UTF-8 but not XML characters, so each
    // becomes a single U+FFFD, unlike a malformed sequence, which gets one for each byte.
    const Case cases[] = {
        {"a < b & c > d", "a &lt; b &amp; c &gt; d"},
        {"\"q\" 'a'", "&quot;q&quot; 'a'"},
        {"tab\tlf\ncr\r", "tab\tlf\ncr&#13;"},
        {std::string("nul\0bell\x07", 9), "nul\xEF\xBF\xBD" "bell\xEF\xBF\xBD"},
        {"not a char \xEF\xBF\xBE\xEF\xBF\xBF", "not a char \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"]]> stays text", "]]&gt; stays text"},
        {"bad \x80 end", "bad \xEF\xBF\xBD end"},
        {"Zürich", "Zürich"},
    };
    for (const Case& c : cases) {
        std::string out;
        places::AppendXmlText(out, c.text);
        EXPECT_EQ(out, c.xml);
        EXPECT_TRUE(places::IsValidUtf8(out));
    }
}

Record reference(std::uint64_t line, std::string lat, std::string lon, std::string label = {})
{
    Record r;
    r.line = line;
    r.kind = Kind::reference;
    // A reference names its own line here, while an offset names the line of the reference it
    // starts from.
    r.referenceLine = line;
    r.latitude = std::move(lat);
    r.longitude = std::move(lon);
    r.label = std::move(label);
    return r;
}

// Pass 0 as `from` for an offset that comes before any reference. The position texts are the same
// for every offset and do not depend on `from`.
Record offsetRecord(std::uint64_t line, std::uint64_t from, std::string label = {})
{
    Record r;
    r.line = line;
    r.kind = Kind::offset;
    r.referenceLine = from;
    r.label = std::move(label);
    r.latitude = "185320.0000";
    r.longitude = "91.0263";
    // The seconds differ slightly from latitude, which works out to exactly 40. The expected
    // 51.477777778 therefore shows that the coordinate is taken from latitude; from these texts it
    // would be 51.477779389.
    r.latDegrees = "51", r.latMinutes = "28", r.latSeconds = "40.0058", r.latLetter = "N";
    r.lonDegrees = "0", r.lonMinutes = "1", r.lonSeconds = "31.0263", r.lonLetter = "E";
    r.unit = "nm", r.bearing = "90", r.distance = "1";
    return r;
}

// No position texts are set, and kind may be unknown for a line whose command was not recognised.
Record failedRecord(std::uint64_t line, Kind kind, std::string error, std::string label = {})
{
    Record r;
    r.line = line;
    r.kind = kind;
    r.failed = true;
    r.error = std::move(error);
    r.label = std::move(label);
    return r;
}

// Looks up an object member and records a test failure when it is absent, yet still returns a
// usable empty value, so chained lookups go on without dereferencing null.
const jsontest::Value& member(const jsontest::Value& v, const char* name)
{
    const jsontest::Value* m = v.find(name);
    EXPECT_NE(m, nullptr) << name;
    // Static because the function returns a reference, which must outlive the call.
    static const jsontest::Value none;
    return m ? *m : none;
}

// The collection as RFC 7946 has it: one Feature per record in order, [lon, lat], a
// null geometry for a failure, no "crs"; and one Feature a line, so that a line is
// whole once written.
TEST(GeoJson, OneFeaturePerRecordInOrder)
{
    places::GeoJsonWriter w;
    std::string out;
    // The writer is driven as begin, then one write for each record, then end, all appending to
    // the same string.
    w.begin(out);
    w.write(reference(2, "185320.0000", "1295994.6900", "EGLL"), out);
    w.write(offsetRecord(3, 2, "buoy"), out);
    w.write(failedRecord(5, Kind::offset, "ERROR: line 5, distance: 'x' is not a valid floating point value.", "lamp"),
            out);
    // The only record here whose arc-second texts have one decimal instead of four; its point must
    // come out the same as for four.
    Record position;
    position.line = 7;
    position.kind = Kind::position;
    position.latitude = "-122179.2";
    position.longitude = "544237.2";
    position.latDegrees = "33", position.latMinutes = "56", position.latSeconds = "19.2000", position.latLetter = "S";
    position.lonDegrees = "151", position.lonMinutes = "10", position.lonSeconds = "37.2000", position.lonLetter = "E";
    w.write(position, out);
    w.write(failedRecord(8, Kind::unknown, "ERROR: line 8: unknown command 'fly'"), out);
    w.end(out);

    jsontest::Reader reader;
    const std::optional<jsontest::Value> doc = reader.read(out);
    ASSERT_TRUE(doc) << reader.error() << "\n" << out;
    EXPECT_EQ(member(*doc, "type").text, "FeatureCollection");
    EXPECT_EQ(doc->find("crs"), nullptr);
    const jsontest::Value& features = member(*doc, "features");
    // Must stop the test on a wrong count, because the loop below indexes `expected` by feature.
    ASSERT_EQ(features.items.size(), 5u);

    struct Expected {
        const char* line;
        const char* kind;  // nullptr: null
        const char* lon;   // nullptr: null geometry
        const char* lat;
    };
    const Expected expected[] = {
        {"2", "reference", "-0.001475", "51.477777778"},
        {"3", "offset", "0.025285083", "51.477777778"},
        {"5", "offset", nullptr, nullptr},
        {"7", "position", "151.177", "-33.938666667"},
        {"8", nullptr, nullptr, nullptr},
    };
    for (std::size_t i = 0; i < features.items.size(); ++i) {
        const jsontest::Value& f = features.items[i];
        const Expected& x = expected[i];
        EXPECT_EQ(member(f, "type").text, "Feature");
        EXPECT_EQ(f.find("crs"), nullptr);
        const jsontest::Value& properties = member(f, "properties");
        // The reader keeps a number's digits in `text`, so numbers are compared as written,
        // without rounding; the type is checked separately to tell 2 from "2".
        EXPECT_EQ(member(properties, "line").text, x.line);
        EXPECT_EQ(member(properties, "line").type, jsontest::Value::Type::number);
        if (x.kind)
            EXPECT_EQ(member(properties, "kind").text, x.kind);
        else
            EXPECT_TRUE(member(properties, "kind").isNull());
        const jsontest::Value& geometry = member(f, "geometry");
        // A failed record has a null geometry and an error string, and no coordinates to look at.
        if (!x.lon) {
            EXPECT_TRUE(geometry.isNull()) << x.line;
            EXPECT_EQ(member(properties, "error").type, jsontest::Value::Type::string);
            continue;
        }
        EXPECT_EQ(properties.find("error"), nullptr);
        EXPECT_EQ(member(geometry, "type").text, "Point");
        const jsontest::Value& c = member(geometry, "coordinates");
        ASSERT_EQ(c.items.size(), 2u);
        EXPECT_EQ(c.items[0].text, x.lon) << "longitude first";
        EXPECT_EQ(c.items[1].text, x.lat);
    }
    const jsontest::Value& buoy = member(features.items[1], "properties");
    EXPECT_EQ(member(buoy, "label").text, "buoy");
    EXPECT_EQ(member(buoy, "LATS").text, "40.0058");
    EXPECT_EQ(member(buoy, "LONH").text, "E");
    EXPECT_EQ(member(buoy, "unit").text, "nm");
    // Texts the record lacks are treated in two ways: TRUE_LAT is left out altogether, while a
    // missing label is present as null.
    EXPECT_EQ(buoy.find("TRUE_LAT"), nullptr);
    EXPECT_TRUE(member(member(features.items[3], "properties"), "label").isNull());

    // Lines: the opening, one per Feature (from the second on with its comma first),
    // the closing.
    std::vector<std::string> lines;
    // Each line must end in a line feed, the last one included, or the assertion stops the test.
    for (std::size_t at = 0; at < out.size();) {
        const std::size_t nl = out.find('\n', at);
        ASSERT_NE(nl, std::string::npos);
        lines.push_back(out.substr(at, nl - at));
        at = nl + 1;
    }
    // Seven lines are the opening, five Features and the closing.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[1].substr(0, 12), "{\"type\":\"Fea");
    // The comma leads each later Feature, so a line already written need not be changed when
    // another follows.
    for (std::size_t i = 2; i < 6; ++i)
        EXPECT_EQ(lines[i].substr(0, 2), ",{") << i;
    EXPECT_EQ(lines[6], "]}");
}

TEST(GeoJson, AnEmptyRunIsAnEmptyCollection)
{
    places::GeoJsonWriter w;
    std::string out;
    w.begin(out);
    w.end(out);
    jsontest::Reader reader;
    const auto doc = reader.read(out);
    ASSERT_TRUE(doc) << reader.error();
    EXPECT_TRUE(member(*doc, "features").items.empty());
    // The type matters because a value that is not an array could have no items either.
    EXPECT_EQ(member(*doc, "features").type, jsontest::Value::Type::array);
}

// Labels and errors of any bytes stay inside their strings, and the file stays UTF-8.
TEST(GeoJson, HostileLabelsStayInTheirStrings)
{
    // The labels are a text that would close its string and add a second geometry, a lone
    // backslash, control bytes with their length given because of the NUL, malformed UTF-8, XML
    // markup, and U+2028.
    const std::string hostile[] = {
        "\"},\"geometry\":null,\"x\":{\"",
        "\\",
        std::string("\0\x01\x1F\x7F", 4),
        "\xC3\x28 \xA0\xA1 \xF0\x28\x8C\x28",
        "</Placemark><![CDATA[",
        "\xE2\x80\xA8 line separator",
    };
    places::GeoJsonWriter w(",");
    std::string out;
    w.begin(out);
    std::uint64_t line = 1;
    for (const std::string& label : hostile) {
        // Each label is used twice, once in a reference and once in a failure, so label i belongs
        // to features 2i and 2i + 1.
        Record r = reference(line++, "185320,0000", "1295994,6900", label);
        w.write(r, out);
        w.write(failedRecord(line++, Kind::unknown, "ERROR: line 1: unknown command " + label, label), out);
    }
    w.end(out);
    ASSERT_TRUE(places::IsValidUtf8(out));
    jsontest::Reader reader;
    const auto doc = reader.read(out);
    ASSERT_TRUE(doc) << reader.error() << "\n" << out;
    const auto& features = member(*doc, "features").items;
    ASSERT_EQ(features.size(), 2 * std::size(hostile));
    for (std::size_t i = 0; i < std::size(hostile); ++i) {
        const std::string& got = member(member(features[2 * i], "properties"), "label").text;
        EXPECT_TRUE(places::IsValidUtf8(got));
        // A malformed label comes back with replacement characters, so equality is required just
        // for the valid ones.
        if (places::IsValidUtf8(hostile[i])) {
            EXPECT_EQ(got, hostile[i]);
        }
        // Two coordinates show that the point survived, including for the label that spells out a
        // null geometry.
        EXPECT_EQ(member(member(features[2 * i], "geometry"), "coordinates").items.size(), 2u);
    }
}

TEST(Kml, FoldersPerReferenceAndFailuresFirst)
{
    places::KmlWriter w(".", "objects & <more>.txt");
    // The order of the calls decides the Folders: an offset before any reference, a labelled
    // reference with two offsets, a failure, then a reference without a label and its offset.
    w.add(offsetRecord(1, 0, "early"));
    w.add(reference(2, "185320.0000", "1295994.6900", "EGLL"));
    w.add(offsetRecord(3, 2, "buoy"));
    w.add(offsetRecord(4, 2));
    w.add(failedRecord(5, Kind::offset, "ERROR: line 5, distance: 'x' <is> not & valid", "lamp"));
    w.add(reference(6, "-122179.2000", "544237.2000"));
    w.add(offsetRecord(7, 6, "mast"));
    std::string out;
    w.finish(out);

    // Returns where the text first occurs, so comparing two results checks their order in the
    // document. A missing text is reported with the whole output.
    const auto at = [&](const std::string& text) {
        const std::size_t p = out.find(text);
        EXPECT_NE(p, std::string::npos) << text << "\n" << out;
        return p;
    };
    // The document's name, then its description with the failure, before any Folder.
    EXPECT_LT(at("<name>objects &amp; &lt;more&gt;.txt</name>"), at("<description>7 records, 1 failed:\n"));
    // The first "<Folder>" is the earliest one in the document, so being ahead of it means ahead
    // of them all.
    EXPECT_LT(at("ERROR: line 5, distance: 'x' &lt;is&gt; not &amp; valid (#lamp)"), at("<Folder>"));
    // From 0, 0 first, then the two references' Folders, each with its offsets.
    EXPECT_LT(at("<Folder><name>From 0, 0</name>"), at("<name>early</name>"));
    EXPECT_LT(at("<name>early</name>"), at("<Folder><name>EGLL</name>"));
    EXPECT_LT(at("<Folder><name>EGLL</name>"), at("<name>buoy</name>"));
    EXPECT_LT(at("<name>buoy</name>"), at("<name>line 4</name>"));
    EXPECT_LT(at("<name>line 4</name>"), at("<Folder><name>line 6</name>"));
    EXPECT_LT(at("<Folder><name>line 6</name>"), at("<name>mast</name>"));
    // A failure is never a Placemark.
    EXPECT_EQ(out.find("<name>lamp</name>"), std::string::npos);
    EXPECT_EQ(out.find("line 5</name>"), std::string::npos);
    // Longitude first, in KML's own order.
    EXPECT_NE(out.find("<coordinates>-0.001475,51.477777778</coordinates>"), std::string::npos);
    EXPECT_NE(out.find("<coordinates>151.177,-33.938666667</coordinates>"), std::string::npos);
    // The offset names its reference by line, not by its label EGLL.
    EXPECT_NE(out.find("<description>line 3: offset 1 nm at 90 from line 2\nLAT 185320.0000, LON 91.0263\n"
                       "51 28 40.0058 N, 0 1 31.0263 E</description>"),
              std::string::npos);
    // Folders open and close in pairs.
    std::size_t opened = 0, closed = 0;
    // Moving on by one from each match keeps the search from finding the same tag again.
    for (std::size_t p = 0; (p = out.find("<Folder>", p)) != std::string::npos; ++p)
        ++opened;
    for (std::size_t p = 0; (p = out.find("</Folder>", p)) != std::string::npos; ++p)
        ++closed;
    EXPECT_EQ(opened, 3u);
    EXPECT_EQ(closed, 3u);
    EXPECT_TRUE(places::IsValidUtf8(out));
}

TEST(Kml, WithoutFailuresSaysSo)
{
    places::KmlWriter w;
    w.add(reference(1, "0.0000", "0.0000"));
    std::string out;
    w.finish(out);
    // A count of one takes the singular "record".
    EXPECT_NE(out.find("<description>1 record, none failed.</description>"), std::string::npos);
    EXPECT_NE(out.find("<coordinates>0,0</coordinates>"), std::string::npos);
}

}  // namespace
