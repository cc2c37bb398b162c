// The line processor against the library and the table of known answers.
#include "batch.h"

#include "framing.h"
#include "output.h"
#include "tool.h"
#include "zavcalc/degrees.h"
#include "zavcalc/errors.h"
#include "known_answers.h"
#include "zavcalc/position.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::string_literals;

std::string join(const std::vector<std::string>& texts, char separator = '\t')
{
    std::string line;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0)
            line += separator;
        line += texts[i];
    }
    return line;
}

// Whether the tool's line is right for a case of the table: its texts, or an ERROR
// line for that line ending in the error box's text.
::testing::AssertionResult givesCase(const cli::LineResult& r, const known_answers::Case& c, std::uint64_t line)
{
    if (r.failed() != c.expectsError())
        return ::testing::AssertionFailure() << "failed: " << r.failed() << ", " << r.text;
    if (!c.expectsError())
        return r.text == join(c.expected) ? ::testing::AssertionSuccess()
                                          : ::testing::AssertionFailure() << r.text << " != " << join(c.expected);
    const std::string box = calc::ErrorBoxText(c.errorMessage());
    const std::string start = "ERROR: line " + std::to_string(line);
    if (r.errorBoxText != box || r.text.rfind(start, 0) != 0 || r.text.size() < box.size() ||
        r.text.compare(r.text.size() - box.size(), box.size(), box) != 0)
        return ::testing::AssertionFailure() << r.text << " is not " << start << "...: " << box;
    return ::testing::AssertionSuccess();
}

std::string joinResult(const calc::OffsetResult& r, char separator = '\t')
{
    return join({r.latitude, r.longitude, r.latDegrees, r.latMinutes, r.latSeconds, r.latLetter,
                 r.lonDegrees, r.lonMinutes, r.lonSeconds, r.lonLetter},
                separator);
}

TEST(LineProcessor, GivesEveryKnownAnswerInTableOrder)
{
    // The table carries the reference as the window does, past a failed conversion.
    const auto cases = known_answers::load(ZAVCALC_KNOWN_ANSWERS);
    cli::BatchOptions windowRule;
    windowRule.offsetsNeedTheirConversion = false;
    cli::LineProcessor p(windowRule);
    for (const auto& c : cases) {
        const cli::LineResult r = p.process(join(c.toolCommand()));
        EXPECT_TRUE(givesCase(r, c, p.linesRead())) << c.where();
    }
}

TEST(LineProcessor, CommandFieldsGiveTheSameAsTheirLine)
{
    // The arguments form and the line form of each known case agree, state included.
    const auto cases = known_answers::load(ZAVCALC_KNOWN_ANSWERS);
    cli::LineProcessor lines, arguments;
    for (const auto& c : cases) {
        const std::vector<std::string_view> fields(c.command.begin(), c.command.end());
        EXPECT_EQ(arguments.processFields(fields).text, lines.process(join(c.command)).text) << c.where();
    }
    // Each of them, hemisphere letters included.
    EXPECT_NE(std::find_if(cases.begin(), cases.end(), [](const auto& c) { return c.toolCommand() != c.command; }),
              cases.end());
}

// The same position written with tabs, with blanks, with CSV and as arguments gives
// the library's texts for it.
TEST(LineProcessor, FieldSplittingAndLineEnds)
{
    calc::ReferencePosition ref;
    calc::PositionEntry e;
    e.style = calc::DegreesStyle::ddmmss;
    e.latDegrees = "51", e.latMinutes = "28", e.latSeconds = "40", e.latHemisphere = "N";
    e.lonDegrees = "0", e.lonMinutes = "0", e.lonSeconds = "5.31", e.lonHemisphere = "W";
    const calc::PositionResult r = calc::ConvertPosition(e, ref);
    const std::string expected = r.latitude + "\t" + r.longitude;

    const std::string lines[] = {
        "convert dms 51 28 40 N 0 0 5.31 W",
        "   convert   dms 51  28 40 N 0 0 5.31 W   ",
        "convert dms 51 28 40 N 0 0 5.31 W\r",
        "convert\tdms\t51\t28\t40\tN\t0\t0\t5.31\tW",
        "convert\tdms\t51\t28\t40\tN\t0\t0\t5.31\tW\r",
        // Blanks inside a tab-separated number field are the number grammar's business.
        "convert\tdms\t 51 \t28\t40\tN\t0\t0\t5.31 \tW",
    };
    for (const std::string& line : lines) {
        cli::LineProcessor p;
        EXPECT_EQ(p.process(line).text, expected) << line;
    }

    cli::LineProcessor csv({calc::NumberFormat{}, true});
    EXPECT_EQ(csv.process("convert,dms,51,28,40,N,0,0,5.31,W\r").text, r.latitude + "," + r.longitude);
    EXPECT_EQ(csv.process("\"convert\",dms,\"51\",28,40,\"N\",0,0,5.31,W").text,
              r.latitude + "," + r.longitude);
}

TEST(LineProcessor, TabFieldsKeepBlanksAndEmptyTexts)
{
    // Picker texts of one blank and of nothing are different texts to the library; the
    // tab form passes both as written and, like the window, counts both as south.
    for (const std::string& picker : {" "s, ""s}) {
        calc::ReferencePosition ref;
        calc::PositionEntry e;
        e.latDegrees = "10", e.latMinutes = "0", e.latHemisphere = picker;
        e.lonDegrees = "0", e.lonMinutes = "0", e.lonHemisphere = "E";
        const calc::PositionResult r = calc::ConvertPosition(e, ref);
        cli::LineProcessor p;
        EXPECT_EQ(p.process("convert\tdm\t10\t0\t" + picker + "\t0\t0\tE").text, r.latitude + "\t" + r.longitude)
            << '"' << picker << '"';
        EXPECT_EQ(p.latHemisphere(), picker);
    }
    // An empty number field is the library's error for the empty text.
    cli::LineProcessor p;
    EXPECT_EQ(p.process("offset\tnm\t90\t\tN").text, "ERROR: line 1, distance: '' is not a valid floating point value.");
    // A CR inside a line is part of its field; only the last one is a line end.
    EXPECT_EQ(p.process("offset\tnm\t9\r0\t1\r\r").text,
              "ERROR: line 2, distance: '1\\x0D' is not a valid floating point value.");
}

TEST(LineProcessor, BlankAndCommentLinesComeOutUnchanged)
{
    cli::LineProcessor p;
    for (const std::string& line : {""s, "   "s, "\t\t"s, " \t "s, "# a note\twith a tab"s, "#"s, "#convert"s}) {
        const cli::LineResult r = p.process(line);
        EXPECT_EQ(r.text, line);
        EXPECT_FALSE(r.failed());
    }
    EXPECT_EQ(p.process("# Windows line\r").text, "# Windows line");
    EXPECT_EQ(p.process("\r").text, "");
    // Only a '#' at the very start makes a comment.
    EXPECT_TRUE(p.process(" # not a comment").failed());
    cli::LineProcessor csv({calc::NumberFormat{}, true});
    EXPECT_EQ(csv.process("# a, \"comment\"").text, "# a, \"comment\"");
    EXPECT_EQ(csv.process("  ").text, "  ");
}

TEST(LineProcessor, ReferenceAndHemisphereCarryOnlyFromSuccessfulConversions)
{
    // The tool's state against the same sequence of library calls.
    calc::ReferencePosition ref;  // 0, 0 before any conversion
    const auto offset = [&ref](const char* brg, const char* dist, calc::DistanceStyle unit, const char* latH) {
        return joinResult(calc::OffsetPosition({dist, brg, unit, latH}, ref));
    };
    cli::LineProcessor p;
    EXPECT_EQ(p.latHemisphere(), "N");
    EXPECT_EQ(p.process("offset nm 45 3").text, offset("45", "3", calc::DistanceStyle::nauticalMiles, "N"));

    calc::PositionEntry south;
    south.latDegrees = "33", south.latMinutes = "56.32", south.latHemisphere = "S";
    south.lonDegrees = "151", south.lonMinutes = "10.62", south.lonHemisphere = "E";
    calc::ConvertPosition(south, ref);
    EXPECT_FALSE(p.process("convert dm 33 56.32 S 151 10.62 E").failed());
    EXPECT_EQ(p.reference().latitude, ref.latitude);
    EXPECT_EQ(p.reference().longitude, ref.longitude);

    // A failed conversion with another picker text changes neither. In a batch the
    // offsets after it fail; as in the window, they can start from the reference kept.
    EXPECT_TRUE(p.process("convert dm 10 x N 20 0 W").failed());
    EXPECT_EQ(p.latHemisphere(), "S");
    EXPECT_EQ(p.reference().latitude, ref.latitude);
    const std::string fromSydney = offset("200", "5000", calc::DistanceStyle::metres, "S");
    EXPECT_TRUE(p.process("offset m 200 5000").failed());
    cli::BatchOptions windowRule;
    windowRule.offsetsNeedTheirConversion = false;
    cli::LineProcessor window(windowRule);
    window.setReference(p.reference(), p.latHemisphere());
    EXPECT_TRUE(window.process("convert dm 10 x N 20 0 W").failed());
    EXPECT_EQ(window.process("offset m 200 5000").text, fromSydney);
    EXPECT_EQ(window.process("offset m 200 5000 S").text, fromSydney);
    // Setting the reference forgets the failed conversion.
    p.setReference(p.reference(), p.latHemisphere());
    // A LATH given on the line is used for that offset only.
    EXPECT_EQ(p.process("offset ft 10 20000 N").text, offset("10", "20000", calc::DistanceStyle::feet, "N"));
    EXPECT_EQ(p.latHemisphere(), "S");

    // A window test can hand the processor the window's own state.
    p.setReference(calc::ReferencePosition{1.5, 2.5}, "X");
    ref = {1.5, 2.5};
    EXPECT_EQ(p.process("offset nm 0 1").text, offset("0", "1", calc::DistanceStyle::nauticalMiles, "X"));
}

