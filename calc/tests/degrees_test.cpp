#include "zavcalc/degrees.h"
#include "zavcalc/errors.h"
#include "numtext.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using calc::DegreesFromSimulator;
using calc::EConvertError;
using calc::EFieldError;
using calc::NumberFormat;
using calc::SimulatorDegrees;
using calc::SimulatorField;

std::string joined(const SimulatorDegrees& d)
{
    return d.latDegrees + " " + d.latMinutes + " " + d.latSeconds + " " + d.latLetter + " " + d.lonDegrees +
           " " + d.lonMinutes + " " + d.lonSeconds + " " + d.lonLetter;
}

struct Case {
    const char* latitude;
    const char* longitude;
    const char* separator;
    const char* expected;  // the eight texts, blank-separated
};

// Each group of rows is one rule; the comment says which.
const Case kCases[] = {
    // The known answer, in both separators and with one many bytes long.
    {"185320.0000", "1295994.6900", ".", "51 28 40.0000 N 0 0 5.3100 W"},
    {"185320,0000", "1295994,69", ",", "51 28 40,0000 N 0 0 5,3100 W"},
    {"185320\u066b0000", "1295994\u066b69", "\u066b", "51 28 40\u066b0000 N 0 0 5\u066b3100 W"},
    {" +185320 ", "1295994.69", ".", "51 28 40.0000 N 0 0 5.3100 W"},
    // At most four decimals are exact; from the fifth, half away from zero.
    {"3600.1234", "3600.1234", ".", "1 0 0.1234 N 1 0 0.1234 E"},
    {"3600.12344", "3600.12345", ".", "1 0 0.1234 N 1 0 0.1235 E"},
    {"-3600.12344", "3600.123449999", ".", "1 0 0.1234 S 1 0 0.1234 E"},
    {"-3600.12345", "3600.1234500000000000000000000000001", ".", "1 0 0.1235 S 1 0 0.1235 E"},
    {"5.", ".5", ".", "0 0 5.0000 N 0 0 0.5000 E"},
    // The rounding carries into minutes and degrees, both signs and both sides.
    {"59.99994", "59.99995", ".", "0 0 59.9999 N 0 1 0.0000 E"},
    {"-59.99996", "3599.99995", ".", "0 1 0.0000 S 1 0 0.0000 E"},
    {"-3599.99995", "1292400.00004", ".", "1 0 0.0000 S 1 0 0.0000 W"},
    {"323999.99996", "1292400.00005", ".", "90 0 0.0000 N 1 0 0.0000 W"},
    {"17999.999999999", "1292400.000050001", ".", "5 0 0.0000 N 0 59 59.9999 W"},
    // Tie on the west side: the full circle minus the typed value, rounded as a whole.
    {"0", "1295994.68995", ".", "0 0 0.0000 N 0 0 5.3101 W"},
    {"0", "1295994.689951", ".", "0 0 0.0000 N 0 0 5.3100 W"},
    {"0", "1295994.68994", ".", "0 0 0.0000 N 0 0 5.3101 W"},
    // Latitude edges: the poles are in range; zero is north whatever its sign.
    {"324000", "0", ".", "90 0 0.0000 N 0 0 0.0000 E"},
    {"-324000.000000", "0", ".", "90 0 0.0000 S 0 0 0.0000 E"},
    {"-0", "-0", ".", "0 0 0.0000 N 0 0 0.0000 E"},
    {"-0.00004", "-0.0e5", ".", "0 0 0.0000 N 0 0 0.0000 E"},
    {"-0.00005", "0.00005", ".", "0 0 0.0001 S 0 0 0.0001 E"},
    // Longitude edges: east up to 180 degrees inclusive, west above it, zero east.
    {"0", "648000", ".", "0 0 0.0000 N 180 0 0.0000 E"},
    {"0", "647999.99995", ".", "0 0 0.0000 N 180 0 0.0000 E"},
    {"0", "648000.00001", ".", "0 0 0.0000 N 180 0 0.0000 W"},
    {"0", "648000.0001", ".", "0 0 0.0000 N 179 59 59.9999 W"},
    {"0", "1296000", ".", "0 0 0.0000 N 0 0 0.0000 E"},
    {"0", "1295999.99996", ".", "0 0 0.0000 N 0 0 0.0000 E"},
    {"0", "1295999.99995", ".", "0 0 0.0000 N 0 0 0.0001 W"},
    {"0", "1295999.9999", ".", "0 0 0.0000 N 0 0 0.0001 W"},
    // Exponents are exact, however large or long.
    {"1.8532e5", "12959946900E-4", ".", "51 28 40.0000 N 0 0 5.3100 W"},
    {"0.000000185320e+12", "1.296e6", ".", "51 28 40.0000 N 0 0 0.0000 E"},
    {"0e999999999999999999999", "5e-999999999999999999999", ".", "0 0 0.0000 N 0 0 0.0000 E"},
    {"3.6e00000000000000000000000000003", "-0e-7", ".", "1 0 0.0000 N 0 0 0.0000 E"},
    {"-5.5e-4", "5e-5", ".", "0 0 0.0006 S 0 0 0.0001 E"},
};

TEST(DegreesFromSimulator, HandPickedCases)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.latitude) + " | " + c.longitude + " | " + c.separator);
        EXPECT_EQ(joined(DegreesFromSimulator(c.latitude, c.longitude, NumberFormat{c.separator})), c.expected);
    }
}

struct ErrorCase {
    const char* latitude;
    const char* longitude;
    const char* separator;
    SimulatorField field;
    const char* message;
};

