#include "errors.h"
#include "position.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace calc;

std::string bits(double v)
{
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g [%016llx]", v, static_cast<unsigned long long>(u));
    return buf;
}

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

OffsetEntry offset(const char* bearing, const char* distance, DistanceStyle unit, const char* latH)
{
    return OffsetEntry{distance, bearing, unit, latH};
}

// ---------------------------------------------------------------------------
// Conversion

struct ConvertCase {
    const char* name;
    PositionEntry entry;
    const char* latitude;
    const char* longitude;
};

const std::vector<ConvertCase>& convertCases()
{
    static const std::vector<ConvertCase> cases = {
        {"Greenwich", dms("51", "28", "40", "N", "0", "0", "5.31", "W"), "185320.0000", "1295994.6900"},
        {"Sydney", dmm("33", "56.32", "S", "151", "10.62", "E"), "-122179.2000", "544237.2000"},
        {"single-precision minutes", dmm("0", "45.6789", "N", "0", "0", "E"), "2740.7341", "0.0000"},
        {"76 minutes as typed", dms("12", "34", "56.78", "N", "98", "76", "54.32", "E"), "45296.7800", "357414.3200"},
        {"terms keep their signs", dms("-10", "30", "0", "N", "0", "0", "0", "E"), "-34200.0000", "0.0000"},
        {"0 W folds to 0", dms("0", "0", "0", "N", "0", "0", "0", "W"), "0.0000", "0.0000"},
        {"180 W", dms("0", "0", "0", "N", "180", "0", "0", "W"), "0.0000", "648000.0000"},
        {"zero south is not -0", dms("0", "0", "0", "S", "0", "0", "0", "E"), "0.0000", "0.0000"},
        {"blank latitude is south", dmm("10", "0", " ", "0", "0", "E"), "-36000.0000", "0.0000"},
        {"empty latitude is south", dmm("10", "0", "", "0", "0", "E"), "-36000.0000", "0.0000"},
        {"lower-case n is south", dmm("10", "0", "n", "0", "0", "E"), "-36000.0000", "0.0000"},
        {"lower-case w is east", dmm("0", "0", "N", "10", "0", "w"), "0.0000", "36000.0000"},
        {"padded W is east", dmm("0", "0", "N", "10", "0", " W"), "0.0000", "36000.0000"},
        {"only the display folds", dmm("0", "0", "N", "360", "0", "E"), "0.0000", "0.0000"},
        {"beyond the circle is shown", dmm("0", "0", "N", "361", "0", "E"), "0.0000", "1299600.0000"},
        {"negative longitude is shown", dmm("0", "0", "N", "-1", "0", "E"), "0.0000", "-3600.0000"},
        {"blanks and exponents", dmm(" 5e1 ", "+.5", "N", "1E2", "0", "E"), "180030.0000", "360000.0000"},
    };
    return cases;
}

TEST(ConvertPosition, ResultTexts)
{
    for (const auto& c : convertCases()) {
        ReferencePosition ref;
        const PositionResult r = ConvertPosition(c.entry, ref);
        EXPECT_EQ(r.latitude, c.latitude) << c.name;
        EXPECT_EQ(r.longitude, c.longitude) << c.name;
    }
}

