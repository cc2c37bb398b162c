// The command-line tool's line processor on any batch input.
//
// Input: a control byte (bits 0-1: decimal separator; bit 2: CSV; bits 3-5: the size
// of the pieces the bytes are fed in, 1 to 64 bytes or all at once; bit 6: lines of
// more than 64 bytes are too long; bit 7: a header row, and in CSV ';' between
// fields), then the batch text, lines separated by '\n'.
//
// Checks: one output line per input line, each ended as its input line was (CRLF or
// LF); a byte-order mark at the start comes out in front; blank and comment lines
// come out as they went in; a line that is a well-formed command gives exactly the
// library's texts for it, then its label, with the reference carried from line to
// line by direct library calls beside the tool; a failed calculation gives an ERROR
// line naming the line and ending in the error box's text (control characters as
// \xHH), an offset after a failed conversion one naming that conversion's line; any
// other line (a line too long included) gives an ERROR line naming its line number.
//
// Fields and commands are recognised here by a separate, simpler reading of the rules
// (a character-by-character CSV reader, plain loops for tabs and blanks); a convert pos
// line's position by the paste reader itself.
#include "oracle.h"

#include "batch.h"
#include "pastedposition.h"
#include "zavcalc/errors.h"
#include "zavcalc/position.h"

#include <optional>

namespace {

struct Field {
    std::string text;
    bool quoted = false;  // CSV: written in quotes
    std::size_t at = 0;   // tab/blank lines: where it starts in the line
};

// The fields of a line by the tool's rules, or nothing for malformed CSV.
std::optional<std::vector<Field>> fieldsOf(std::string_view line, bool csv, char delimiter)
{
    std::vector<Field> fields;
    if (csv) {
        enum { start, plain, quoted, quoteInQuoted } state = start;
        Field field;
        for (const char c : line) {
            switch (state) {
            case start:
                if (c == '"') { state = quoted; field.quoted = true; break; }
                state = plain;
                [[fallthrough]];
            case plain:
                if (c == delimiter) { fields.push_back(field); field = {}; state = start; }
                else if (c == '"') return std::nullopt;
                else field.text += c;
                break;
            case quoted:
                if (c == '"') state = quoteInQuoted;
                else field.text += c;
                break;
            case quoteInQuoted:
                if (c == '"') { field.text += '"'; state = quoted; }
                else if (c == delimiter) { fields.push_back(field); field = {}; state = start; }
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
        Field field;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\t') { fields.push_back(field); field = {}; field.at = i + 1; }
            else field.text += line[i];
        }
        fields.push_back(field);
        return fields;
    }
    Field field;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != ' ') {
            if (field.text.empty())
                field.at = i;
            field.text += line[i];
            continue;
        }
        if (!field.text.empty()) fields.push_back(field);
        field = {};
    }
    if (!field.text.empty())
        fields.push_back(field);
    return fields;
}

std::string csvField(const std::string& text, char delimiter)
{
    const char special[] = {delimiter, '"', '\r', '\n', 0};
    if (text.find_first_of(special) == std::string::npos)
        return text;
    std::string q = "\"";
    for (const char c : text) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

std::string joined(const std::vector<std::string>& texts, bool csv, char delimiter)
{
    std::string line;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i) line += csv ? delimiter : '\t';
        line += csv ? csvField(texts[i], delimiter) : texts[i];
    }
    return line;
}

// A CSV cell's text.
std::string unquoted(std::string_view cell)
{
    if (cell.size() < 2 || cell.front() != '"' || cell.back() != '"')
        return std::string(cell);
    std::string text;
    for (std::size_t i = 1; i + 1 < cell.size(); ++i) {
        text += cell[i];
        if (cell[i] == '"')
            ++i;
    }
    return text;
}

std::string escaped(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool c1 = c == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80;
        if (c < 0x20 || c == 0x7F || c1) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
            if (c1) {
                std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(text[++i]));
                out += hex;
            }
        } else {
            out += text[i];
        }
    }
    return out;
}

// What the library says for a line.
struct Expected {
    std::vector<std::string> texts;  // a result's texts
    bool failed = false;
    std::string error;               // the error box's text
    std::uint64_t heldBy = 0;        // an offset refused after the conversion on this line
};

// The library beside the tool, with the state the tool must keep.
struct Library {
    calc::NumberFormat format;
    calc::ReferencePosition reference;
    std::string latHemisphere = "N";
    std::uint64_t failedConversion = 0;

