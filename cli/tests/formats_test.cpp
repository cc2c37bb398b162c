// zavcalc-cli --format geojson and kml, run as a user runs it: a scenery batch read
// back by GDAL's ogrinfo point for point, the documents parsed strictly (JSON by the
// test reader, XML by expat), hostile labels, and the text output left as it was.
#include "places/text.h"

#include "json_reader.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves it to the program to declare this variable; posix_spawn below passes it on as the
// child's environment.
extern char** environ;

namespace {

using namespace std::string_literals;

// What a finished command left behind. The status stays -1 unless the shell exited normally, so it
// can't be taken for an exit status.
struct Outcome {
    std::string out, err;
    int status = -1;
};

// Single quotes keep the shell from reading anything inside them. A quote in the text closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& s)
{
    std::string q = "'";
    for (const char c : s)
        q += c == '\'' ? "'\\''"s : std::string(1, c);
    return q + "'";
}

// Binary mode keeps the bytes as they are, and a file that can't be opened reads as an empty
// string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const std::string& path, const std::string& bytes)
{
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before a command is started on it.
    std::ofstream(path, std::ios::binary) << bytes;
}

// The process id and the test's name keep tests that run at the same time out of each other's
// files. Within one test the same name gives the same path, so each runShell call overwrites the
// files of the one before.
std::string scratch(const std::string& name)
{
    return ::testing::TempDir() + "zavcalc_formats_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

// Runs a shell command line with its standard input from `input`.
Outcome runShell(const std::string& commandLine, const std::string& input = "")
{
    const std::string in = scratch("in"), out = scratch("out"), err = scratch("err");
    writeFile(in, input);
    const std::string command =
        commandLine + " <" + shellQuoted(in) + " >" + shellQuoted(out) + " 2>" + shellQuoted(err);
    const int status = std::system(command.c_str());
    Outcome r;
    r.out = readFile(out);
    r.err = readFile(err);
    // WEXITSTATUS has a meaning only after a normal exit, and system itself returns -1 when it
    // can't start a child. Both other cases become -1, which no test expects.
    r.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

Outcome runCli(const std::vector<std::string>& args, const std::string& input = "")
{
    // The locale is fixed here so that the developer's own settings can't change the decimal
    // separator or the encoding the tests compare against.
    std::string command = "env -u LC_ALL -u LC_NUMERIC -u LANG LC_ALL=C.UTF-8 " + shellQuoted(ZAVCALC_CLI);
    for (const std::string& a : args)
        command += " " + shellQuoted(a);
    return runShell(command, input);
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    // Empty lines in the middle are kept, because expectedOf pairs lines by index, but a final
    // newline adds none: "a\n\nb\n" gives a, an empty line and b.
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Unlike linesOf, this keeps an empty field after a trailing separator, so "a;" gives two fields.
// The result has at least one field even for an empty line, which lets expectedOf use f[0] and
// f.back() unchecked.
std::vector<std::string> split(const std::string& line, char separator)
{
    std::vector<std::string> fields;
    for (std::size_t start = 0;;) {
        const std::size_t at = line.find(separator, start);
        // When no separator is left, the length is larger than what remains and substr stops at
        // the end of the line.
        fields.push_back(line.substr(start, at - start));
        if (at == std::string::npos)
            return fields;
        start = at + 1;
    }
}

// What the text output says of one input record.
struct Expected {
    int line = 0;
    std::string label;            // without '#'
    bool failed = false;
    std::string error;            // the ERROR text, without the label
    std::string reference;        // the label of the conversion an offset starts from (its Folder)
    std::string lat, lon;         // simulator arc-seconds (a conversion, an offset)
    // Signed degrees, south and west negative, set for records that didn't fail. A degrees record
    // has these but leaves the two texts above empty, and expectAt tells the kinds apart by that.
    double latDeg = 0, lonDeg = 0;
};

// Degrees from a signed D M S text: D + M/60 + S/3600.
double fromDms(const std::string& d, const std::string& m, const std::string& s, const std::string& letter)
{
    // The sign comes from the letter and is applied to the whole sum, so it survives zero degrees:
    // 0 0 5.31 W gives -0.001475.
    const double v = std::stod(d) + std::stod(m) / 60 + std::stod(s) / 3600;
    return letter == "S" || letter == "W" ? -v : v;
}

// Reads the batch and its text output side by side.
std::vector<Expected> expectedOf(const std::string& input, const std::string& text)
{
    const std::vector<std::string> in = linesOf(input), out = linesOf(text);
    // The text output answers each input line with one line, and the pairing by index below rests
    // on that. The loop still stops at the shorter of the two if the counts differ.
    EXPECT_EQ(in.size(), out.size());
    std::vector<Expected> records;
    std::string reference;
    for (std::size_t i = 0; i < in.size() && i < out.size(); ++i) {
        // Blank and comment lines give no record but still count, since e.line is taken from the
        // index in the whole input.
        if (in[i].empty() || in[i][0] == '#')
            continue;
        Expected e;
        e.line = static_cast<int>(i + 1);
        std::vector<std::string> f = split(out[i], '\t');
        // A label is carried through as the last field. It is taken off before the other fields
        // are read, without its '#' and the blanks after that.
        if (f.back().starts_with("#")) {
            e.label = f.back().substr(1);
            e.label.erase(0, e.label.find_first_not_of(' '));
            f.pop_back();
        }
        // The command is read from the input up to the first blank, because the output line
        // doesn't name it. The batch must therefore use blanks after its commands.
        const std::string command = in[i].substr(0, in[i].find(' '));
        if (f[0].starts_with("ERROR: ")) {
            e.failed = true;
            e.error = f[0];
        } else if (command == "degrees") {
            e.latDeg = fromDms(f[0], f[1], f[2], f[3]);
            e.lonDeg = fromDms(f[4], f[5], f[6], f[7]);
        } else {
            e.lat = f[0];
            e.lon = f[1];
            e.latDeg = std::stod(f[0]) / 3600;
            e.lonDeg = std::stod(f[1]) / 3600;
            // Printed longitudes run eastward through the full circle, while the map formats use
            // -180 to 180: 1295994.69 arc-seconds are 359.998525 degrees, which becomes -0.001475.
            if (e.lonDeg > 180)
                e.lonDeg -= 360;
            // A good conversion becomes the reference for the offsets after it, under its label
            // or, without one, its line number. A failed one took the ERROR branch and leaves the
            // name as it was.
            if (command == "convert")
                reference = e.label.empty() ? "line " + std::to_string(e.line) : e.label;
            else
                e.reference = reference;
        }
        // A conversion belongs to its own Folder, so it gets the name just set above. Offsets
        // before the first conversion keep an empty reference.
        if (command == "convert" && !e.failed)
            e.reference = reference;
        records.push_back(e);
    }
    return records;
}

// One feature as ogrinfo lists it.
struct Listed {
    std::string layer;
    std::map<std::string, std::string> fields;  // name -> value
    bool hasPoint = false;
    double x = 0, y = 0;
};

// Reads ogrinfo's listing line by line: a layer line sets the layer for the features after it, an
// OGRFeature line opens a new one, and the indented lines fill in the latest.
std::vector<Listed> ogrinfo(const std::string& path)
{
    const Outcome r = runShell("ogrinfo -ro -al -q " + shellQuoted(path));
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<Listed> features;
    std::string layer;
    for (const std::string& line : linesOf(r.out)) {
        if (line.starts_with("Layer name: ")) {
            layer = line.substr(12);
        } else if (line.starts_with("OGRFeature(")) {
            features.push_back({});
            features.back().layer = layer;
        } else if (!features.empty() && line.starts_with("  POINT (")) {
            Listed& f = features.back();
            // Longitude comes first in the listing. The flag is set only if both numbers were
            // read, so a half-read point counts as no point.
            f.hasPoint = std::sscanf(line.c_str(), "  POINT (%lf %lf)", &f.x, &f.y) == 2;
        } else if (!features.empty() && line.starts_with("  ") && line.find(") = ") != std::string::npos) {
            // A line such as "  label (String) = EGLL" gives the name label and the value EGLL.
            // The first ") = " is the one that splits, so a value that holds the same characters
            // stays whole.
            const std::size_t paren = line.find(" (");
            features.back().fields[line.substr(2, paren - 2)] = line.substr(line.find(") = ") + 4);
        }
    }
    return features;
}

// A degree value back in four-decimal arc-seconds, as a GIS program holding it in a
// double would give it: the printed simulator text again.
std::string arcSeconds(double degrees, bool longitude)
{
    // Undoes the folding in expectedOf: -0.001475 degrees are -5.31 arc-seconds, and adding the
    // 1296000 of a full circle gives 1295994.6900 again.
    double v = degrees * 3600;
    if (longitude && v < 0)
        v += 1296000;
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", v);
    return text;
}

void expectAt(const Listed& f, const Expected& e)
{
    // ASSERT_TRUE leaves only this function, so the caller goes on with its next record.
    ASSERT_TRUE(f.hasPoint) << "line " << e.line;
    // The tolerance of 1e-8 degrees is 0.000036 arc-seconds, less than half a unit of the fourth
    // decimal. The text comparison below then asks for the very digits the tool printed.
    EXPECT_NEAR(f.x, e.lonDeg, 1e-8) << "line " << e.line << ": longitude";
    EXPECT_NEAR(f.y, e.latDeg, 1e-8) << "line " << e.line << ": latitude";
    if (!e.lat.empty()) {
        EXPECT_EQ(arcSeconds(f.y, false), e.lat) << "line " << e.line;
        EXPECT_EQ(arcSeconds(f.x, true), e.lon) << "line " << e.line;
    }
}

bool haveOgrinfo()
{
    // The shell's own command -v looks the program up without running it and exits with 0 if it is
    // there.
    return std::system("command -v ogrinfo >/dev/null 2>&1") == 0;
}

// XML well-formedness by expat, and the text of the Document's description.
struct XmlCheck {
    bool wellFormed = false;
    std::string error;
    std::string documentDescription;
    int placemarks = 0;
};

XmlCheck parseXml(const std::string& text)
{
    // Expat's handlers are plain function pointers and can't capture, so they reach the result
    // through this struct. The path holds the names of the open elements, outermost first.
    struct State {
        std::vector<std::string> path;
        XmlCheck* result;
    };
    XmlCheck result;
    State state{{}, &result};
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* name, const XML_Char**) {
            auto* s = static_cast<State*>(data);
            s->path.emplace_back(name);
            // Matching the end of the name also accepts a prefixed one such as kml:Placemark,
            // since this parser doesn't split off namespaces.
            if (s->path.back().ends_with("Placemark"))
                ++s->result->placemarks;
        },
        [](void* data, const XML_Char*) { static_cast<State*>(data)->path.pop_back(); });
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* s, int n) {
        auto* st = static_cast<State*>(data);
        // Depth three with Document as the second name picks the Document's own description and
        // leaves out those of Folders and Placemarks. Expat may hand over one text in several
        // calls, so the pieces are appended.
        if (st->path.size() == 3 && st->path[1].ends_with("Document") && st->path[2].ends_with("description"))
            st->result->documentDescription.append(s, static_cast<std::size_t>(n));
    });
    // The final argument marks this as the whole document, which makes an element left open an
    // error too.
    result.wellFormed = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
    if (!result.wellFormed)
        result.error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                       std::to_string(XML_GetCurrentLineNumber(parser));
    // The error code and line number above are read from the parser, so it can be freed only after
    // them.
    XML_ParserFree(parser);
    return result;
}

