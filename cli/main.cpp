// zavcalc-cli: the calculator's two calculations from the command line or in batch.
// Options, input, output and the exit status; the lines themselves are batch.h's.
#include "batch.h"
#include "formats.h"
#include "framing.h"
#include "plot.h"
#include "tool.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#ifndef ZAVCALC_DISPLAY_VERSION
#error "ZAVCALC_DISPLAY_VERSION must be defined (the top-level CMakeLists does)"
#endif

namespace {

using namespace std::string_literals;

constexpr int kOk = 0, kFailed = 1, kUsage = 2;

// --compare's lines of the help, in the builds that have it: the help shows only
// what this build does (the Windows and Node builds are made without GeographicLib).
#ifdef ZAVCALC_CLI_COMPARE
#define ZAVCALC_HELP_COMPARE_OPTION                                                   \
    "  --compare geodesic|rhumb  add to each offset the true position on the WGS84\n" \
    "                            ellipsoid (TRUE_LAT TRUE_LON, arc-seconds) and how\n" \
    "                            far the offset is from it (OFF_BY_M, metres)\n"
#define ZAVCALC_HELP_COMPARE_EXAMPLE "  zavcalc-cli --compare geodesic --input-file objects.txt\n"
#else
#define ZAVCALC_HELP_COMPARE_OPTION ""
#define ZAVCALC_HELP_COMPARE_EXAMPLE ""
#endif

std::string helpText(const std::string& systemSeparator)
{
    return std::string(
        "Usage: zavcalc-cli [OPTIONS] [COMMAND FIELD...]\n"
        "\n"
        "Runs ZavCalc's two calculations on the texts you would type into its window and\n"
        "prints the texts the window would show, tab-separated; and turns simulator\n"
        "coordinates back into degrees, minutes and seconds.\n"
        "\n"
        "Commands:\n"
        "  convert dms LATD LATM LATS LATH LOND LONM LONS LONH   a position as DD MM SS\n"
        "  convert dm LATD LATM LATH LOND LONM LONH              a position as DD MM.MM\n"
        "  convert pos TEXT...                                   a position as the window's\n"
        "      paste reads it: 51\u00b028'40\"N 0\u00b00'5.31\"W, N51\u00b028.6667' W000\u00b000.0885',\n"
        "      51.4778, -0.0015, ... (the rest of the line; in CSV one cell)\n"
        "      prints LAT LON, the simulator latitude and longitude in arc-seconds, and\n"
        "      makes the position the reference for the offsets after it\n"
        "  offset UNIT BEARING DISTANCE [LATH]                   UNIT: ft, m or nm\n"
        "      prints LAT LON LATD LATM LATS LATH LOND LONM LONS LONH, the position at the\n"
        "      true BEARING and DISTANCE from the reference (0, 0 before any conversion);\n"
        "      without LATH the latitude letter of the last conversion is used; its\n"
        "      seconds keep single precision, as in the window (use degrees for exact ones)\n"
        "  degrees LAT LON                                       simulator arc-seconds back\n"
        "      prints LATD LATM LATS LATH LOND LONM LONS LONH, the seconds exact to four\n"
        "      decimals (longitude counted eastward from 0 to 1296000)\n"
        "LATH and LONH are the hemisphere pickers' texts: N/S, E/W, lower case read as\n"
        "capitals, or a picker's blank item; any other text is an error. UNIT may be\n"
        "written in any case, and as feet, foot, metres, meters or nmi.\n"
        "\n"
        "With a command on the command line, runs that one. Without one, reads commands\n"
        "from standard input (or --input-file), one per line, and prints one line for each\n"
        "input line, ended as it was (CRLF or LF): fields split at tabs when the line holds\n"
        "one before its end (kept exactly, empty fields too), else at runs of blanks. In\n"
        "CSV a quoted cell may hold line breaks: its record runs over the lines and gets\n"
        "one output line, named by its first line. Blank lines and lines\n"
        "starting with '#' are copied. A field starting with '#' after the command word\n"
        "starts a label: it and the rest of the line are copied to the end of the output\n"
        "line. A UTF-8 byte-order mark at the start is skipped and written back.\n"
        "\n"
        "A line that fails prints \"ERROR: line N: \" and the reason (\"ERROR: line N, FIELD:\n"
        "\" when one field is at fault), control characters written as \\xHH, and the run\n"
        "goes on. In a batch, an offset after a failed conversion fails too, until a\n"
        "conversion succeeds.\n"
        "\n"
        "Options:\n"
        "  --input-file F            read the commands from file F\n"
        "  --decimal-separator SEP   the decimal separator, in and out (default: the\n"
        "                            system's, here \"") + systemSeparator + "\")\n"
        "  --csv                     RFC 4180 CSV in and out instead of tabs and blanks;\n"
        "                            empty cells at the end of a row are padding (write\n"
        "                            \"\" for an empty picker)\n"
        "  --delimiter D             CSV with D, ',' or ';', between fields (implies --csv)\n"
        "  --header                  the first line that is not blank or a comment is a\n"
        "                            header row; print one naming the output columns\n"
        "                            instead (a command there is answered after it)\n"
        ZAVCALC_HELP_COMPARE_OPTION
        "  --format F                text (the default: the lines above), geojson (one\n"
        "                            RFC 7946 FeatureCollection, a Feature per command,\n"
        "                            written as they come) or kml (one KML Document, a\n"
        "                            Folder per conversion, written at the end); a failed\n"
        "                            command is a Feature without geometry or, in KML,\n"
        "                            listed in the Document's description. --csv and\n"
        "                            --header then only say how the input is read\n"
        "  --plot FILE.svg           also draw every computed point into FILE.svg, an SVG\n"
        "                            plan view: one panel per conversion, north up, in\n"
        "                            metres east and north of it on the calculator's flat\n"
        "                            model, a scale bar in the unit the offsets used most\n"
        "  --line-buffered           print each line's answer as soon as the line is read\n"
        "  --fail-fast               stop at the first line that fails\n"
        "  --help                    show this help and exit\n"
        "  --version                 show the version and exit\n"
        "\n"
        "Examples:\n"
        "  zavcalc-cli convert dms 51 28 40 N 0 0 5.31 W\n"
        "  zavcalc-cli convert dm 33 56.32 S 151 10.62 E\n"
        "  zavcalc-cli convert pos \"51\u00b028'40\\\"N 0\u00b00'5.31\\\"W\"\n"
        "  zavcalc-cli offset nm 90 1 N\n"
        "  zavcalc-cli degrees 185320.0000 1295994.6900\n"
        "  printf 'convert dms 51 28 40 N 0 0 5.31 W\\noffset ft 45 10000 #mast\\n' | zavcalc-cli\n"
        "  zavcalc-cli --csv --decimal-separator , --input-file places.csv\n"
        "  zavcalc-cli --delimiter ';' --header --decimal-separator , --input-file export.csv\n"
        "  zavcalc-cli --format geojson --input-file places.txt >places.geojson\n"
        "  zavcalc-cli --format kml --input-file places.txt >places.kml\n"
        "  zavcalc-cli --plot places.svg --input-file places.txt\n"
        ZAVCALC_HELP_COMPARE_EXAMPLE
        "\n"
        "Exit status: 0 when every line succeeded, 1 when any failed, 2 for a usage error\n"
        "or when the input cannot be read or the output written. A read error part way\n"
        "keeps the lines already printed and says on standard error what failed.\n"
        "See zavcalc-cli(1).\n";
}

#ifdef _WIN32
// UTF-8 as UTF-16, for Windows' wide functions. Invalid UTF-8 gives U+FFFD, or, when
// `strict`, an empty text.
std::wstring wideText(std::string_view utf8, bool strict)
{
    const DWORD flags = strict ? MB_ERR_INVALID_CHARS : 0;
    const int size = static_cast<int>(utf8.size());
    const int n = size == 0 ? 0 : MultiByteToWideChar(CP_UTF8, flags, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, flags, utf8.data(), size, wide.data(), n);
    return wide;
}

// The console a stream writes to, or nullptr when it is redirected (a file, a pipe).
HANDLE consoleOf(std::FILE* stream)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}
#endif

