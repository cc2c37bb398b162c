// The commands and the reference they carry from line to line.
#include "batch.h"

#include "diagnosis.h"
#include "output.h"
#include "paste/pastedposition.h"
#include "zavcalc/degrees.h"
#include "zavcalc/errors.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace cli {

namespace {

constexpr std::string_view kError = "ERROR: ";
constexpr std::string_view kExpectedCommands = "expected convert, offset or degrees";

// The fields in the order the library reads them (position.h), with their names in
// error lines.
constexpr std::string calc::PositionEntry::* kPositionOrder[] = {
    &calc::PositionEntry::latDegrees, &calc::PositionEntry::lonDegrees, &calc::PositionEntry::latMinutes,
    &calc::PositionEntry::lonMinutes, &calc::PositionEntry::latSeconds, &calc::PositionEntry::lonSeconds,
};
constexpr const char* kPositionNames[] = {
    "latitude degrees", "longitude degrees", "latitude minutes",
    "longitude minutes", "latitude seconds", "longitude seconds",
};
constexpr std::string calc::OffsetEntry::* kOffsetOrder[] = {&calc::OffsetEntry::distance, &calc::OffsetEntry::bearing};
constexpr const char* kOffsetNames[] = {"distance", "bearing"};

bool isCommandWord(std::string_view word)
{
    return word == "convert" || word == "offset" || word == "degrees";
}

// A hemisphere text as the tool reads it: `positive` or `negative`, either in lower
// case, or one of the pickers' blank items, "" and " ", which the library reads as
// the window does. Nothing for any other text.
std::optional<std::string_view> hemisphere(std::string_view text, std::string_view positive,
                                           std::string_view negative)
{
    if (text.empty() || text == " ")
        return text;
    if (text.size() != 1)
        return std::nullopt;
    const char upper = text[0] >= 'a' && text[0] <= 'z' ? static_cast<char>(text[0] - 'a' + 'A') : text[0];
    if (upper == positive[0])
        return positive;
    if (upper == negative[0])
        return negative;
    return std::nullopt;
}

// A field's text into an entry's string, reused from line to line: within its
// capacity, no more than a copy (assign() first checks whether the two overlap,
// which a field of the line and the entry never do).
void setText(std::string& to, std::string_view text)
{
    to.clear();
    to.append(text);
}

// The distance unit a field names, in any case: ft, feet, foot, m, metre(s),
// meter(s), nm, nmi.
calc::DistanceStyle unitNamed(std::string_view text)
{
    if (text.size() > 6)
        return calc::DistanceStyle::none;
    char folded[6];
    for (std::size_t i = 0; i < text.size(); ++i)
        folded[i] = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    const std::string_view lower(folded, text.size());
    if (lower == "ft" || lower == "feet" || lower == "foot")
        return calc::DistanceStyle::feet;
    if (lower == "m" || lower == "metre" || lower == "metres" || lower == "meter" || lower == "meters")
        return calc::DistanceStyle::metres;
    if (lower == "nm" || lower == "nmi")
        return calc::DistanceStyle::nauticalMiles;
    return calc::DistanceStyle::none;
}

}  // namespace

LineProcessor::LineProcessor(BatchOptions options) : options_(std::move(options)), headerPending_(options_.header)
{
    split_.fields.reserve(16);
    split_.label.reserve(4);
}

void LineProcessor::setReference(const calc::ReferencePosition& reference, std::string_view latHemisphere)
{
    reference_ = reference;
    latHemisphere_.assign(latHemisphere);
    failedConversion_ = 0;
    referenceLine_ = 0;
}

LineResult LineProcessor::process(std::string_view line)
{
    LineResult r;
    r.status = process(line, r.text);
    if (r.failed())
        r.errorBoxText = errorBoxText_;
    return r;
}

LineResult LineProcessor::processFields(std::span<const std::string_view> fields)
{
    LineResult r;
    r.status = processFields(fields, r.text);
    if (r.failed())
        r.errorBoxText = errorBoxText_;
    return r;
}

void LineProcessor::startRecord(std::uint64_t lines)
{
    line_ = next_;
    next_ += lines;
    errorBoxText_.clear();
    cells_ = 0;
    recorded_ = false;
    if (keep_) {
        record_.clear();
        record_.line = line_;
    }
}

