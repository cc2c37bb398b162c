/*
 * Checks that ConvertPosition turns typed degrees into arc-second texts and stores a reference
 * position, and that OffsetPosition moves from that reference by a distance and bearing. Small
 * builders fill the entry structs, and the results are compared as exact texts. The stored
 * reference is compared bit by bit where rounding matters. Control runs one way: a conversion
 * writes the ReferencePosition, an offset only reads it, and a failed call must leave it as it
 * was. The table-driven test shares one reference across its cases, so their order matters, while
 * the other tests build their own.
 */
#include "extended.h"
#include "zavcalc/errors.h"
#include "known_answers.h"
#include "zavcalc/position.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace calc;

// Used as the failure text of the bit comparisons. Seventeen significant digits tell any two
// finite doubles apart, and the hexadecimal pattern shows how many last-place steps separate them.
std::string bits(double v)
{
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g [%016llx]", v, static_cast<unsigned long long>(u));
    return buf;
}

// Stricter than ==: 0.0 and -0.0 count as different, and a NaN equals an identical NaN. A change
// in the order or precision of the arithmetic therefore shows up even when it moves only the last
// bit.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

PositionEntry dms(const char* latD, const char* latM, const char* latS, const char* latH,
                  const char* lonD, const char* lonM, const char* lonS, const char* lonH)
{
    PositionEntry e;
    e.style = DegreesStyle::ddmmss;
    e.latDegrees = latD, e.latMinutes = latM, e.latSeconds = latS, e.latHemisphere = latH;
    e.lonDegrees = lonD, e.lonMinutes = lonM, e.lonSeconds = lonS, e.lonHemisphere = lonH;
    return e;
}

PositionEntry dmm(const char* latD, const char* latM, const char* latH,
                  const char* lonD, const char* lonM, const char* lonH)
{
    PositionEntry e;
    e.style = DegreesStyle::ddmmmm;
    e.latDegrees = latD, e.latMinutes = latM, e.latHemisphere = latH;
    e.lonDegrees = lonD, e.lonMinutes = lonM, e.lonHemisphere = lonH;
    // Never read in this style: a bad number here must not matter.
    e.latSeconds = "not read", e.lonSeconds = "not read";
    return e;
}

// In the entry's own order: distance, then bearing.
OffsetEntry offset(const char* distance, const char* bearing, DistanceStyle unit, const char* latH)
{
    return OffsetEntry{distance, bearing, unit, latH};
}

// ---------------------------------------------------------------------------
// The table of known answers (testing/known_answers.tsv), run in order with one
// reference, as the window runs it.

std::vector<std::string> texts(const PositionResult& r) { return {r.latitude, r.longitude}; }

// In the table's order: each coordinate's letter after its seconds.
std::vector<std::string> texts(const OffsetResult& r)
{
    return {r.latitude,   r.longitude,  r.latDegrees, r.latMinutes, r.latSeconds,
            r.latLetter,  r.lonDegrees, r.lonMinutes, r.lonSeconds, r.lonLetter};
}

// Runs one table line and returns its texts in the form the table expects. A calc error becomes a
// single "ERROR: ..." text, so failures and results go through the same comparison. A conversion
// changes ref for the cases that follow; an offset only starts from it.
std::vector<std::string> run(const known_answers::Case& c, ReferencePosition& ref)
{
    // f[0] is the command word, so the arguments start at f[1]. For "convert dm 1 2 N 3 4 E", f[2]
    // to f[4] are the latitude and f[5] to f[7] the longitude.
    const auto& f = c.command;
    try {
        if (c.isConvert()) {
            const PositionEntry e = f[1] == "dms"
                                        ? dms(f[2].c_str(), f[3].c_str(), f[4].c_str(), f[5].c_str(),
                                              f[6].c_str(), f[7].c_str(), f[8].c_str(), f[9].c_str())
                                        : dmm(f[2].c_str(), f[3].c_str(), f[4].c_str(),
                                              f[5].c_str(), f[6].c_str(), f[7].c_str());
            return texts(ConvertPosition(e, ref));
        }
        // A unit word other than ft, m or nm maps to none, which lets the table reach the
        // missing-unit error as well.
        const DistanceStyle unit = f[1] == "ft"   ? DistanceStyle::feet
                                   : f[1] == "m"  ? DistanceStyle::metres
                                   : f[1] == "nm" ? DistanceStyle::nauticalMiles
                                                  : DistanceStyle::none;
        return texts(OffsetPosition(offset(f[3].c_str(), f[2].c_str(), unit, f[4].c_str()), ref));
    } catch (const Exception& e) {
        return {"ERROR: " + e.message()};
    }
}

