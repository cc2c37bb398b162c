// The command-line tool's line processor on any batch input.
//
// Input: a control byte (bits 0-1: decimal separator; bit 2: CSV; bits 3-5: the size
// of the pieces the bytes are fed in, 1 to 64 bytes or all at once; bit 6: lines of
// more than 64 bytes are too long), then the batch text, lines separated by '\n'.
//
// Checks: one output line per input line, each ended by '\n'; blank and comment lines
// come out as they went in; a line that is a well-formed command gives exactly the
// library's texts for it (or "ERROR: " and the error box's text), with the reference
// carried from line to line by direct library calls beside the tool; any other line
// (a line too long included) gives an ERROR line naming its line number.
//
// Fields and commands are recognised here by a separate, simpler reading of the rules
// (a character-by-character CSV reader, plain loops for tabs and blanks).
#include "oracle.h"

#include "batch.h"
#include "zavcalc/errors.h"
#include "zavcalc/position.h"

#include <optional>

namespace {

// The fields of a line by the tool's rules, or nothing for malformed CSV.
std::optional<std::vector<std::string>> fieldsOf(std::string_view line, bool csv)
{
    std::vector<std::string> fields;
    if (csv) {
        enum { start, plain, quoted, quoteInQuoted } state = start;
        std::string field;
        for (const char c : line) {
            switch (state) {
            case start:
                if (c == '"') { state = quoted; break; }
                state = plain;
                [[fallthrough]];
            case plain:
                if (c == ',') { fields.push_back(field); field.clear(); state = start; }
                else if (c == '"') return std::nullopt;
                else field += c;
                break;
            case quoted:
                if (c == '"') state = quoteInQuoted;
                else field += c;
                break;
            case quoteInQuoted:
                if (c == '"') { field += '"'; state = quoted; }
                else if (c == ',') { fields.push_back(field); field.clear(); state = start; }
                else return std::nullopt;
                break;
            }
        }
        if (state == quoted)
            return std::nullopt;
        fields.push_back(field);
        return fields;
    }
    if (line.find('\t') != std::string_view::npos) {
        std::string field;
        for (const char c : line) {
            if (c == '\t') { fields.push_back(field); field.clear(); }
            else field += c;
        }
        fields.push_back(field);
        return fields;
    }
    std::string field;
    for (const char c : line) {
        if (c != ' ') { field += c; continue; }
        if (!field.empty()) fields.push_back(field);
        field.clear();
    }
    if (!field.empty())
        fields.push_back(field);
    return fields;
}

std::string csvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string q = "\"";
    for (const char c : text) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

std::string joined(const std::vector<std::string>& texts, bool csv)
{
    std::string line;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i) line += csv ? ',' : '\t';
        line += csv ? csvField(texts[i]) : texts[i];
    }
    return line;
}

// The library beside the tool, with the state the tool must keep.
struct Library {
    calc::NumberFormat format;
    calc::ReferencePosition reference;
    std::string latHemisphere = "N";