#ifdef _WIN32
// Opens a file named in UTF-8, as the arguments are, for reading or writing (`flags`
// as _open's; the permissions of a new file are the usual read and write). Through the
// wide function: _open reads a name in the ANSI code page, where a Greek or Cyrillic
// name (in a Western one) has no letters at all. A name that is not UTF-8 came from
// main()'s own arguments, in that code page.
int openFile(const char* path, int flags)
{
    const std::wstring wide = wideText(path, true);
    return wide.empty() ? _open(path, flags, _S_IREAD | _S_IWRITE) : _wopen(wide.c_str(), flags, _S_IREAD | _S_IWRITE);
}
#endif

// Writes UTF-8 text to standard output or standard error. A Windows console gets it
// as UTF-16: bytes written to it are read in its code page (437 or 850, say), which
// would show every letter outside ASCII as two or three wrong ones. Redirected output
// is the bytes themselves, everywhere.
bool writeText(std::FILE* stream, std::string_view text)
{
#ifdef _WIN32
    static const HANDLE consoles[2] = {consoleOf(stdout), consoleOf(stderr)};
    if (const HANDLE console = consoles[stream == stdout ? 0 : 1]) {
        if (std::fflush(stream) != 0)
            return false;
        const std::wstring wide = wideText(text, false);
        for (std::size_t done = 0; done < wide.size();) {
            DWORD written = 0;
            const DWORD part = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
            if (!WriteConsoleW(console, wide.data() + done, part, &written, nullptr) || written == 0)
                return false;
            done += written;
        }
        return true;
    }
#endif
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

// "zavcalc-cli: " and the message, on standard error.
void message(const std::string& text)
{
#ifdef _WIN32
    writeText(stderr, "zavcalc-cli: " + text + "\n");
#else
    // Through the C library's formatted output, which the hardened build checks; a
    // message holds no NUL (a file name cannot), so %s writes all of it.
    std::fprintf(stderr, "zavcalc-cli: %s\n", text.c_str());
#endif
}

int usageError(const std::string& problem)
{
    message(problem + "\nTry 'zavcalc-cli --help'.");
    return kUsage;
}

// Input through the system's read(), which returns as soon as there is something to
// read: a line typed at a terminal is answered at once, a file is read in big pieces.
// It owns the file it opened, so it can be moved but not copied (a copy would close
// the file twice).
class Input {
public:
    Input() = default;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    Input(Input&& other) noexcept : fd_(other.fd_), owned_(other.owned_) { other.owned_ = false; }
    Input& operator=(Input&& other) noexcept
    {
        if (this != &other) {
            close();
            fd_ = other.fd_;
            owned_ = other.owned_;
            other.owned_ = false;
        }
        return *this;
    }
    ~Input() { close(); }

    // `path` in UTF-8, as the arguments are.
    bool open(const char* path)
    {
#ifdef _WIN32
        fd_ = openFile(path, _O_RDONLY | _O_BINARY);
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

private:
    void close()
    {
        if (owned_) {
#ifdef _WIN32
            _close(fd_);
#else
            ::close(fd_);
#endif
        }
        owned_ = false;
    }

    int fd_ = -1;
    bool owned_ = false;
};

bool writeOut(std::string& out, bool flush)
{
    const bool ok = writeText(stdout, out) && (!flush || std::fflush(stdout) == 0);
    out.clear();
    return ok;
}

int outputError()
{
    message("cannot write the output: "s + std::strerror(errno));
    return kUsage;
}

// What the command line asks for.
struct Options {
    cli::BatchOptions batch;
    bool failFast = false;
    bool lineBuffered = false;        // each output line written as soon as it is made
    const char* inputFile = nullptr;  // nullptr: standard input
    cli::Format format = cli::Format::text;
    const char* plotFile = nullptr;   // --plot: the plan view's file, nullptr for none
    int firstField = 0;               // argv index of the command; argc when there is none
};

// What parseOptions decided.
enum class Parsed {
    run,   // go on with the options
    done,  // --help or --version was answered
    usage, // a usage error was reported
};

Parsed usage(const std::string& problem)
{
    usageError(problem);
    return Parsed::usage;
}

// Reads the options, which come before the command; everything from the command on
// is fields, so that "-10" can be a field.
Parsed parseOptions(int argc, char** argv, Options& options)
{
    bool separatorGiven = false;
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
            writeText(stdout, helpText(cli::SystemDecimalSeparator()));
            return Parsed::done;
        } else if (arg == "--version") {
            writeText(stdout, "zavcalc-cli " ZAVCALC_DISPLAY_VERSION "\n");
            return Parsed::done;
        } else if (arg == "--csv") {
            options.batch.csv = true;
        } else if (arg == "--fail-fast") {
            options.failFast = true;
        } else if (arg == "--header") {
            options.batch.header = true;
        } else if (arg == "--line-buffered") {
            options.lineBuffered = true;
        } else if (value("--delimiter")) {
            if (missing || (v != "," && v != ";"))
                return usage("option --delimiter takes ',' or ';'");
            options.batch.csv = true;
            options.batch.delimiter = v.front();
        } else if (value("--compare")) {
            if (v == "geodesic")
                options.batch.compare = cli::Compare::geodesic;
            else if (v == "rhumb")
                options.batch.compare = cli::Compare::rhumb;
            else
                return usage("option --compare takes geodesic or rhumb");
            if (!cli::CompareAvailable())
                return usage("this build of zavcalc-cli has no --compare (it needs GeographicLib)");
        } else if (value("--format")) {
            if (missing || !cli::FormatNamed(v, options.format))
                return usage("option --format takes text, geojson or kml");
        } else if (value("--plot")) {
            if (missing || v.empty())
                return usage("option --plot needs a file name");
            options.plotFile = v.data();
        } else if (value("--input-file")) {
            if (missing || v.empty())
                return usage("option --input-file needs a file name");
            options.inputFile = v.data();
        } else if (value("--decimal-separator")) {
            if (missing)
                return usage("option --decimal-separator needs a value");
            const std::string problem = calc::CheckDecimalSeparator(v);
            if (!problem.empty())
                return usage(problem);
            options.batch.format.decimalSeparator.assign(v);
            separatorGiven = true;
        } else {
            return usage("unknown option '" + std::string(arg) + "'");
        }
    }
    if (!separatorGiven)
        options.batch.format.decimalSeparator = cli::SystemDecimalSeparator();
    options.firstField = i;
    if (i < argc && options.inputFile)
        return usage("give either a command or --input-file, not both");
    if (i < argc && options.batch.header)
        return usage("--header is for batch input, not a command on the command line");
    return Parsed::run;
}