TEST(KnownAnswers, EveryCaseGivesItsTexts)
{
    ReferencePosition ref;
    const auto cases = known_answers::load(ZAVCALC_KNOWN_ANSWERS);
    for (const auto& c : cases) {
        // The copy is taken before the call because a failing case must leave the reference
        // untouched; otherwise the next offset in the table would start from a half-written
        // position.
        const ReferencePosition before = ref;
        EXPECT_EQ(run(c, ref), c.expected) << c.where();
        if (c.expectsError()) {
            EXPECT_TRUE(sameBits(ref.latitude, before.latitude)) << c.where();
            EXPECT_TRUE(sameBits(ref.longitude, before.longitude)) << c.where();
        }
    }
}

// The table's reader fails loudly on a line of the wrong shape, so that a broken
// table cannot pass by testing nothing; a lone "convert" must not be read past its end.
TEST(KnownAnswers, MalformedLinesAreRefused)
{
    const std::string good = "ok\tconvert\tdm\t1\t2\tN\t3\t4\tE\t=>\ta\tb\n";
    const std::vector<std::string> bad = {
        "lone\tconvert\t=>\ta\tb\n",
        "lone error\tconvert\t=>\tERROR: x\n",
        "no arrow\tconvert\tdm\t1\t2\tN\t3\t4\tE\ta\tb\n",
        "dms short\tconvert\tdms\t1\t2\tN\t3\t4\tE\t=>\ta\tb\n",
        "one text\tconvert\tdm\t1\t2\tN\t3\t4\tE\t=>\ta\n",
        "offset short\toffset\tnm\t1\t=>\tERROR: x\n",
        "unknown\tmove\tnm\t1\t2\tN\t=>\tERROR: x\n",
    };
    // The random number in the name keeps test runs that share the temporary directory from
    // overwriting each other's file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("known_answers_" + std::to_string(std::random_device{}()) + ".tsv");
    const auto loadText = [&](const std::string& text) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before load opens the file. Opening it again truncates it, so each text replaces the
        // previous one.
        std::ofstream(path, std::ios::binary) << text;
        return known_answers::load(path.string());
    };
    // The good line must load on its own first. Only then does a throw from good + line below
    // prove that the added line was refused.
    EXPECT_EQ(loadText(good).size(), 1u);
    for (const std::string& line : bad)
        EXPECT_THROW(loadText(good + line), std::runtime_error) << line;
    std::filesystem::remove(path);
}