    // The answer to a well-formed command; nothing for any other line. A convert line
    // of any kind that is not answered here fails, and so do the offsets after it.
    // `pasted` is the text of a convert pos line, when it has one.
    std::optional<Expected> answer(const std::vector<std::string>& f, std::uint64_t line,
                                   const std::optional<std::string>& pasted)
    {
        const std::size_t n = f.size();
        const bool dms = n == 10 && f[0] == "convert" && f[1] == "dms";
        const bool dm = n == 8 && f[0] == "convert" && f[1] == "dm";
        const bool pos = n >= 3 && f[0] == "convert" && f[1] == "pos" && pasted;
        const bool offset = (n == 4 || n == 5) && f[0] == "offset" && (f[1] == "ft" || f[1] == "m" || f[1] == "nm");
        if (n > 0 && f[0] == "convert")
            failedConversion = line;
        Expected x;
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
                failedConversion = 0;
                x.texts = {r.latitude, r.longitude};
                return x;
            }
            if (pos) {
                // The window's paste reader, then its Calculate.
                const std::optional<PastedPosition> p = ReadPastedPosition(*pasted, format.decimalSeparator);
                if (!p)
                    return std::nullopt;
                const calc::PositionEntry e{p->style,      p->latDegrees, p->latMinutes, p->latSeconds,
                                            p->lonDegrees, p->lonMinutes, p->lonSeconds, p->latHemisphere,
                                            p->lonHemisphere};
                const calc::PositionResult r = calc::ConvertPosition(e, reference, format);
                latHemisphere = e.latHemisphere;
                failedConversion = 0;
                x.texts = {r.latitude, r.longitude};
                return x;
            }
            if (offset) {
                if (failedConversion != 0) {
                    x.failed = true;
                    x.heldBy = failedConversion;
                    return x;
                }
                const calc::DistanceStyle unit = f[1] == "ft"  ? calc::DistanceStyle::feet
                                                 : f[1] == "m" ? calc::DistanceStyle::metres
                                                               : calc::DistanceStyle::nauticalMiles;
                const calc::OffsetResult r =
                    calc::OffsetPosition({f[3], f[2], unit, n == 5 ? f[4] : latHemisphere}, reference, format);
                x.texts = {r.latitude,  r.longitude,  r.latDegrees, r.latMinutes, r.latSeconds,
                           r.latLetter, r.lonDegrees, r.lonMinutes, r.lonSeconds, r.lonLetter};
                return x;
            }
        } catch (const calc::Exception& e) {
            x.failed = true;
            x.error = calc::ErrorBoxText(e.message());
            return x;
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
    options.header = (control & 128) != 0;
    options.delimiter = csv && options.header ? ';' : ',';
    const char delimiter = options.delimiter;
    cli::LineProcessor processor(options);
    const std::size_t maxLine = (control & 64) ? 64 : cli::BatchStream::kDefaultMaxLine;
    cli::BatchStream stream(processor, false, maxLine);
    std::string out;
    for (std::size_t at = 0; at < input.size(); at += piece)
        FUZZ_CHECK(stream.feed(input.substr(at, piece), out) == cli::BatchStream::State::running,
                   "stopped without fail-fast");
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
    // A byte-order mark in front of the first line (one too long to read aside) comes
    // out in front.
    std::vector<bool> tooLong;
    for (const std::string_view line : lines)
        tooLong.push_back(line.size() > maxLine);
    const std::string_view bom = "\xEF\xBB\xBF";
    std::string_view rest = out;
    if (!lines.empty() && !tooLong[0] && lines[0].substr(0, 3) == bom) {
        FUZZ_CHECK(rest.substr(0, 3) == bom, out);
        rest.remove_prefix(3);
        lines[0].remove_prefix(3);
    }
    std::vector<std::string_view> outLines;
    for (std::size_t start = 0; start < rest.size();) {
        const std::size_t nl = rest.find('\n', start);
        outLines.push_back(rest.substr(start, nl - start));
        start = nl + 1;
    }
    FUZZ_CHECK(outLines.size() == lines.size(), out);
    FUZZ_CHECK(processor.linesRead() == lines.size(), out);

    Library library{options.format, {}, "N", 0};
    bool anyFailed = false;
    const std::size_t labelColumn = 10;  // with a header: LAT ... LONH, then LABEL
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::uint64_t number = i + 1;
        const std::string where = "ERROR: line " + std::to_string(number);
        std::string_view line = lines[i];
        std::string_view got = outLines[i];
        if (tooLong[i]) {
            // One cell in CSV, quoted where it holds the delimiter (';' holds).
            FUZZ_CHECK(got == joined({where + ": longer than 64 bytes; not read"}, csv, delimiter), got);
            anyFailed = true;
            continue;
        }
        // Each line ends as it came.
        const bool crlf = !line.empty() && line.back() == '\r';
        if (crlf) {
            line.remove_suffix(1);
            FUZZ_CHECK(!got.empty() && got.back() == '\r', got);
            got.remove_suffix(1);
        }
        if (options.header && i == 0) {
            FUZZ_CHECK(got == joined({"LAT", "LON", "LATD", "LATM", "LATS", "LATH", "LOND", "LONM", "LONS", "LONH",
                                      "LABEL"}, true, csv ? delimiter : '\t'),
                       got);
            continue;
        }
        if (line.find_first_not_of(" \t") == std::string_view::npos || line[0] == '#') {
            FUZZ_CHECK(got == line, got);
            continue;
        }
        auto fields = fieldsOf(line, csv, delimiter);
        if (!fields) {
            const std::string text = csv ? unquoted(got) : std::string(got);
            FUZZ_CHECK(text.rfind(where + ": ", 0) == 0, got);
            anyFailed = true;
            continue;
        }
        // The label: the first field after the command word starting with '#', on.
        std::size_t labelAt = 1;
        while (labelAt < fields->size() && (*fields)[labelAt].text.rfind('#', 0) != 0)
            ++labelAt;
        std::string label;  // what the output line ends with, its delimiter included
        if (labelAt < fields->size()) {
            if (csv) {
                std::size_t end = fields->size();
                while (end > labelAt && (*fields)[end - 1].text.empty() && !(*fields)[end - 1].quoted)
                    --end;
                for (std::size_t k = labelAt; k < end; ++k)
                    label += delimiter + csvField((*fields)[k].text, delimiter);
            } else {
                label = "\t" + std::string(line.substr((*fields)[labelAt].at));
            }
        }
        std::vector<std::string> command;
        for (std::size_t k = 0; k < labelAt; ++k)
            command.push_back((*fields)[k].text);
        if (csv) {
            // Padding: empty unquoted cells at the end of the command.
            std::size_t end = labelAt;
            while (end > 0 && (*fields)[end - 1].text.empty() && !(*fields)[end - 1].quoted)
                --end;
            if (end == 0 && labelAt == fields->size()) {
                FUZZ_CHECK(got == line, got);  // a row of empty cells
                continue;
            }
            command.resize(std::max<std::size_t>(end, 1));
        }
        const char d = csv ? delimiter : '\t';
        if (!label.empty()) {
            FUZZ_CHECK(got.size() >= label.size() && got.substr(got.size() - label.size()) == label, got);
            got.remove_suffix(label.size());
            if (options.header) {
                // Empty cells up to the header's label column.
                std::size_t pads = 0;
                while (pads < got.size() && got[got.size() - 1 - pads] == d)
                    ++pads;
                got.remove_suffix(pads);
                std::size_t cells = 1;
                for (const char c : got)
                    cells += c == d;
                FUZZ_CHECK(cells + pads == labelColumn || (got.find('"') != std::string_view::npos), got);
            }
        }
        // convert pos: the rest of the line before the label, as written; in CSV the
        // one cell after "pos".
        std::optional<std::string> pasted;
        if (command.size() >= 3 && command[0] == "convert" && command[1] == "pos") {
            if (!csv) {
                const std::size_t end = labelAt < fields->size() ? (*fields)[labelAt].at : line.size();
                pasted = std::string(line.substr((*fields)[2].at, end - (*fields)[2].at));
            } else if (command.size() == 3) {
                pasted = command[2];
            }
        }
        const auto expected = library.answer(command, number, pasted);
        if (expected && !expected->failed) {
            FUZZ_CHECK(got == joined(expected->texts, csv, delimiter), got);
            continue;
        }
        anyFailed = true;
        const std::string text = csv ? unquoted(got) : std::string(got);
        FUZZ_CHECK(text.rfind(where, 0) == 0, got);
        if (!expected)
            continue;
        if (expected->heldBy != 0) {
            FUZZ_CHECK(text == where + ": the conversion on line " + std::to_string(expected->heldBy) +
                                   " failed, so there is no reference for this offset",
                       got);
            continue;
        }
        const std::string box = escaped(expected->error);
        const std::size_t at = text.find(": " + box);
        FUZZ_CHECK(at != std::string::npos, got);
        const std::string after = text.substr(at + 2 + box.size());
        FUZZ_CHECK(after.empty() || after.rfind(" (the decimal separator is '", 0) == 0, got);
    }
    FUZZ_CHECK(stream.anyFailed() == anyFailed, out);
    return 0;
}