TEST(LineProcessor, InvalidCommandsSayWhatIsWrongAndWhere)
{
    struct Case {
        std::string line, problem;
    };
    const Case cases[] = {
        {"move dms 1 2 3 N 4 5 6 E", "unknown command 'move' (expected convert, offset or degrees)"},
        {"Convert dm 1 2 N 3 4 E", "unknown command 'Convert' (expected convert, offset or degrees)"},
        {"convert", "convert needs a style, dms, dm or pos, and its fields"},
        {"convert dd 1 2 N 3 4 E", "unknown degrees style 'dd' (expected dms, dm or pos)"},
        {"convert dms 1 2 3 N 4 5 6", "convert dms takes 8 fields (LATD LATM LATS LATH LOND LONM LONS LONH), not 7"},
        {"convert dm 1 2 N 3 4 E x", "convert dm takes 6 fields (LATD LATM LATH LOND LONM LONH), not 7: 'x', field "
                                     "9 of the line, does not belong to it; a label starts with '#'"},
        {"offset", "offset needs UNIT BEARING DISTANCE [LATH]"},
        {"offset km 90 1", "unknown unit 'km' (expected ft, m or nm)"},
        {"offset nmile 90 1", "unknown unit 'nmile' (expected ft, m or nm)"},
        {"offset nm 90", "offset takes 3 or 4 fields (UNIT BEARING DISTANCE [LATH]), not 2"},
        {"offset nm 90 1 N x", "offset takes 3 or 4 fields (UNIT BEARING DISTANCE [LATH]), not 5: 'x', field 6 of "
                               "the line, does not belong to it; a label starts with '#'"},
        {"\tconvert", "unknown command '' (expected convert, offset or degrees)"},
        // The field count of each command, one either side of the right one.
        {"convert dms", "convert dms takes 8 fields (LATD LATM LATS LATH LOND LONM LONS LONH), not 0"},
        {"convert dms 1 2 3 N 4 5 6 E 7", "convert dms takes 8 fields (LATD LATM LATS LATH LOND LONM LONS LONH), not "
                                          "9: '7', field 11 of the line, does not belong to it; a label starts with '#'"},
        {"convert dm 1 2 N 3 4", "convert dm takes 6 fields (LATD LATM LATH LOND LONM LONH), not 5"},
        {"convert dm 1 2 3 N 4 5 6 E", "convert dm takes 6 fields (LATD LATM LATH LOND LONM LONH), not 8: '6', field "
                                       "9 of the line, does not belong to it; a label starts with '#'"},
        {"offset nm", "offset takes 3 or 4 fields (UNIT BEARING DISTANCE [LATH]), not 1"},
        // A quoted text is cut at 40 bytes, never inside a UTF-8 character.
        {std::string(100, 'z'), "unknown command '" + std::string(40, 'z') + "...' (expected convert, offset or degrees)"},
        {std::string(40, 'z'), "unknown command '" + std::string(40, 'z') + "' (expected convert, offset or degrees)"},
        {std::string(41, 'z'), "unknown command '" + std::string(40, 'z') + "...' (expected convert, offset or degrees)"},
        {std::string(39, 'z') + "\u00e9z", "unknown command '" + std::string(39, 'z') + "...' (expected convert, offset or degrees)"},
        {std::string(38, 'z') + "\u00e9z", "unknown command '" + std::string(38, 'z') + "\u00e9...' (expected convert, offset or degrees)"},
        {std::string(38, 'z') + "\u20ac", "unknown command '" + std::string(38, 'z') + "...' (expected convert, offset or degrees)"},
        {std::string(37, 'z') + "\U0001F6E9z", "unknown command '" + std::string(37, 'z') + "...' (expected convert, offset or degrees)"},
        {std::string(40, 'z') + "\u00e9", "unknown command '" + std::string(40, 'z') + "...' (expected convert, offset or degrees)"},
        {"offset " + std::string(39, 'f') + "\u00e9t 1 2", "unknown unit '" + std::string(39, 'f') + "...' (expected ft, m or nm)"},
    };
    cli::LineProcessor p;
    p.process("convert dm 1 0 S 2 0 E");
    const calc::ReferencePosition before = p.reference();
    for (const Case& c : cases) {
        p.process("# lines are counted whatever they hold");
        const cli::LineResult r = p.process(c.line);
        EXPECT_EQ(r.text, "ERROR: line " + std::to_string(p.linesRead()) + ": " + c.problem);
        EXPECT_TRUE(r.failed()) << c.line;
    }
    EXPECT_EQ(p.linesRead(), 2u * std::size(cases) + 1);
    // Invalid lines leave the state alone.
    EXPECT_EQ(p.reference().latitude, before.latitude);
    EXPECT_EQ(p.reference().longitude, before.longitude);
    EXPECT_EQ(p.latHemisphere(), "S");
}

TEST(LineProcessor, CsvReadsQuotedFieldsAndQuotesWhatNeedsIt)
{
    const calc::NumberFormat comma{","};
    cli::LineProcessor p({comma, true});

    calc::ReferencePosition ref;
    calc::PositionEntry e;
    e.latDegrees = "33", e.latMinutes = "56,32", e.latHemisphere = "S";
    e.lonDegrees = "151", e.lonMinutes = "10,62", e.lonHemisphere = "E";
    const calc::PositionResult r = calc::ConvertPosition(e, ref, comma);
    ASSERT_NE(r.latitude.find(','), std::string::npos);
    EXPECT_EQ(p.process("convert,dm,33,\"56,32\",S,151,\"10,62\",E").text,
              "\"" + r.latitude + "\",\"" + r.longitude + "\"");

    // Errors are one CSV field; a quote in it is doubled.
    EXPECT_EQ(p.process("offset,nm,90,\"1,5,\"").text,
              "\"ERROR: line 2, distance: '1,5,' is not a valid floating point value.\"");
    EXPECT_EQ(p.process("offset,nm,90,\"x\"\"y\"").text,
              "\"ERROR: line 3, distance: 'x\"\"y' is not a valid floating point value.\"");
    // Empty and blank fields are kept: an empty latitude picker is south for the
    // conversion, a blank one north for the offset.
    calc::PositionEntry empty;
    empty.latDegrees = "1", empty.latMinutes = "0", empty.lonDegrees = "2", empty.lonMinutes = "0";
    const calc::PositionResult south = calc::ConvertPosition(empty, ref, comma);
    EXPECT_EQ(p.process("convert,dm,1,0,,2,0,\"\"").text, "\"" + south.latitude + "\",\"" + south.longitude + "\"");
    const calc::OffsetResult north = calc::OffsetPosition({"0", "0", calc::DistanceStyle::nauticalMiles, " "}, ref, comma);
    EXPECT_EQ(north.latLetter, "N");
    EXPECT_EQ(p.process("offset,nm,0,0, ").text, "\"" + north.latitude + "\",\"" + north.longitude + "\",1,0,\"" +
                                                     north.latSeconds + "\",N,2,0,\"" + north.lonSeconds + "\",E");

    // An ERROR line is one field, quoted when it holds a comma or a quote; a CR in it
    // is written as \x0D. A label cell holding a CR or a comma is quoted.
    const std::string quotedErrors[][2] = {
        {"offset,nm,90,\"1\r5\"", "\"ERROR: line N, distance: '1\\x0D5' is not a valid floating point value.\""},
        {"\"a,b\",1", "\"ERROR: line N: unknown command 'a,b' (expected convert, offset or degrees)\""},
        {"\"a\rb\",1", "\"ERROR: line N: unknown command 'a\\x0Db' (expected convert, offset or degrees)\""},
        {"\"a,b\",1,\"#x\ry\"", "\"ERROR: line N: unknown command 'a,b' (expected convert, offset or degrees)\",\"#x\ry\""},
        {"offset,k,1,1,\"#x,y\"", "\"ERROR: line N: unknown unit 'k' (expected ft, m or nm)\",\"#x,y\""},
        {"offset,\"k\"\"m\",1,1", "\"ERROR: line N: unknown unit 'k\"\"m' (expected ft, m or nm)\""},
        {"convert,\"d,m\"", "\"ERROR: line N: unknown degrees style 'd,m' (expected dms, dm or pos)\""},
    };
    for (const auto& q : quotedErrors) {
        const cli::LineResult bad = p.process(q[0]);
        std::string expected = q[1];
        if (const std::size_t at = expected.find("line N"); at != std::string::npos)
            expected.replace(at, 6, "line " + std::to_string(p.linesRead()));
        EXPECT_EQ(bad.text, expected) << q[0];
        EXPECT_TRUE(bad.failed());
    }

    const std::string malformed[][2] = {
        {"offset,nm,\"90,1", "a quoted CSV field is not closed"},
        {"offset,nm,\"90\"x,1", "text after the closing quote of a CSV field"},
        {"offset,nm,9\"0,1", "a quote inside an unquoted CSV field"},
    };
    for (const auto& m : malformed) {
        const cli::LineResult bad = p.process(m[0]);
        EXPECT_TRUE(bad.failed());
        EXPECT_EQ(bad.text, "ERROR: line " + std::to_string(p.linesRead()) + ": " + m[1]);
    }

    // With a full stop nothing needs quoting.
    cli::LineProcessor dot({calc::NumberFormat{}, true});
    EXPECT_EQ(dot.process("offset,nm,90,1").text, joinResult(calc::OffsetPosition(
                                                      {"1", "90", calc::DistanceStyle::nauticalMiles, "N"}, {}), ','));
}

