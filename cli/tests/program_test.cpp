// The built zavcalc-cli, run as a user runs it: command lines and their output lines,
// the exit status, batch input from a file and from a pipe, and bad input.
//
// The program is started through the shell (std::system) with its input and output
// in files, so that any bytes can go in and come out.
#include "zavcalc/errors.h"
#include "generated_cases.h"
#include "known_answers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace {

using namespace std::string_literals;

#ifndef _WIN32

struct Outcome {
    std::string out, err;
    int status = -1;  // the exit status; -1 when the program did not exit normally
};

std::string shellQuoted(const std::string& s)
{
    std::string q = "'";
    for (const char c : s)
        q += c == '\'' ? "'\\''"s : std::string(1, c);
    return q + "'";
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Files of this test alone: ctest runs tests side by side.
std::string scratch(const std::string& name)
{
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
    std::string command = "env -u LC_ALL -u LC_NUMERIC -u LANG";
    for (const std::string& e : env)
        command += " " + shellQuoted(e);
    command += " " + shellQuoted(ZAVCALC_CLI);
    for (const std::string& a : args)
        command += " " + shellQuoted(a);
    command += " <" + shellQuoted(in) + " >" + shellQuoted(out) + " 2>" + shellQuoted(err);
    const int status = std::system(command.c_str());
    Outcome r;
    r.out = readFile(out);
    r.err = readFile(err);
    r.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::size_t lineCount(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) +
           (!text.empty() && text.back() != '\n' ? 1 : 0);
}

// ---------------------------------------------------------------- the table

// Results from the table of known answers (testing/known_answers.tsv).
const std::string kGreenwich = "185320.0000\t1295994.6900";
const std::string kSydney = "-122179.2000\t544237.2000";
const std::string kNmEastOfGreenwich = "185320.0000\t91.0263\t51\t28\t40.0058\tN\t0\t1\t31.0263\tE";
const std::string kFeetNorthEastOfGreenwich = "185389.7803\t106.7534\t51\t29\t49.7827\tN\t0\t1\t46.7534\tE";
const std::string kFeetNorthEastSouthPicker = "-185250.2197\t106.7058\t51\t27\t30.2151\tS\t0\t1\t46.7058\tE";
const std::string kMetresNorthOfSydney = "-122017.2129\t544237.2000\t33\t53\t37.2089\tS\t151\t10\t37.2070\tE";
const std::string kNmEastOfZero = "0.0000\t60.0000\t0\t0\t0.0000\tS\t0\t1\t0.0000\tE";
const std::string kNmSouthOfZero = "-60.0000\t1296000.0000\t0\t1\t0.0000\tS\t0\t0\t0.0000\tW";

std::string withComma(std::string text)
{
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

std::string csvWithComma(const std::string& tabbed)
{
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = tabbed.find('\t', start);
        out += generated::csvField(withComma(tabbed.substr(start, tab - start)));
        if (tab == std::string::npos)
            return out;
        out += ',';
        start = tab + 1;
    }
}

struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string out;  // standard output, exactly
    int status;
    std::vector<std::string> env = {"LC_ALL=C.UTF-8"};
};

std::vector<Case> cases()
{
    const std::string badX = "ERROR: 'x' is not a valid floating point value.\n";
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
        {"calculation error", {"convert", "dms", "51", "x", "40", "N", "0", "0", "5.31", "W"}, "", badX, 1},
        {"overflow error", {"offset", "m", "0", "1e309"}, "", "ERROR: Floating point overflow.\n", 1},
        {"unknown command", {"move", "1"}, "", "ERROR: line 1: unknown command 'move' (expected convert or offset)\n", 1},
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
             kFeetNorthEastSouthPicker + "\n# Sydney\n\n" + kSydney + "\n" + kMetresNorthOfSydney + "\n",
         0},
        {"batch goes on after errors, aligned",
         {},
         "convert dms 51 28 40 N 0 0 5.31 W\n"
         "convert dms 51 x 40 N 0 0 5.31 W\n"
         "offset nm 90 1\n"
         "offset furlong 90 1\n"
         "offset nm 90 1 N",
         kGreenwich + "\n" + badX + kNmEastOfGreenwich +
             "\nERROR: line 4: unknown unit 'furlong' (expected ft, m or nm)\n" + kNmEastOfGreenwich + "\n",
         1},
        {"fail-fast", {"--fail-fast"}, "offset nm 90 1\nconvert dms 51 x 40 N 0 0 5.31 W\noffset nm 90 1\n",
         kNmEastOfZero + "\n" + badX, 1},
        {"empty input", {}, "", "", 0},
        {"only comments", {}, "# one\n\n   \n", "# one\n\n   \n", 0},

        // Decimal separators.
        {"comma separator option", {"--decimal-separator", ",", "convert", "dm", "33", "56,32", "S", "151", "10,62", "E"},
         "", withComma(kSydney) + "\n", 0},
        {"comma separator refuses a full stop", {"--decimal-separator=,", "convert", "dm", "33", "56.32", "S", "151", "10", "E"},
         "", "ERROR: '56.32' is not a valid floating point value.\n", 1},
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
         "185320.0000,1295994.6900\n", 0},
        {"CSV error with a comma is quoted", {"--csv"}, "offset,nm,90,\"1,5\"\n",
         "\"ERROR: '1,5' is not a valid floating point value.\"\n", 1},
        {"CSV malformed", {"--csv"}, "offset,nm,\"90\n", "ERROR: line 1: a quoted CSV field is not closed\n", 1},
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
    };
}

