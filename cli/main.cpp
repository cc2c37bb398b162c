// zavcalc-cli: the calculator's two calculations from the command line or in batch.
// Options, input, output and the exit status; the lines themselves are batch.h's.
#include "batch.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#ifndef ZAVCALC_DISPLAY_VERSION
#error "ZAVCALC_DISPLAY_VERSION must be defined (the top-level CMakeLists does)"
#endif

namespace {

constexpr int kOk = 0, kFailed = 1, kUsage = 2;

void printHelp(const std::string& systemSeparator)
{
    std::printf(
        "Usage: zavcalc-cli [OPTIONS] [COMMAND FIELD...]\n"
        "\n"
        "Runs ZavCalc's two calculations on the texts you would type into its window and\n"
        "prints the texts the window would show, tab-separated.\n"
        "\n"
        "Commands:\n"
        "  convert dms LATD LATM LATS LATH LOND LONM LONS LONH   a position as DD MM SS\n"
        "  convert dm LATD LATM LATH LOND LONM LONH              a position as DD MM.MM\n"
        "      prints LAT LON, the simulator latitude and longitude in arc-seconds, and\n"
        "      makes the position the reference for the offsets after it\n"
        "  offset UNIT BEARING DISTANCE [LATH]                   UNIT: ft, m or nm\n"
        "      prints LAT LON LATD LATM LATS LATH LOND LONM LONS LONH, the position at the\n"
        "      true BEARING and DISTANCE from the reference (0, 0 before any conversion);\n"
        "      without LATH the latitude letter of the last conversion is used\n"
        "LATH and LONH are the hemisphere pickers' texts (N/S, E/W).\n"
        "\n"
        "With a command on the command line, runs that one. Without one, reads commands\n"
        "from standard input (or --input-file), one per line, and prints one line for each\n"
        "input line: fields split at tabs when the line holds one (kept exactly, empty\n"
        "fields too), else at runs of blanks. Blank lines and lines starting with '#' are\n"
        "copied. A line that fails prints \"ERROR: \" and the reason, and the run goes on.\n"
        "\n"
        "Options:\n"
        "  --input-file F            read the commands from file F\n"
        "  --decimal-separator SEP   the decimal separator, in and out (default: the\n"
        "                            system's, here \"%s\")\n"
        "  --csv                     RFC 4180 CSV in and out instead of tabs and blanks\n"
        "  --fail-fast               stop at the first line that fails\n"
        "  --help                    show this help and exit\n"
        "  --version                 show the version and exit\n"
        "\n"
        "Examples:\n"
        "  zavcalc-cli convert dms 51 28 40 N 0 0 5.31 W\n"
        "  zavcalc-cli convert dm 33 56.32 S 151 10.62 E\n"
        "  zavcalc-cli offset nm 90 1 N\n"
        "  printf 'convert dms 51 28 40 N 0 0 5.31 W\\noffset ft 45 10000\\n' | zavcalc-cli\n"
        "  zavcalc-cli --csv --decimal-separator , --input-file places.csv\n"
        "\n"
        "Exit status: 0 when every line succeeded, 1 when any failed, 2 for a usage error\n"
        "or when the input cannot be read or the output written.\n"
        "See zavcalc-cli(1).\n",
        systemSeparator.c_str());
}

int usageError(const std::string& message)
{
    std::fprintf(stderr, "zavcalc-cli: %s\nTry 'zavcalc-cli --help'.\n", message.c_str());
    return kUsage;
}

// Input through the system's read(), which returns as soon as there is something to
// read: a line typed at a terminal is answered at once, a file is read in big pieces.
class Input {
public:
    bool open(const char* path)
    {
#ifdef _WIN32
        fd_ = _open(path, _O_RDONLY | _O_BINARY);
#else
        fd_ = ::open(path, O_RDONLY);
#endif
        owned_ = fd_ >= 0;
        return owned_;
    }
    void useStandardInput()
    {
#ifdef _WIN32
        fd_ = _fileno(stdin);
        _setmode(fd_, _O_BINARY);
#else
        fd_ = STDIN_FILENO;
#endif
        owned_ = false;
    }
    bool isTerminal() const
    {
#ifdef _WIN32
        return _isatty(fd_) != 0;
#else
        return isatty(fd_) != 0;
#endif
    }
    // Bytes read, 0 at the end, -1 on an error.
    long read(char* buffer, std::size_t size)
    {
        for (;;) {
#ifdef _WIN32
            const long n = _read(fd_, buffer, static_cast<unsigned>(size));
#else
            const long n = static_cast<long>(::read(fd_, buffer, size));
#endif
            if (n < 0 && errno == EINTR)
                continue;
            return n;
        }
    }
    ~Input()
    {
        if (owned_) {
#ifdef _WIN32
            _close(fd_);
#else
            ::close(fd_);
#endif
        }
    }

private:
    int fd_ = -1;
    bool owned_ = false;
};

bool writeOut(std::string& out, bool flush)
{
    const bool ok = std::fwrite(out.data(), 1, out.size(), stdout) == out.size() &&
                    (!flush || std::fflush(stdout) == 0);
    out.clear();
    return ok;
}

int outputError()
{
    std::fprintf(stderr, "zavcalc-cli: cannot write the output: %s\n", std::strerror(errno));
    return kUsage;
}

}  // namespace