TEST(LineProcessor, ErrorTextsKeepEveryByteOfTheField)
{
    cli::LineProcessor p;
    // Bytes that are not UTF-8 are kept; control characters are written as \xHH.
    const std::string junk = "1\0" "5\xff\xfe"s;
    const std::string shown = "'1\\x005\xff\xfe' is not a valid floating point value.";
    EXPECT_EQ(p.process("offset\tnm\t90\t" + junk).text, "ERROR: line 1, distance: " + shown);
    const std::string_view fields[] = {"offset", "m", "1", junk};
    EXPECT_EQ(p.processFields(fields).text, "ERROR: line 2, distance: " + shown);
}

// The texts of an offset from a position typed in the DD MM.MM style, by the library.
std::string offsetFrom(const calc::PositionEntry& position, const calc::OffsetEntry& offset,
                       const calc::NumberFormat& format = {}, char separator = '\t')
{
    calc::ReferencePosition ref;
    calc::ConvertPosition(position, ref, format);
    return joinResult(calc::OffsetPosition(offset, ref, format), separator);
}

calc::PositionEntry sydney()
{
    calc::PositionEntry e;
    e.latDegrees = "33", e.latMinutes = "56.32", e.latHemisphere = "S";
    e.lonDegrees = "151", e.lonMinutes = "10.62", e.lonHemisphere = "E";
    return e;
}

// Empty cells at the end of a CSV row are a spreadsheet's padding: the row gives what
// it gives without them. "" is an empty field on purpose; tab-separated lines keep
// every field.
TEST(LineProcessor, CsvPaddingChangesNothing)
{
    const std::string south = offsetFrom(sydney(), {"5000", "0", calc::DistanceStyle::metres, "S"}, {}, ',');
    const std::string north = offsetFrom(sydney(), {"5000", "0", calc::DistanceStyle::metres, ""}, {}, ',');
    ASSERT_NE(south, north);
    const std::string rows[][2] = {
        {"offset,m,0,5000", south},
        {"offset,m,0,5000,", south},
        {"offset,m,0,5000,,,,,,", south},
        {"offset,m,0,5000,,\r", south},
        {"offset,m,0,5000,\"\"", north},
        {"offset,m,0,5000,\"\",,", north},
        {"offset,m,0,5000,,#mast", south + ",#mast"},
        {"offset,m,0,5000,#mast,,,", south + ",#mast"},
    };
    for (const auto& row : rows) {
        cli::LineProcessor p({calc::NumberFormat{}, true});
        ASSERT_FALSE(p.process("convert,dm,33,56.32,S,151,10.62,E,,").failed());
        EXPECT_EQ(p.process(row[0]).text, row[1]) << row[0];
    }
    // Padding inside a row is a field: the empty latitude picker is south.
    cli::LineProcessor p({calc::NumberFormat{}, true});
    calc::PositionEntry empty = sydney();
    empty.latHemisphere.clear();
    empty.latMinutes = "56.32";
    calc::ReferencePosition ref;
    const calc::PositionResult r = calc::ConvertPosition(empty, ref);
    EXPECT_EQ(p.process("convert,dm,33,56.32,,151,10.62,E,").text, r.latitude + "," + r.longitude);
    // Too few fields stay too few.
    EXPECT_TRUE(p.process("convert,dm,33,56.32,S,151,10.62,,").failed());
    // A row of empty cells is a blank line.
    for (const std::string& blank : {","s, ",,,,"s, ",,\r"s}) {
        const cli::LineResult b = p.process(blank);
        EXPECT_EQ(b.text, blank.substr(0, blank.find('\r')));
        EXPECT_FALSE(b.failed()) << blank;
    }
    EXPECT_TRUE(p.process(";;").failed());  // ';' is no delimiter here
    // In a tab-separated line an empty field is an empty picker.
    cli::LineProcessor tabs;
    tabs.process("convert dm 33 56.32 S 151 10.62 E");
    std::string tabbedNorth = north;
    std::replace(tabbedNorth.begin(), tabbedNorth.end(), ',', '\t');
    EXPECT_EQ(tabs.process("offset\tm\t0\t5000\t").text, tabbedNorth);
}

// In a batch an offset after a failed conversion fails, naming that line, until a
// conversion succeeds; whatever made the conversion fail.
TEST(LineProcessor, OffsetsAfterAFailedConversionFail)
{
    const std::string failedConversions[] = {
        "convert dm 33 56,32 S 151 10.62 E",  // the other separator
        "convert dm 33 56.32 S 151 10.62",    // a field short
        "convert dd 33 56.32 S 151 10.62 E",  // an unknown style
        "convert",
    };
    for (const std::string& failed : failedConversions) {
        cli::LineProcessor p;
        EXPECT_FALSE(p.process("convert dm 51 28.6667 N 0 0.0885 W").failed());
        EXPECT_FALSE(p.process("offset nm 90 1").failed());
        EXPECT_TRUE(p.process(failed).failed()) << failed;
        for (const std::string& offset : {"offset nm 90 1"s, "offset ft 10 100 S #lamp"s, "# a comment"s, ""s}) {
            const cli::LineResult r = p.process(offset);
            if (offset.empty() || offset[0] == '#') {
                EXPECT_FALSE(r.failed());
                continue;
            }
            EXPECT_TRUE(r.failed()) << failed;
            EXPECT_EQ(r.text.substr(0, r.text.find('\t')),
                      "ERROR: line " + std::to_string(p.linesRead()) +
                          ": the conversion on line 3 failed, so there is no reference for this offset");
            EXPECT_EQ(r.errorBoxText, "");
        }
        // The next good conversion ends it.
        EXPECT_FALSE(p.process("convert dm 33 56.32 S 151 10.62 E").failed());
        EXPECT_EQ(p.process("offset m 0 5000").text,
                  offsetFrom(sydney(), {"5000", "0", calc::DistanceStyle::metres, "S"}));
    }
    // An offset that is itself malformed says so first.
    cli::LineProcessor p;
    p.process("convert");
    EXPECT_EQ(p.process("offset km 0 1").text, "ERROR: line 2: unknown unit 'km' (expected ft, m or nm)");
    // A failed conversion on the very first line counts too.
    EXPECT_EQ(p.process("offset nm 0 1").text,
              "ERROR: line 3: the conversion on line 1 failed, so there is no reference for this offset");
    // Before any conversion the reference is 0, 0, and a single command has no past.
    cli::LineProcessor first;
    EXPECT_FALSE(first.process("offset nm 90 1").failed());
    const std::string_view command[] = {"offset", "nm", "90", "1"};
    EXPECT_FALSE(cli::LineProcessor().processFields(command).failed());
}