const std::string kScenery = ZAVCALC_CLI_FIXTURES "/scenery-places.txt";

// The realistic batch: GeoJSON and KML read by a real GIS reader, every point where
// its texts say, failures as failures and never as points.
TEST(Formats, SceneryBatchReadByOgrinfoPointForPoint)
{
    if (!haveOgrinfo())
        GTEST_SKIP() << "needs GDAL's ogrinfo (Debian: gdal-bin; scripts/dev test installs it)";
    const Outcome text = runCli({"--input-file", kScenery});
    // Status 1 tells that some records failed; the output is complete all the same. This text run
    // is what both map formats are checked against.
    EXPECT_EQ(text.status, 1);
    const std::vector<Expected> expected = expectedOf(readFile(kScenery), text.out);
    // A lower limit, so that an empty or shortened batch can't pass by giving the loops nothing to
    // check.
    ASSERT_GE(expected.size(), 18u);

    // GeoJSON: one feature per record, in input order.
    const std::string geojson = scratch("scenery.geojson");
    const Outcome g = runCli({"--format", "geojson", "--input-file", kScenery});
    EXPECT_EQ(g.status, 1);
    writeFile(geojson, g.out);
    const std::vector<Listed> features = ogrinfo(geojson);
    // The loop below uses one index for both lists, so a different count has to end the test here.
    ASSERT_EQ(features.size(), expected.size());
    int points = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Expected& e = expected[i];
        const Listed& f = features[i];
        // A missing field makes at() throw, which GoogleTest reports as a failure of this test.
        EXPECT_EQ(f.fields.at("line"), std::to_string(e.line));
        if (!e.label.empty()) {
            EXPECT_EQ(f.fields.at("label"), e.label) << e.line;
        }
        if (e.failed) {
            EXPECT_FALSE(f.hasPoint) << "line " << e.line << " failed but is a point";
            EXPECT_EQ(f.fields.at("error"), e.error);
            continue;
        }
        expectAt(f, e);
        if (!e.lat.empty()) {
            EXPECT_EQ(f.fields.at("LAT"), e.lat);
            EXPECT_EQ(f.fields.at("LON"), e.lon);
        }
        // Only records that gave a point reach this line; the KML part compares its Placemarks
        // with this count.
        ++points;
    }
    EXPECT_GE(points, 16);

    // KML: each point once, in the Folder of the reference it starts from; the
    // failures only in the Document's description.
    const std::string kml = scratch("scenery.kml");
    const Outcome k = runCli({"--format", "kml", "--input-file", kScenery});
    EXPECT_EQ(k.status, 1);
    writeFile(kml, k.out);
    const XmlCheck xml = parseXml(k.out);
    ASSERT_TRUE(xml.wellFormed) << xml.error;
    // Expat counts the Placemarks in the raw document and ogrinfo counts what a reader makes of
    // them. Both must agree with the GeoJSON points.
    EXPECT_EQ(xml.placemarks, points);
    const std::vector<Listed> placemarks = ogrinfo(kml);
    EXPECT_EQ(placemarks.size(), static_cast<std::size_t>(points));
    for (const Expected& e : expected) {
        if (e.failed) {
            EXPECT_NE(xml.documentDescription.find(e.error), std::string::npos) << e.error;
            for (const Listed& p : placemarks)
                EXPECT_NE(p.fields.at("line"), std::to_string(e.line)) << "a failure as a Placemark";
            continue;
        }
        // The line number ties a Placemark to its record, and exactly one match shows that it was
        // neither lost nor written twice.
        int found = 0;
        for (const Listed& p : placemarks) {
            if (p.fields.at("line") != std::to_string(e.line))
                continue;
            ++found;
            EXPECT_EQ(p.fields.at("Name"), e.label.empty() ? "line " + std::to_string(e.line) : e.label);
            // The listing gives a Folder as a layer. Records with no conversion behind them, such
            // as a degrees position, are expected under Positions.
            EXPECT_EQ(p.layer, e.reference.empty() ? "Positions" : e.reference) << "line " << e.line;
            expectAt(p, e);
        }
        EXPECT_EQ(found, 1) << "line " << e.line;
    }
}