int main(int argc, char** argv)
{
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    cli::BatchOptions options;
    bool separatorGiven = false, failFast = false;
    const char* inputFile = nullptr;

    // Options come before the command; everything from the command on is fields, so
    // that "-10" can be a field.
    int i = 1;
    for (; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg.empty() || arg[0] != '-')
            break;
        // --name VALUE or --name=VALUE; the value is the rest of an argument, so it
        // ends with a NUL.
        std::string_view v;
        bool missing = false;
        const auto value = [&](std::string_view name) {
            if (arg == name) {
                if (i + 1 < argc)
                    v = argv[++i];
                else
                    missing = true;
                return true;
            }
            if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
                v = arg.substr(name.size() + 1);
                return true;
            }
            return false;
        };
        if (arg == "--help" || arg == "-h") {
            printHelp(cli::SystemDecimalSeparator());
            return kOk;
        } else if (arg == "--version") {
            std::printf("zavcalc-cli %s\n", ZAVCALC_DISPLAY_VERSION);
            return kOk;
        } else if (arg == "--csv") {
            options.csv = true;
        } else if (arg == "--fail-fast") {
            failFast = true;
        } else if (value("--input-file")) {
            if (missing || v.empty())
                return usageError("option --input-file needs a file name");
            inputFile = v.data();
        } else if (value("--decimal-separator")) {
            if (missing)
                return usageError("option --decimal-separator needs a value");
            const std::string problem = calc::CheckDecimalSeparator(v);
            if (!problem.empty())
                return usageError(problem);
            options.format.decimalSeparator.assign(v);
            separatorGiven = true;
        } else {
            return usageError("unknown option '" + std::string(arg) + "'");
        }
    }
    if (!separatorGiven)
        options.format.decimalSeparator = cli::SystemDecimalSeparator();

    cli::LineProcessor processor(options);
    std::string out;

    if (i < argc) {
        if (inputFile)
            return usageError("give either a command or --input-file, not both");
        std::vector<std::string_view> fields(argv + i, argv + argc);
        const bool failed = processor.processFields(fields, out);
        out += '\n';
        if (!writeOut(out, true))
            return outputError();
        return failed ? kFailed : kOk;
    }

    Input input;
    const bool standardInput = !inputFile || std::strcmp(inputFile, "-") == 0;
    if (!standardInput) {
        if (!input.open(inputFile)) {
            std::fprintf(stderr, "zavcalc-cli: cannot open %s: %s\n", inputFile, std::strerror(errno));
            return kUsage;
        }
    } else {
        input.useStandardInput();
    }
    // Someone typing at a terminal sees each answer at once.
    const bool interactive = standardInput && input.isTerminal();

    cli::BatchStream stream(processor, failFast);
    constexpr std::size_t kChunk = 64 * 1024;
    std::vector<char> buffer(kChunk);
    out.reserve(2 * kChunk);
    for (;;) {
        const long n = input.read(buffer.data(), buffer.size());
        if (n < 0) {
            const int error = errno;
            writeOut(out, true);
            std::fprintf(stderr, "zavcalc-cli: cannot read %s: %s\n", standardInput ? "the standard input" : inputFile,
                         std::strerror(error));
            return kUsage;
        }
        if (n == 0) {
            stream.finish(out);
            break;
        }
        const bool goOn = stream.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)), out);
        if ((interactive || out.size() >= kChunk || !goOn) && !writeOut(out, interactive))
            return outputError();
        if (!goOn)
            break;
    }
    if (!writeOut(out, true))
        return outputError();
    return stream.anyFailed() ? kFailed : kOk;
}
