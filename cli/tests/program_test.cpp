// The built zavcalc-cli, run as a user runs it: command lines and their output lines,
// the exit status, batch input from a file and from a pipe, and bad input.
//
// The program is started through the shell (std::system) with its input and output
// in files, so that any bytes can go in and come out.
#include "compare.h"
#include "zavcalc/errors.h"
#include "generated_cases.h"
#include "known_answers.h"
#include "paste/pastedposition.h"
#include "xml_check.h"
#include "zavcalc/position.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this. startProgram hands it to posix_spawn, so
// programs started that way inherit the locale variables of whoever runs the tests, while runCli
// clears them first. That is why the tests that use startProgram pass --decimal-separator
// themselves.
extern char** environ;
#endif

namespace {

using namespace std::string_literals;

#ifndef _WIN32

// What one run left behind. runCli reads both streams into memory, so an Outcome stays valid when
// a later run in the same test overwrites the scratch files.
struct Outcome {
    std::string out, err;
    int status = -1;  // the exit status; -1 when the program did not exit normally
};

// Makes one shell word of any argument. Inside single quotes the shell leaves everything alone but
// the quote itself, which is written as close, escaped quote, reopen: it's becomes 'it'\''s'. An
// empty string becomes '', so an empty argument still reaches the program as an argument.
std::string shellQuoted(const std::string& s)
{
    std::string q = "'";
    for (const char c : s)
        q += c == '\'' ? "'\\''"s : std::string(1, c);
    return q + "'";
}

// Reads the bytes unchanged: binary mode keeps CRs and NULs. A file that cannot be opened gives an
// empty string and no error, so tests that depend on a file's contents assert that they are not
// empty.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces whatever the file held. The stream is a temporary, destroyed at the end of the
// statement, so the bytes are flushed and the file closed before the caller starts a program that
// reads it.
void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Files of this test alone: ctest runs tests side by side.
std::string scratch(const std::string& name)
{
    // The process id keeps apart tests run side by side, and the test's name those run in one
    // process. Within one test the same name gives the same path, so each runCli replaces the
    // files of the run before. It works only inside a running test, since there is no
    // current_test_info() outside one.
    return ::testing::TempDir() + "zavcalc_cli_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

// Runs the program with `args`, `input` on its standard input, and the locale
// variables cleared except those in `env` ("NAME=value").
Outcome runCli(const std::vector<std::string>& args, const std::string& input = "",
           const std::vector<std::string>& env = {"LC_ALL=C.UTF-8"})
{
    const std::string in = scratch("in"), out = scratch("out"), err = scratch("err");
    writeFile(in, input);
    // Without this the locale of the machine would choose the decimal separator. env takes the -u
    // options first, then NAME=value words up to the first word that is neither, which it runs; so
    // the settings must come before the program's path.
    std::string command = "env -u LC_ALL -u LC_NUMERIC -u LANG";
    for (const std::string& e : env)
        command += " " + shellQuoted(e);
    command += " " + shellQuoted(ZAVCALC_CLI);
    for (const std::string& a : args)
        command += " " + shellQuoted(a);
    command += " <" + shellQuoted(in) + " >" + shellQuoted(out) + " 2>" + shellQuoted(err);
    // Waits until the program has ended, so the output files are complete when they are read
    // below. The result is a wait status and not an exit status, hence the macros; WEXITSTATUS has
    // a meaning only when WIFEXITED holds.
    const int status = std::system(command.c_str());
    Outcome r;
    r.out = readFile(out);
    r.err = readFile(err);
    r.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Counts an unfinished last line as a line: "a\n" is 1, "a\nb" is 2, "\r" is 1 and the empty text
// is 0. So input without a final newline can be compared with output that has one.
std::size_t lineCount(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) +
           (!text.empty() && text.back() != '\n' ? 1 : 0);
}

// ---------------------------------------------------------------- the table

// Results from the table of known answers (testing/known_answers.tsv).
const std::string kGreenwich = "185320.0000\t1295994.6900";
// Latitude and longitude in seconds of arc, south negative: 33 * 3600 + 56.32 * 60 = 122179.2 and
// 151 * 3600 + 10.62 * 60 = 544237.2. West longitudes are counted eastwards round the circle:
// Greenwich's 5.31 seconds west is 1296000 - 5.31 = 1295994.69.
const std::string kSydney = "-122179.2000\t544237.2000";
// An offset gives ten columns: the two totals in seconds, then degrees, minutes, seconds and
// letter for each of them. The columns cannot be worked out from one another to the last digit
// (185320.0000 stands beside 51 28 40.0058), so they are compared as the table's texts.
const std::string kNmEastOfGreenwich = "185320.0000\t91.0263\t51\t28\t40.0058\tN\t0\t1\t31.0263\tE";
const std::string kFeetNorthEastOfGreenwich = "185389.7803\t106.7534\t51\t29\t49.7827\tN\t0\t1\t46.7534\tE";
// The same offset as the line above with S as its hemisphere. The letter decides the sign of the
// reference latitude, and the way north is then added: -185320 + 69.7803 = -185250.2197, against
// 185320 + 69.7803 = 185389.7803 with N.
const std::string kFeetNorthEastSouthPicker = "-185250.2197\t106.7058\t51\t27\t30.2151\tS\t0\t1\t46.7058\tE";
const std::string kMetresNorthOfSydney = "-122017.2129\t544237.2000\t33\t53\t37.2089\tS\t151\t10\t37.2070\tE";
// An offset with no conversion before it starts from 0, 0. One nautical mile east is one minute of
// arc, 60 seconds; the latitude of exactly 0 carries the letter S.
const std::string kNmEastOfZero = "0.0000\t60.0000\t0\t0\t0.0000\tS\t0\t1\t0.0000\tE";
// Going due south from 0, 0 leaves the longitude printed as a full circle, 1296000.0000 with the
// letter W, and not as 0 with E.
const std::string kNmSouthOfZero = "-60.0000\t1296000.0000\t0\t1\t0.0000\tS\t0\t0\t0.0000\tW";

// Turns a line of results into what a decimal comma prints. Every full stop is replaced, so it
// suits lines of numbers and letters only. With ';' as the delimiter "1.5\t2" becomes "1,5;2"; by
// default the tabs stay.
std::string withComma(std::string text, char delimiter = '\t')
{
    std::replace(text.begin(), text.end(), '.', ',');
    std::replace(text.begin(), text.end(), '\t', delimiter);
    return text;
}

// The CSV form of withComma. The line is split at its tabs while they still separate the fields,
// and each field is converted and passed through csvField by itself; that keeps the comma inside a
// number apart from the commas put between the fields.
std::string csvWithComma(const std::string& tabbed)
{
    std::string out;
    std::size_t start = 0;
    for (;;) {
        // At the last field tab is npos, and npos - start is still longer than the rest of the
        // text, so substr takes all that remains before the loop returns.
        const std::size_t tab = tabbed.find('\t', start);
        out += generated::csvField(withComma(tabbed.substr(start, tab - start)));
        if (tab == std::string::npos)
            return out;
        out += ',';
        start = tab + 1;
    }
}

// One row of the table below: a run and what it must print. The rows are filled by position, so a
// new field belongs at the end with a default, as env is, or every row has to change.
struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string out;  // standard output, exactly
    // In this table 0 means that no line failed, 1 that at least one line was answered with an
    // error, and 2 a usage error, which leaves standard output empty.
    int status;
    // A row that gives its own list replaces this one whole; LC_ALL is then unset unless the row
    // names it. The rows for LC_NUMERIC and LANG depend on that.
    std::vector<std::string> env = {"LC_ALL=C.UTF-8"};
};

std::vector<Case> cases()
{
    const auto badX = [](int line) {
        return "ERROR: line " + std::to_string(line) + ", latitude minutes: 'x' is not a valid floating point value.\n";
    };
    // Some results show a rule. The minus of "-10 30 0" belongs to the degrees alone: -36000 +
    // 1800 = -34200. A blank hemisphere counts as south: "10 0" gives -36000. In the batch, the
    // last offset names no hemisphere and takes the S of the Sydney conversion just before it, not
    // the N of the first one. Comments, empty lines and each line's own ending come back in place,
    // so that output line n answers input line n.
    return {
        // One command on the command line.
        {"dms style", {"convert", "dms", "51", "28", "40", "N", "0", "0", "5.31", "W"}, "", kGreenwich + "\n", 0},
        {"dm style", {"convert", "dm", "33", "56.32", "S", "151", "10.62", "E"}, "", kSydney + "\n", 0},
        {"nautical miles from 0, 0", {"offset", "nm", "90", "1", "N"}, "", kNmEastOfZero + "\n", 0},
        {"LATH defaults to N", {"offset", "nm", "180", "1"}, "", kNmSouthOfZero + "\n", 0},
        {"negative field is not an option", {"convert", "dms", "-10", "30", "0", "N", "0", "0", "0", "E"}, "",
         "-34200.0000\t0.0000\n", 0},
        {"fields as given: blank picker", {"convert", "dm", "10", "0", " ", "0", "0", "E"}, "",
         "-36000.0000\t0.0000\n", 0},
        {"-- before the command", {"--", "offset", "nm", "90", "1", "N"}, "", kNmEastOfZero + "\n", 0},
        {"calculation error", {"convert", "dms", "51", "x", "40", "N", "0", "0", "5.31", "W"}, "", badX(1), 1},
        {"overflow error", {"offset", "m", "0", "1e309"}, "", "ERROR: line 1, distance: Floating point overflow.\n", 1},
        {"unknown command", {"move", "1"}, "", "ERROR: line 1: unknown command 'move' (expected convert, offset or degrees)\n", 1},
        {"unknown unit", {"offset", "km", "90", "1"}, "", "ERROR: line 1: unknown unit 'km' (expected ft, m or nm)\n", 1},
        {"wrong number of fields", {"convert", "dm", "1", "2", "N"}, "",
         "ERROR: line 1: convert dm takes 6 fields (LATD LATM LATH LOND LONM LONH), not 3\n", 1},
        {"command line ignores standard input", {"offset", "nm", "90", "1", "N"}, "convert dm 1 0 N 0 0 E\n",
         kNmEastOfZero + "\n", 0},

        // Batch from standard input: all three units, state carried, defaults.
        {"batch",
         {},
         "convert dms 51 28 40 N 0 0 5.31 W\n"
         "offset nm 90 1\n"
         "offset\tft\t45\t10000\tN\n"
         "offset ft 45 10000 S\n"
         "# Sydney\n"
         "\n"
         "convert dm 33 56.32 S 151 10.62 E\r\n"
         "offset m 0 5000\n",
         kGreenwich + "\n" + kNmEastOfGreenwich + "\n" + kFeetNorthEastOfGreenwich + "\n" +
             kFeetNorthEastSouthPicker + "\n# Sydney\n\n" + kSydney + "\r\n" + kMetresNorthOfSydney + "\n",
         0},
        {"batch goes on after errors, aligned; no offset from a failed conversion",
         {},
         "convert dms 51 28 40 N 0 0 5.31 W\n"
         "convert dms 51 x 40 N 0 0 5.31 W\n"
         "offset nm 90 1\n"
         "offset furlong 90 1\n"
         "offset nm 90 1 N\n"
         "convert dms 51 28 40 N 0 0 5.31 W\n"
         "offset nm 90 1",
         kGreenwich + "\n" + badX(2) +
             "ERROR: line 3: the conversion on line 2 failed, so there is no reference for this offset\n"
             "ERROR: line 4: unknown unit 'furlong' (expected ft, m or nm)\n"
             "ERROR: line 5: the conversion on line 2 failed, so there is no reference for this offset\n" +
             kGreenwich + "\n" + kNmEastOfGreenwich + "\n",
         1},
        {"fail-fast", {"--fail-fast"}, "offset nm 90 1\nconvert dms 51 x 40 N 0 0 5.31 W\noffset nm 90 1\n",
         kNmEastOfZero + "\n" + badX(2), 1},
        {"empty input", {}, "", "", 0},
        {"only comments", {}, "# one\n\n   \n", "# one\n\n   \n", 0},

        // Decimal separators.
        {"comma separator option", {"--decimal-separator", ",", "convert", "dm", "33", "56,32", "S", "151", "10,62", "E"},
         "", withComma(kSydney) + "\n", 0},
        {"comma separator refuses a full stop", {"--decimal-separator=,", "convert", "dm", "33", "56.32", "S", "151", "10", "E"},
         "", "ERROR: line 1, latitude minutes: '56.32' is not a valid floating point value. (the decimal separator is ',', not '.')\n", 1},
        {"default separator from LC_ALL", {}, "convert dm 33 56,32 S 151 10,62 E\noffset m 0 5000\n",
         withComma(kSydney) + "\n" + withComma(kMetresNorthOfSydney) + "\n", 0, {"LC_ALL=de_DE.UTF-8", "LANG=C"}},
        {"LC_ALL before LC_NUMERIC", {"convert", "dm", "33", "56.32", "S", "151", "10.62", "E"}, "", kSydney + "\n",
         0, {"LC_ALL=C.UTF-8", "LC_NUMERIC=de_DE.UTF-8"}},
        {"LC_NUMERIC before LANG", {"convert", "dm", "33", "56,32", "S", "151", "10,62", "E"}, "",
         withComma(kSydney) + "\n", 0, {"LC_NUMERIC=de_DE.UTF-8", "LANG=C.UTF-8"}},
        {"LANG alone", {"convert", "dm", "33", "56,32", "S", "151", "10,62", "E"}, "", withComma(kSydney) + "\n", 0,
         {"LANG=de_DE.UTF-8"}},
        {"option before the environment", {"--decimal-separator", ".", "convert", "dm", "33", "56.32", "S", "151", "10.62", "E"},
         "", kSydney + "\n", 0, {"LC_ALL=de_DE.UTF-8"}},

        // CSV.
        {"CSV with a comma separator", {"--csv", "--decimal-separator", ","},
         "convert,dm,33,\"56,32\",S,151,\"10,62\",E\noffset,m,0,5000\n",
         csvWithComma(kSydney) + "\n" + csvWithComma(kMetresNorthOfSydney) + "\n", 0},
        {"CSV with a full stop needs no quotes", {"--csv"}, "convert,dms,51,28,40,N,0,0,5.31,W\r\n",
         "185320.0000,1295994.6900\r\n", 0},
        {"CSV error with a comma is quoted", {"--csv"}, "offset,nm,90,\"1,5\"\n",
         "\"ERROR: line 1, distance: '1,5' is not a valid floating point value. (the decimal separator is '.', not ',')\"\n", 1},
        {"CSV malformed", {"--csv"}, "offset,nm,9\"0\n", "ERROR: line 1: a quote inside an unquoted CSV field\n", 1},
        {"CSV quote never closed", {"--csv"}, "offset,nm,\"90\n1\n",
         "ERROR: line 1: a quoted CSV field opened on line 1 is not closed before the end of the input (2 lines)\n", 1},
        {"CSV on the command line", {"--csv", "--decimal-separator", ",", "convert", "dm", "33", "56,32", "S", "151", "10,62", "E"},
         "", csvWithComma(kSydney) + "\n", 0},

        // Usage errors: nothing on standard output.
        {"unknown option", {"--bogus"}, "", "", 2},
        {"option after nothing else", {"-x", "convert"}, "", "", 2},
        {"missing value", {"--decimal-separator"}, "", "", 2},
        {"separator the grammar cannot read", {"--decimal-separator", "e"}, "", "", 2},
        {"separator with a tab", {"--decimal-separator", ",\t"}, "", "", 2},
        {"unreadable input file", {"--input-file", "/nonexistent/zavcalc"}, "", "", 2},
        {"a directory as input", {"--input-file", "/"}, "", "", 2},
        {"command and input file", {"--input-file", "x", "offset", "nm", "0", "0"}, "", "", 2},
        {"delimiter neither , nor ;", {"--delimiter", "|"}, "", "", 2},
        {"delimiter missing", {"--delimiter"}, "", "", 2},
        {"unknown comparison", {"--compare", "vincenty"}, "", "", 2},
        {"comparison missing", {"--compare"}, "", "", 2},
        {"header with a command", {"--header", "offset", "nm", "0", "0"}, "", "", 2},

        // Spreadsheet CSV: ';', a header row, padding, labels, CRLF kept.
        {"semicolons and a header", {"--delimiter=;", "--header", "--decimal-separator", ","},
         "a;b;c\r\nconvert;dm;33;56,32;S;151;10,62;E;;\r\noffset;m;0;5000;;#mast\r\n",
         "LAT;LON;LATD;LATM;LATS;LATH;LOND;LONM;LONS;LONH;LABEL\r\n" + withComma(kSydney, ';') + "\r\n" +
             withComma(kMetresNorthOfSydney, ';') + ";#mast\r\n",
         0},
        {"a label on the command line", {"offset", "nm", "90", "1", "N", "#buoy", "red"}, "",
         kNmEastOfZero + "\t#buoy red\n", 0},
    };
}

TEST(Program, CommandLinesAndTheirOutput)
{
    // EXPECT and not ASSERT, so a row that fails does not hide the rows after it. Each message
    // carries the row's name, as the failing line number would be the same for every row.
    for (const Case& c : cases()) {
        const Outcome r = runCli(c.args, c.input, c.env);
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
        // Only usage errors talk on standard error.
        EXPECT_EQ(r.err.empty(), c.status != 2) << c.name << "\n" << r.err;
    }
}

TEST(Program, InputFileAndStandardInputAgree)
{
    const std::string path = scratch("batch.txt");
    const std::string batch = "convert dm 33 56.32 S 151 10.62 E\noffset m 0 5000\n";
    writeFile(path, batch);
    // Standard input holds a different command here. If the program read it in place of the file,
    // or as well, the output would differ from the expected two lines.
    const Outcome fromFile = runCli({"--input-file", path}, "offset nm 1 1\n");
    const Outcome fromEquals = runCli({"--input-file=" + path});
    const Outcome fromPipe = runCli({}, batch);
    const Outcome fromDash = runCli({"--input-file", "-"}, batch);
    EXPECT_EQ(fromFile.out, kSydney + "\n" + kMetresNorthOfSydney + "\n");
    EXPECT_EQ(fromEquals.out, fromFile.out);
    EXPECT_EQ(fromPipe.out, fromFile.out);
    EXPECT_EQ(fromDash.out, fromFile.out);
}

TEST(Program, HelpAndVersion)
{
    const Outcome version = runCli({"--version"});
    EXPECT_EQ(version.out, "zavcalc-cli "s + ZAVCALC_DISPLAY_VERSION + "\n");
    EXPECT_EQ(version.status, 0);
    // The About box shows the same version.
    EXPECT_NE(readFile(ZAVCALC_ABOUT_BOX_UI).find("<string>"s + ZAVCALC_DISPLAY_VERSION + "</string>"),
              std::string::npos);

    const Outcome help = runCli({"--help"});
    EXPECT_EQ(help.status, 0);
    // Only fragments are looked for, so the wording around them may change. They cover the command
    // forms, some of the options and the examples.
    for (const char* part : {"convert dms LATD LATM LATS LATH LOND LONM LONS LONH", "convert dm LATD LATM LATH LOND",
                             "offset UNIT BEARING DISTANCE [LATH]", "convert pos TEXT...", "--input-file", "--decimal-separator",
                             "--csv", "--fail-fast", "zavcalc-cli convert dms 51", "zavcalc-cli convert dm 33",
                             "zavcalc-cli offset nm", "| zavcalc-cli"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    // The help names the separator in force where it runs, so under a German locale it must show a
    // comma.
    EXPECT_NE(runCli({"--help"}, "", {"LC_ALL=de_DE.UTF-8"}).out.find("here \",\""), std::string::npos);

    // Every option --help lists is in the manual page and the README, and the program
    // takes it.
    const std::string manual = readFile(ZAVCALC_CLI_MANUAL), readme = readFile(ZAVCALC_README);
    ASSERT_FALSE(manual.empty());
    ASSERT_FALSE(readme.empty());
    int options = 0;
    // An option is a line of the help that starts with two blanks and two dashes. The match begins
    // at the newline, so the name starts 3 further on and ends at the next blank or newline.
    // Options mentioned within a sentence are not picked up.
    for (std::size_t at = help.out.find("\n  --"); at != std::string::npos; at = help.out.find("\n  --", at + 1)) {
        const std::size_t start = at + 3;
        const std::string option = help.out.substr(start, help.out.find_first_of(" \n", start) - start);
        // The manual is searched as roff source, where a dash is written \-, so --csv is looked
        // for as \-\-csv.
        std::string inManual;
        for (const char c : option)
            inManual += c == '-' ? "\\-"s : std::string(1, c);
        EXPECT_NE(manual.find(inManual), std::string::npos) << option;
        EXPECT_NE(readme.find(option), std::string::npos) << option;
        ++options;
    }
    // Guards the loop above: if the layout of the help changed so that no option line was
    // recognised, the loop would check nothing and still pass.
    EXPECT_GE(options, 10);
    for (const char* option : {"--delimiter", "--header", "--line-buffered"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    // --compare, its option and its example, exactly in the builds that have it.
    const auto count = [&](const std::string& text) {
        int n = 0;
        for (std::size_t at = help.out.find(text); at != std::string::npos; at = help.out.find(text, at + 1))
            ++n;
        return n;
    };
    // Two mentions are the option's own line and the example; the next check pins one of them to
    // the start of a line in the option list. A build without the comparison must not mention it
    // at all.
    EXPECT_EQ(count("--compare"), cli::CompareAvailable() ? 2 : 0);
    EXPECT_EQ(count("\n  --compare geodesic|rhumb "), cli::CompareAvailable() ? 1 : 0);
}

// The examples of the manual page and of the README, run: "$ cat FILE" and the lines
// after it make FILE; "$ zavcalc-cli ARGUMENTS [< FILE]" must print the lines after it.
// (Examples through a pipe are left out; their commands are the same.)
struct Example {
    // What follows the program's name. The value of --input-file is still the name that the
    // document shows; the test puts a scratch path in its place before running.
    std::vector<std::string> arguments;
    // The input is the text of the file named after "<", not its name, and is empty when the
    // example redirects nothing.
    std::string input, output;
    std::string inputFile;  // the text of the file --input-file names
};

// Where an example block ends.
const std::string kEndOfBlock = "\x01";

// Splits a command line as the shell would, as far as the examples need it. Whether a word has
// begun is kept apart from its text, so that '' still counts as an empty word: a 'b c'd "" gives
// the three words "a", "b cd" and "". A redirection sign is a word of its own only with blanks
// around it.
std::vector<std::string> shellWords(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ' ') {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else if (c == '\'') {
            // Between single quotes everything is taken as it stands, backslashes included. i is
            // left on the closing quote, and the loop's own step moves past it.
            const std::size_t end = line.find('\'', i + 1);
            word += line.substr(i + 1, end - i - 1);
            i = end;
            inWord = true;
        } else if (c == '"') {
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                // A backslash is dropped and the next character taken as it is, so \" puts a quote
                // into the word and does not end it.
                if (line[i] == '\\' && i + 1 < line.size())
                    ++i;
                word += line[i];
            }
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

// Walks the lines with one piece of state, the text that plain lines are added to: a file's
// contents after "$ cat", an example's output after a program line, or nothing. Files are
// remembered by name for the whole document, so a file has to be shown before the example that
// uses it; a name not yet shown reads as empty text.
std::vector<Example> examplesIn(const std::vector<std::string>& lines)
{
    std::vector<Example> examples;
    std::map<std::string, std::string> files;
    // Points into files or into the last element of examples. A map's values stay where they are
    // when others are added. A vector's elements may move, so this is reset at every new command,
    // before another example is pushed.
    std::string* collecting = nullptr;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        if (line == kEndOfBlock) {
            collecting = nullptr;
            continue;
        }
        // Anything but a "$ " line is output or file text while something is being collected, and
        // prose otherwise. That is what allows the whole README to be passed in and not just its
        // code blocks.
        if (line.rfind("$ ", 0) != 0) {
            if (collecting)
                *collecting += line + "\n";
            continue;
        }
        collecting = nullptr;
        // Joins a command continued with a backslash at the end of the line. The backslash goes
        // and the blank before it stays, while the next line loses its indentation, so "a \" and "
        // b" make "a b". This repeats for as long as the joined line ends the same way.
        while (line.size() > 2 && line.compare(line.size() - 2, 2, " \\") == 0 && i + 1 < lines.size()) {
            const std::string& next = lines[++i];
            line = line.substr(0, line.size() - 1) + next.substr(next.find_first_not_of(' '));
        }
        std::vector<std::string> words = shellWords(line.substr(2));
        if (words.size() == 2 && words[0] == "cat") {
            // A file shown a second time replaces the first text for the examples after it; those
            // before already hold their own copy.
            collecting = &files[words[1]];
            collecting->clear();
        } else if (!words.empty() && words[0] == "zavcalc-cli" && line.find('|') == std::string::npos) {
            Example e;
            for (std::size_t w = 1; w < words.size(); ++w) {
                // The shell consumes a redirection, so neither the sign nor the file's name
                // becomes an argument. What is kept is the text the file has at this point of the
                // document.
                if (words[w] == "<" && w + 1 < words.size()) {
                    e.input = files[words[++w]];
                } else {
                    // Only notes the contents. The option is pushed as usual, and its value
                    // follows on the next turn of the loop.
                    if (words[w] == "--input-file" && w + 1 < words.size())
                        e.inputFile = files[words[w + 1]];
                    e.arguments.push_back(words[w]);
                }
            }
            examples.push_back(std::move(e));
            // Taken after the push: e has been moved from, and the lines that follow must go to
            // the element in the vector.
            collecting = &examples.back().output;
        }
    }
    return examples;
}

TEST(Program, ExamplesOfTheManualPageAndTheReadmeAreWhatItPrints)
{
    // The manual page's example blocks, roff escapes read.
    std::vector<std::string> page, readme;
    {
        std::string text = readFile(ZAVCALC_CLI_MANUAL);
        bool inBlock = false;
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t nl = text.find('\n', start);
            std::string line = text.substr(start, nl - start);
            start = nl + 1;
            // The examples stand between .nf and .fi. Both requests push the end mark, so the
            // output of a block's last example does not run on into the next block.
            if (line == ".nf" || line == ".fi") {
                inBlock = line == ".nf";
                page.push_back(kEndOfBlock);
                continue;
            }
            if (!inBlock)
                continue;
            // Each escape is replaced until none is left in the line, then the next one. \e comes
            // last, so that a backslash it produces is not taken for the start of another escape:
            // "\e-" ends as "\-", where the other order would go on and make it "-".
            for (const auto& [roff, plain] : {std::pair<std::string, std::string>{"\\-", "-"}, {"\\*(Dg", "\xC2\xB0"},
                                              {"\\en", "\\n"}, {"\\e", "\\"}})
                for (std::size_t at; (at = line.find(roff)) != std::string::npos;)
                    line.replace(at, roff.size(), plain);
            page.push_back(line);
        }
        text = readFile(ZAVCALC_README);
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t nl = text.find('\n', start);
            const std::string line = text.substr(start, nl - start);
            start = nl + 1;
            // A fence, opening or closing and with or without a language name, becomes the end
            // mark. All other lines are kept, prose too, and examplesIn passes over what does not
            // follow a command.
            readme.push_back(line.rfind("```", 0) == 0 ? kEndOfBlock : line);
        }
    }
    int run = 0;
    for (const auto* lines : {&page, &readme}) {
        // A copy, because the file name among its arguments is replaced below.
        for (Example e : examplesIn(*lines)) {
            // The command as the document shows it, put together before the scratch path goes in,
            // so that a failure can be found by searching for it.
            std::string shown = "zavcalc-cli";
            for (std::size_t w = 0; w < e.arguments.size(); ++w) {
                shown += " " + e.arguments[w];
                if (e.arguments[w] == "--input-file" && w + 1 < e.arguments.size()) {
                    // The run's number keeps apart examples that use the same file name with
                    // different contents.
                    const std::string path = scratch(std::to_string(run) + "_" + e.arguments[w + 1]);
                    writeFile(path, e.inputFile);
                    e.arguments[w + 1] = path;
                }
            }
            const Outcome r = runCli(e.arguments, e.input);
            EXPECT_EQ(r.out, e.output) << shown;
            ++run;
        }
    }
    // If the parsing stopped recognising examples, nothing would be run and the test would pass;
    // this makes it fail.
    EXPECT_GE(run, 8);
}

// Every case of the table of known answers in one batch run.
TEST(Program, KnownAnswersInOneBatch)
{
    // In a batch the offsets after a failed conversion fail too, naming its line.
    const auto table = known_answers::load(ZAVCALC_KNOWN_ANSWERS);
    std::string input;
    std::vector<std::string> expected;
    bool anyError = false;
    int failedConversion = 0;
    for (const auto& c : table) {
        input += generated::joinTabs(c.toolCommand()) + "\n";
        // Every case adds one input line and one expected line, so the size before the push, plus
        // one, is the number of this command's line.
        const std::string line = "ERROR: line " + std::to_string(expected.size() + 1);
        if (c.isOffset() && failedConversion != 0)
            expected.push_back(line + ": the conversion on line " + std::to_string(failedConversion) +
                               " failed, so there is no reference for this offset");
        else
            expected.push_back(c.expectsError() ? line + "~" + calc::ErrorBoxText(c.errorMessage())
                                                : generated::joinTabs(c.expected));
        // Must follow the push: the size is now this conversion's own line number. A conversion
        // that succeeds sets it back to 0 and lets the next offsets compute again. An offset's own
        // error leaves it alone, since the reference is still good.
        if (c.isConvert())
            failedConversion = c.expectsError() ? static_cast<int>(expected.size()) : 0;
        anyError = anyError || c.expectsError();
    }
    const Outcome r = runCli({}, input);
    EXPECT_EQ(r.status, anyError ? 1 : 0);
    std::vector<std::string> got;
    for (std::size_t start = 0; start < r.out.size();) {
        const std::size_t nl = r.out.find('\n', start);
        got.push_back(r.out.substr(start, nl - start));
        start = nl + 1;
    }
    // ASSERT, since the loop below indexes both lists with one counter. It also shows that each
    // command got exactly one line.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        // "~" stands for the field's name, whichever it is: ", NAME: ".
        const std::size_t tilde = expected[i].find('~');
        if (tilde == std::string::npos) {
            EXPECT_EQ(got[i], expected[i]);
            continue;
        }
        const std::string head = expected[i].substr(0, tilde), tail = expected[i].substr(tilde + 1);
        EXPECT_TRUE(got[i].starts_with(head + ", ") && got[i].ends_with(": " + tail)) << got[i] << "\n" << expected[i];
    }
}

// Generated commands through the program, tab-separated and as CSV, against the
// library called directly.
TEST(Program, GeneratedCorpusGivesTheLibrarysTexts)
{
    for (const std::string separator : {".", ","}) {
        // The seed is fixed, so a failure can be repeated.
        generated::CaseGenerator generate(99, separator);
        generated::LibraryCalls library(separator);
        std::string tabs, csv;
        std::vector<generated::Answer> answers;
        for (int i = 0; i < 3000; ++i) {
            const auto fields = generate.next();
            // The library is asked in the order in which the lines are written, because an offset
            // in a batch depends on the conversion before it.
            answers.push_back(library.answer(fields));
            tabs += generated::joinTabs(fields) + "\n";
            // The CSV input ends its lines with CRLF and the tabbed one with a bare newline. The
            // program keeps each line's ending, so the two outputs are split differently below.
            csv += generated::joinCsv(fields) + "\r\n";
        }
        const Outcome viaTabs = runCli({"--decimal-separator", separator}, tabs);
        const Outcome viaCsv = runCli({"--csv", "--decimal-separator", separator}, csv);
        std::size_t tabAt = 0, csvAt = 0, wrong = 0;
        for (const generated::Answer& a : answers) {
            const std::size_t tabEnd = viaTabs.out.find('\n', tabAt), csvEnd = viaCsv.out.find("\r\n", csvAt);
            ASSERT_NE(tabEnd, std::string::npos);
            ASSERT_NE(csvEnd, std::string::npos);
            const std::string tabLine = viaTabs.out.substr(tabAt, tabEnd - tabAt);
            const std::string csvLine = viaCsv.out.substr(csvAt, csvEnd - csvAt);
            tabAt = tabEnd + 1;
            csvAt = csvEnd + 2;
            // An error need only be recognised as the one the library gave, since the program adds
            // the line number and the field's name. The CSV line is unquoted first, as a message
            // with a comma in it comes back quoted. Results must match to the character.
            const bool right =
                a.failed ? generated::isToolError(tabLine, a) && generated::isToolError(generated::csvUnquoted(csvLine), a)
                         : tabLine == generated::joinTabs(a.texts) && csvLine == generated::joinCsv(a.texts);
            // Prints the first four differences and counts the rest, so that one broken rule does
            // not fill the log with thousands of lines.
            if (!right && ++wrong < 5)
                ADD_FAILURE() << "line " << a.line << ":\n  " << tabLine << "\n  " << csvLine;
        }
        // Both outputs must be used up: text left over would be answers that no command asked for.
        EXPECT_EQ(tabAt, viaTabs.out.size());
        EXPECT_EQ(csvAt, viaCsv.out.size());
        EXPECT_EQ(wrong, 0u) << separator;
    }
}

// A scenery file as a spreadsheet exports it (a byte-order mark, CRLF, a header row,
// ';' and a decimal comma, padding, labels, a comment row, a row of empty cells, a
// conversion that fails on its separator and the offsets after it, a position copied
// from a chart) gives the expected output line for line.
TEST(Program, SceneryExportFromASpreadsheet)
{
    const std::string input = readFile(ZAVCALC_CLI_FIXTURES "/scenery.csv");
    const std::string expected = readFile(ZAVCALC_CLI_FIXTURES "/scenery.expected");
    ASSERT_FALSE(input.empty());
    const Outcome r = runCli({"--delimiter", ";", "--header", "--decimal-separator", ",", "--input-file",
                              ZAVCALC_CLI_FIXTURES "/scenery.csv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");

    // The expected file's results are the library's: each command row of the input,
    // read here by hand, against the row of the same number.
    const auto rows = [](const std::string& text) {
        std::vector<std::string> lines;
        // The byte-order mark, if there is one, takes three bytes and is skipped, so that it does
        // not stick to the first cell. Rows end in CRLF.
        for (std::size_t start = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0; start < text.size();) {
            const std::size_t end = text.find("\r\n", start);
            lines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    };
    const std::vector<std::string> in = rows(input), out = rows(expected);
    ASSERT_EQ(in.size(), out.size());
    const calc::NumberFormat comma{","};
    calc::ReferencePosition ref;
    // Follows the program's rule for an offset without a hemisphere: N at first, then that of the
    // last conversion. It is set after ConvertPosition returns, so a conversion that throws leaves
    // it as it was.
    std::string latHemisphere = "N";
    int results = 0;
    // Row 0 is the header. It still counts as a line, so row i is line i + 1 in the error
    // messages.
    for (std::size_t i = 1; i < in.size(); ++i) {
        std::vector<std::string> f;
        for (std::size_t start = 0;;) {
            const std::size_t semi = in[i].find(';', start);
            f.push_back(in[i].substr(start, semi - start));
            if (semi == std::string::npos)
                break;
            start = semi + 1;
        }
        try {
            std::vector<std::string> texts;
            if (f[0] == "convert") {
                calc::PositionEntry e;
                e.latDegrees = f[2], e.latMinutes = f[3], e.latHemisphere = f[4];
                e.lonDegrees = f[5], e.lonMinutes = f[6], e.lonHemisphere = f[7];
                if (f[1] == "pos") {
                    // As the window's paste reads it.
                    const std::optional<paste::PastedPosition> pasted = paste::ReadPastedPosition(f[2], ",");
                    ASSERT_TRUE(pasted) << in[i];
                    e = {pasted->style,      pasted->latDegrees, pasted->latMinutes, pasted->latSeconds,
                         pasted->lonDegrees, pasted->lonMinutes, pasted->lonSeconds, pasted->latHemisphere,
                         pasted->lonHemisphere};
                }
                // Also stores the position in ref, which the offsets of the later rows start from.
                const calc::PositionResult p = calc::ConvertPosition(e, ref, comma);
                latHemisphere = e.latHemisphere;
                texts = {p.latitude, p.longitude};
            } else if (f[0] == "offset" && !out[i].starts_with("ERROR")) {
                const calc::DistanceStyle unit = f[1] == "ft"  ? calc::DistanceStyle::feet
                                                 : f[1] == "m" ? calc::DistanceStyle::metres
                                                               : calc::DistanceStyle::nauticalMiles;
                // The library takes the distance before the bearing; the row has them the other
                // way round, unit, bearing, distance.
                const calc::OffsetResult o =
                    calc::OffsetPosition({f[3], f[2], unit, f[4].empty() ? latHemisphere : f[4]}, ref, comma);
                texts = {o.latitude,  o.longitude,  o.latDegrees, o.latMinutes, o.latSeconds,
                         o.latLetter, o.lonDegrees, o.lonMinutes, o.lonSeconds, o.lonLetter};
            } else {
                continue;
            }
            std::string joined;
            for (const std::string& t : texts)
                joined += (joined.empty() ? "" : ";") + t;
            // A label may follow the results as one more cell. The semicolon in the comparison
            // makes sure that the last result has ended there and is not the beginning of a longer
            // text.
            EXPECT_TRUE(out[i].starts_with(joined + ";") || out[i] == joined) << out[i] << "\n" << joined;
            ++results;
        } catch (const calc::Exception&) {
            EXPECT_TRUE(out[i].starts_with("ERROR: line " + std::to_string(i + 1) + ", ")) << out[i];
        }
    }
    EXPECT_GE(results, 10);
}

// Starts the program with `options`, its standard input read from `input` and its
// standard output written to `output`, or to the file `outFile` with its standard
// error to `errFile`. The process, or -1 when it could not be started.
pid_t startProgram(int input, int output, const std::vector<std::string>& options, const char* outFile = nullptr,
                   const char* errFile = nullptr)
{
    // No shell stands between, unlike in runCli: the pid is the program's own, and the descriptors
    // are live, so a test can write and read while the program runs. The caller has to wait for
    // the process.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made by dup2 does not carry close-on-exec. The program therefore keeps its standard
    // streams, while descriptors that the test opened with that flag are closed in it.
    posix_spawn_file_actions_adddup2(&actions, input, 0);
    if (outFile)
        posix_spawn_file_actions_addopen(&actions, 1, outFile, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    else
        posix_spawn_file_actions_adddup2(&actions, output, 1);
    if (errFile)
        posix_spawn_file_actions_addopen(&actions, 2, errFile, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> arguments{ZAVCALC_CLI};
    arguments.insert(arguments.end(), options.begin(), options.end());
    // posix_spawn wants writable char pointers and a null at the end. They point into the strings
    // of arguments, which must not be changed or moved once this list is filled.
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Returns an error number, 0 for success; it does not return -1 and set errno as many system
    // calls do.
    const int started = posix_spawn(&pid, ZAVCALC_CLI, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return started == 0 ? pid : -1;
}

// --line-buffered answers each line as soon as it is read, on a pipe.
TEST(Program, LineBufferedAnswersEachLineOnAPipe)
{
    for (const bool buffered : {true, false}) {
        int input[2], output[2];
        // Close-on-exec matters for the writing end: if the program inherited a copy of it, its
        // input would not end when the test closes its own.
        ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
        std::vector<std::string> options{"--decimal-separator=."};
        if (buffered)
            options.push_back("--line-buffered");
        const pid_t pid = startProgram(input[0], output[1], options);
        ASSERT_GT(pid, 0);
        // The test gives up the program's two ends. While it held the writing end of the output, a
        // program that died would leave the read below waiting instead of showing the end.
        close(input[0]);
        close(output[1]);

        const std::string line = "offset nm 90 1\n";
        ASSERT_EQ(write(input[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
        std::string got;
        pollfd ready{output[0], POLLIN, 0};
        // poll gives 0 when the time is up, which ends the loop. With the option there are 10
        // seconds to answer, enough for a slow machine; without it, half a second of silence
        // counts as no answer, and every run of the test spends that time.
        while (got.find('\n') == std::string::npos && poll(&ready, 1, buffered ? 10000 : 500) == 1) {
            char buffer[256];
            const ssize_t n = read(output[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        // Without the option the answer waits for the end of the input.
        EXPECT_EQ(got, buffered ? kNmEastOfZero + "\n" : "") << buffered;
        // Ends the input, which lets the program finish. The reading end of the output stays open
        // until the process has been waited for, so the answer held back until now still has a
        // reader when it is written.
        close(input[1]);
        int status = 0;
        waitpid(pid, &status, 0);
        close(output[0]);
    }
}

// The --compare columns against GeographicLib's own programs, GeodSolve and
// RhumbSolve, on generated references and offsets in every unit, poles included.
TEST(Program, CompareColumnsAgreeWithGeodSolveAndRhumbSolve)
{
    if (std::system("command -v GeodSolve >/dev/null && command -v RhumbSolve >/dev/null") != 0)
        GTEST_SKIP() << "needs GeodSolve and RhumbSolve (Debian: geographiclib-tools)";
    const auto fields = [](const std::string& line, char separator) {
        std::vector<std::string> f;
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = line.find(separator, start);
            f.push_back(line.substr(start, end - start));
            if (end == std::string::npos)
                return f;
            start = end + 1;
        }
    };
    // Runs one of the reference programs on a file of input lines and splits its output at blanks.
    // The program's name may carry options, as in "GeodSolve -i"; the scratch names then contain a
    // blank, which the quoting covers.
    const auto solve = [&](const std::string& program, const std::string& input) {
        const std::string in = scratch(program + ".in"), out = scratch(program + ".out");
        writeFile(in, input);
        EXPECT_EQ(std::system((program + " -p 10 <" + shellQuoted(in) + " >" + shellQuoted(out)).c_str()), 0);
        std::vector<std::vector<std::string>> rows;
        const std::string text = readFile(out);
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t nl = text.find('\n', start);
            rows.push_back(fields(text.substr(start, nl - start), ' '));
            start = nl + 1;
        }
        return rows;
    };

    for (const std::string how : {"geodesic", "rhumb"}) {
        // Seeded anew for each method, so geodesics and rhumb lines are tried on the same places
        // and offsets.
        std::mt19937 rng(17);
        const auto uniform = [&](double low, double high) {
            return std::uniform_real_distribution<double>(low, high)(rng);
        };
        const auto text = [](double value, int decimals) {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
            return std::string(buffer);
        };
        // An offset as the reference programs take it: signed degrees and metres. The bearing
        // stays a text, so that both sides read the same digits.
        struct Offset {
            double lat1, lon1, metres;
            std::string bearing;
        };
        std::string batch;
        std::vector<Offset> offsets;
        for (int place = 0; place < 30; ++place) {
            calc::PositionEntry e;
            // Near a pole for a few, where a rhumb line can pass it.
            e.latDegrees = place < 3 ? "89" : std::to_string(rng() % 90);
            e.latMinutes = place < 3 ? "50" : text(uniform(0, 60), 2);
            e.latHemisphere = rng() % 2 ? "N" : "S";
            e.lonDegrees = std::to_string(rng() % 180);
            e.lonMinutes = text(uniform(0, 60), 2);
            e.lonHemisphere = rng() % 2 ? "E" : "W";
            if (place >= 3 && place < 6)  // astride the prime meridian
                e.lonDegrees = "0";
            calc::ReferencePosition ref;
            calc::ConvertPosition(e, ref);
            batch += "convert dm " + e.latDegrees + " " + e.latMinutes + " " + e.latHemisphere + " " + e.lonDegrees +
                     " " + e.lonMinutes + " " + e.lonHemisphere + "\n";
            if (place < 3) {
                // Straight over the pole: 30 NM from 10 NM short of it.
                batch += "offset nm 0.00 30 N\n";
                // 89 degrees 50 minutes is 10 NM short of the pole, so 30 NM due north ends 20 NM
                // beyond it.
                offsets.push_back({ref.latitude, ref.longitude, 30 * 1852.0, "0.00"});
            }
            for (int k = 0; k < 8; ++k) {
                static const char* const kUnits[] = {"ft", "m", "nm"};
                static const double kMetres[] = {0.3048, 1.0, 1852.0};
                // The longest distance for each unit: 60000 ft and 20000 m are both about 10 NM,
                // and nautical miles go up to 120, or to 40 near the pole.
                const double most[] = {60000.0, 20000.0, place < 3 ? 40.0 : 120.0};
                const int unit = static_cast<int>(rng() % 3);
                // Rounded to text before anything uses them. The metres below are worked out from
                // this text and not from the random number, so both sides compute the same offset.
                const std::string bearing = text(uniform(0, 360), 2), distance = text(uniform(0, most[unit]), 1);
                const std::string latH = rng() % 3 == 0 ? "" : (rng() % 2 ? "N" : "S");
                batch += std::string("offset ") + kUnits[unit] + " " + bearing + " " + distance +
                         (latH.empty() ? "" : " " + latH) + "\n";
                // The program's own rule: an offset without a hemisphere takes that of the
                // conversion.
                const std::string used = latH.empty() ? e.latHemisphere : latH;
                // ref.latitude carries no sign here; the hemisphere in use supplies it, and may be
                // the opposite one to the conversion's.
                offsets.push_back({used == "S" ? -ref.latitude : ref.latitude, ref.longitude,
                                   std::strtod(distance.c_str(), nullptr) * kMetres[unit], bearing});
            }
        }
        const Outcome r = runCli({"--compare", how, "--decimal-separator", "."}, batch);
        ASSERT_EQ(r.status, 0) << r.out;

        std::string direct;
        for (const Offset& o : offsets)
            direct += text(o.lat1, 12) + " " + text(o.lon1, 12) + " " + o.bearing + " " + text(o.metres, 6) + "\n";
        const auto truth = solve(how == "rhumb" ? "RhumbSolve" : "GeodSolve", direct);
        ASSERT_EQ(truth.size(), offsets.size());

        std::vector<std::vector<std::string>> tool;
        for (std::size_t start = 0; start < r.out.size();) {
            const std::size_t nl = r.out.find('\n', start);
            auto f = fields(r.out.substr(start, nl - start), '\t');
            // Tells offsets from conversions by width: a conversion prints two fields, an offset
            // many more. The rows left are in the order of offsets.
            if (f.size() > 2)
                tool.push_back(std::move(f));
            start = nl + 1;
        }
        ASSERT_EQ(tool.size(), offsets.size());

        std::string inverse;
        std::vector<std::size_t> withAnswer;
        int none = 0, pastThePole = 0;
        for (std::size_t i = 0; i < tool.size(); ++i) {
            // The ten usual columns, then the comparison's latitude and longitude in seconds, and
            // the distance in metres from that point to the calculator's own.
            ASSERT_EQ(tool[i].size(), 13u);
            const double lat2 = std::strtod(truth[i][0].c_str(), nullptr), lon2 = std::strtod(truth[i][1].c_str(), nullptr);
            // The reference program prints nan where no answer exists, and strtod reads that as a
            // NaN. The tool must then say none in all three columns.
            if (std::isnan(lat2) || std::isnan(lon2)) {
                EXPECT_EQ(tool[i][10] + " " + tool[i][11] + " " + tool[i][12], "none none none") << i;
                ++none;
                continue;
            }
            // Degrees become seconds. The tolerance is a little over half a unit of the fourth
            // decimal, which leaves room for rounding. For the longitude below, west is negative
            // in the reference program and counted up to 360 in the tool: -0.5 becomes 359.5, or
            // 1294200 seconds.
            EXPECT_NEAR(std::strtod(tool[i][10].c_str(), nullptr), lat2 * 3600, 0.00006) << how << " " << i;
            EXPECT_NEAR(std::strtod(tool[i][11].c_str(), nullptr), (lon2 < 0 ? lon2 + 360 : lon2) * 3600, 0.00006)
                << how << " " << i;
            // The calculator's own latitude past a pole is no point to measure to.
            if (std::abs(std::strtod(tool[i][0].c_str(), nullptr)) > 90 * 3600) {
                // For example, 30 NM north from 89 degrees 50 minutes gives 323400 + 1800 = 325200
                // seconds, beyond the pole's 324000.
                EXPECT_EQ(tool[i][12], "none") << i;
                ++pastThePole;
                continue;
            }
            // From the reference answer to the calculator's point, with its seconds turned back
            // into degrees. Its results give the length in the third column.
            inverse += truth[i][0] + " " + truth[i][1] + " " + text(std::strtod(tool[i][0].c_str(), nullptr) / 3600, 12) +
                       " " + text(std::strtod(tool[i][1].c_str(), nullptr) / 3600, 12) + "\n";
            // Rows without an answer add no line to inverse, so line k of the distances belongs to
            // row withAnswer[k] and not to row k.
            withAnswer.push_back(i);
        }
        // GeodSolve measures for rhumb lines as well: the last column is the shortest distance
        // between two points, however they were reached.
        const auto distances = solve("GeodSolve -i", inverse);
        ASSERT_EQ(distances.size(), withAnswer.size());
        for (std::size_t k = 0; k < withAnswer.size(); ++k)
            EXPECT_NEAR(std::strtod(tool[withAnswer[k]][12].c_str(), nullptr),
                        std::strtod(distances[k][2].c_str(), nullptr), 0.0006)
                << how << " " << withAnswer[k];
        // Rhumb lines past a pole have no answer; geodesics always have one.
        // The straight lines over a pole: no rhumb line, and a geodesic whose distance
        // has no calculator's point to go to.
        if (how == "rhumb") {
            EXPECT_GT(none, 0);
        } else {
            EXPECT_EQ(none, 0);
            EXPECT_GT(pastThePole, 0);
        }
        // Makes sure that the distance check covered more than half of the offsets, since rows can
        // drop out of it above.
        EXPECT_GT(withAnswer.size(), tool.size() / 2);
    }
}

// Junk of every kind gets one answer per line, never a crash or a hang.
TEST(Program, BadInputGetsOneLinePerLine)
{
    std::mt19937 rng(5);
    std::string junk;
    // About one byte in seven is a newline, so the junk falls into many short lines and not one
    // long one.
    for (int i = 0; i < 200000; ++i)
        junk += static_cast<char>(rng() % 7 == 0 ? '\n' : rng() % 256);
    const std::string big(1 << 20, '7');

    struct Input {
        const char* name;
        std::string bytes;
        int status, csvStatus;  // a blank-separated command is one unknown CSV field
    };
    // Texts with a NUL need the s suffix, which keeps the literal's full length; as a plain C
    // string they would end at the first NUL. "1\0" and "5\n" are separate literals because \05
    // written in one would be read as a single octal escape.
    const Input inputs[] = {
        {"binary junk", junk, 1, 1},
        {"NUL bytes", "\0\0\0\n"s + "offset nm 90 1\0"s + "5\n" + "convert\tdm\t1\0\t0\tN\t0\t0\tE\n"s, 1, 1},
        {"invalid UTF-8", "\xff\xfe\xfd\n" "offset nm \xc3\x28 1\n" "convert dm 1 0 \xe2\x82 0 0 E\n", 1, 1},
        {"a 1 MB number", "offset nm 90 " + big + "\noffset nm 90 1\n", 1, 1},
        {"a 1 MB word", big + "\n", 1, 1},
        {"a 1 MB blank line", std::string(1 << 20, ' ') + "\n", 0, 0},
        {"no final newline", "convert dm 1 0 N 0 0 E\noffset nm 0 1", 0, 1},
        {"a lone CR", "\r", 0, 0},
        {"empty", "", 0, 0},
        {"CRs and newlines", "\r\n\r\n\n\r\n", 0, 0},
    };
    for (const Input& in : inputs) {
        for (const bool csv : {false, true}) {
            // In CSV a quote may join lines into one record (tested on its own): here
            // every line is a record of its own.
            std::string bytes = in.bytes;
            if (csv)
                std::replace(bytes.begin(), bytes.end(), '"', '\'');
            const Outcome r = runCli(csv ? std::vector<std::string>{"--csv"} : std::vector<std::string>{}, bytes);
            const std::string name = in.name + (csv ? " (CSV)"s : ""s);
            // Input without a final newline counts its last line too, and the check below asks
            // that the output still ends in one.
            EXPECT_EQ(lineCount(r.out), lineCount(bytes)) << name;
            EXPECT_TRUE(r.out.empty() || r.out.back() == '\n') << name;
            EXPECT_EQ(r.status, csv ? in.csvStatus : in.status) << name << "\n" << r.err;
            EXPECT_EQ(r.err, "") << name;
        }
    }
    // The NUL inside a field is quoted whole, written as \x00.
    const Outcome nul = runCli({}, "offset nm 90 1\0"s + "5\n");
    EXPECT_EQ(nul.out, "ERROR: line 1, distance: '1\\x005' is not a valid floating point value.\n"s);
}

// Someone typing at a terminal gets each answer as soon as the line is typed, not when
// the input ends.
TEST(Program, AnswersEachLineAtOnceOnATerminal)
{
    // A pseudo-terminal: the test types at the master end and the program reads the other as its
    // standard input. O_NOCTTY keeps it from becoming the controlling terminal of the test. The
    // output is a pipe and no --line-buffered is given, so the terminal on the input has to be
    // what makes the answers prompt.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    int output[2];
    ASSERT_EQ(pipe(output), 0);

    const pid_t pid = startProgram(terminal, output[1], {"--decimal-separator=."});
    ASSERT_GT(pid, 0);
    close(terminal);
    close(output[1]);

    // Types a text and collects output up to the end of a line, waiting at most 10 seconds for
    // each piece. The terminal hands over its input by whole lines, so a command has to end in a
    // newline. When the program closes its output, read returns 0 and what has come so far is
    // returned.
    const auto answer = [&](const std::string& typed) {
        EXPECT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
        std::string got;
        pollfd ready{output[0], POLLIN, 0};
        while (got.find('\n') == std::string::npos && poll(&ready, 1, 10000) == 1) {
            char buffer[256];
            const ssize_t n = read(output[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    };
    EXPECT_EQ(answer("offset nm 90 1\n"), kNmEastOfZero + "\n");
    EXPECT_EQ(answer("convert dm 33 56.32 S 151 10.62 E\n"), kSydney + "\n");
    // The terminal takes this character as the end of input only at the start of a line, which
    // holds here since the command before ended in a newline.
    EXPECT_EQ(answer("\x04"), "");  // end of input at a terminal
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(output[0]);
    close(master);
}

// A read error part way through keeps the lines already answered, says on standard
// error what failed, and exits 2. The input is a TCP connection that the other end
// resets after one line: the next read fails with "connection reset".
TEST(Program, ReadErrorKeepsTheLinesAnswered)
{
    // Close-on-exec, so that the program holds no copy of the sending end.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    // The port stays 0, so the system picks a free one and tests run side by side do not collide.
    // getsockname then reads it back for the connect below.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int input = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Succeeds before accept is called, because the listening socket queues the connection; so one
    // thread can be both ends.
    ASSERT_EQ(connect(input, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const int sender = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(sender, 0);
    close(listener);

    const std::string out = scratch("out"), err = scratch("err");
    // The output goes to files, so it can be read after the program has ended. The -1 is not used
    // when a file is given.
    const pid_t pid = startProgram(input, -1, {"--decimal-separator=."}, out.c_str(), err.c_str());
    ASSERT_GT(pid, 0);

    const std::string line = "offset nm 90 1\n";
    ASSERT_EQ(write(sender, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    // Once the program has taken the line off the connection, reset it.
    int unread = 1;
    // The test still holds its own copy of the receiving end and can ask how many bytes wait
    // there. They must be gone before the reset, which would throw them away and leave the program
    // without the line it should answer. Gives up after about 10 seconds.
    for (int i = 0; i < 1000 && unread != 0; ++i) {
        usleep(10000);
        ASSERT_EQ(ioctl(input, FIONREAD, &unread), 0);
    }
    EXPECT_EQ(unread, 0);
    // With lingering on and a time of 0, close resets the connection. An ordinary close would look
    // to the program like the normal end of its input, and no read error would occur.
    const linger reset{1, 0};
    ASSERT_EQ(setsockopt(sender, SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
    close(sender);
    int status = 0;
    // waitpid gives 0 while the program is running. Any other result ends the loop, after about 10
    // seconds at the latest.
    for (int i = 0; i < 1000 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        usleep(10000);
    // If the loop has already collected the process, this second call returns -1 and leaves status
    // as it was. It gives 0 only when the program is still running, and then it is killed so that
    // the test can end.
    if (waitpid(pid, &status, WNOHANG) == 0) {
        ADD_FAILURE() << "the program did not stop at the read error";
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    close(input);

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_EQ(readFile(out), kNmEastOfZero + "\n");
    EXPECT_NE(readFile(err).find("cannot read the standard input: "), std::string::npos) << readFile(err);
}

// --plot: the plan view of a batch, beside any output format.
TEST(Program, PlotDrawsEveryComputedPoint)
{
    const std::string batch =
        "# two references\n"
        "convert dms 51 28 40 N 0 0 5.31 W #EGLL\n"
        "offset ft 90 1000 #fuel & <oil>\n"
        "offset ft 0 500\n"
        "offset ft 180 2000 #mast\n"
        "offset m 270 x #lamp\n"
        "offset m 45 300 #hangar\n"
        "degrees 185320.0000 1295994.6900 #a position\n"
        "convert dm 33 56.32 S 151 10.62 E\n"
        "offset nm 200 3 #buoy\n";
    const std::string input = scratch("places.txt"), svg = scratch("plan.svg");
    writeFile(input, batch);
    // The same batch without a plan: asking for one must not change a byte of the output.
    const Outcome text = runCli({"--input-file", input});
    const Outcome plotted = runCli({"--plot", svg, "--input-file", input});
    EXPECT_EQ(plotted.status, 1);  // the lamp failed
    EXPECT_EQ(plotted.out, text.out);
    EXPECT_EQ(plotted.err, "");
    const std::string plan = readFile(svg);
    const xmlcheck::Result xml = xmlcheck::Read(plan);
    ASSERT_TRUE(xml.ok) << xml.problem;
    EXPECT_EQ(xml.root.name, "svg");
    // Titled with the file's name; a panel per conversion; the points with their
    // labels or line numbers, the failed one and the position left out.
    const std::string name = input.substr(input.rfind('/') + 1);
    EXPECT_EQ(xml.root.children.at(0).text, name);
    std::vector<const xmlcheck::Element*> all;
    xmlcheck::Walk(xml.root, all);
    std::vector<std::string> titles;
    int circles = 0;
    for (const xmlcheck::Element* e : all) {
        circles += e->name == "circle";
        // A title reads "name: details", and only the name is kept. The texts compared are those
        // the XML reader returns, so "fuel & <oil>" also shows that the label was escaped in the
        // plan.
        if (e->name == "g" && !e->children.empty() && e->children[0].name == "title")
            titles.push_back(e->children[0].text.substr(0, e->children[0].text.find(':')));
    }
    EXPECT_EQ(circles, 7);
    for (const char* shown : {"EGLL", "fuel & <oil>", "line 4", "mast", "hangar", "line 9", "buoy", "Scale"})
        EXPECT_NE(std::find(titles.begin(), titles.end(), shown), titles.end()) << shown;
    for (const char* hidden : {"lamp", "a position"})
        EXPECT_EQ(plan.find(hidden), std::string::npos) << hidden;
    // Feet were used most: the scale bars are in feet (EGLL's points span 2000 ft
    // south to the hangar's 696 ft north, and 2696 ft get a bar of 1000 ft).
    EXPECT_NE(plan.find("<title>Scale: 1000 ft</title>"), std::string::npos);
    // The hangar was given in metres, 300 m at 45 degrees, which is 212.1 m or 696 ft to the
    // north; it must not bring a scale in metres with it.
    EXPECT_EQ(plan.find(" m</title>"), std::string::npos);

    // Any format gives the same plan; from standard input it is titled so.
    const std::string again = scratch("again.svg");
    const Outcome geojson = runCli({"--format", "geojson", "--plot", again, "--input-file", input});
    EXPECT_EQ(geojson.status, 1);
    EXPECT_EQ(readFile(again), plan);
    // The lines are the same as in the file, so standard output must be too; only the plan's title
    // changes with the source.
    EXPECT_EQ(runCli({"--plot", again}, batch).out, text.out);
    EXPECT_NE(readFile(again).find("<title>standard input</title>"), std::string::npos);
    // A command on the command line.
    EXPECT_EQ(runCli({"--plot", again, "convert", "dm", "1", "0", "N", "2", "0", "E"}).status, 0);
    EXPECT_NE(readFile(again).find("<title>command line</title>"), std::string::npos);

    // A file that cannot be made is a usage error before anything is read.
    const Outcome bad = runCli({"--plot", scratch("no/such/folder.svg"), "--input-file", input});
    // The folder in the path does not exist. The input file is a good one, so the empty output
    // shows that no line of it was answered.
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_NE(bad.err.find("cannot write"), std::string::npos) << bad.err;
    EXPECT_EQ(runCli({"--plot"}).status, 2);
}

#endif  // _WIN32

}  // namespace