// Every ERROR line names its line and, where one field is at fault, the field, then
// the error box's text unchanged.
TEST(LineProcessor, ErrorsNameTheLineAndTheField)
{
    struct Case {
        std::string separator, line, field, box;
    };
    const std::string notNumber = "' is not a valid floating point value.";
    std::vector<Case> cases;
    // Each number field of convert dms alone at fault.
    const char* const dmsNames[] = {"latitude degrees", "latitude minutes", "latitude seconds", nullptr,
                                    "longitude degrees", "longitude minutes", "longitude seconds"};
    for (std::size_t at = 0; at < std::size(dmsNames); ++at) {
        if (!dmsNames[at])
            continue;
        std::vector<std::string> fields{"convert", "dms", "0", "0", "0", "N", "0", "0", "0", "E"};
        fields[2 + at] = "x";
        cases.push_back({".", join(fields, ' '), dmsNames[at], "'x" + notNumber});
    }
    cases.insert(cases.end(), {
        // The first field the library reads: degrees before minutes, minutes before
        // seconds, latitude before longitude.
        {".", "convert dm 1 x N y 0 E", "longitude degrees", "'y" + notNumber},
        {".", "convert dms 1 0 x N 0 y 0 E", "longitude minutes", "'y" + notNumber},
        {".", "convert dm x 0 N y 0 E", "latitude degrees", "'x" + notNumber},
        {".", "offset m 3O 10", "bearing", "'3O" + notNumber},
        {".", "offset m 10 3O", "distance", "'3O" + notNumber},
        {".", "offset m x y", "distance", "'y" + notNumber},
        // Overflow and invalid operations name their field too.
        {".", "offset m 0 1e309", "distance", "Floating point overflow."},
        {".", "offset m 1e309 1", "bearing", "Floating point overflow."},
        {".", "convert dm 1e39 0 N 0 0 E", "latitude degrees", "Floating point overflow."},
        {".", "convert dm 0 0 N 0 1e39 E", "longitude minutes", "Floating point overflow."},
        {".", "offset nm 0 1e12", "distance", "Invalid floating point operation."},
        // The other decimal separator says which one is expected.
        {".", "convert dm 33 56,32 S 151 10.62 E", "latitude minutes",
         "'56,32" + notNumber + " (the decimal separator is '.', not ',')"},
        {",", "offset m 90 1.5", "distance", "'1.5" + notNumber + " (the decimal separator is ',', not '.')"},
        {".", "offset m 90 1,5,", "distance", "'1,5," + notNumber},
        {",", "offset m 90 1,5.", "distance", "'1,5." + notNumber},
    });
    for (const Case& c : cases) {
        cli::LineProcessor p({calc::NumberFormat{c.separator}, false});
        p.process("# line 1");
        const cli::LineResult r = p.process(c.line);
        EXPECT_EQ(r.text, "ERROR: line 2, " + c.field + ": " + c.box) << c.line;
        EXPECT_TRUE(r.failed());
        EXPECT_EQ(r.errorBoxText, c.box.substr(0, c.box.find(" (the decimal")));
    }
}

// Control characters in an error line are written as \xHH; the rest is the window's
// text.
TEST(LineProcessor, ErrorLinesEscapeControlCharacters)
{
    const std::string cases[][2] = {
        {"offset nm 90 \x1B[31m1", "ERROR: line 1, distance: '\\x1B[31m1' is not a valid floating point value."},
        {"offset nm 90 1\x7F", "ERROR: line 1, distance: '1\\x7F' is not a valid floating point value."},
        {"offset nm 90 \xC2\x9B" "1", "ERROR: line 1, distance: '\\xC2\\x9B1' is not a valid floating point value."},
        // The C1 range's edges: U+0080 and U+009F are controls, U+00A0 and U+007E are not.
        {"offset nm 90 \xC2\x80" "1", "ERROR: line 1, distance: '\\xC2\\x801' is not a valid floating point value."},
        {"offset nm 90 \xC2\x9F" "1", "ERROR: line 1, distance: '\\xC2\\x9F1' is not a valid floating point value."},
        {"offset nm 90 \xC2\xA0" "1~", "ERROR: line 1, distance: '\xC2\xA0" "1~' is not a valid floating point value."},
        {"offset nm 90 \xC3\xA9\\x", "ERROR: line 1, distance: '\xC3\xA9\\x' is not a valid floating point value."},
        {"\x1B]0;title\x07", "ERROR: line 1: unknown command '\\x1B]0;title\\x07' (expected convert, offset or degrees)"},
        {"offset\t\x01", "ERROR: line 1: unknown unit '\\x01' (expected ft, m or nm)"},
    };
    for (const auto& c : cases) {
        cli::LineProcessor p;
        EXPECT_EQ(p.process(c[0]).text, c[1]);
    }
}

// A field starting with '#' after the command word ends the command; it and the rest
// of the line go to the end of the output line, ERROR lines included.
TEST(LineProcessor, LabelsAreCarriedThrough)
{
    const std::string fromSydney = offsetFrom(sydney(), {"5000", "0", calc::DistanceStyle::metres, "S"});
    const std::string toNorth = offsetFrom(sydney(), {"5000", "0", calc::DistanceStyle::metres, "N"});
    const std::string cases[][2] = {
        {"offset m 0 5000 #x", fromSydney + "\t#x"},
        {"offset m 0 5000 N #x", toNorth + "\t#x"},
        {"offset m 0 5000   # tower,  north ", fromSydney + "\t# tower,  north "},
        {"offset\tm\t0\t5000\t#a\tb", fromSydney + "\t#a\tb"},
        {"offset\tm\t0\t5000\t\t#a", toNorth + "\t#a"},  // an empty picker, then the label
        {"offset m 0 x #mast", "ERROR: line 2, distance: 'x' is not a valid floating point value.\t#mast"},
        {"offset #x", "ERROR: line 2: offset needs UNIT BEARING DISTANCE [LATH]\t#x"},
        {"offset m 0 5000 #", fromSydney + "\t#"},
        // A '#' inside a field is text.
        {"offset m 0 5000 a#b", "ERROR: line 2, latitude hemisphere: 'a#b' is not a latitude hemisphere (N or S)"},
        {"offset m 0 5000 a#b #c",
         "ERROR: line 2, latitude hemisphere: 'a#b' is not a latitude hemisphere (N or S)\t#c"},
    };
    for (const auto& c : cases) {
        cli::LineProcessor p;
        p.process("convert dm 33 56.32 S 151 10.62 E");
        EXPECT_EQ(p.process(c[0]).text, c[1]) << c[0];
    }
    // A conversion keeps its label; so do the program's arguments, joined by blanks.
    cli::LineProcessor p;
    EXPECT_EQ(p.process("convert dm 33 56.32 S 151 10.62 E #YSSY").text, "-122179.2000\t544237.2000\t#YSSY");
    const std::string_view arguments[] = {"offset", "m", "0", "5000", "#tower", "one"};
    EXPECT_EQ(p.processFields(arguments).text, fromSydney + "\t#tower one");
    // In CSV the label is a cell of its own, or several.
    cli::LineProcessor csv({calc::NumberFormat{","}, true});
    csv.process("convert,dm,33,\"56,32\",S,151,\"10,62\",E");
    const std::string csvFromSydney =
        offsetFrom(sydney(), {"5000", "0", calc::DistanceStyle::metres, "S"}, {}, '\t');
    const cli::LineResult labelled = csv.process("offset,m,0,5000,\"#mast, red\",lit");
    EXPECT_TRUE(labelled.text.ends_with(",\"#mast, red\",lit")) << labelled.text;
    (void)csvFromSydney;
}

// convert pos reads the rest of the line as the window reads a pasted position, and
// gives what the window shows after that paste and Calculate: the same as the fields
// typed in the style the paste chooses.
TEST(LineProcessor, ConvertPosReadsAPositionAsThePasteDoes)
{
    struct Case {
        std::string separator, line, typed;
    };
    const Case cases[] = {
        {".", "convert pos 51°28'40\"N 0°0'5.31\"W", "convert dms 51 28 40 N 0 0 5.31 W"},
        {".", "convert pos 51° 28′ 40″ N, 0° 0′ 5.31″ W", "convert dms 51 28 40 N 0 0 5.31 W"},
        {".", "convert pos N51°28.6667' W000°00.0885'", "convert dm 51 28.6667 N 000 00.0885 W"},
        {".", "convert pos 51 28.6667 N 0 0.0885 W #EGLL", "convert dm 51 28.6667 N 0 0.0885 W #EGLL"},
        {".", "convert pos 51.4778, -0.0015", "convert dm 51.4778 0 N 0.0015 0 W"},
        {".", "convert pos   51.4778°S   151.0015°E  ", "convert dm 51.4778 0 S 151.0015 0 E"},
        {".", "convert\tpos\t51:28:40N\t0:0:5.31W", "convert dms 51 28 40 N 0 0 5.31 W"},
        {",", "convert pos 51,4778 -0,0015", "convert dm 51,4778 0 N 0,0015 0 W"},
        {",", "convert pos 51°28'40,5\"N 0°0'5,31\"W", "convert dms 51 28 40,5 N 0 0 5,31 W"},
        // The paste's full stop becomes the regional separator.
        {",", "convert pos 51.4778°N 0.0015°W", "convert dm 51,4778 0 N 0,0015 0 W"},
    };
    for (const Case& c : cases) {
        cli::LineProcessor pasted({calc::NumberFormat{c.separator}, false}), typed({calc::NumberFormat{c.separator}, false});
        const cli::LineResult r = pasted.process(c.line);
        EXPECT_FALSE(r.failed()) << c.line << "\n" << r.text;
        EXPECT_EQ(r.text, typed.process(c.typed).text) << c.line;
        // It is a conversion like any other: the reference and the letter for the
        // offsets after it.
        EXPECT_EQ(pasted.reference().latitude, typed.reference().latitude) << c.line;
        EXPECT_EQ(pasted.reference().longitude, typed.reference().longitude) << c.line;
        EXPECT_EQ(pasted.latHemisphere(), typed.latHemisphere()) << c.line;
    }

    // In CSV the position is the one cell after "pos"; as arguments, the rest joined.
    cli::LineProcessor csv({calc::NumberFormat{}, true});
    EXPECT_EQ(csv.process("convert,pos,\"51°28'40\"\"N, 0°0'5.31\"\"W\",,#EGLL").text, "185320.0000,1295994.6900,#EGLL");
    EXPECT_EQ(csv.process("convert,pos,51.4778,-0.0015").text,
              "\"ERROR: line 2: convert pos takes the position in one CSV cell, not 2\"");
    const std::string_view arguments[] = {"convert", "pos", "51°28'40\"N", "0°0'5.31\"W"};
    EXPECT_EQ(cli::LineProcessor().processFields(arguments).text, "185320.0000\t1295994.6900");

    // What the paste refuses is an error naming the text; it fails as a conversion.
    const std::string refused[] = {
        "51°28'40\"N", "51 28 40 0 0 5.31", "N51°28'40\" 0°0'5.31\"W", "91°0'N 0°0'E", "51°60'N 0°0'E",
        "51.4778 -0.0015 x", "-51°28'N 0°0'E",
    };
    for (const std::string& text : refused) {
        cli::LineProcessor p;
        const cli::LineResult r = p.process("convert pos " + text);
        EXPECT_EQ(r.text, "ERROR: line 1: '" + text + "' is not a position the window's paste reads") << text;
        EXPECT_TRUE(p.process("offset nm 0 1").failed()) << text;
    }
    EXPECT_EQ(cli::LineProcessor().process("convert pos").text, "ERROR: line 1: convert pos needs a position after it");
    EXPECT_EQ(cli::LineProcessor().process("convert pos #x").text,
              "ERROR: line 1: convert pos needs a position after it\t#x");
}