TEST(ConvertPosition, StoresTheReferencePosition)
{
    ReferencePosition ref;
    ConvertPosition(dms("51", "28", "40", "N", "0", "0", "5.31", "W"), ref);
    // (28 * 1/60 + 51) + 40 * 1/3600 in extended, stored as double.
    const Extended lat = (Extended(28.0f) * (Extended(1.0) / Extended(60.0)) + 51.0f) +
                         Extended(40.0f) * (Extended(1.0) / Extended(3600.0));
    EXPECT_TRUE(sameBits(ref.latitude, static_cast<double>(lat))) << bits(ref.latitude);
    EXPECT_NEAR(ref.latitude, 51.4777777777, 1e-9);
    // The seconds are 5.31f, not 5.31: 360 - 0.00147499999...
    const double lon = static_cast<double>(Extended(360.0) -
                                           static_cast<double>(Extended(5.31f) * (Extended(1.0) / Extended(3600.0))));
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
    EXPECT_EQ(ConvertPosition(e, ref).latitude, "5400.0000");
    e.style = DegreesStyle::ddmmss;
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
        ReferencePosition ref{12.5, 300.25};
        try {
            ConvertPosition(c.entry, ref);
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
    EXPECT_THROW(ConvertPosition(dmm("0", "-3.5e38", "N", "0", "0", "E"), ref), EOverflow);
    // The largest value that still rounds to a finite single is fine.
    EXPECT_NO_THROW(ConvertPosition(dmm("3.4028235e38", "0", "N", "0", "0", "E"), ref));
}

TEST(ConvertPosition, AcceptsTheRegionalSeparator)
{
    ReferencePosition ref;
    const NumberFormat comma{","};
    const PositionResult r = ConvertPosition(dmm("33", "56,32", "S", "151", "10,62", "E"), ref, comma);
    EXPECT_EQ(r.latitude, "-122179,2000");
    EXPECT_EQ(r.longitude, "544237,2000");
    EXPECT_THROW(ConvertPosition(dmm("33", "56.32", "S", "151", "10.62", "E"), ref, comma), EConvertError);
}

// ---------------------------------------------------------------------------
// Offset

struct OffsetCase {
    const char* name;
    PositionEntry from;       // converted first to set the reference
    OffsetEntry entry;
    OffsetResult expected;    // latitude, longitude, lat d/m/s, lon d/m/s, letters
};

const std::vector<OffsetCase>& offsetCases()
{
    const PositionEntry greenwich = dms("51", "28", "40", "N", "0", "0", "5.31", "W");
    const PositionEntry sydney = dmm("33", "56.32", "S", "151", "10.62", "E");
    const PositionEntry origin = dmm("0", "0", "N", "0", "0", "E");
    using D = DistanceStyle;
    static const std::vector<OffsetCase> cases = {
        {"east across 360", greenwich, offset("90", "1", D::nauticalMiles, "N"),
         {"185320.0000", "91.0263", "51", "28", "40.0058", "0", "1", "31.0263", "N", "E"}},
        {"feet", greenwich, offset("45", "10000", D::feet, "N"),
         {"185389.7803", "106.7534", "51", "29", "49.7827", "0", "1", "46.7534", "N", "E"}},
        {"picker changed to S after the conversion", greenwich, offset("45", "10000", D::feet, "S"),
         {"-185250.2197", "106.7058", "51", "27", "30.2151", "0", "1", "46.7058", "S", "E"}},
        {"metres, south", sydney, offset("0", "5000", D::metres, "S"),
         {"-122017.2129", "544237.2000", "33", "53", "37.2089", "151", "10", "37.2070", "S", "E"}},
        {"200 degrees, south", sydney, offset("200", "3", D::nauticalMiles, "S"),
         {"-122348.3447", "544162.9739", "33", "59", "8.3505", "151", "9", "22.9944", "S", "E"}},
        {"nothing moves", origin, offset("0", "0", D::nauticalMiles, "N"),
         {"0.0000", "0.0000", "0", "0", "0.0000", "0", "0", "0.0000", "N", "E"}},
        {"180 degrees wraps to just below 360", origin, offset("180", "1", D::nauticalMiles, "N"),
         {"-60.0000", "1296000.0000", "0", "1", "0.0000", "0", "0", "0.0000", "S", "W"}},
        {"90 degrees ends a hair south", origin, offset("90", "1", D::nauticalMiles, "N"),
         {"0.0000", "60.0000", "0", "0", "0.0000", "0", "1", "0.0000", "S", "E"}},
        {"stored 360 is not folded", dms("0", "0", "0", "N", "0", "0", "0", "W"), offset("0", "0", D::nauticalMiles, "N"),
         {"0.0000", "1296000.0000", "0", "0", "0.0000", "0", "0", "0.0000", "N", "W"}},
        {"single-precision decomposition", dmm("0", "0", "N", "179", "59", "E"), offset("90", "60", D::nauticalMiles, "N"),
         {"0.0000", "651540.0000", "0", "0", "0.0000", "179", "0", "59.9854", "S", "W"}},
        {"crossing the equator", dmm("0", "0.6", "N", "0", "0", "E"), offset("180", "2", D::nauticalMiles, "N"),
         {"-84.0000", "1296000.0000", "0", "1", "24.0000", "0", "0", "0.0000", "S", "W"}},
    };
    return cases;
}

void expectOffset(const OffsetResult& got, const OffsetResult& want, const std::string& name)
{
    EXPECT_EQ(got.latitude, want.latitude) << name;
    EXPECT_EQ(got.longitude, want.longitude) << name;
    EXPECT_EQ(got.latDegrees, want.latDegrees) << name;
    EXPECT_EQ(got.latMinutes, want.latMinutes) << name;
    EXPECT_EQ(got.latSeconds, want.latSeconds) << name;
    EXPECT_EQ(got.lonDegrees, want.lonDegrees) << name;
    EXPECT_EQ(got.lonMinutes, want.lonMinutes) << name;
    EXPECT_EQ(got.lonSeconds, want.lonSeconds) << name;
    EXPECT_EQ(got.latLetter, want.latLetter) << name;
    EXPECT_EQ(got.lonLetter, want.lonLetter) << name;
}

TEST(OffsetPosition, ResultTexts)
{
    for (const auto& c : offsetCases()) {
        ReferencePosition ref;
        ConvertPosition(c.from, ref);
        expectOffset(OffsetPosition(c.entry, ref), c.expected, c.name);
    }
}

TEST(OffsetPosition, StartsFromTheReferenceEveryTime)
{
    ReferencePosition ref;
    ConvertPosition(dms("51", "28", "40", "N", "0", "0", "5.31", "W"), ref);
    const ReferencePosition before = ref;
    const OffsetEntry e = offset("45", "10000", DistanceStyle::feet, "N");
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
    const struct {
        const char* name;
        OffsetEntry entry;
        const char* message;
    } cases[] = {
        {"distance first", offset("brg", "dist", D::feet, "N"), "'dist' is not a valid floating point value"},
        {"then bearing", offset("brg", "1", D::feet, "N"), "'brg' is not a valid floating point value"},
        {"empty bearing", offset("", "1", D::metres, "N"), "'' is not a valid floating point value"},
        {"bad number before missing unit", offset("0", "x", D::none, "N"), "'x' is not a valid floating point value"},
        {"missing unit", offset("0", "1", D::none, "N"), "No distance unit is selected: choose Feet, Metres or Naut. Miles"},
        {"distance beyond double", offset("x", "1e309", D::nauticalMiles, "N"), "Floating point overflow"},
        {"bearing beyond double", offset("1e309", "1", D::nauticalMiles, "N"), "Floating point overflow"},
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
    EXPECT_NO_THROW(OffsetPosition(offset("0", "0", D::nauticalMiles, "N"), ReferencePosition{2e9, 0}));
    // A latitude beyond single precision.
    EXPECT_THROW(OffsetPosition(offset("0", "0", D::nauticalMiles, "N"), ReferencePosition{1e39, 0}), EOverflow);
    // A longitude beyond single precision once moved west of 180 (360 - newLon).
    EXPECT_THROW(OffsetPosition(offset("0", "0", D::nauticalMiles, "N"), ReferencePosition{0, 1e39}), EOverflow);
    // Arc-seconds beyond double.
    EXPECT_THROW(OffsetPosition(offset("0", "1e308", D::nauticalMiles, "N"), ReferencePosition{0, 0}), EOverflow);
    // A huge eastward move over a near-zero cosine overflows dLon.
    EXPECT_THROW(OffsetPosition(offset("90", "1e307", D::nauticalMiles, "N"), ReferencePosition{90, 0}), EOverflow);
}

TEST(OffsetPosition, NoRangeChecksOnTheInputs)
{
    using D = DistanceStyle;
    const ReferencePosition ref{};
    // A negative distance is the same move as the opposite bearing, up to rounding.
    const OffsetResult back = OffsetPosition(offset("0", "-1", D::nauticalMiles, "N"), ref);
    EXPECT_EQ(back.latitude, "-60.0000");
    EXPECT_EQ(back.latLetter, "S");
    // 450 degrees is 90 degrees.
    const OffsetResult wrapped = OffsetPosition(offset("450", "1", D::nauticalMiles, "N"), ref);
    EXPECT_EQ(wrapped.longitude, "60.0000");
    EXPECT_EQ(wrapped.lonLetter, "E");
}

TEST(OffsetPosition, AcceptsTheRegionalSeparator)
{
    ReferencePosition ref;
    const NumberFormat comma{","};
    ConvertPosition(dmm("33", "56,32", "S", "151", "10,62", "E"), ref, comma);
    const OffsetResult r = OffsetPosition(offset("0", "5000,0", DistanceStyle::metres, "S"), ref, comma);
    EXPECT_EQ(r.latitude, "-122017,2129");
    EXPECT_EQ(r.latSeconds, "37,2089");
    EXPECT_THROW(OffsetPosition(offset("0", "5000.0", DistanceStyle::metres, "S"), ref, comma), EConvertError);
}

// ---------------------------------------------------------------------------

TEST(SharedReference, StartsAtZeroAndIsOneInstance)
{
    EXPECT_EQ(sharedReference().latitude, 0.0);
    EXPECT_EQ(sharedReference().longitude, 0.0);
    EXPECT_EQ(&sharedReference(), &sharedReference());
}

}  // namespace