const ErrorCase kErrors[] = {
    // Not numbers, by the grammar every field uses.
    {"", "0", ".", SimulatorField::latitude, "'' is not a valid floating point value"},
    {"0", " ", ".", SimulatorField::longitude, "' ' is not a valid floating point value"},
    {"1,5", "0", ".", SimulatorField::latitude, "'1,5' is not a valid floating point value"},
    {"0", "1.5", ",", SimulatorField::longitude, "'1.5' is not a valid floating point value"},
    {"0", "1e", ".", SimulatorField::longitude, "'1e' is not a valid floating point value"},
    {"\t1", "0", ".", SimulatorField::latitude, "'\t1' is not a valid floating point value"},
    {"0", "inf", ".", SimulatorField::longitude, "'inf' is not a valid floating point value"},
    // Reading order: the latitude first, its range before the longitude's text.
    {"x", "y", ".", SimulatorField::latitude, "'x' is not a valid floating point value"},
    {"324001", "y", ".", SimulatorField::latitude, "'324001' is outside the range -324000 to 324000"},
    // The ranges, on the exact typed value.
    {"324000.00001", "0", ".", SimulatorField::latitude,
     "'324000.00001' is outside the range -324000 to 324000"},
    {"-324000.0000000000000000001", "0", ".", SimulatorField::latitude,
     "'-324000.0000000000000000001' is outside the range -324000 to 324000"},
    {"1e99999999999999999999", "0", ".", SimulatorField::latitude,
     "'1e99999999999999999999' is outside the range -324000 to 324000"},
    {"0", "-0.00001", ".", SimulatorField::longitude, "'-0.00001' is outside the range 0 to 1296000"},
    {"0", "-1e-9999", ".", SimulatorField::longitude, "'-1e-9999' is outside the range 0 to 1296000"},
    {"0", "1296000.00001", ".", SimulatorField::longitude,
     "'1296000.00001' is outside the range 0 to 1296000"},
    {"0", "1296000,000000000000001", ",", SimulatorField::longitude,
     "'1296000,000000000000001' is outside the range 0 to 1296000"},
    {"0", "1e7", ".", SimulatorField::longitude, "'1e7' is outside the range 0 to 1296000"},
    {"0", "0.1e8", ".", SimulatorField::longitude, "'0.1e8' is outside the range 0 to 1296000"},
};

TEST(DegreesFromSimulator, ErrorsNameTheField)
{
    for (const ErrorCase& c : kErrors) {
        SCOPED_TRACE(std::string(c.latitude) + " | " + c.longitude + " | " + c.separator);
        try {
            DegreesFromSimulator(c.latitude, c.longitude, NumberFormat{c.separator});
            ADD_FAILURE() << "no error";
        } catch (const EFieldError& e) {
            EXPECT_EQ(e.field(), c.field);
            EXPECT_EQ(e.message(), c.message);
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// The same texts are numbers here as in every other field: a text ParseNumber refuses
// is refused here with the same message, and one it reads is read.
TEST(DegreesFromSimulator, SameNumberGrammarAsEveryField)
{
    const char* texts[] = {"12", " -3.5 ", "+.5", "5.", "1e3", "1.5E-2", "007", "1e+0004", "", "   ", ".",
                           "-", "1 2", "1,5", "1.2.3", "1e", "1e+", "e5", "0x10", "inf", "nan", "1_000",
                           "\t1", "\xef\xbc\x91", "+-1", "1e--2", "- 1", "1 e2", ".e1", "1.e1", "  .5e-1  "};
    for (const char* separator : {".", ","}) {
        const NumberFormat format{separator};
        for (const char* text : texts) {
            SCOPED_TRACE(std::string("'") + text + "' with '" + separator + "'");
            std::string parseMessage;
            try {
                calc::ParseNumber(text, format);
            } catch (const EConvertError& e) {
                parseMessage = e.message();
            }
            std::string degreesMessage;
            try {
                DegreesFromSimulator(text, "0", format);
            } catch (const EFieldError& e) {
                degreesMessage = e.message();
            }
            EXPECT_EQ(degreesMessage, parseMessage);
        }
    }
}

// Thousands of digits, or an exponent of thousands of digits, are read exactly and in
// time linear in the text.
TEST(DegreesFromSimulator, OverlongTextsStayExactAndFast)
{
    const std::string zeros(200000, '0');
    // 185320.00004999...9 (all nines) rounds down, 185320.0000500...01 rounds up.
    const std::string below = "185320.0000" + std::string(200000, '4') + "9";
    const std::string tie = "185320.00005" + zeros + "1";
    const std::string lonTie = "1295994.68995" + zeros;           // exact tie on the west side
    const std::string lonAbove = "1295994.68995" + zeros + "1";   // just past it
    const std::string longExponent = "1853200" + zeros + "e-" + std::to_string(zeros.size() + 1);
    const std::string hugeExponent = "1e" + std::string(100000, '9');
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(joined(DegreesFromSimulator(below, lonTie)), "51 28 40.0000 N 0 0 5.3101 W");
    EXPECT_EQ(joined(DegreesFromSimulator(tie, lonAbove)), "51 28 40.0001 N 0 0 5.3100 W");
    EXPECT_EQ(joined(DegreesFromSimulator(longExponent, "0" + zeros)), "51 28 40.0000 N 0 0 0.0000 E");
    EXPECT_THROW(DegreesFromSimulator("0", hugeExponent), EFieldError);
    EXPECT_THROW(DegreesFromSimulator("324000." + zeros + "1", "0"), EFieldError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(DegreesFromSimulator, FieldErrorIsACalcException)
{
    try {
        DegreesFromSimulator("0", "abc");
        FAIL() << "no error";
    } catch (const calc::Exception& e) {
        EXPECT_EQ(calc::ErrorBoxText(e.message()), "'abc' is not a valid floating point value.");
    }
}

}  // namespace
