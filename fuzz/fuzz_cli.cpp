// The command-line tool's line processor on any batch input.
//
// Input: a control byte (bits 0-1: decimal separator; bit 2: CSV; bits 3-5: the size
// of the pieces the bytes are fed in, 1 to 64 bytes or all at once; bit 6: records of
// more than 64 bytes are too long; bit 7: a header row, and in CSV ';' between
// fields), then the batch text, lines separated by '\n'.
//
// Checks: one output row per record (a line; in CSV the lines a quoted field holds
// together), each ended as its record's last line was (CRLF or LF); a byte-order mark
// at the start comes out in front; blank and comment lines come out as they went in;
// the header row takes the place of the first other line, which is answered after it
// when it is a command; a record that is a well-formed command gives exactly the
// library's texts for it (convert with the hemisphere letters the tool reads, offset,
// degrees), then its label, with the reference carried from line to line by direct
// library calls beside the tool; a failed calculation gives an ERROR line naming the
// record's first line and ending in the error box's text (control characters as
// \xHH); a record cut at the length limit or left open at the end of the input gives
// the ERROR line saying so; an offset after a failed conversion (or after a record
// that failed unread and may have been one) one naming that line; any other record
// gives an ERROR line naming its first line.
//
// Records, fields and commands are recognised here by a separate, simpler reading of
// the rules (character-by-character readers, plain loops for tabs and blanks); a
// convert pos line's position by the paste reader itself.
#include "oracle.h"

#if ZAVCALC_FUZZ_EXPAT
#include <expat.h>
#endif

#include "batch.h"
#include "formats.h"
#include "framing.h"
#include "json_reader.h"
#include "places/text.h"
#include "paste/pastedposition.h"
#include "zavcalc/degrees.h"
#include "zavcalc/errors.h"
#include "zavcalc/position.h"

#include <charconv>
#include <cmath>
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
    std::size_t end = line.size();
    while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t'))
        --end;
    if (line.substr(0, end).find('\t') != std::string_view::npos) {
        Field field;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\t') { fields.push_back(field); field = {}; field.at = i + 1; }
            else field.text += line[i];
        }
        fields.push_back(field);
        return fields;
    }
    Field field;
    for (std::size_t i = 0; i < end; ++i) {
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
    std::string letterField;         // a hemisphere text refused: the field's name
    std::string field;               // degrees: the field the library names
};

// A picker text the tool reads: the letters, lower case as capitals, and the blank
// items "" and " ". Nothing for any other text.
std::optional<std::string> letter(const std::string& text, char positive, char negative)
{
    if (text.empty() || text == " ")
        return text;
    if (text.size() == 1 && (text[0] == positive || text[0] == positive + ('a' - 'A')))
        return std::string(1, positive);
    if (text.size() == 1 && (text[0] == negative || text[0] == negative + ('a' - 'A')))
        return std::string(1, negative);
    return std::nullopt;
}