TEST(ConvertPosition, StoresTheReferencePosition)
{
    ReferencePosition ref;
    // 5.31 has no exact binary form, so it reveals the precision in which the seconds are held;
    // whole numbers such as 28 or 40 would hide it.
    ConvertPosition(dms("51", "28", "40", "N", "0", "0", "5.31", "W"), ref);
    // (28 * 1/60 + 51) + 40 * 1/3600 in extended, stored as double.
    const Extended lat = (Extended(28.0f) * (Extended(1.0) / Extended(60.0)) + 51.0f) +
                         Extended(40.0f) * (Extended(1.0) / Extended(3600.0));
    EXPECT_TRUE(sameBits(ref.latitude, static_cast<double>(lat))) << bits(ref.latitude);
    EXPECT_NEAR(ref.latitude, 51.4777777777, 1e-9);
    // The seconds are 5.31f, not 5.31: 360 - 0.00147499999...
    const double lon = static_cast<double>(Extended(360.0) -
                                           static_cast<double>(Extended(5.31f) * (Extended(1.0) / Extended(3600.0))));
    // The offset west is rounded to double before it is taken from 360, and the difference is
    // rounded again. Leaving out the inner rounding could change the last bit. In round figures,
    // 5.31 / 3600 = 0.001475 and 360 - 0.001475 = 359.998525.
    EXPECT_TRUE(sameBits(ref.longitude, lon)) << bits(ref.longitude);
    EXPECT_NEAR(ref.longitude, 359.998525, 1e-7);

    // South is stored as the typed magnitude; 0 W is stored as 360 even though it shows 0.
    ConvertPosition(dms("1", "0", "0", "S", "0", "0", "0", "W"), ref);
    EXPECT_EQ(ref.latitude, 1.0);
    EXPECT_EQ(ref.longitude, 360.0);
}

TEST(ConvertPosition, ReadsTheFieldsOfTheSelectedStyleOnly)
{
    ReferencePosition ref;
    PositionEntry e = dmm("1", "30", "N", "2", "15", "E");  // seconds hold text
    // 1 degree 30 minutes is 1.5 * 3600 = 5400 arc-seconds. With the style switched and 36 seconds
    // filled in, the same entry gives 5436.
    EXPECT_EQ(ConvertPosition(e, ref).latitude, "5400.0000");
    e.style = DegreesStyle::ddmmss;
    // Both seconds must be replaced, because the new style reads them and "not read" would raise a
    // conversion error.
    e.latSeconds = "36", e.lonSeconds = "0";
    EXPECT_EQ(ConvertPosition(e, ref).latitude, "5436.0000");
}

struct ErrorCase {
    const char* name;
    PositionEntry entry;
    const char* message;
};

TEST(ConvertPosition, ReportsTheFirstBadFieldInReadingOrder)
{
    // Entries with two bad fields fix the reading order: the message must name the field that is
    // read first. The range check belongs to the reading of each field, so 1e39 in the latitude
    // degrees is reported before the "x" in the longitude degrees.
    const ErrorCase cases[] = {
        {"empty degrees", dmm("", "0", "N", "0", "0", "E"), "'' is not a valid floating point value"},
        {"degrees before seconds", dms("x1", "0", "x2", "N", "0", "0", "0", "E"), "'x1' is not a valid floating point value"},
        {"longitude degrees before latitude minutes", dms("0", "m", "0", "N", "d", "0", "0", "E"), "'d' is not a valid floating point value"},
        {"latitude minutes before longitude minutes", dmm("0", "a", "N", "0", "b", "E"), "'a' is not a valid floating point value"},
        {"seconds last", dms("0", "0", "s1", "N", "0", "0", "s2", "E"), "'s1' is not a valid floating point value"},
        {"longitude seconds", dms("0", "0", "0", "N", "0", "0", " 5.31W ", "W"), "' 5.31W ' is not a valid floating point value"},
        {"comma where a full stop is used", dmm("1,5", "0", "N", "0", "0", "E"), "'1,5' is not a valid floating point value"},
        {"beyond single precision", dmm("1e39", "0", "N", "x", "0", "E"), "Floating point overflow"},
        {"overflow after a bad field is never reached", dmm("x", "0", "N", "1e39", "0", "E"), "'x' is not a valid floating point value"},
        {"beyond extended is a conversion error", dmm("1e5000", "0", "N", "0", "0", "E"), "'1e5000' is not a valid floating point value"},
    };
    for (const auto& c : cases) {
        // These values differ from what any of the entries would store, so a partial write before
        // the error would be noticed.
        ReferencePosition ref{12.5, 300.25};
        try {
            ConvertPosition(c.entry, ref);
            // Without this line a call that raises nothing would skip the catch block and the case
            // would pass.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.name;
        }
        EXPECT_EQ(ref.latitude, 12.5) << c.name;
        EXPECT_EQ(ref.longitude, 300.25) << c.name;
    }
}