LineStatus LineProcessor::process(std::string_view line, std::string& out)
{
    startRecord(line.find('\n') == std::string_view::npos
                    ? 1
                    : 1 + static_cast<std::uint64_t>(std::count(line.begin(), line.end(), '\n')));
    const bool crlf = !line.empty() && line.back() == '\r';
    if (crlf)
        line.remove_suffix(1);
    if (IsBlankLine(line) || line.front() == '#') {
        out.append(line);
        return LineStatus::ok;
    }

    std::string problem;
    bool wellFormed = true;
    if (options_.csv) {
        const CsvSplitter::Result split = csv_.split(line, options_.delimiter, split_, problem);
        if (split == CsvSplitter::Result::blank) {
            out.append(line);  // a row of empty cells is a blank line
            return LineStatus::ok;
        }
        wellFormed = split == CsvSplitter::Result::ok;
    } else {
        SplitText(line, split_);
    }
    if (headerPending_) {
        // The first line that is neither blank nor a comment: the header row's place.
        // A command there means a file without a header: it is answered after it.
        headerPending_ = false;
        writeHeader(out);
        if (!wellFormed || !isCommandWord(split_.fields.front()))
            return LineStatus::ok;
        out += crlf ? "\r\n" : "\n";
    }
    recorded_ = keep_;
    if (!wellFormed) {
        if (mayBeConversion(line))
            failedConversion_ = line_;
        return invalid(out, problem);
    }
    return runLabelled(split_, out);
}

LineStatus LineProcessor::processFields(std::span<const std::string_view> fields, std::string& out)
{
    startRecord(1);
    recorded_ = keep_;
    split_.clear();
    SetFields(fields, split_);
    return runLabelled(split_, out);
}

void LineProcessor::reject(std::string_view problem, std::uint64_t lines, std::string_view start, std::string& out)
{
    startRecord(lines);
    recorded_ = keep_;
    headerPending_ = false;
    if (mayBeConversion(start))
        failedConversion_ = line_;
    invalid(out, problem);
}

// Whether a record that could not be read may be a conversion: its first field, its
// quotes left out, starts with "convert". Then the offsets after it must not start
// from an older reference.
bool LineProcessor::mayBeConversion(std::string_view record) const
{
    std::string first;
    for (const char c : record) {
        if (c == '"')
            continue;
        if (options_.csv ? c == options_.delimiter : (c == ' ' || c == '\t'))
            break;
        first += c;
        if (first.size() == 7)
            break;
    }
    return first == "convert";
}

void LineProcessor::writeHeader(std::string& out) const
{
    AppendHeader(out, delimiter(), options_.compare != Compare::none);
}

// The command, then its label copied to the end of the output line: as written when
// the line gave it (tab and blank lines), else as cells (CSV) or joined by blanks
// (the program's arguments).
LineStatus LineProcessor::runLabelled(const Line& line, std::string& out)
{
    cells_ = 0;
    const LineStatus status = run(line, out);
    if (line.label.empty())
        return status;
    if (keep_)
        keepLabel(line);
    if (!lines_)
        return status;

    const char d = delimiter();
    if (options_.header) {
        // Every label in the header's last column.
        for (const std::size_t columns = ColumnsBeforeLabel(options_.compare != Compare::none); cells_ < columns;
             ++cells_)
            out += d;
    }
    out += d;
    if (!line.raw.empty()) {
        out.append(line.raw.substr(static_cast<std::size_t>(line.label.front().data() - line.raw.data())));
    } else if (options_.csv) {
        for (std::size_t i = 0; i < line.label.size(); ++i) {
            if (i > 0)
                out += d;
            writeField(out, line.label[i]);
        }
    } else {
        for (std::size_t i = 0; i < line.label.size(); ++i) {
            if (i > 0)
                out += ' ';
            out.append(line.label[i]);
        }
    }
    return status;
}