// A header row is not read; the output's names the columns, and labels line up in
// its last column.
TEST(LineProcessor, HeaderRowNamesTheColumns)
{
    cli::BatchOptions options{calc::NumberFormat{","}, true};
    options.delimiter = ';';
    options.header = true;
    cli::LineProcessor p(options);
    EXPECT_EQ(p.process("command;style;whatever").text, "LAT;LON;LATD;LATM;LATS;LATH;LOND;LONM;LONS;LONH;LABEL");
    const std::string conversion = p.process("convert;dm;33;56,32;S;151;10,62;E;#YSSY").text;
    EXPECT_EQ(conversion, "-122179,2000;544237,2000;;;;;;;;;#YSSY");
    std::string offset = offsetFrom(sydney(), {"5000", "0", calc::DistanceStyle::metres, "S"}, {}, ';');
    std::replace(offset.begin(), offset.end(), '.', ',');
    EXPECT_EQ(p.process("offset;m;0;5000;;#mast").text, offset + ";#mast");
    EXPECT_EQ(p.process("offset;m;0;5000").text, offset);
    EXPECT_EQ(p.process("offset;m;0;x;#bad").text,
              "ERROR: line 5, distance: 'x' is not a valid floating point value.;;;;;;;;;;#bad");
    EXPECT_EQ(p.process("offset;m;0;x").text, "ERROR: line 6, distance: 'x' is not a valid floating point value.");
    // The delimiter is the one field separator: a comma is text, a ';' is quoted.
    EXPECT_EQ(p.process("foo,bar").text, "ERROR: line 7: unknown command 'foo,bar' (expected convert, offset or degrees)");
    EXPECT_EQ(p.process("\"a;b\"").text, "\"ERROR: line 8: unknown command 'a;b' (expected convert, offset or degrees)\"");

    cli::BatchOptions compare;
    compare.header = true;
    compare.compare = cli::Compare::geodesic;
    EXPECT_EQ(cli::LineProcessor(compare).process("names").text,
              "LAT\tLON\tLATD\tLATM\tLATS\tLATH\tLOND\tLONM\tLONS\tLONH\tTRUE_LAT\tTRUE_LON\tOFF_BY_M\tLABEL");
}

// The whole output of a stream fed `input` in pieces of `size` bytes (0: all at once).
std::string streamed(const std::string& input, cli::BatchOptions options = {}, std::size_t maxLine = cli::BatchStream::kDefaultMaxLine,
                     std::size_t size = 0, bool* anyFailed = nullptr)
{
    cli::LineProcessor p(options);
    cli::BatchStream s(p, false, maxLine);
    std::string out;
    const std::size_t step = size == 0 ? std::max<std::size_t>(input.size(), 1) : size;
    for (std::size_t at = 0; at < input.size(); at += step)
        s.feed(std::string_view(input).substr(at, step), out);
    s.finish(out);
    if (anyFailed)
        *anyFailed = s.anyFailed();
    return out;
}

cli::BatchOptions csvOptions(char delimiter = ',', const char* separator = ".")
{
    cli::BatchOptions o{calc::NumberFormat{separator}, true};
    o.delimiter = delimiter;
    return o;
}

// Lower-case letters are read as capitals, the pickers' blank items as the window
// reads them; any other text is an error naming its field. A conversion that fails
// so holds the offsets after it.
TEST(LineProcessor, HemisphereLettersInABatch)
{
    const cli::BatchOptions plain;  // not "{}" in a table: GCC 12 -O2 warns (maybe-uninitialized)
    const std::string same[][2] = {
        {"convert dms 47 27 53 n 8 32 57 e", "convert dms 47 27 53 N 8 32 57 E"},
        {"convert dm 33 56.32 s 151 10.62 w", "convert dm 33 56.32 S 151 10.62 W"},
        {"convert dm 33 56.32 N 151 10.62 w", "convert dm 33 56.32 N 151 10.62 W"},
    };
    for (const auto& c : same) {
        cli::LineProcessor typed, capitals;
        EXPECT_EQ(typed.process(c[0]).text, capitals.process(c[1]).text) << c[0];
        EXPECT_EQ(typed.reference().latitude, capitals.reference().latitude) << c[0];
        EXPECT_EQ(typed.latHemisphere(), capitals.latHemisphere()) << c[0];
        EXPECT_EQ(typed.process("offset nm 90 1").text, capitals.process("offset nm 90 1").text) << c[0];
    }
    // A lower-case n is north, as the picker completes it to N.
    cli::LineProcessor north;
    ASSERT_FALSE(north.process("convert dms 47 27 53 n 8 32 57 e").failed());
    EXPECT_GT(north.reference().latitude, 0);
    EXPECT_EQ(north.process("offset ft 0 100 s").text, cli::LineProcessor(north).process("offset ft 0 100 S").text);

    struct Bad {
        cli::BatchOptions options;
        std::string line, field, text;
    };
    const Bad bad[] = {
        {plain, "convert dms 47 27 53 E 8 32 57 N", "latitude hemisphere", "'E' is not a latitude hemisphere (N or S)"},
        {csvOptions(';'), "convert;dms;47;27;53;E;8;32;57;N", "latitude hemisphere",
         "'E' is not a latitude hemisphere (N or S)"},
        {plain, "convert dm 1 0 N 2 0 x", "longitude hemisphere", "'x' is not a longitude hemisphere (E or W)"},
        {plain, "convert dm 1 0 N 2 0 S", "longitude hemisphere", "'S' is not a longitude hemisphere (E or W)"},
        {plain, "convert\tdm\t1\t0\t N\t2\t0\tE", "latitude hemisphere", "' N' is not a latitude hemisphere (N or S)"},
        {plain, "convert\tdm\t1\t0\tN\t2\t0\tE ", "longitude hemisphere", "'E ' is not a longitude hemisphere (E or W)"},
        {plain, "convert dm 1 0 NS 2 0 E", "latitude hemisphere", "'NS' is not a latitude hemisphere (N or S)"},
        {plain, "convert\tdm\t1\t0\t  \t2\t0\tE", "latitude hemisphere", "'  ' is not a latitude hemisphere (N or S)"},
        {plain, "convert dm 1 0 \xC3\x91 2 0 E", "latitude hemisphere", "'\xC3\x91' is not a latitude hemisphere (N or S)"},
        {plain, "convert dm x 0 n 2 0 o", "longitude hemisphere", "'o' is not a longitude hemisphere (E or W)"},
    };
    for (const Bad& b : bad) {
        cli::LineProcessor p(b.options);
        ASSERT_FALSE(p.process(b.options.csv ? "convert;dm;10;0;S;20;0;W" : "convert dm 10 0 S 20 0 W").failed());
        const cli::LineResult r = p.process(b.line);
        EXPECT_TRUE(r.failed()) << b.line;
        EXPECT_EQ(r.text, "ERROR: line 2, " + b.field + ": " + b.text);
        EXPECT_EQ(p.latHemisphere(), "S");
        const cli::LineResult held = p.process(b.options.csv ? "offset;nm;90;1" : "offset nm 90 1");
        EXPECT_EQ(held.text, "ERROR: line 3: the conversion on line 2 failed, so there is no reference for this offset")
            << b.line;
    }
    // An offset's own letter is checked the same way, before anything else is read.
    cli::LineProcessor p;
    EXPECT_EQ(p.process("offset nm 90 x e").text,
              "ERROR: line 1, latitude hemisphere: 'e' is not a latitude hemisphere (N or S)");
    EXPECT_EQ(p.process("offset\tnm\t90\t1\t").text, cli::LineProcessor().process("offset\tnm\t90\t1\t").text);
    EXPECT_FALSE(p.process("offset\tnm\t90\t1\t ").failed());
}