// RFC 7946's rules and any bytes in labels: the collection parses strictly, is UTF-8,
// has no "crs", puts longitude first and gives a failure a null geometry. The same
// input as KML is well-formed XML.
TEST(Formats, HostileLabelsAndTheRulesOfRfc7946)
{
    // Six records: the first three are good commands with awkward labels, the last three fail on
    // the operand x, the letter Q and 1e400, which is beyond the range of a double. The first line
    // also has a byte-order mark and ends in CR LF.
    const std::string input =
        "\xEF\xBB\xBF" "convert dms 51 28 40 N 0 0 5.31 W #\"},\"crs\":{\"x\":\"</name>&amp;\r\n"
        "offset\tm\t90\t100\t#tab\x01" "ctl\x1F\x7F \xC2\x85 bad \xFF\xC3\x28 \xED\xA0\x80 end\n"
        "offset m 270 100 #back\\slash \\u0000 ]]> <![CDATA[ x\n"
        "offset m 0 x #failed \"quote\" <tag> & \xFE\n"
        "convert dms 100 0 0 Q 0 0 0 E #\x1B[31m\n"
        "degrees 1e400 0\n";
    const Outcome g = runCli({"--format", "geojson"}, input);
    EXPECT_EQ(g.status, 1) << g.err;
    ASSERT_TRUE(places::IsValidUtf8(g.out));
    EXPECT_FALSE(g.out.starts_with("\xEF\xBB\xBF")) << "no byte-order mark in JSON";
    jsontest::Reader reader;
    const std::optional<jsontest::Value> doc = reader.read(g.out);
    ASSERT_TRUE(doc) << reader.error() << "\n" << g.out;
    EXPECT_EQ(doc->find("crs"), nullptr);
    EXPECT_EQ(doc->find("type")->text, "FeatureCollection");
    const auto& features = doc->find("features")->items;
    ASSERT_EQ(features.size(), 6u);
    const bool failed[] = {false, false, false, true, true, true};
    for (std::size_t i = 0; i < features.size(); ++i) {
        const jsontest::Value& f = features[i];
        EXPECT_EQ(f.find("crs"), nullptr);
        EXPECT_EQ(f.find("type")->text, "Feature");
        const jsontest::Value& properties = *f.find("properties");
        EXPECT_EQ(properties.find("line")->text, std::to_string(i + 1));
        const jsontest::Value& geometry = *f.find("geometry");
        // Together these two checks tie a null geometry to an error member in both directions: a
        // failed record has both and a good one neither.
        EXPECT_EQ(geometry.isNull(), failed[i]) << i;
        EXPECT_EQ(properties.find("error") != nullptr, failed[i]) << i;
        if (failed[i])
            continue;
        // [longitude, latitude], from the printed texts.
        const auto& c = geometry.find("coordinates")->items;
        ASSERT_EQ(c.size(), 2u);
        double lon = std::stod(properties.find("LON")->text) / 3600;
        if (lon > 180)
            lon -= 360;
        // Nine decimals are written, as 0.016666667 in the next test shows, so rounding adds up to
        // 5e-10 degrees and 1e-9 leaves room for it.
        EXPECT_NEAR(std::stod(c[0].text), lon, 1e-9);
        EXPECT_NEAR(std::stod(c[1].text), std::stod(properties.find("LAT")->text) / 3600, 1e-9);
    }
    // The label comes back as plain text, quotes and braces included, so it didn't end its JSON
    // string early. The carriage return at the end of the line is not part of it.
    EXPECT_EQ(features[0].find("properties")->find("label")->text, "\"},\"crs\":{\"x\":\"</name>&amp;");
    // Control characters and the valid pair C2 85 come back unchanged. FF and the lone C3 become
    // one U+FFFD each with the "(" kept, and the three bytes ED A0 80, an encoded surrogate,
    // become three.
    EXPECT_EQ(features[1].find("properties")->find("label")->text,
              "tab\x01" "ctl\x1F\x7F \xC2\x85 bad \xEF\xBF\xBD\xEF\xBF\xBD( \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD end");

    const Outcome k = runCli({"--format", "kml"}, input);
    EXPECT_EQ(k.status, 1);
    ASSERT_TRUE(places::IsValidUtf8(k.out));
    const XmlCheck xml = parseXml(k.out);
    ASSERT_TRUE(xml.wellFormed) << xml.error << "\n" << k.out;
    EXPECT_EQ(xml.placemarks, 3);
    EXPECT_NE(xml.documentDescription.find("6 records, 3 failed:\nERROR: line 4"), std::string::npos)
        << xml.documentDescription;
    EXPECT_NE(xml.documentDescription.find("failed \"quote\" <tag> & \xEF\xBF\xBD"), std::string::npos);
}