    // The expected output texts of a well-formed command; nothing for any other line.
    std::optional<std::vector<std::string>> answer(const std::vector<std::string>& f)
    {
        const std::size_t n = f.size();
        const bool dms = n == 10 && f[0] == "convert" && f[1] == "dms";
        const bool dm = n == 8 && f[0] == "convert" && f[1] == "dm";
        const bool offset = (n == 4 || n == 5) && f[0] == "offset" && (f[1] == "ft" || f[1] == "m" || f[1] == "nm");
        try {
            if (dms || dm) {
                calc::PositionEntry e;
                e.style = dms ? calc::DegreesStyle::ddmmss : calc::DegreesStyle::ddmmmm;
                std::size_t k = 2;
                e.latDegrees = f[k++];
                e.latMinutes = f[k++];
                if (dms) e.latSeconds = f[k++];
                e.latHemisphere = f[k++];
                e.lonDegrees = f[k++];
                e.lonMinutes = f[k++];
                if (dms) e.lonSeconds = f[k++];
                e.lonHemisphere = f[k++];
                const calc::PositionResult r = calc::ConvertPosition(e, reference, format);
                latHemisphere = e.latHemisphere;
                return std::vector<std::string>{r.latitude, r.longitude};
            }
            if (offset) {
                const calc::DistanceStyle unit = f[1] == "ft"  ? calc::DistanceStyle::feet
                                                 : f[1] == "m" ? calc::DistanceStyle::metres
                                                               : calc::DistanceStyle::nauticalMiles;
                const calc::OffsetResult r =
                    calc::OffsetPosition({f[3], f[2], unit, n == 5 ? f[4] : latHemisphere}, reference, format);
                return std::vector<std::string>{r.latitude,  r.longitude,  r.latDegrees, r.latMinutes, r.latSeconds,
                                                r.latLetter, r.lonDegrees, r.lonMinutes, r.lonSeconds, r.lonLetter};
            }
        } catch (const calc::Exception& e) {
            return std::vector<std::string>{"ERROR: " + calc::ErrorBoxText(e.message())};
        }
        return std::nullopt;
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::useCommaLocale();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > fuzz::kMaxInput)
        return -1;
    const unsigned control = data[0];
    const bool csv = (control & 4) != 0;
    static const std::size_t kPieces[] = {1, 2, 3, 7, 16, 64, 1000, fuzz::kMaxInput};
    const std::size_t piece = kPieces[(control >> 3) & 7];
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

    cli::BatchOptions options;
    options.format = fuzz::formatFromBits(control);
    options.csv = csv;
    cli::LineProcessor processor(options);
    const std::size_t maxLine = (control & 64) ? 64 : cli::BatchStream::kDefaultMaxLine;
    cli::BatchStream stream(processor, false, maxLine);
    std::string out;
    for (std::size_t at = 0; at < input.size(); at += piece)
        FUZZ_CHECK(stream.feed(input.substr(at, piece), out), "stopped without fail-fast");
    stream.finish(out);

    // Input lines: cut at '\n'; a last piece without one is a line too.
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < input.size();) {
        const std::size_t nl = input.find('\n', start);
        if (nl == std::string_view::npos) {
            lines.push_back(input.substr(start));
            break;
        }
        lines.push_back(input.substr(start, nl - start));
        start = nl + 1;
    }
    FUZZ_CHECK(out.empty() || out.back() == '\n', out);
    std::vector<std::string_view> outLines;
    for (std::size_t start = 0; start < out.size();) {
        const std::size_t nl = out.find('\n', start);
        outLines.push_back(std::string_view(out).substr(start, nl - start));
        start = nl + 1;
    }
    FUZZ_CHECK(outLines.size() == lines.size(), out);
    FUZZ_CHECK(processor.linesRead() == static_cast<long>(lines.size()), out);

    Library library{options.format, {}, "N"};
    bool anyFailed = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        const std::string_view got = outLines[i];
        if (line.size() > maxLine) {
            FUZZ_CHECK(got == "ERROR: line " + std::to_string(i + 1) + ": longer than 64 bytes; not read", got);
            anyFailed = true;
            continue;
        }
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos || line[0] == '#') {
            FUZZ_CHECK(got == line, got);
            continue;
        }
        const auto fields = fieldsOf(line, csv);
        const auto expected = fields ? library.answer(*fields) : std::nullopt;
        if (expected) {
            FUZZ_CHECK(got == joined(*expected, csv), got);
            anyFailed = anyFailed || expected->size() == 1;
        } else {
            const std::string prefix = "ERROR: line " + std::to_string(i + 1) + ": ";
            const std::string_view text = csv && !got.empty() && got[0] == '"' ? got.substr(1) : got;
            FUZZ_CHECK(text.substr(0, prefix.size()) == prefix, got);
            anyFailed = true;
        }
    }
    FUZZ_CHECK(stream.anyFailed() == anyFailed, out);
    return 0;
}