// In CSV a quoted field may hold line breaks: the record runs on over the lines, an
// ERROR names its first line, and the output has one row for it.
TEST(BatchStream, CsvRecordsRunOverLinesWhileAQuoteIsOpen)
{
    cli::LineProcessor heathrow(csvOptions());
    const std::string converted = heathrow.process("convert,dms,51,28,40,N,0,0,5.31,W").text;
    const std::string offset = heathrow.process("offset,nm,90,1").text;
    const std::string input = "convert,dms,51,28,40,N,0,0,5.31,W,\"# mast\nnorth side\"\n"
                              "offset,nm,90,1\n"
                              "offset,nm,\"9\n0\",1,,\"#a\"\"\n\"\n"
                              "nonsense\n";
    const std::string expected = converted + ",\"# mast\nnorth side\"\n" + offset + "\n" +
                                 "\"ERROR: line 4, bearing: '9\\x0A0' is not a valid floating point value.\",\"#a\"\"\n\"\n" +
                                 "\"ERROR: line 7: unknown command 'nonsense' (expected convert, offset or degrees)\"\n";
    for (std::size_t size : {0, 1, 2, 5, 16})
        EXPECT_EQ(streamed(input, csvOptions(), cli::BatchStream::kDefaultMaxLine, size), expected) << size;
    // Line ends inside the quotes are kept as written; the row ends as its last line.
    std::string crlf = input;
    for (std::size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2))
        crlf.insert(at, "\r");
    const std::string got = streamed(crlf, csvOptions());
    const std::string head = converted + ",\"# mast\r\nnorth side\"\r\n";
    EXPECT_EQ(got.substr(0, head.size()), head);
    EXPECT_NE(got.find("\r\n\"ERROR: line 7: unknown command"), std::string::npos) << got;
    // A quote in a comment or inside an unquoted field opens nothing; tab and blank
    // lines have no quotes at all.
    const std::string fromZero = cli::LineProcessor(csvOptions()).process("offset,nm,90,1").text;
    EXPECT_EQ(streamed("# \"note\noffset,nm,90,1\n", csvOptions()), "# \"note\n" + fromZero + "\n");
    EXPECT_EQ(streamed("offset,nm,9\"0,1\noffset,nm,90,1\n", csvOptions()),
              "ERROR: line 1: a quote inside an unquoted CSV field\n" + fromZero + "\n");
    EXPECT_EQ(streamed("offset nm \"90 1\noffset nm 90 1\n"),
              "ERROR: line 1, bearing: '\"90' is not a valid floating point value.\n" +
                  cli::LineProcessor().process("offset nm 90 1").text + "\n");
    // With ';' between fields, a quote after ';' opens a field.
    EXPECT_EQ(streamed("offset;nm;90;1;\"#a\nb\"\n", csvOptions(';')).find("ERROR"), std::string::npos);
}

// A quote never closed ends its record at the length limit or at the end of the
// input, with an ERROR naming where it opened and how many lines it took; the lines
// after the limit are read again.
TEST(BatchStream, UnclosedQuoteEndsAtTheLimitOrTheEndOfTheInput)
{
    const std::string offset = cli::LineProcessor(csvOptions()).process("offset,m,0,5").text;
    const std::string input = "offset,m,0,5\n"
                              "offset,m,0,5,\"#open\n"   // 19 bytes
                              "x\n"
                              "y\n"
                              "zzzzzzzzzzzzzzzzzzzz\n"    // the record passes 40 bytes here
                              "offset,m,0,5\n"
                              "offset,m,0,5,\"#a\n"
                              "b\",\"#c\n"
                              "d";
    const std::string expected =
        offset + "\n" +
        "ERROR: line 2: a quoted CSV field opened on line 2 is not closed within 40 bytes (4 lines); not read\n" +
        offset + "\n" +
        "ERROR: line 7: a quoted CSV field opened on line 8 is not closed before the end of the input (3 lines)\n";
    for (std::size_t size : {0, 1, 3, 7}) {
        bool failed = false;
        EXPECT_EQ(streamed(input, csvOptions(), 40, size, &failed), expected) << size;
        EXPECT_TRUE(failed);
    }
    // A line that fills the limit with its quote open: its line end is the byte past it.
    EXPECT_EQ(streamed("offset,m,0,5,\"#a\nb\"\n", csvOptions(), 16),
              "ERROR: line 1: a quoted CSV field opened on line 1 is not closed within 16 bytes (1 line); not read\n"
              "ERROR: line 2: a quote inside an unquoted CSV field\n");
    // A last line ended before the end of the input counts as a line of the record.
    EXPECT_EQ(streamed("offset,m,0,5,\"#a\n", csvOptions()),
              "ERROR: line 1: a quoted CSV field opened on line 1 is not closed before the end of the input (1 line)\n");
    // A record too long with its quotes closed says so with its lines.
    EXPECT_EQ(streamed("offset,m,0,5,\"#a\nb\",zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz\noffset,m,0,5\n", csvOptions(), 40),
              "ERROR: line 1: longer than 40 bytes (2 lines); not read\n" + offset + "\n");
}

// A row that fails before its command is known holds the offsets after it when it
// is or may be a conversion; one that cannot be does not.
TEST(LineProcessor, MalformedConversionRowsHoldTheOffsets)
{
    const std::string heathrow = "convert,dms,51,28,40,N,0,0,5.31,W";
    for (const std::string bad : {"convert,dm,33,5\"6.32,S,151,10.62,E", "convert,dms,33,\"56,32,S,151,10,E",
                                  "\"convert\",dm,\"33\"x,56.32,S,151,10.62,E", "\"convert,dm,1"}) {
        cli::LineProcessor p(csvOptions());
        ASSERT_FALSE(p.process(heathrow).failed());
        EXPECT_TRUE(p.process(bad).failed()) << bad;
        EXPECT_EQ(p.process("offset,nm,90,1").text,
                  "\"ERROR: line 3: the conversion on line 2 failed, so there is no reference for this offset\"")
            << bad;
    }
    for (const std::string other : {"offset,nm,9\"0,1", "\"con\"x,1", "conx\"ert,1"}) {
        cli::LineProcessor p(csvOptions());
        ASSERT_FALSE(p.process(heathrow).failed());
        EXPECT_TRUE(p.process(other).failed()) << other;
        EXPECT_FALSE(p.process("offset,nm,90,1").failed()) << other;
    }
    // So does a conversion line too long to read.
    const std::string out = streamed("convert dm " + std::string(40, '1') + "\noffset nm 90 1\n", {}, 32);
    EXPECT_EQ(out, "ERROR: line 1: longer than 32 bytes; not read\n"
                   "ERROR: line 2: the conversion on line 1 failed, so there is no reference for this offset\n");
}

// --header on a file without one: the header row is written where the first line that
// is neither blank nor a comment is, and a command there is answered after it.
TEST(LineProcessor, HeaderOnAFileWithoutOne)
{
    cli::BatchOptions options = csvOptions(';', ",");
    options.header = true;
    const std::string header = "LAT;LON;LATD;LATM;LATS;LATH;LOND;LONM;LONS;LONH;LABEL";
    cli::LineProcessor p(options);
    EXPECT_EQ(p.process("# scenery").text, "# scenery");
    EXPECT_EQ(p.process(";;").text, ";;");
    EXPECT_EQ(p.process("convert;dm;33;56,32;S;151;10,62;E\r").text, header + "\r\n-122179,2000;544237,2000");
    std::string offset = offsetFrom(sydney(), {"5000", "0", calc::DistanceStyle::metres, "S"}, {}, ';');
    std::replace(offset.begin(), offset.end(), '.', ',');
    EXPECT_EQ(p.process("offset;m;0;5000").text, offset);
    EXPECT_EQ(p.linesRead(), 4u);
    // Tab-separated, and after a comment the header row itself.
    cli::BatchOptions tabs;
    tabs.header = true;
    cli::LineProcessor t(tabs);
    EXPECT_EQ(t.process("offset nm 90 1 #a").text,
              "LAT\tLON\tLATD\tLATM\tLATS\tLATH\tLOND\tLONM\tLONS\tLONH\tLABEL\n" +
                  cli::LineProcessor().process("offset nm 90 1").text + "\t#a");
    cli::LineProcessor h(options);
    EXPECT_EQ(h.process("# notes").text, "# notes");
    EXPECT_EQ(h.process("Command;Style;Lat D").text, header);
    EXPECT_EQ(h.process("convert;x").text, "ERROR: line 3: unknown degrees style 'x' (expected dms, dm or pos)");
    // A malformed first row is a header that is not read.
    cli::LineProcessor m(options);
    EXPECT_EQ(m.process("\"Lat\" D;x").text, header);
}