// The name a KML Document gets: the input file's name without its folders.
std::string titleOf(const char* inputFile)
{
    if (!inputFile || std::strcmp(inputFile, "-") == 0)
        return "zavcalc-cli";
    const std::string_view path = inputFile;
    const std::size_t slash = path.find_last_of(
#ifdef _WIN32
        "/\\"
#else
        "/"
#endif
    );
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The plan view's file (--plot), opened before the run so that a name that cannot be
// written is a usage error at once, not after a long batch; written at the end.
class PlotFile {
public:
    PlotFile() = default;
    PlotFile(const PlotFile&) = delete;
    PlotFile& operator=(const PlotFile&) = delete;
    ~PlotFile()
    {
        if (fd_ >= 0) {
#ifdef _WIN32
            _close(fd_);
#else
            ::close(fd_);
#endif
        }
    }

    // `path` in UTF-8, as the arguments are; made or emptied.
    bool open(const char* path)
    {
#ifdef _WIN32
        fd_ = openFile(path, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY);
#else
        fd_ = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
#endif
        return fd_ >= 0;
    }

    // Writes all of `bytes`; false (errno set) when that failed.
    bool write(std::string_view bytes)
    {
        while (!bytes.empty()) {
#ifdef _WIN32
            const long n = _write(fd_, bytes.data(), static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1 << 20)));
#else
            const long n = static_cast<long>(::write(fd_, bytes.data(), bytes.size()));
#endif
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    // False (errno set) when closing failed (a full disk may show only here).
    bool close()
    {
#ifdef _WIN32
        const bool closed = _close(fd_) == 0;
#else
        const bool closed = ::close(fd_) == 0;
#endif
        fd_ = -1;
        return closed;
    }

private:
    int fd_ = -1;
};

// The one command given as arguments.
int runCommand(cli::LineProcessor& processor, const Options& options, std::span<char*> arguments,
               cli::PlotCollector* plot)
{
    std::string out;
    std::vector<std::string_view> fields(arguments.begin(), arguments.end());
    cli::LineStatus status;
    if (options.format == cli::Format::text) {
        status = processor.processFields(fields, out);
        out += '\n';
    } else {
        cli::RecordFormat format(options.format, options.batch.format.decimalSeparator, titleOf(nullptr));
        format.begin(out);
        std::string text;
        status = processor.processFields(fields, text);
        if (const places::Record* r = processor.record())
            format.write(*r, out);
        format.end(out);
    }
    if (const places::Record* r = plot ? processor.record() : nullptr)
        plot->add(*r);
    if (!writeOut(out, true))
        return outputError();
    return status == cli::LineStatus::failed ? kFailed : kOk;
}

// Commands from a file or standard input, one per line. A read error keeps the lines
// already answered and says on standard error what failed.
int runBatch(cli::LineProcessor& processor, const Options& options, cli::PlotCollector* plot)
{
    Input input;
    const bool standardInput = !options.inputFile || std::strcmp(options.inputFile, "-") == 0;
    const char* const inputName = standardInput ? "the standard input" : options.inputFile;
    if (!standardInput) {
        if (!input.open(options.inputFile)) {
            message("cannot open "s + inputName + ": " + std::strerror(errno));
            return kUsage;
        }
    } else {
        input.useStandardInput();
    }
    // Someone typing at a terminal, or a program driving the tool line by line, sees
    // each answer at once.
    const bool interactive = options.lineBuffered || (standardInput && input.isTerminal());

    cli::BatchStream stream(processor, options.failFast);
    stream.setPlot(plot);
    constexpr std::size_t kChunk = 64 * 1024;
    std::vector<char> buffer(kChunk);
    std::string out;
    out.reserve(2 * kChunk);
    // Another format than text: its opening now, its end however the run ends, so
    // that the output is always a whole document.
    std::optional<cli::RecordFormat> format;
    if (options.format != cli::Format::text) {
        format.emplace(options.format, options.batch.format.decimalSeparator, titleOf(options.inputFile));
        stream.setFormat(&*format);
        format->begin(out);
        if (interactive && !writeOut(out, true))
            return outputError();
    }
    for (;;) {
        const long n = input.read(buffer.data(), buffer.size());
        if (n < 0) {
            const int error = errno;
            if (format)
                format->end(out);
            if (!writeOut(out, true))
                return outputError();
            message("cannot read "s + inputName + ": " + std::strerror(error) + "; the lines before were answered");
            return kUsage;
        }
        if (n == 0) {
            stream.finish(out);
            break;
        }
        const cli::BatchStream::State state =
            stream.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)), out);
        const bool stopped = state == cli::BatchStream::State::stopped;
        if ((interactive || out.size() >= kChunk || stopped) && !writeOut(out, interactive))
            return outputError();
        if (stopped)
            break;
    }
    if (format)
        format->end(out);
    if (!writeOut(out, true))
        return outputError();
    return stream.anyFailed() ? kFailed : kOk;
}

}  // namespace