TEST(Program, CommandLinesAndTheirOutput)
{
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
    for (const char* part : {"convert dms LATD LATM LATS LATH LOND LONM LONS LONH", "convert dm LATD LATM LATH LOND",
                             "offset UNIT BEARING DISTANCE [LATH]", "--input-file", "--decimal-separator",
                             "--csv", "--fail-fast", "zavcalc-cli convert dms 51", "zavcalc-cli convert dm 33",
                             "zavcalc-cli offset nm", "| zavcalc-cli"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    EXPECT_NE(runCli({"--help"}, "", {"LC_ALL=de_DE.UTF-8"}).out.find("here \",\""), std::string::npos);
}

// Every case of the table of known answers in one batch run.
TEST(Program, KnownAnswersInOneBatch)
{
    const auto table = known_answers::load(ZAVCALC_KNOWN_ANSWERS);
    std::string input, expected;
    bool anyError = false;
    for (const auto& c : table) {
        input += generated::joinTabs(c.command) + "\n";
        expected += (c.expectsError() ? "ERROR: " + calc::ErrorBoxText(c.errorMessage()) : generated::joinTabs(c.expected)) +
                    "\n";
        anyError = anyError || c.expectsError();
    }
    const Outcome r = runCli({}, input);
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.status, anyError ? 1 : 0);
}

// Generated commands through the program, tab-separated and as CSV, against the
// library called directly.
TEST(Program, GeneratedCorpusGivesTheLibrarysTexts)
{
    for (const std::string separator : {".", ","}) {
        generated::CaseGenerator generate(99, separator);
        generated::LibraryCalls library(separator);
        std::string tabs, csv, expectedTabs, expectedCsv;
        for (int i = 0; i < 3000; ++i) {
            const auto fields = generate.next();
            const generated::Answer a = library.answer(fields);
            tabs += generated::joinTabs(fields) + "\n";
            csv += generated::joinCsv(fields) + "\r\n";
            expectedTabs += (a.failed ? a.error : generated::joinTabs(a.texts)) + "\n";
            expectedCsv += (a.failed ? generated::csvField(a.error) : generated::joinCsv(a.texts)) + "\n";
        }
        const Outcome viaTabs = runCli({"--decimal-separator", separator}, tabs);
        const Outcome viaCsv = runCli({"--csv", "--decimal-separator", separator}, csv);
        EXPECT_EQ(viaTabs.out, expectedTabs) << separator;
        EXPECT_EQ(viaCsv.out, expectedCsv) << separator;
    }
}

// Junk of every kind gets one answer per line, never a crash or a hang.
TEST(Program, BadInputGetsOneLinePerLine)
{
    std::mt19937 rng(5);
    std::string junk;
    for (int i = 0; i < 200000; ++i)
        junk += static_cast<char>(rng() % 7 == 0 ? '\n' : rng() % 256);
    const std::string big(1 << 20, '7');

    struct Input {
        const char* name;
        std::string bytes;
        int status, csvStatus;  // a blank-separated command is one unknown CSV field
    };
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
            const Outcome r = runCli(csv ? std::vector<std::string>{"--csv"} : std::vector<std::string>{}, in.bytes);
            const std::string name = in.name + (csv ? " (CSV)"s : ""s);
            EXPECT_EQ(lineCount(r.out), lineCount(in.bytes)) << name;
            EXPECT_TRUE(r.out.empty() || r.out.back() == '\n') << name;
            EXPECT_EQ(r.status, csv ? in.csvStatus : in.status) << name << "\n" << r.err;
            EXPECT_EQ(r.err, "") << name;
        }
    }
    // The NUL inside a field is quoted whole, as the error box shows it.
    const Outcome nul = runCli({}, "offset nm 90 1\0"s + "5\n");
    EXPECT_EQ(nul.out, "ERROR: '1\0" "5' is not a valid floating point value.\n"s);
}

// Someone typing at a terminal gets each answer as soon as the line is typed, not when
// the input ends.
TEST(Program, AnswersEachLineAtOnceOnATerminal)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    int output[2];
    ASSERT_EQ(pipe(output), 0);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, terminal, 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    char program[] = ZAVCALC_CLI;
    char option[] = "--decimal-separator=.";
    char* argv[] = {program, option, nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(terminal);
    close(output[1]);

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
    EXPECT_EQ(answer("\x04"), "");  // end of input at a terminal
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(output[0]);
    close(master);
}

#endif  // _WIN32

}  // namespace