// --format text is the default's output byte for byte; the formats read CSV with a
// header and a byte-order mark as the text output does; a bad --format is a usage
// error; a command on the command line gives a one-record document.
TEST(Formats, OptionsAndTheCommandLine)
{
    const Outcome plain = runCli({"--input-file", kScenery});
    const Outcome text = runCli({"--format", "text", "--input-file", kScenery});
    EXPECT_EQ(text.out, plain.out);
    EXPECT_EQ(text.status, plain.status);

    // Semicolons separate the cells because the comma is the decimal separator here. The second
    // row is padded with empty cells to the width of the header.
    const std::string csv = "\xEF\xBB\xBF" "COMMAND;STYLE;A;B;C;D;E;F\r\n"
                            "convert;dm;33;56,32;S;151;10,62;E;#Sydney\r\n"
                            "offset;m;0;5000;;;;\r\n";
    const Outcome g = runCli({"--format=geojson", "--delimiter", ";", "--header", "--decimal-separator", ","}, csv);
    EXPECT_EQ(g.status, 0) << g.err;
    jsontest::Reader reader;
    const std::optional<jsontest::Value> doc = reader.read(g.out);
    ASSERT_TRUE(doc) << reader.error() << "\n" << g.out;
    const auto& features = doc->find("features")->items;
    ASSERT_EQ(features.size(), 2u);
    const jsontest::Value& sydney = *features[0].find("properties");
    EXPECT_EQ(sydney.find("line")->text, "2");
    EXPECT_EQ(sydney.find("label")->text, "Sydney");
    EXPECT_EQ(sydney.find("LAT")->text, "-122179,2000");  // the run's separator in the texts
    // 151 + 10.62 / 60 is 151.177. JSON numbers need a full stop, so the run's comma appears in
    // the text members but not in the coordinates.
    EXPECT_EQ(features[0].find("geometry")->find("coordinates")->items[0].text, "151.177");
    EXPECT_EQ(features[1].find("properties")->find("LATS")->text, "37,2089");

    const Outcome bad = runCli({"--format", "svg"});
    // Status 2 keeps a usage error apart from status 1, which means that records failed.
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("option --format takes text, geojson or kml"), std::string::npos) << bad.err;

    const Outcome one = runCli({"--format", "geojson", "offset", "nm", "90", "1", "N"});
    EXPECT_EQ(one.status, 0);
    // With no conversion before it the offset starts from 0, 0, and one nautical mile east on the
    // equator is one minute: 60.0000 arc-seconds or 0.016666667 degrees. Comparing the whole text
    // also fixes the order of the members and the null for a missing label.
    EXPECT_EQ(one.out,
              "{\"type\":\"FeatureCollection\",\"features\":[\n"
              "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[0.016666667,0]},"
              "\"properties\":{\"line\":1,\"kind\":\"offset\",\"label\":null,\"LAT\":\"0.0000\",\"LON\":\"60.0000\","
              "\"LATD\":\"0\",\"LATM\":\"0\",\"LATS\":\"0.0000\",\"LATH\":\"S\",\"LOND\":\"0\",\"LONM\":\"1\","
              "\"LONS\":\"0.0000\",\"LONH\":\"E\",\"unit\":\"nm\",\"bearing\":\"90\",\"distance\":\"1\"}}\n"
              "]}\n");
    const Outcome failedOne = runCli({"--format", "kml", "degrees", "x", "0"});
    EXPECT_EQ(failedOne.status, 1);
    const XmlCheck xml = parseXml(failedOne.out);
    ASSERT_TRUE(xml.wellFormed) << xml.error;
    EXPECT_EQ(xml.placemarks, 0);
    EXPECT_NE(xml.documentDescription.find("1 record, 1 failed:\nERROR: line 1, latitude: "), std::string::npos);

    // --fail-fast still closes the document.
    const Outcome stopped = runCli({"--format", "geojson", "--fail-fast", "--input-file", kScenery});
    EXPECT_EQ(stopped.status, 1);
    const std::optional<jsontest::Value> partial = reader.read(stopped.out);
    ASSERT_TRUE(partial) << reader.error();
    // The whole batch has at least 18 records, so 12 features show that reading stopped early,
    // while the strict parse shows that the brackets were still closed.
    EXPECT_EQ(partial->find("features")->items.size(), 12u);
}