// The label's text for the record: without its '#' and the blanks around it, the
// CSV cells or arguments joined by a blank.
void LineProcessor::keepLabel(const Line& line)
{
    std::string& label = record_.label;
    if (!line.raw.empty()) {
        label.assign(line.raw.substr(static_cast<std::size_t>(line.label.front().data() - line.raw.data())));
    } else {
        for (std::size_t i = 0; i < line.label.size(); ++i) {
            if (i > 0)
                label += ' ';
            label.append(line.label[i]);
        }
    }
    const std::size_t first = label.find_first_not_of(" \t", 1);
    const std::size_t last = label.find_last_not_of(" \t");
    label = first == std::string::npos || last < first ? std::string() : label.substr(first, last + 1 - first);
}

void LineProcessor::writeField(std::string& out, std::string_view text) const
{
    if (options_.csv)
        AppendCsvField(out, text, options_.delimiter);
    else
        out.append(text);
}

void LineProcessor::writeFields(std::string& out, std::initializer_list<const std::string*> texts)
{
    if (!lines_) {
        cells_ += texts.size();
        return;
    }
    if (cells_ > 0)
        out += delimiter();
    cells_ += texts.size();
    if (!options_.csv) {
        AppendJoined(out, texts, '\t');
        return;
    }
    bool first = true;
    for (const std::string* t : texts) {
        if (!first)
            out += options_.delimiter;
        first = false;
        writeField(out, *t);
    }
}

LineStatus LineProcessor::invalid(std::string& out, std::string_view problem)
{
    return error(out, {}, problem);
}

// "ERROR: line N: TEXT" or "ERROR: line N, FIELD: TEXT", one cell, control characters
// escaped.
LineStatus LineProcessor::error(std::string& out, std::string_view field, std::string_view text)
{
    std::string line(kError);
    line += "line ";
    line += std::to_string(line_);
    if (!field.empty()) {
        line += ", ";
        line.append(field);
    }
    line += ": ";
    line += EscapeControls(text);
    writeField(out, line);
    cells_ = 1;
    if (keep_) {
        record_.failed = true;
        record_.error = std::move(line);
    }
    return LineStatus::failed;
}

// A failed calculation shows what the window's error box would, after the line and
// the field at fault.
LineStatus LineProcessor::calculationFailed(std::string& out, const std::exception& failure, std::string_view field,
                                            bool otherSeparator)
{
    errorBoxText_ = calc::ErrorBoxText(failure);
    if (!otherSeparator)
        return error(out, field, errorBoxText_);
    const std::string& separator = options_.format.decimalSeparator;
    return error(out, field,
                 errorBoxText_ + " (the decimal separator is '" + separator + "', not '" +
                     (separator == "." ? "," : ".") + "')");
}

// A failed calculation of an entry's fields: the field at fault named, where one is,
// and a note when it holds the other decimal separator. `order` is the fields in the
// library's reading order, `names` their names, `call` the calculation again.
template <class Entry, class Call>
LineStatus LineProcessor::entryFailed(std::string& out, const std::exception& failure, const Entry& entry,
                                      std::type_identity_t<std::span<std::string Entry::* const>> order,
                                      std::span<const char* const> names, Call&& call)
{
    const int i = FaultyField(entry, order, failure, call);
    if (i < 0)
        return calculationFailed(out, failure, {}, false);
    const std::string& separator = options_.format.decimalSeparator;
    const bool other = dynamic_cast<const calc::EConvertError*>(&failure) &&
                       OtherSeparatorAt(entry, order, static_cast<std::size_t>(i), separator == "." ? "," : ".",
                                        separator, call);
    return calculationFailed(out, failure, names[static_cast<std::size_t>(i)], other);
}

LineStatus LineProcessor::run(const Line& line, std::string& out)
{
    const std::span<const std::string_view> fields = line.fields;
    const std::string_view command = fields.empty() ? std::string_view() : fields[0];
    if (keep_)
        record_.kind = command == "convert"   ? places::Kind::reference
                       : command == "offset"  ? places::Kind::offset
                       : command == "degrees" ? places::Kind::position
                                              : places::Kind::unknown;
    if (command == "convert") {
        const LineStatus status = convert(line, out);
        failedConversion_ = status == LineStatus::failed ? line_ : 0;
        return status;
    }
    if (command == "offset")
        return offset(line, out);
    if (command == "degrees")
        return degrees(line, out);
    if (fields.empty())
        return invalid(out, "no command (" + std::string(kExpectedCommands) + ")");
    return invalid(out, "unknown command " + Quoted(command) + " (" + std::string(kExpectedCommands) +
                            DelimiterHint(command, options_.csv, options_.delimiter) + ")");
}