TEST(ConvertPosition, ErrorClasses)
{
    ReferencePosition ref;
    EXPECT_THROW(ConvertPosition(dmm("abc", "0", "N", "0", "0", "E"), ref), EConvertError);
    // The limit applies to the magnitude, so a negative value overflows too. The largest single is
    // about 3.40282347e38; 3.4028235e38 below lies slightly above it, but by less than half a
    // step, and so rounds down to it.
    EXPECT_THROW(ConvertPosition(dmm("0", "-3.5e38", "N", "0", "0", "E"), ref), EOverflow);
    // The largest value that still rounds to a finite single is fine.
    EXPECT_NO_THROW(ConvertPosition(dmm("3.4028235e38", "0", "N", "0", "0", "E"), ref));
}

TEST(ConvertPosition, AcceptsTheRegionalSeparator)
{
    ReferencePosition ref;
    const NumberFormat comma{","};
    // The separator applies to input and output alike. (33 * 60 + 56.32) * 60 = 122179.2, negative
    // for S, and (151 * 60 + 10.62) * 60 = 544237.2. The comma replaces the full stop rather than
    // joining it, as the last check shows.
    const PositionResult r = ConvertPosition(dmm("33", "56,32", "S", "151", "10,62", "E"), ref, comma);
    EXPECT_EQ(r.latitude, "-122179,2000");
    EXPECT_EQ(r.longitude, "544237,2000");
    EXPECT_THROW(ConvertPosition(dmm("33", "56.32", "S", "151", "10.62", "E"), ref, comma), EConvertError);
}

// ---------------------------------------------------------------------------
// Offset

TEST(OffsetPosition, StartsFromTheReferenceEveryTime)
{
    ReferencePosition ref;
    ConvertPosition(dms("51", "28", "40", "N", "0", "0", "5.31", "W"), ref);
    const ReferencePosition before = ref;
    const OffsetEntry e = offset("10000", "45", DistanceStyle::feet, "N");
    const OffsetResult first = OffsetPosition(e, ref);
    const OffsetResult second = OffsetPosition(e, ref);
    EXPECT_EQ(first.latitude, second.latitude);
    EXPECT_EQ(first.longitude, second.longitude);
    EXPECT_TRUE(sameBits(ref.latitude, before.latitude));
    EXPECT_TRUE(sameBits(ref.longitude, before.longitude));
}

TEST(OffsetPosition, ReportsDistanceThenBearingThenUnit)
{
    using D = DistanceStyle;
    // Both numbers are read before the unit is checked. The limit here is double, about 1.8e308,
    // not the single precision of ConvertPosition, so 1e309 is needed to overflow. It does so
    // while the distance is read, ahead of the bad bearing "x".
    const struct {
        const char* name;
        OffsetEntry entry;
        const char* message;
    } cases[] = {
        {"distance first", offset("dist", "brg", D::feet, "N"), "'dist' is not a valid floating point value"},
        {"then bearing", offset("1", "brg", D::feet, "N"), "'brg' is not a valid floating point value"},
        {"empty bearing", offset("1", "", D::metres, "N"), "'' is not a valid floating point value"},
        {"bad number before missing unit", offset("x", "0", D::none, "N"), "'x' is not a valid floating point value"},
        {"missing unit", offset("1", "0", D::none, "N"), "No distance unit is selected: choose Feet, Metres or Naut. Miles"},
        {"distance beyond double", offset("1e309", "x", D::nauticalMiles, "N"), "Floating point overflow"},
        {"bearing beyond double", offset("1", "1e309", D::nauticalMiles, "N"), "Floating point overflow"},
    };
    for (const auto& c : cases) {
        const ReferencePosition ref{10.0, 20.0};
        try {
            OffsetPosition(c.entry, ref);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.name;
        }
    }
}