// --line-buffered: each Feature is out as soon as its line is read.
TEST(Formats, LineBufferedGeoJsonAnswersEachLine)
{
    int input[2], output[2];
    // Close-on-exec keeps the parent's pipe ends out of the child. If the child held the write end
    // of its own input, it would not see the end of input when the parent closes it. The copies
    // made by dup2 for 0 and 1 stay open.
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    // This child gets the test's own environment and not the fixed locale of runCli, so the
    // separator is given as an option.
    std::vector<std::string> arguments{ZAVCALC_CLI, "--decimal-separator=.", "--format", "geojson",
                                       "--line-buffered"};
    std::vector<char*> argv;
    // The pointers lead into the strings of arguments, which must stay unchanged until the child
    // is started. The list has to end with a null pointer.
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, ZAVCALC_CLI, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copies now. If the parent kept the write end of the output open, a
    // read would not report the end when the child exits.
    close(input[0]);
    close(output[1]);

    std::string got;
    // The count is for everything received so far, not for this call. It gives up after ten
    // seconds without data or at the end of the output, so a tool that holds its answer back fails
    // the test and doesn't hang it.
    const auto readLines = [&](std::size_t lines) {
        pollfd ready{output[0], POLLIN, 0};
        while (static_cast<std::size_t>(std::count(got.begin(), got.end(), '\n')) < lines &&
               poll(&ready, 1, 10000) == 1) {
            char buffer[4096];
            const ssize_t n = read(output[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
    };
    for (const std::string line : {"offset nm 90 1\n", "offset nm 0 1 #second\n"}) {
        ASSERT_EQ(write(input[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
        // The first answer brings two lines, the opening of the collection and the Feature, and
        // the second brings the total to three. The input is still open, so the output can't come
        // from a flush at exit.
        readLines(got.empty() ? 2 : 3);
    }
    const std::vector<std::string> lines = linesOf(got);
    ASSERT_EQ(lines.size(), 3u) << got;
    EXPECT_NE(lines[1].find("\"coordinates\":[0.016666667,0]"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("\"label\":\"second\""), std::string::npos) << lines[2];
    // Closing the input lets the tool finish: the fourth line is the one that closes the
    // collection.
    close(input[1]);
    readLines(4);
    EXPECT_TRUE(got.ends_with("\n]}\n"));
    int status = 0;
    waitpid(pid, &status, 0);
    close(output[0]);
}

}  // namespace