// convert dms|dm and the position's fields: sets the reference and the latitude
// letter for the offsets after it when it succeeds.
LineStatus LineProcessor::convert(const Line& line, std::string& out)
{
    const std::span<const std::string_view> fields = line.fields;
    const std::size_t n = fields.size();
    const std::string_view style = n > 1 ? fields[1] : std::string_view();
    calc::PositionEntry& e = position_;
    std::string_view latH, lonH;
    if (style == "dms") {
        if (n != 10)
            return invalid(out, "convert dms takes 8 fields (LATD LATM LATS LATH LOND LONM LONS LONH), not " +
                                    std::to_string(n - 2) + ExtraFieldHint(fields, 10));
        e.style = calc::DegreesStyle::ddmmss;
        e.latDegrees.assign(fields[2]);
        e.latMinutes.assign(fields[3]);
        e.latSeconds.assign(fields[4]);
        latH = fields[5];
        e.lonDegrees.assign(fields[6]);
        e.lonMinutes.assign(fields[7]);
        e.lonSeconds.assign(fields[8]);
        lonH = fields[9];
    } else if (style == "dm") {
        if (n != 8)
            return invalid(out, "convert dm takes 6 fields (LATD LATM LATH LOND LONM LONH), not " +
                                    std::to_string(n - 2) + ExtraFieldHint(fields, 8));
        e.style = calc::DegreesStyle::ddmmmm;
        e.latDegrees.assign(fields[2]);
        e.latMinutes.assign(fields[3]);
        e.latSeconds.clear();
        latH = fields[4];
        e.lonDegrees.assign(fields[5]);
        e.lonMinutes.assign(fields[6]);
        e.lonSeconds.clear();
        lonH = fields[7];
    } else if (style == "pos") {
        return convertPasted(line, out);
    } else if (n < 2) {
        return invalid(out, "convert needs a style, dms, dm or pos, and its fields");
    } else {
        return invalid(out, "unknown degrees style " + Quoted(style) + " (expected dms, dm or pos)");
    }
    const std::optional<std::string_view> lat = hemisphere(latH, "N", "S");
    if (!lat)
        return error(out, "latitude hemisphere", Quoted(latH) + " is not a latitude hemisphere (N or S)");
    const std::optional<std::string_view> lon = hemisphere(lonH, "E", "W");
    if (!lon)
        return error(out, "longitude hemisphere", Quoted(lonH) + " is not a longitude hemisphere (E or W)");
    e.latHemisphere.assign(*lat);
    e.lonHemisphere.assign(*lon);
    return convertEntry(out);
}

// convert pos TEXT...: the rest of the line as written (in CSV the one cell after
// "pos"; of the program's arguments, those after it joined by blanks) read as the
// window reads a pasted position, in the style the paste chooses.
LineStatus LineProcessor::convertPasted(const Line& line, std::string& out)
{
    const std::span<const std::string_view> fields = line.fields;
    const std::size_t n = fields.size();
    if (n < 3)
        return invalid(out, "convert pos needs a position after it");
    std::string text;
    if (!line.raw.empty()) {
        const auto from = static_cast<std::size_t>(fields[2].data() - line.raw.data());
        const std::size_t to = line.label.empty()
                                   ? line.raw.size()
                                   : static_cast<std::size_t>(line.label.front().data() - line.raw.data());
        text.assign(line.raw.substr(from, to - from));
    } else if (options_.csv) {
        if (n != 3)
            return invalid(out, "convert pos takes the position in one CSV cell, not " + std::to_string(n - 2));
        text.assign(fields[2]);
    } else {
        for (std::size_t i = 2; i < n; ++i) {
            if (i > 2)
                text += ' ';
            text.append(fields[i]);
        }
    }
    const std::optional<paste::PastedPosition> pasted = paste::ReadPastedPosition(text, options_.format.decimalSeparator);
    if (!pasted)
        return invalid(out, Quoted(text) + " is not a position the window's paste reads");
    calc::PositionEntry& e = position_;
    e.style = pasted->style;
    e.latDegrees = pasted->latDegrees;
    e.latMinutes = pasted->latMinutes;
    e.latSeconds = pasted->latSeconds;
    e.latHemisphere = pasted->latHemisphere;
    e.lonDegrees = pasted->lonDegrees;
    e.lonMinutes = pasted->lonMinutes;
    e.lonSeconds = pasted->lonSeconds;
    e.lonHemisphere = pasted->lonHemisphere;
    return convertEntry(out);
}