std::optional<calc::DistanceStyle> unitOf(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (text == "ft" || text == "feet" || text == "foot")
        return calc::DistanceStyle::feet;
    if (text == "m" || text == "metre" || text == "metres" || text == "meter" || text == "meters")
        return calc::DistanceStyle::metres;
    if (text == "nm" || text == "nmi")
        return calc::DistanceStyle::nauticalMiles;
    return std::nullopt;
}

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
        const std::optional<calc::DistanceStyle> unit = n > 1 ? unitOf(f[1]) : std::nullopt;
        const bool offset = (n == 4 || n == 5) && f[0] == "offset" && unit;
        const bool degrees = n == 3 && f[0] == "degrees";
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
                const std::optional<std::string> latH = letter(f[k++], 'N', 'S');
                e.lonDegrees = f[k++];
                e.lonMinutes = f[k++];
                if (dms) e.lonSeconds = f[k++];
                const std::optional<std::string> lonH = letter(f[k++], 'E', 'W');
                if (!latH || !lonH) {
                    x.failed = true;
                    x.letterField = !latH ? "latitude hemisphere" : "longitude hemisphere";
                    return x;
                }
                e.latHemisphere = *latH;
                e.lonHemisphere = *lonH;
                const calc::PositionResult r = calc::ConvertPosition(e, reference, format);
                latHemisphere = e.latHemisphere;
                failedConversion = 0;
                x.texts = {r.latitude, r.longitude};
                return x;
            }
            if (pos) {
                // The window's paste reader, then its Calculate.
                const std::optional<paste::PastedPosition> p = paste::ReadPastedPosition(*pasted, format.decimalSeparator);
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
            if (degrees) {
                try {
                    const calc::SimulatorDegrees r = calc::DegreesFromSimulator(f[1], f[2], format);
                    x.texts = {r.latDegrees, r.latMinutes, r.latSeconds, r.latLetter,
                               r.lonDegrees, r.lonMinutes, r.lonSeconds, r.lonLetter};
                } catch (const calc::EFieldError& e) {
                    x.failed = true;
                    x.field = e.field() == calc::SimulatorField::latitude ? "latitude" : "longitude";
                    x.error = calc::ErrorBoxText(e.message());
                }
                return x;
            }
            if (offset) {
                std::optional<std::string> latH = latHemisphere;
                if (n == 5 && !(latH = letter(f[4], 'N', 'S'))) {
                    x.failed = true;
                    x.letterField = "latitude hemisphere";
                    return x;
                }
                if (failedConversion != 0) {
                    x.failed = true;
                    x.heldBy = failedConversion;
                    return x;
                }
                const calc::OffsetResult r = calc::OffsetPosition({f[3], f[2], *unit, *latH}, reference, format);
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

// A number text as a double, whatever the C locale (the oracles set one).
double number(const std::string& text)
{
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

// A text's value with the run's separator, as a double: what a GIS reader makes of
// the coordinates next to it.
double valueOf(std::string text, const std::string& separator)
{
    const std::size_t at = text.find(separator);
    if (at != std::string::npos)
        text.replace(at, separator.size(), ".");
    return number(text);
}

// The GeoJSON of a run: strict JSON, a FeatureCollection without "crs", one Feature
// per record in line order, failures with a null geometry and their ERROR text, the
// others a Point [lon, lat] at their LAT and LON texts (or the degrees of a position).
void checkGeoJson(const std::string& doc, const std::string& separator, std::uint64_t successes,
                  std::uint64_t failures)
{
    jsontest::Reader reader;
    const std::optional<jsontest::Value> v = reader.read(doc);
    FUZZ_CHECK(v.has_value(), reader.error() + "\n" + doc);
    FUZZ_CHECK(v->find("crs") == nullptr, doc);
    FUZZ_CHECK(v->find("type") && v->find("type")->text == "FeatureCollection", doc);
    const jsontest::Value* features = v->find("features");
    FUZZ_CHECK(features && features->type == jsontest::Value::Type::array, doc);
    FUZZ_CHECK(features->items.size() == successes + failures, doc);
    std::uint64_t nulls = 0;
    double lastLine = 0;
    for (const jsontest::Value& f : features->items) {
        const jsontest::Value* geometry = f.find("geometry");
        const jsontest::Value* properties = f.find("properties");
        FUZZ_CHECK(geometry && properties && f.find("crs") == nullptr, doc);
        const jsontest::Value* line = properties->find("line");
        FUZZ_CHECK(line && line->type == jsontest::Value::Type::number, doc);
        FUZZ_CHECK(number(line->text) > lastLine, doc);
        lastLine = number(line->text);
        const jsontest::Value* error = properties->find("error");
        if (geometry->isNull()) {
            ++nulls;
            FUZZ_CHECK(error && error->text.rfind("ERROR: line " + line->text, 0) == 0, doc);
            continue;
        }
        FUZZ_CHECK(!error, doc);
        const jsontest::Value* coordinates = geometry->find("coordinates");
        FUZZ_CHECK(coordinates && coordinates->items.size() == 2, doc);
        const double lon = number(coordinates->items[0].text), lat = number(coordinates->items[1].text);
        const jsontest::Value* kind = properties->find("kind");
        FUZZ_CHECK(kind, doc);
        if (kind->text == "position") {
            FUZZ_CHECK(std::fabs(lat) <= 90 && std::fabs(lon) <= 180, doc);
            continue;
        }
        const double latText = valueOf(properties->find("LAT")->text, separator);
        double lonText = valueOf(properties->find("LON")->text, separator);
        if (lonText > 648000)
            lonText -= 1296000;
        if (std::fabs(latText) < 1e12 && std::fabs(lonText) < 1e12) {
            FUZZ_CHECK(std::fabs(lat * 3600 - latText) <= 1e-4 + 1e-12 * std::fabs(latText), doc);
            FUZZ_CHECK(std::fabs(lon * 3600 - lonText) <= 1e-4 + 1e-12 * std::fabs(lonText), doc);
        }
    }
    FUZZ_CHECK(nulls == failures, doc);
}

// The KML of a run: well-formed XML (expat, where the build has it), one Placemark
// per record that did not fail, the failures counted in the Document's description.
void checkKml(const std::string& doc, std::uint64_t successes, std::uint64_t failures)
{
    std::uint64_t placemarks = 0;
#if ZAVCALC_FUZZ_EXPAT
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &placemarks);
    XML_SetStartElementHandler(parser, [](void* data, const XML_Char* name, const XML_Char**) {
        if (std::string_view(name) == "Placemark")
            ++*static_cast<std::uint64_t*>(data);
    });
    const bool ok = XML_Parse(parser, doc.data(), static_cast<int>(doc.size()), 1) == XML_STATUS_OK;
    const std::string error = ok ? "" : XML_ErrorString(XML_GetErrorCode(parser));
    XML_ParserFree(parser);
    FUZZ_CHECK(ok, error + "\n" + doc);
#else
    for (std::size_t at = 0; (at = doc.find("<Placemark>", at)) != std::string::npos; ++at)
        ++placemarks;
#endif
    FUZZ_CHECK(placemarks == successes, doc);
    const std::uint64_t records = successes + failures;
    const std::string summary = std::to_string(records) + (records == 1 ? " record, " : " records, ") +
                                (failures == 0 ? "none failed." : std::to_string(failures) + " failed:\n");
    FUZZ_CHECK(doc.find("<description>" + summary) != std::string::npos, doc);
}

}  // namespace

FUZZ_TARGET(data, size)
{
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

    // Records: lines, in CSV joined while a quoted field is open, cut at the limit.
    struct Record {
        std::string_view text;     // without its last '\n'
        std::uint64_t first = 0;   // its first line
        std::uint64_t lines = 0;
        enum { read, cut, openAtEnd } kind = read;
        bool quoteOpen = false;    // cut: inside a quote at the limit
        std::uint64_t quoteLine = 0;
    };
    const std::string_view bom = "\xEF\xBB\xBF";
    const bool hasBom = input.substr(0, 3) == bom;
    std::vector<Record> records;
    std::uint64_t nextLine = 1;
    for (std::size_t start = 0; start < input.size();) {
        Record r;
        r.first = nextLine;
        std::size_t i = start;
        if (records.empty() && hasBom)
            i += 3;  // not part of the line, though it counts towards its length
        enum { fieldStart, plain, quoted, afterQuote, done } state = fieldStart;
        if (!csv || input[i == input.size() ? start : i] == '#')
            state = done;  // no quotes to follow
        std::uint64_t lines = 1;
        std::uint64_t opened = 0;
        std::size_t end = input.size();
        bool ended = false;
        for (; i < input.size(); ++i) {
            const char c = input[i];
            if (c == '\n' && state != quoted) {
                end = i;
                break;
            }
            if (i - start == maxLine) {
                r.kind = Record::cut;
                r.quoteOpen = state == quoted;
                r.quoteLine = opened;
                end = input.find('\n', i);
                r.lines = lines;
                r.text = input.substr(start, maxLine);
                nextLine += lines;
                start = end == std::string_view::npos ? input.size() : end + 1;
                ended = true;
                break;
            }
            if (c == '\n') {
                ++lines;
                continue;
            }
            switch (state) {
            case fieldStart:
                if (c == '"') { state = quoted; opened = r.first + lines - 1; }
                else if (c != delimiter) state = plain;
                break;
            case plain:
                if (c == delimiter) state = fieldStart;
                else if (c == '"') state = done;
                break;
            case quoted:
                if (c == '"') state = afterQuote;
                break;
            case afterQuote:
                if (c == '"') state = quoted;
                else if (c == delimiter) state = fieldStart;
                else state = done;
                break;
            case done:
                break;
            }
        }
        if (ended) {
            records.push_back(r);
            continue;
        }
        r.text = input.substr(start, end - start);
        if (end == input.size() && state == quoted) {
            r.kind = Record::openAtEnd;
            r.quoteLine = opened;
            if (!r.text.empty() && r.text.back() == '\n')
                --lines;
        }
        r.lines = lines;
        nextLine += lines;
        records.push_back(r);
        start = end == input.size() ? end : end + 1;
    }
    FUZZ_CHECK(out.empty() || out.back() == '\n', out);
    FUZZ_CHECK(processor.linesRead() + 1 == nextLine, out);

    std::string_view rest = out;
    if (!records.empty() && hasBom && records[0].kind != Record::cut) {
        FUZZ_CHECK(rest.substr(0, 3) == bom, out);
        rest.remove_prefix(3);
        records[0].text.remove_prefix(3);
    }
    // The next output row: up to its '\n', in CSV one outside quotes.
    const auto nextRow = [&](bool verbatim) {
        FUZZ_CHECK(!rest.empty(), out);
        std::size_t i = 0;
        bool inQuotes = false;
        for (; i < rest.size(); ++i) {
            if (csv && !verbatim && rest[i] == '"')
                inQuotes = !inQuotes;
            else if (rest[i] == '\n' && !inQuotes)
                break;
        }
        FUZZ_CHECK(i < rest.size(), out);
        const std::string_view row = rest.substr(0, i);
        rest.remove_prefix(i + 1);
        return row;
    };
    const auto mayBeConversion = [&](std::string_view text) {
        std::string first;
        for (const char c : text) {
            if (c == '"') continue;
            if (csv ? c == delimiter : (c == ' ' || c == '\t')) break;
            first += c;
            if (first.size() == 7) break;
        }
        return first == "convert";
    };
    const auto lines = [](std::uint64_t n) { return std::to_string(n) + (n == 1 ? " line" : " lines"); };

    Library library{options.format, {}, "N", 0};
    bool anyFailed = false;
    std::uint64_t failures = 0, successes = 0;  // records, for the other formats
    bool headerPending = options.header;
    const std::size_t labelColumn = 10;  // with a header: LAT ... LONH, then LABEL
    const std::string headerRow = joined({"LAT", "LON", "LATD", "LATM", "LATS", "LATH", "LOND", "LONM", "LONS", "LONH",
                                          "LABEL"}, true, csv ? delimiter : '\t');
    for (const Record& record : records) {
        const std::string where = "ERROR: line " + std::to_string(record.first);
        if (record.kind != Record::read) {
            std::string problem;
            if (record.kind == Record::openAtEnd)
                problem = "a quoted CSV field opened on line " + std::to_string(record.quoteLine) +
                          " is not closed before the end of the input (" + lines(record.lines) + ")";
            else if (record.quoteOpen)
                problem = "a quoted CSV field opened on line " + std::to_string(record.quoteLine) +
                          " is not closed within 64 bytes (" + lines(record.lines) + "); not read";
            else
                problem = "longer than 64 bytes" + (record.lines > 1 ? " (" + lines(record.lines) + ")" : "") +
                          "; not read";
            // One cell in CSV, quoted where it holds the delimiter (';' holds).
            const std::string_view got = nextRow(false);
            FUZZ_CHECK(got == joined({where + ": " + problem}, csv, delimiter), got);
            std::string_view text = record.text;
            if (&record == &records.front() && hasBom)
                text.remove_prefix(3);
            if (mayBeConversion(text))
                library.failedConversion = record.first;
            headerPending = false;
            anyFailed = true;
            ++failures;
            continue;
        }
        std::string_view line = record.text;
        // Each row ends as its record's last line.
        const bool crlf = !line.empty() && line.back() == '\r';
        if (crlf)
            line.remove_suffix(1);
        const bool blankOrComment = line.find_first_not_of(" \t") == std::string_view::npos || line[0] == '#';
        std::string_view got = nextRow(blankOrComment);
        if (crlf) {
            FUZZ_CHECK(!got.empty() && got.back() == '\r', got);
            got.remove_suffix(1);
        }
        if (blankOrComment) {
            FUZZ_CHECK(got == line, got);
            continue;
        }
        auto fields = fieldsOf(line, csv, delimiter);
        if (fields && csv) {
            bool empty = true;
            for (const Field& f : *fields)
                empty = empty && f.text.empty() && !f.quoted;
            if (empty) {
                FUZZ_CHECK(got == line, got);  // a row of empty cells
                continue;
            }
        }
        if (headerPending) {
            headerPending = false;
            const std::string first = fields ? (*fields)[0].text : std::string();
            if (!fields || (first != "convert" && first != "offset" && first != "degrees")) {
                FUZZ_CHECK(got == headerRow, got);
                continue;
            }
            // A file without a header: the header row, then the command's own.
            FUZZ_CHECK(got == headerRow, got);
            got = nextRow(false);
            if (crlf) {
                FUZZ_CHECK(!got.empty() && got.back() == '\r', got);
                got.remove_suffix(1);
            }
        }
        if (!fields) {
            const std::string text = csv ? unquoted(got) : std::string(got);
            FUZZ_CHECK(text.rfind(where + ": ", 0) == 0, got);
            if (mayBeConversion(line))
                library.failedConversion = record.first;
            anyFailed = true;
            ++failures;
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
        const auto expected = library.answer(command, record.first, pasted);
        if (expected && !expected->failed) {
            std::vector<std::string> texts = expected->texts;
            if (options.header && texts.size() == 8) {
                // degrees under the header's LATD ... LONH
                texts.insert(texts.begin(), 2, std::string());
            }
            FUZZ_CHECK(got == joined(texts, csv, delimiter), got);
            ++successes;
            continue;
        }
        anyFailed = true;
            ++failures;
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
        if (!expected->letterField.empty()) {
            FUZZ_CHECK(text.rfind(where + ", " + expected->letterField + ": '", 0) == 0, got);
            continue;
        }
        const std::string box = escaped(expected->error);
        if (!expected->field.empty())
            FUZZ_CHECK(text.rfind(where + ", " + expected->field + ": " + box, 0) == 0, got);
        const std::size_t at = text.find(": " + box);
        FUZZ_CHECK(at != std::string::npos, got);
        const std::string after = text.substr(at + 2 + box.size());
        FUZZ_CHECK(after.empty() || after.rfind(" (the decimal separator is '", 0) == 0, got);
    }
    FUZZ_CHECK(rest.empty(), out);
    FUZZ_CHECK(stream.anyFailed() == anyFailed, out);

    // The same input as GeoJSON and KML: a whole document whatever the bytes, valid
    // UTF-8, a Feature per record (a failed one without geometry, the others at their
    // printed texts), a Placemark per record that did not fail.
    for (const cli::Format format : {cli::Format::geojson, cli::Format::kml}) {
        cli::LineProcessor p(options);
        p.keepRecords(true);
        p.writeLines(false);
        cli::BatchStream s(p, false, maxLine);
        cli::RecordFormat writer(format, options.format.decimalSeparator, "fuzz \"<&>\" \x01\xFF");
        s.setFormat(&writer);
        std::string doc;
        writer.begin(doc);
        for (std::size_t at = 0; at < input.size(); at += piece)
            s.feed(input.substr(at, piece), doc);
        s.finish(doc);
        writer.end(doc);
        FUZZ_CHECK(s.anyFailed() == anyFailed, doc);
        FUZZ_CHECK(places::IsValidUtf8(doc), doc);
        if (format == cli::Format::geojson)
            checkGeoJson(doc, options.format.decimalSeparator, successes, failures);
        else
            checkKml(doc, successes, failures);
    }
    return 0;
}