#ifdef _WIN32
// The arguments in UTF-8, as the fields are read everywhere else: Windows hands main()
// its arguments in the ANSI code page, where a degree sign of "convert pos" would not
// be UTF-8. Empty if the wide command line cannot be had.
std::vector<std::string> utf8Arguments()
{
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return arguments;
    for (int i = 0; i < count; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string text(size > 0 ? static_cast<std::size_t>(size) : 1, '\0');
        if (size > 0)
            WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text.data(), size, nullptr, nullptr);
        text.resize(text.size() - 1);  // the terminating NUL
        arguments.push_back(std::move(text));
    }
    LocalFree(wide);
    return arguments;
}
#endif

int main(int argc, char** argv)
{
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
    std::vector<std::string> arguments = utf8Arguments();
    std::vector<char*> pointers;
    if (static_cast<int>(arguments.size()) == argc) {
        for (std::string& a : arguments)
            pointers.push_back(a.data());
        pointers.push_back(nullptr);
        argv = pointers.data();
    }
#endif
    Options options;
    switch (parseOptions(argc, argv, options)) {
    case Parsed::done:
        return kOk;
    case Parsed::usage:
        return kUsage;
    case Parsed::run:
        break;
    }
    cli::LineProcessor processor(options.batch);
    // Another format than text needs the records, and not the lines; so does the plan.
    processor.keepRecords(options.format != cli::Format::text || options.plotFile);
    processor.writeLines(options.format == cli::Format::text);
    PlotFile plotFile;
    std::optional<cli::PlotCollector> plot;
    if (options.plotFile) {
        if (!plotFile.open(options.plotFile)) {
            message("cannot write "s + options.plotFile + ": " + std::strerror(errno));
            return kUsage;
        }
        plot.emplace(options.batch.format);
    }
    const bool command = options.firstField < argc;
    const int status = command ? runCommand(processor, options, std::span<char*>(argv + options.firstField, argv + argc),
                                            plot ? &*plot : nullptr)
                               : runBatch(processor, options, plot ? &*plot : nullptr);
    if (plot) {
        // The plan of what was computed, however the run ended. Named as the input is:
        // its file name, or where the commands came from.
        const bool standardInput = !options.inputFile || std::strcmp(options.inputFile, "-") == 0;
        const std::string title = command ? "command line" : standardInput ? "standard input" : titleOf(options.inputFile);
        // Written as it is made: a plan of many points is never held whole.
        int error = 0;
        plan::WriteSvg(plot->take(title), [&](std::string_view piece) {
            if (error == 0 && !plotFile.write(piece))
                error = errno != 0 ? errno : EIO;
        });
        if (!plotFile.close() && error == 0)
            error = errno != 0 ? errno : EIO;
        if (error != 0) {
            message("cannot write "s + options.plotFile + ": " + std::strerror(error));
            return kUsage;
        }
    }
    return status;
}