// Messages that say what to do about a spreadsheet's file.
TEST(LineProcessor, ErrorsSayWhatToDo)
{
    struct Case {
        cli::BatchOptions options;
        std::string line, problem;
    };
    // A named default rather than "{}" in the table: GCC 12 at -O2 takes a braced
    // default inside the array for an uninitialised string (-Wmaybe-uninitialized).
    const cli::BatchOptions plain;
    const std::string offsetCount = "offset takes 3 or 4 fields (UNIT BEARING DISTANCE [LATH]), not ";
    const Case cases[] = {
        // A label column without '#': the first field with something in it past the command.
        {csvOptions(';'), "offset;m;0;5000;;;;;;mast",
         offsetCount + "9: 'mast', field 10 of the line, does not belong to it; a label starts with '#'"},
        {csvOptions(';'), "offset;m;0;5000;N;;\"\";mast",
         offsetCount + "7: 'mast', field 8 of the line, does not belong to it; a label starts with '#'"},
        {plain, "offset\tm\t0\t5000\tN\t\t", offsetCount + "6: '', field 6 of the line, does not belong to it; a label starts with '#'"},
        {plain, "degrees 1 2 tower", "degrees takes 2 fields (LAT LON), not 3: 'tower', field 4 of the line, does not "
                                  "belong to it; a label starts with '#'"},
        // CSV read without the right delimiter.
        {plain, "convert;dms;47;27;53;N;8;32;57;E",
         "unknown command 'convert;dms;47;27;53;N;8;32;57;E' (expected convert, offset or degrees; for CSV with ';' "
         "between fields use --delimiter ';')"},
        {plain, "offset,nm,90,1",
         "unknown command 'offset,nm,90,1' (expected convert, offset or degrees; for CSV with ',' between fields use "
         "--delimiter ',')"},
        {csvOptions(), "degrees;1;2",
         "unknown command 'degrees;1;2' (expected convert, offset or degrees; for CSV with ';' between fields use "
         "--delimiter ';')"},
        {csvOptions(';'), "offset,nm,90,1",
         "unknown command 'offset,nm,90,1' (expected convert, offset or degrees; for CSV with ',' between fields use "
         "--delimiter ',')"},
        {plain, "nonsense;1", "unknown command 'nonsense;1' (expected convert, offset or degrees)"},
        // The unit comes first.
        {plain, "offset 90 300",
         "unknown unit '90' (expected ft, m or nm; the unit comes first: offset UNIT BEARING DISTANCE [LATH])"},
        {plain, "offset -1.5 300 nm",
         "unknown unit '-1.5' (expected ft, m or nm; the unit comes first: offset UNIT BEARING DISTANCE [LATH])"},
        {plain, "offset x1 300", "unknown unit 'x1' (expected ft, m or nm)"},
    };
    for (const Case& c : cases) {
        cli::LineProcessor p(c.options);
        const cli::LineResult r = p.process(c.line);
        EXPECT_TRUE(r.failed()) << c.line;
        const std::string expected = "ERROR: line 1: " + c.problem;
        std::string text = r.text;
        if (c.options.csv && text.front() == '"')
            text = text.substr(1, text.size() - 2);
        EXPECT_EQ(text, expected) << c.line;
    }
    // Units in any case and in the paste's spellings.
    const std::pair<const char*, const char*> units[] = {
        {"NM", "nm"}, {"nmi", "nm"}, {"NMI", "nm"}, {"Nm", "nm"}, {"metres", "m"}, {"meters", "m"}, {"Metre", "m"},
        {"meter", "m"}, {"M", "m"}, {"feet", "ft"}, {"foot", "ft"}, {"FT", "ft"}, {"Feet", "ft"},
    };
    for (const auto& [spelling, unit] : units)
        EXPECT_EQ(cli::LineProcessor().process("offset "s + spelling + " 45 3").text,
                  cli::LineProcessor().process("offset "s + unit + " 45 3").text)
            << spelling;
    EXPECT_NE(cli::LineProcessor().process("offset ft 45 3").text, cli::LineProcessor().process("offset m 45 3").text);
}

// A blank-separated line with blanks or tabs at its end is still blank-separated.
TEST(LineProcessor, TrailingTabsDoNotMakeATabLine)
{
    const std::string expected = cli::LineProcessor().process("convert dms 51 28 40 N 0 0 5.31 W").text;
    for (const std::string& line : {"convert dms 51 28 40 N 0 0 5.31 W\t"s, "convert dms 51 28 40 N 0 0 5.31 W \t \r"s,
                                    "convert dms 51 28 40 N 0 0 5.31 W\t\t"s})
        EXPECT_EQ(cli::LineProcessor().process(line).text, expected) << line;
    // A label keeps them.
    EXPECT_EQ(cli::LineProcessor().process("convert dms 51 28 40 N 0 0 5.31 W #a\t").text, expected + "\t#a\t");
}

// degrees LAT LON gives the library's texts in every form a command takes.
TEST(LineProcessor, DegreesGivesTheLibrarysTexts)
{
    const auto texts = [](std::string_view lat, std::string_view lon, const calc::NumberFormat& format = {},
                          char separator = '\t') {
        const calc::SimulatorDegrees r = calc::DegreesFromSimulator(lat, lon, format);
        return join({r.latDegrees, r.latMinutes, r.latSeconds, r.latLetter, r.lonDegrees, r.lonMinutes, r.lonSeconds,
                     r.lonLetter},
                    separator);
    };
    const std::string greenwich = texts("185320.0000", "1295994.6900");
    EXPECT_EQ(greenwich, "51\t28\t40.0000\tN\t0\t0\t5.3100\tW");
    cli::LineProcessor p;
    EXPECT_EQ(p.process("degrees 185320.0000 1295994.6900").text, greenwich);
    EXPECT_EQ(p.process("degrees\t185320.0000\t1295994.6900\t#EGLL\tnorth").text, greenwich + "\t#EGLL\tnorth");
    const std::string_view arguments[] = {"degrees", "-122179.2", "544237.2", "#YSSY"};
    EXPECT_EQ(p.processFields(arguments).text, texts("-122179.2", "544237.2") + "\t#YSSY");
    cli::LineProcessor csv(csvOptions(';', ","));
    EXPECT_EQ(csv.process("degrees;\"-122179,2\";544237,2;;#YSSY").text,
              texts("-122179,2", "544237,2", calc::NumberFormat{","}, ';') + ";#YSSY");
    // Under a header its texts stand in LATD ... LONH.
    cli::BatchOptions header = csvOptions(';', ",");
    header.header = true;
    cli::LineProcessor h(header);
    h.process("names");
    EXPECT_EQ(h.process("degrees;0;648000;#x").text, ";;" + texts("0", "648000", calc::NumberFormat{","}, ';') + ";#x");
    EXPECT_EQ(h.process("degrees;0;648000").text, ";;" + texts("0", "648000", calc::NumberFormat{","}, ';'));

    // It leaves the reference and a failed conversion's hold alone.
    cli::LineProcessor q;
    q.process("convert dm 33 56.32 S 151 10.62 E");
    EXPECT_FALSE(q.process("degrees 0 0").failed());
    EXPECT_EQ(q.process("offset m 0 5000").text, offsetFrom(sydney(), {"5000", "0", calc::DistanceStyle::metres, "S"}));
    q.process("convert dm 33 x S 151 10.62 E");
    EXPECT_FALSE(q.process("degrees 0 0").failed());
    EXPECT_TRUE(q.process("offset m 0 5000").failed());

    // Errors name the field and show the library's text.
    const auto refused = [](std::string_view lat, std::string_view lon, const calc::NumberFormat& format = {}) {
        try {
            calc::DegreesFromSimulator(lat, lon, format);
        } catch (const calc::EFieldError& e) {
            return std::string(e.field() == calc::SimulatorField::latitude ? "latitude: " : "longitude: ") +
                   calc::ErrorBoxText(e.message());
        }
        return std::string("accepted");
    };
    const std::pair<const char*, const char*> outside[] = {
        {"324000.0001", "0"}, {"-324001", "0"}, {"0", "-1"}, {"0", "1296000.0001"}, {"x", "0"}, {"0", "1 2"},
    };
    for (const auto& [lat, lon] : outside) {
        cli::LineProcessor r;
        const std::string problem = refused(lat, lon);
        ASSERT_NE(problem, "accepted") << lat << " " << lon;
        EXPECT_EQ(r.process("degrees\t"s + lat + "\t" + lon).text, "ERROR: line 1, " + problem);
    }
    cli::LineProcessor comma({calc::NumberFormat{","}, false});
    EXPECT_EQ(comma.process("degrees 185320.5 0").text,
              "ERROR: line 1, " + refused("185320.5", "0", calc::NumberFormat{","}) +
                  " (the decimal separator is ',', not '.')");
    EXPECT_EQ(cli::LineProcessor().process("degrees 1").text, "ERROR: line 1: degrees takes 2 fields (LAT LON), not 1");
}