// The conversion of position_, as the window's Calculate button does it.
LineStatus LineProcessor::convertEntry(std::string& out)
{
    const calc::PositionEntry& e = position_;
    // The texts are written as soon as they are returned, straight from the result.
    const std::size_t mark = out.size();
    try {
        const calc::PositionResult r = calc::ConvertPosition(e, reference_, options_.format);
        latHemisphere_ = e.latHemisphere;
        referenceLine_ = line_;
        writeFields(out, {&r.latitude, &r.longitude});
        if (keep_) {
            record_.referenceLine = line_;
            record_.latitude = r.latitude;
            record_.longitude = r.longitude;
        }
        return LineStatus::ok;
    } catch (const std::exception& failure) {
        out.resize(mark);
        const auto order = std::span(kPositionOrder).first(e.style == calc::DegreesStyle::ddmmss ? 6 : 4);
        const auto call = [this](const calc::PositionEntry& probe) {
            calc::ReferencePosition scratch = reference_;
            calc::ConvertPosition(probe, scratch, options_.format);
        };
        return entryFailed(out, failure, e, order, std::span(kPositionNames), call);
    }
}

// offset UNIT BEARING DISTANCE [LATH], from the reference.
LineStatus LineProcessor::offset(const Line& line, std::string& out)
{
    const std::span<const std::string_view> fields = line.fields;
    const std::size_t n = fields.size();
    if (n < 2)
        return invalid(out, "offset needs UNIT BEARING DISTANCE [LATH]");
    const std::string_view unit = fields[1];
    calc::OffsetEntry& e = offset_;
    e.unit = unitNamed(unit);
    if (e.unit == calc::DistanceStyle::none)
        return invalid(out, "unknown unit " + Quoted(unit) + " (expected ft, m or nm" +
                                (LooksLikeNumber(unit) ? "; the unit comes first: offset UNIT BEARING DISTANCE [LATH]"
                                                       : "") +
                                ")");
    if (n != 4 && n != 5)
        return invalid(out, "offset takes 3 or 4 fields (UNIT BEARING DISTANCE [LATH]), not " +
                                std::to_string(n - 1) + ExtraFieldHint(fields, 5));
    std::optional<std::string_view> latH = latHemisphere_;
    if (n == 5) {
        latH = hemisphere(fields[4], "N", "S");
        if (!latH)
            return error(out, "latitude hemisphere",
                         Quoted(fields[4]) + " is not a latitude hemisphere (N or S)");
    }
    if (options_.offsetsNeedTheirConversion && failedConversion_ != 0)
        return invalid(out, "the conversion on line " + std::to_string(failedConversion_) +
                                " failed, so there is no reference for this offset");
    setText(e.bearing, fields[2]);
    setText(e.distance, fields[3]);
    setText(e.latHemisphere, *latH);

    const std::size_t mark = out.size();
    try {
        const calc::OffsetResult r = calc::OffsetPosition(e, reference_, options_.format);
        writeFields(out, {&r.latitude, &r.longitude, &r.latDegrees, &r.latMinutes, &r.latSeconds,
                          &r.latLetter, &r.lonDegrees, &r.lonMinutes, &r.lonSeconds, &r.lonLetter});
        if (options_.compare != Compare::none) {
            const TruePosition t = CompareOffset(options_.compare, reference_, e, r, options_.format);
            writeFields(out, {&t.latitude, &t.longitude, &t.metresOff});
            if (keep_) {
                record_.trueLatitude = t.latitude;
                record_.trueLongitude = t.longitude;
                record_.offByMetres = t.metresOff;
            }
        }
        if (keep_)
            keepOffset(e, r);
        return LineStatus::ok;
    } catch (const std::exception& failure) {
        out.resize(mark);
        const auto call = [this](const calc::OffsetEntry& probe) {
            calc::OffsetPosition(probe, reference_, options_.format);
        };
        return entryFailed(out, failure, e, std::span(kOffsetOrder), std::span(kOffsetNames), call);
    }
}