TEST(OffsetPosition, ResultsBeyondTheRangesRaiseTheMathErrors)
{
    using D = DistanceStyle;
    // A latitude whose whole degrees do not fit a 32-bit integer.
    EXPECT_THROW(OffsetPosition(offset("0", "0", D::nauticalMiles, "N"), ReferencePosition{3e9, 0}), EInvalidOp);
    // The largest 32-bit integer is 2147483647, so 2e9 fits where 3e9 does not. The 1e39 latitude
    // below does not fit an integer either, yet it must raise EOverflow and not EInvalidOp.
    EXPECT_NO_THROW(OffsetPosition(offset("0", "0", D::nauticalMiles, "N"), ReferencePosition{2e9, 0}));
    // A latitude beyond single precision.
    EXPECT_THROW(OffsetPosition(offset("0", "0", D::nauticalMiles, "N"), ReferencePosition{1e39, 0}), EOverflow);
    // A longitude beyond single precision once moved west of 180 (360 - newLon).
    EXPECT_THROW(OffsetPosition(offset("0", "0", D::nauticalMiles, "N"), ReferencePosition{0, 1e39}), EOverflow);
    // Arc-seconds beyond double.
    EXPECT_THROW(OffsetPosition(offset("1e308", "0", D::nauticalMiles, "N"), ReferencePosition{0, 0}), EOverflow);
    // A huge eastward move over a near-zero cosine overflows dLon.
    EXPECT_THROW(OffsetPosition(offset("1e307", "90", D::nauticalMiles, "N"), ReferencePosition{90, 0}), EOverflow);
}

TEST(OffsetPosition, NoRangeChecksOnTheInputs)
{
    using D = DistanceStyle;
    // Starting on the equator makes the cosine of the latitude 1, so a nautical mile is 60
    // arc-seconds eastward as well as northward.
    const ReferencePosition ref{};
    // A negative distance is the same move as the opposite bearing, up to rounding.
    const OffsetResult back = OffsetPosition(offset("-1", "0", D::nauticalMiles, "N"), ref);
    EXPECT_EQ(back.latitude, "-60.0000");
    // The letter in the result follows the sign of the new latitude, not the "N" given in the
    // entry.
    EXPECT_EQ(back.latLetter, "S");
    // 450 degrees is 90 degrees.
    const OffsetResult wrapped = OffsetPosition(offset("1", "450", D::nauticalMiles, "N"), ref);
    EXPECT_EQ(wrapped.longitude, "60.0000");
    EXPECT_EQ(wrapped.lonLetter, "E");
}

TEST(OffsetPosition, AcceptsTheRegionalSeparator)
{
    ReferencePosition ref;
    const NumberFormat comma{","};
    ConvertPosition(dmm("33", "56,32", "S", "151", "10,62", "E"), ref, comma);
    // The reference holds the latitude without its sign, so the "S" here is what makes it
    // southern. 5000 m is about 2.7 nautical miles or 162 arc-seconds, and moving north brings
    // -122179.2 to about -122017.2.
    const OffsetResult r = OffsetPosition(offset("5000,0", "0", DistanceStyle::metres, "S"), ref, comma);
    EXPECT_EQ(r.latitude, "-122017,2129");
    // Taking 33 degrees and 53 minutes from the total leaves 37.2129, not 37.2089. The two texts
    // cannot be derived from each other to the last digit, so each is checked separately.
    EXPECT_EQ(r.latSeconds, "37,2089");
    EXPECT_THROW(OffsetPosition(offset("5000.0", "0", DistanceStyle::metres, "S"), ref, comma), EConvertError);
}


}  // namespace