// The two slips a mutation test of the stream once let through.
TEST(BatchStream, BlankCrlfLineKeepsItsCr)
{
    const std::string answer = cli::LineProcessor().process("offset nm 90 1").text;
    EXPECT_EQ(streamed("\r\noffset nm 90 1\r\n\r\n"), "\r\n" + answer + "\r\n\r\n");
    EXPECT_EQ(streamed("\r"), "\r\n");
}

TEST(BatchStream, AnyCutIntoPiecesGivesTheSameOutput)
{
    const std::string input =
        "\xEF\xBB\xBF"
        "convert dms 51 28 40 N 0 0 5.31 W\r\n"
        "# comment\n"
        "\n"
        "offset nm 90 1\n"
        "offset\tft\t45\t10000\tS\n"
        "nonsense\n"
        "convert dm 33 56.32 S 151 10.62 E\n"
        "offset m 0 5000";  // no final newline
    std::string whole;
    {
        cli::LineProcessor p;
        cli::BatchStream s(p);
        s.feed(input, whole);
        s.finish(whole);
        EXPECT_TRUE(s.anyFailed());
    }
    // One output line per input line, the last one ended too.
    EXPECT_EQ(std::count(whole.begin(), whole.end(), '\n'), 8);
    ASSERT_EQ(whole.back(), '\n');
    // The byte-order mark is not part of the first line and comes out in front; each
    // line ends as it came.
    const std::string start = "\xEF\xBB\xBF" "185320.0000\t1295994.6900\r\n# comment\n";
    EXPECT_EQ(whole.substr(0, start.size()), start);

    for (std::size_t size = 1; size <= 7; ++size) {
        cli::LineProcessor p;
        cli::BatchStream s(p);
        std::string out;
        for (std::size_t at = 0; at < input.size(); at += size)
            s.feed(std::string_view(input).substr(at, size), out);
        s.finish(out);
        EXPECT_EQ(out, whole) << "pieces of " << size;
    }
}

// Only a byte-order mark at the very start is one; anywhere else it is text.
TEST(BatchStream, ByteOrderMarkOnlyAtTheStart)
{
    const std::string bom = "\xEF\xBB\xBF";
    cli::LineProcessor p;
    cli::BatchStream s(p);
    std::string out;
    s.feed(bom + "offset nm 90 1\r\n" + bom + "offset nm 90 1\n", out);
    s.finish(out);
    const std::string answer = cli::LineProcessor().process("offset nm 90 1").text;
    EXPECT_EQ(out, bom + answer + "\r\n" + "ERROR: line 2: unknown command '" + bom +
                       "offset' (expected convert, offset or degrees)\n");
    // Without one, none comes out.
    cli::LineProcessor q;
    cli::BatchStream t(q);
    std::string plain;
    t.feed("offset nm 90 1\r", plain);
    t.finish(plain);
    EXPECT_EQ(plain, answer + "\r\n");
}

TEST(BatchStream, EmptyInputGivesNothingAndLastLineIsAnswered)
{
    cli::LineProcessor p;
    cli::BatchStream s(p);
    std::string out;
    s.feed("", out);
    s.finish(out);
    EXPECT_EQ(out, "");
    EXPECT_FALSE(s.anyFailed());

    s.feed("#", out);
    EXPECT_EQ(out, "");  // not yet: its line may go on
    s.finish(out);
    EXPECT_EQ(out, "#\n");
}

TEST(BatchStream, FailFastStopsAfterTheFirstFailingLine)
{
    cli::LineProcessor p;
    cli::BatchStream s(p, true);
    std::string out;
    EXPECT_EQ(s.feed("offset nm 0 1\noffset nm x 1\noffset nm 0 2\n", out), cli::BatchStream::State::stopped);
    s.finish(out);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2);
    EXPECT_EQ(out.substr(out.find('\n') + 1), "ERROR: line 2, bearing: 'x' is not a valid floating point value.\n");
    EXPECT_TRUE(s.stopped());
    EXPECT_EQ(s.feed("offset nm 0 3\n", out), cli::BatchStream::State::stopped);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2);
}

TEST(BatchStream, OverlongLineIsAnsweredAndSkipped)
{
    cli::LineProcessor p;
    cli::BatchStream s(p, false, 16);
    std::string out;
    // Too long across pieces, too long within one piece, and exactly the limit.
    s.feed("offset nm 0 1\n0123456789", out);
    s.feed("0123456789", out);
    s.feed("012\nabcdefghijklmnopq\n", out);
    s.feed("offset nm 90 123\n", out);
    s.finish(out);
    const std::string tooLong = "longer than 16 bytes; not read\n";
    const std::string expected = cli::LineProcessor().process("offset nm 0 1").text + "\n" +
                                 "ERROR: line 2: " + tooLong + "ERROR: line 3: " + tooLong +
                                 cli::LineProcessor().process("offset nm 90 123").text + "\n";
    EXPECT_EQ(out, expected);
    EXPECT_TRUE(s.anyFailed());
}

// The output line is put together without a call per text: texts of every length
// up to and past the short ones, after text already in the line, each whole and in
// its place.
TEST(OutputLine, JoinsTextsOfEveryLength)
{
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (std::size_t a = 0; a <= 40; ++a) {
        for (std::size_t b = 0; b <= 40; b += 3) {
            const std::string first = alphabet.substr(0, a), second = alphabet.substr(alphabet.size() - b);
            const std::string third(1, 'x');
            std::string out = "ahead";
            cli::AppendJoined(out, {&first, &second, &third}, ';');
            EXPECT_EQ(out, "ahead" + join({first, second, third}, ';')) << a << " and " << b;
        }
    }
}

TEST(TestingTabSplit, EveryTabSeparatesAndEveryFieldIsKept)
{
    const std::vector<std::string> cases[] = {
        {""},
        {"a"},
        {"", ""},
        {"a", "", " b ", ""},
        {"", "", "\r"},
        {"convert", "dm", "1", "0", " ", "2", "0", "E"},
    };
    for (const auto& fields : cases) {
        const std::string line = join(fields);
        EXPECT_EQ(tabsplit::Split(line), fields) << line;
    }
}

// The table loader refuses a line that does not have a case's shape, instead of
// reading past its fields or testing nothing.
TEST(KnownAnswersTable, MalformedLinesFailLoudly)
{
    const std::string path = ::testing::TempDir() + "zavcalc_known_answers_shape.tsv";
    const auto load = [&](const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
        return known_answers::load(path);
    };
    const std::string good = "ok\toffset\tnm\t90\t1\tN\t=>\tERROR: x\n";
    ASSERT_EQ(load("# a comment\n" + good).size(), 1u);
    const std::string bad[] = {
        "one field\tconvert\t=>\t1\t2\n",
        "no style\tconvert\t=>\tERROR: x\n",
        "other style\tconvert\tdd\t1\t0\tN\t2\t0\tE\t=>\t1\t2\n",
        "dms short\tconvert\tdms\t1\t0\tN\t2\t0\tE\t=>\t1\t2\n",
        "dm long\tconvert\tdm\t1\t0\t0\tN\t2\t0\t0\tE\t=>\t1\t2\n",
        "two results\tconvert\tdm\t1\t0\tN\t2\t0\tE\t=>\t1\n",
        "offset short\toffset\tnm\t90\t1\t=>\tERROR: x\n",
        "ten results\toffset\tnm\t90\t1\tN\t=>\t1\t2\n",
        "no arrow\toffset\tnm\t90\t1\tN\n",
        "lonely\n",
    };
    for (const std::string& line : bad)
        EXPECT_THROW(load(good + line), std::runtime_error) << line;
    EXPECT_THROW(load("# only a comment\n"), std::runtime_error);
}

#ifndef _WIN32
// The environment variables in the order Qt reads them. de_DE.UTF-8 is generated by
// the test command (scripts/dev).
TEST(DecimalSeparator, SystemOneFollowsLcAllThenLcNumericThenLang)
{
    struct Env {
        const char *all, *numeric, *lang, *separator;
    };
    const Env cases[] = {
        {"de_DE.UTF-8", nullptr, nullptr, ","},
        {"C", "de_DE.UTF-8", "de_DE.UTF-8", "."},
        {"", "de_DE.UTF-8", nullptr, ","},
        {nullptr, "C.UTF-8", "de_DE.UTF-8", "."},
        {nullptr, nullptr, "de_DE.UTF-8", ","},
        {nullptr, "", "de_DE.UTF-8", ","},
        {nullptr, nullptr, "POSIX", "."},
        {nullptr, nullptr, nullptr, "."},
        {"xx_NOWHERE.UTF-8", nullptr, "de_DE.UTF-8", "."},
    };
    const auto set = [](const char* name, const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    };
    for (const Env& e : cases) {
        set("LC_ALL", e.all);
        set("LC_NUMERIC", e.numeric);
        set("LANG", e.lang);
        EXPECT_EQ(cli::SystemDecimalSeparator(), e.separator)
            << "LC_ALL=" << (e.all ? e.all : "(unset)") << " LC_NUMERIC=" << (e.numeric ? e.numeric : "(unset)")
            << " LANG=" << (e.lang ? e.lang : "(unset)");
    }
}
#endif

}  // namespace