// An offset's texts and what it was, for the record.
void LineProcessor::keepOffset(const calc::OffsetEntry& e, const calc::OffsetResult& r)
{
    places::Record& k = record_;
    k.referenceLine = referenceLine_;
    k.latitude = r.latitude, k.longitude = r.longitude;
    k.latDegrees = r.latDegrees, k.latMinutes = r.latMinutes, k.latSeconds = r.latSeconds, k.latLetter = r.latLetter;
    k.lonDegrees = r.lonDegrees, k.lonMinutes = r.lonMinutes, k.lonSeconds = r.lonSeconds, k.lonLetter = r.lonLetter;
    k.unit = e.unit == calc::DistanceStyle::feet ? "ft" : e.unit == calc::DistanceStyle::metres ? "m" : "nm";
    k.bearing = e.bearing;
    k.distance = e.distance;
}

// degrees LAT LON: simulator arc-seconds back to degrees, minutes, exact seconds and
// letters. Touches neither the reference nor the offsets' hold.
LineStatus LineProcessor::degrees(const Line& line, std::string& out)
{
    const std::span<const std::string_view> fields = line.fields;
    const std::size_t n = fields.size();
    if (n != 3)
        return invalid(out, "degrees takes 2 fields (LAT LON), not " + std::to_string(n - 1) +
                                ExtraFieldHint(fields, 3));
    const std::size_t mark = out.size();
    try {
        const calc::SimulatorDegrees r = calc::DegreesFromSimulator(fields[1], fields[2], options_.format);
        if (options_.header) {
            // Under the header's LATD ... LONH: LAT and LON left empty.
            out.append(kDegreesFirstColumn, delimiter());
        }
        writeFields(out, {&r.latDegrees, &r.latMinutes, &r.latSeconds, &r.latLetter, &r.lonDegrees, &r.lonMinutes,
                          &r.lonSeconds, &r.lonLetter});
        if (options_.header)
            cells_ += kDegreesFirstColumn;
        if (keep_) {
            places::Record& k = record_;
            k.latitude.assign(fields[1]);
            k.longitude.assign(fields[2]);
            k.latDegrees = r.latDegrees, k.latMinutes = r.latMinutes, k.latSeconds = r.latSeconds;
            k.latLetter = r.latLetter;
            k.lonDegrees = r.lonDegrees, k.lonMinutes = r.lonMinutes, k.lonSeconds = r.lonSeconds;
            k.lonLetter = r.lonLetter;
        }
        return LineStatus::ok;
    } catch (const calc::EFieldError& failure) {
        out.resize(mark);
        const bool latitude = failure.field() == calc::SimulatorField::latitude;
        // The other decimal separator, when the field reads with ours in its place.
        bool other = false;
        const std::string_view text = latitude ? fields[1] : fields[2];
        const std::string& separator = options_.format.decimalSeparator;
        const std::string_view otherSeparator = separator == "." ? "," : ".";
        if (const std::size_t at = text.find(otherSeparator);
            at != std::string_view::npos && text.find(otherSeparator, at + 1) == std::string_view::npos) {
            std::string probe(text);
            probe.replace(at, otherSeparator.size(), separator);
            try {
                calc::DegreesFromSimulator(latitude ? std::string_view(probe) : "0",
                                           latitude ? "0" : std::string_view(probe), options_.format);
                other = true;
            } catch (const std::exception&) {
            }
        }
        return calculationFailed(out, failure, latitude ? "latitude" : "longitude", other);
    } catch (const std::exception& failure) {
        out.resize(mark);
        return calculationFailed(out, failure, {}, false);
    }
}

}  // namespace cli
