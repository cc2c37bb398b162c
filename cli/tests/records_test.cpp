// The record each command gives when the line processor keeps records (for
// --format): what it was, its label, its texts exactly as the text line has them,
// and nothing at all for blank, comment and header lines.
#include "batch.h"

#include "framing.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Cuts at each tab and keeps empty fields, so n tabs give n + 1 fields. An empty line still gives
// one empty field, which is why the tests can read f[0] without a size check.
std::vector<std::string> fieldsOf(const std::string& line)
{
    std::vector<std::string> fields;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        // On the last field tab is npos, so the count is far too large and substr stops at the end
        // of the line.
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

TEST(Records, EachCommandGivesItsRecordWithTheTextsOfItsLine)
{
    cli::LineProcessor p;
    p.keepRecords(true);
    // A null label means that no record is expected, while "" means a record without a label. A
    // referenceLine of 0 stands for an offset before any conversion, a failed command, or a kind
    // that uses no reference.
    const struct {
        const char* line;
        places::Kind kind;
        std::uint64_t referenceLine;
        const char* label;
        bool failed;
    } cases[] = {
        {"offset nm 90 1 #  before any  ", places::Kind::offset, 0, "before any", false},
        {"convert dms 51 28 40 N 0 0 5.31 W #EGLL", places::Kind::reference, 2, "EGLL", false},
        {"# a comment", places::Kind::unknown, 0, nullptr, false},
        {"", places::Kind::unknown, 0, nullptr, false},
        {"offset\tft\t45\t10000\t#mast\tlit", places::Kind::offset, 2, "mast\tlit", false},
        {"offset m 180 x #lamp", places::Kind::offset, 0, "lamp", true},
        {"convert dm 33 56.32 Q 151 10.62 E", places::Kind::reference, 0, "", true},
        {"offset m 0 5000 #", places::Kind::offset, 0, "", true},  // after the failed conversion
        {"convert pos 33 56.32 S 151 10.62 E", places::Kind::reference, 9, "", false},
        {"offset METRES 0 5000", places::Kind::offset, 9, "", false},
        {"degrees 185320.0000 1295994.6900 #chart", places::Kind::position, 0, "chart", false},
        {"fly to the moon", places::Kind::unknown, 0, "", true},
    };
    std::uint64_t line = 0;
    for (const auto& c : cases) {
        // Counts blank and comment lines too, as the record's line number does.
        ++line;
        const cli::LineResult text = p.process(c.line);
        const places::Record* r = p.record();
        if (!c.label) {
            EXPECT_EQ(r, nullptr) << c.line;
            continue;
        }
        ASSERT_NE(r, nullptr) << c.line;
        EXPECT_EQ(r->line, line);
        EXPECT_EQ(r->kind, c.kind) << c.line;
        EXPECT_EQ(r->referenceLine, c.referenceLine) << c.line;
        EXPECT_EQ(r->label, c.label) << c.line;
        EXPECT_EQ(r->failed, c.failed) << c.line;
        std::vector<std::string> f = fieldsOf(text.text);
        if (c.failed) {
            // The error is the first field only, because a label such as "lamp" follows it after a
            // tab.
            EXPECT_EQ(r->error, f[0]);
            // The unit stays empty even where it was readable, as in "offset m 180 x".
            for (const std::string* s : {&r->latitude, &r->longitude, &r->latSeconds, &r->unit})
                EXPECT_TRUE(s->empty()) << c.line;
            continue;
        }
        EXPECT_TRUE(r->error.empty());
        std::vector<std::string> texts;
        switch (c.kind) {
        case places::Kind::reference:
            texts = {r->latitude, r->longitude};
            break;
        case places::Kind::offset:
            texts = {r->latitude,  r->longitude,  r->latDegrees, r->latMinutes, r->latSeconds,
                     r->latLetter, r->lonDegrees, r->lonMinutes, r->lonSeconds, r->lonLetter};
            break;
        default:
            // Only the degrees case gets here. Its line has no LAT and LON columns, so those two
            // are checked against the numbers typed in.
            texts = {r->latDegrees, r->latMinutes, r->latSeconds, r->latLetter,
                     r->lonDegrees, r->lonMinutes, r->lonSeconds, r->lonLetter};
            EXPECT_EQ(r->latitude, "185320.0000");
            EXPECT_EQ(r->longitude, "1295994.6900");
        }
        // Drops the label before comparing: "mast\tlit" splits in two, so that offset's 12 fields
        // become 10.
        f.resize(texts.size());
        EXPECT_EQ(texts, f) << c.line;
    }
}

TEST(Records, OffsetsKeepTheirUnitBearingDistanceAndComparison)
{
    cli::BatchOptions options;
    options.format.decimalSeparator = ",";
    // A build without the comparison still runs the test, and then expects the true position to be
    // empty.
    options.compare = cli::CompareAvailable() ? cli::Compare::geodesic : cli::Compare::none;
    cli::LineProcessor p(options);
    p.keepRecords(true);
    p.process("convert dm 33 56,32 S 151 10,62 E");
    for (const auto& [line, unit] : {std::pair{"offset FEET 45 10000,5", "ft"}, {"offset nmi 90 1", "nm"},
                                     {"offset meters 0 12", "m"}}) {
        const cli::LineResult text = p.process(line);
        const places::Record* r = p.record();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->unit, unit);
        const std::vector<std::string> f = fieldsOf(text.text);
        if (options.compare != cli::Compare::none) {
            // Ten result texts and three of the comparison, with no label. The assertion must come
            // before the indexes 10 to 12.
            ASSERT_EQ(f.size(), 13u);
            EXPECT_EQ(r->trueLatitude, f[10]);
            EXPECT_EQ(r->trueLongitude, f[11]);
            EXPECT_EQ(r->offByMetres, f[12]);
        } else {
            EXPECT_TRUE(r->trueLatitude.empty());
        }
    }
    // Bearing and distance keep the text as typed, decimal comma included.
    p.process("offset ft 45 10000,5");
    EXPECT_EQ(p.record()->bearing, "45");
    EXPECT_EQ(p.record()->distance, "10000,5");
}

// Without keepRecords nothing is filled, and a header row gives no record.
TEST(Records, OnlyWhenAskedAndNeverForTheHeaderRow)
{
    cli::LineProcessor plain;
    plain.process("offset nm 90 1");
    EXPECT_EQ(plain.record(), nullptr);

    cli::BatchOptions options;
    options.csv = true;
    options.header = true;
    cli::LineProcessor p(options);
    p.keepRecords(true);
    p.process("COMMAND,A,B");
    EXPECT_EQ(p.record(), nullptr);
    p.process("offset,nm,90,1,#a,b");
    ASSERT_NE(p.record(), nullptr);
    EXPECT_EQ(p.record()->line, 2u);
    EXPECT_EQ(p.record()->label, "a b");

    // A record too long to read is a failed record too.
    std::string out;
    // out starts empty, so afterwards it holds just this error text and can be compared whole.
    p.reject("longer than 64 bytes; not read", 1, "convert,dms", out);
    ASSERT_NE(p.record(), nullptr);
    EXPECT_TRUE(p.record()->failed);
    EXPECT_EQ(p.record()->error, out);
}

}  // namespace
