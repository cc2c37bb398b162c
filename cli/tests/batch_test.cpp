// The line processor against the library and the table of known answers.
#include "batch.h"

#include "zavcalc/errors.h"
#include "known_answers.h"
#include "zavcalc/position.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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

// What the tool prints for a case of the table: its texts, or "ERROR: " and the error
// box's text.
std::string expectedLine(const known_answers::Case& c)
{
    return c.expectsError() ? "ERROR: " + calc::ErrorBoxText(c.errorMessage()) : join(c.expected);
}

std::string joinResult(const calc::OffsetResult& r, char separator = '\t')
{
    return join({r.latitude, r.longitude, r.latDegrees, r.latMinutes, r.latSeconds, r.latLetter,
                 r.lonDegrees, r.lonMinutes, r.lonSeconds, r.lonLetter},
                separator);
}

TEST(LineProcessor, GivesEveryKnownAnswerInTableOrder)
{
    const auto cases = known_answers::load(ZAVCALC_KNOWN_ANSWERS);
    cli::LineProcessor p;
    for (const auto& c : cases) {
        const cli::LineResult r = p.process(join(c.command));
        EXPECT_EQ(r.text, expectedLine(c)) << c.where();
        EXPECT_EQ(r.failed, c.expectsError()) << c.where();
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
    for (const std::string& picker : {" "s, ""s, "n"s, " N"s}) {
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
    EXPECT_EQ(p.process("offset\tnm\t90\t\tN").text, "ERROR: '' is not a valid floating point value.");
    // A CR inside a line is part of its field; only the last one is a line end.
    EXPECT_EQ(p.process("offset\tnm\t9\r0\t1\r\r").text,
              "ERROR: '1\r' is not a valid floating point value.");
}

TEST(LineProcessor, BlankAndCommentLinesComeOutUnchanged)
{
    cli::LineProcessor p;
    for (const std::string& line : {""s, "   "s, "\t\t"s, " \t "s, "# a note\twith a tab"s, "#"s, "#convert"s}) {
        const cli::LineResult r = p.process(line);
        EXPECT_EQ(r.text, line);
        EXPECT_FALSE(r.failed);
    }
    EXPECT_EQ(p.process("# Windows line\r").text, "# Windows line");
    EXPECT_EQ(p.process("\r").text, "");
    // Only a '#' at the very start makes a comment.
    EXPECT_TRUE(p.process(" # not a comment").failed);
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
    EXPECT_FALSE(p.process("convert dm 33 56.32 S 151 10.62 E").failed);
    EXPECT_EQ(p.reference().latitude, ref.latitude);
    EXPECT_EQ(p.reference().longitude, ref.longitude);

    // A failed conversion with another picker text changes neither.
    EXPECT_TRUE(p.process("convert dm 10 x N 20 0 W").failed);
    EXPECT_EQ(p.latHemisphere(), "S");
    EXPECT_EQ(p.reference().latitude, ref.latitude);
    const std::string fromSydney = offset("200", "5000", calc::DistanceStyle::metres, "S");
    EXPECT_EQ(p.process("offset m 200 5000").text, fromSydney);
    EXPECT_EQ(p.process("offset m 200 5000 S").text, fromSydney);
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
        {"move dms 1 2 3 N 4 5 6 E", "unknown command 'move' (expected convert or offset)"},
        {"Convert dm 1 2 N 3 4 E", "unknown command 'Convert' (expected convert or offset)"},
        {"convert", "convert needs a style, dms or dm, and its fields"},
        {"convert dd 1 2 N 3 4 E", "unknown degrees style 'dd' (expected dms or dm)"},
        {"convert dms 1 2 3 N 4 5 6", "convert dms takes 8 fields (LATD LATM LATS LATH LOND LONM LONS LONH), not 7"},
        {"convert dm 1 2 N 3 4 E x", "convert dm takes 6 fields (LATD LATM LATH LOND LONM LONH), not 7"},
        {"offset", "offset needs UNIT BEARING DISTANCE [LATH]"},
        {"offset km 90 1", "unknown unit 'km' (expected ft, m or nm)"},
        {"offset NM 90 1", "unknown unit 'NM' (expected ft, m or nm)"},
        {"offset nm 90", "offset takes 3 or 4 fields (UNIT BEARING DISTANCE [LATH]), not 2"},
        {"offset nm 90 1 N x", "offset takes 3 or 4 fields (UNIT BEARING DISTANCE [LATH]), not 5"},
        {"\tconvert", "unknown command '' (expected convert or offset)"},
        {std::string(100, 'z'), "unknown command '" + std::string(40, 'z') + "...' (expected convert or offset)"},
    };
    cli::LineProcessor p;
    p.process("convert dm 1 0 S 2 0 E");
    const calc::ReferencePosition before = p.reference();
    for (const Case& c : cases) {
        p.process("# lines are counted whatever they hold");
        const cli::LineResult r = p.process(c.line);
        EXPECT_EQ(r.text, "ERROR: line " + std::to_string(p.linesRead()) + ": " + c.problem);
        EXPECT_TRUE(r.failed) << c.line;
    }
    EXPECT_EQ(p.linesRead(), 27);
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
              "\"ERROR: '1,5,' is not a valid floating point value.\"");
    EXPECT_EQ(p.process("offset,nm,90,\"x\"\"y\"").text,
              "\"ERROR: 'x\"\"y' is not a valid floating point value.\"");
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

    const std::string malformed[][2] = {
        {"offset,nm,\"90,1", "a quoted CSV field is not closed"},
        {"offset,nm,\"90\"x,1", "text after the closing quote of a CSV field"},
        {"offset,nm,9\"0,1", "a quote inside an unquoted CSV field"},
    };
    for (const auto& m : malformed) {
        const cli::LineResult bad = p.process(m[0]);
        EXPECT_TRUE(bad.failed);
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
    const std::string junk = "1\0" "5\xff\xfe"s;
    EXPECT_EQ(p.process("offset\tnm\t90\t" + junk).text,
              "ERROR: '" + junk + "' is not a valid floating point value.");
    const std::string_view fields[] = {"offset", "m", "1", junk};
    EXPECT_EQ(p.processFields(fields).text, "ERROR: '" + junk + "' is not a valid floating point value.");
}

TEST(BatchStream, AnyCutIntoPiecesGivesTheSameOutput)
{
    const std::string input =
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
    EXPECT_FALSE(s.feed("offset nm 0 1\noffset nm x 1\noffset nm 0 2\n", out));
    s.finish(out);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2);
    EXPECT_EQ(out.substr(out.find('\n') + 1), "ERROR: 'x' is not a valid floating point value.\n");
    EXPECT_TRUE(s.stopped());
    EXPECT_FALSE(s.feed("offset nm 0 3\n", out));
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
