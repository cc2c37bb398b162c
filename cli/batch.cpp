#include "batch.h"

#include "pastedposition.h"
#include "tabfields.h"
#include "zavcalc/errors.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <optional>
#include <span>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace cli {

namespace {

constexpr std::string_view kError = "ERROR: ";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Control characters written as \xHH, so that an error line quoting the user's text
// cannot move a terminal's cursor or change its colours: C0 controls, DEL, and the C1
// controls U+0080..U+009F (UTF-8 C2 80..C2 9F). Everything else is kept.
std::string escapeControls(std::string_view text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    const auto escape = [&](unsigned char c) {
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            escape(c);
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            escape(c);
            escape(static_cast<unsigned char>(text[++i]));
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The field that makes a calculation fail, found by running it again on the fields in
// the library's reading order: the first one that gives the same failure with the
// fields before it as typed and those after it as "0" (another failure there comes
// from the "0"s, e.g. an offset from a reference too big for it). -1 when none does.
template <class Entry, class Call>
int faultyField(const Entry& entry, std::type_identity_t<std::span<std::string Entry::* const>> order,
                const std::exception& failure, Call&& call)
{
    Entry probe = entry;
    for (std::size_t i = 0; i < order.size(); ++i) {
        for (std::size_t j = 0; j < order.size(); ++j)
            probe.*order[j] = j <= i ? entry.*order[j] : std::string("0");
        try {
            call(probe);
        } catch (const std::exception& again) {
            if (typeid(again) == typeid(failure) && std::string_view(again.what()) == failure.what())
                return static_cast<int>(i);
        }
    }
    return -1;
}

// Whether field `i` would have been read had its one `other` been `separator`: then
// the user wrote the other decimal separator.
template <class Entry, class Call>
bool otherSeparatorAt(const Entry& entry, std::type_identity_t<std::span<std::string Entry::* const>> order,
                      std::size_t i,
                      std::string_view other, const std::string& separator, Call&& call)
{
    const std::string& text = entry.*order[i];
    const std::size_t at = text.find(other);
    if (at == std::string::npos || text.find(other, at + 1) != std::string::npos)
        return false;
    Entry probe = entry;
    for (std::size_t j = i + 1; j < order.size(); ++j)
        probe.*order[j] = "0";
    (probe.*order[i]).replace(at, other.size(), separator);
    // The fields before it were read and those after it are "0": a text that is not a
    // number can only be this one.
    try {
        call(probe);
    } catch (const calc::EConvertError&) {
        return false;
    } catch (const std::exception&) {
    }
    return true;
}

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

// The output columns, for the header row.
constexpr const char* kColumns[] = {"LAT", "LON", "LATD", "LATM", "LATS", "LATH", "LOND", "LONM", "LONS", "LONH"};
constexpr const char* kCompareColumns[] = {"TRUE_LAT", "TRUE_LON", "OFF_BY_M"};
constexpr const char* kLabelColumn = "LABEL";

bool isBlankLine(std::string_view line)
{
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// A text the user wrote, quoted in a message; a long one is cut short, so that a
// junk line gives a short answer. The cut backs up to the start of a UTF-8 character
// (over at most three continuation bytes), so a message stays valid UTF-8 when the
// text was.
std::string quoted(std::string_view text)
{
    constexpr std::size_t kShown = 40;
    const auto continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
    std::size_t cut = std::min(text.size(), kShown);
    if (cut < text.size()) {
        std::size_t back = cut;
        while (back > cut - 3 && continuation(text[back]))
            --back;
        if (!continuation(text[back]))
            cut = back;
    }
    std::string q = "'";
    q.append(text.substr(0, cut));
    if (cut < text.size())
        q += "...";
    q += '\'';
    return q;
}

// Texts joined by a separator, appended with one resize: the output line of every
// successful line, so it is worth doing in one go.
void appendJoined(std::string& out, std::initializer_list<const std::string*> texts, char separator)
{
    std::size_t total = texts.size() - 1;
    for (const std::string* t : texts)
        total += t->size();
    const std::size_t at = out.size();
    out.resize(at + total);
    char* p = out.data() + at;
    bool first = true;
    for (const std::string* t : texts) {
        if (!first)
            *p++ = separator;
        first = false;
        std::memcpy(p, t->data(), t->size());
        p += t->size();
    }
}

}  // namespace

LineProcessor::LineProcessor(BatchOptions options) : options_(std::move(options))
{
    fields_.reserve(16);
}

void LineProcessor::setReference(const calc::ReferencePosition& reference, std::string_view latHemisphere)
{
    reference_ = reference;
    latHemisphere_.assign(latHemisphere);
    failedConversion_ = 0;
}

LineResult LineProcessor::process(std::string_view line)
{
    LineResult r;
    r.failed = process(line, r.text) == LineStatus::failed;
    if (r.failed)
        r.errorBoxText = errorBoxText_;
    return r;
}

LineResult LineProcessor::processFields(std::span<const std::string_view> fields)
{
    LineResult r;
    r.failed = processFields(fields, r.text) == LineStatus::failed;
    if (r.failed)
        r.errorBoxText = errorBoxText_;
    return r;
}

LineStatus LineProcessor::process(std::string_view line, std::string& out)
{
    ++line_;
    errorBoxText_.clear();
    cells_ = 0;
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (options_.header && line_ == 1) {
        writeHeader(out);
        return LineStatus::ok;
    }
    if (isBlankLine(line) || line.front() == '#') {
        out.append(line);
        return LineStatus::ok;
    }

    fields_.clear();
    quoted_.clear();
    return options_.csv ? csvLine(line, out) : textLine(line, out);
}

// A CSV row: RFC 4180 cells, a spreadsheet's padding left out.
LineStatus LineProcessor::csvLine(std::string_view line, std::string& out)
{
    std::string problem;
    if (!splitCsv(line, problem))
        return invalid(out, problem);
    // A spreadsheet pads a short row with empty cells: they are not fields.
    const auto padding = [this](std::size_t i) { return fields_[i].empty() && !quoted_[i]; };
    std::size_t n = fields_.size();
    while (n > 0 && padding(n - 1))
        --n;
    if (n == 0) {
        out.append(line);  // a row of empty cells is a blank line
        return LineStatus::ok;
    }
    // So does the padding between the command and a label.
    std::size_t label = 1;
    while (label < n && (fields_[label].empty() || fields_[label].front() != '#'))
        ++label;
    std::size_t end = label;
    while (end > 1 && padding(end - 1))
        --end;
    fields_.erase(fields_.begin() + static_cast<std::ptrdiff_t>(n), fields_.end());
    fields_.erase(fields_.begin() + static_cast<std::ptrdiff_t>(end), fields_.begin() + static_cast<std::ptrdiff_t>(label));
    return runLabelled(fields_, {}, out);
}

// A tab- or blank-separated line; its label is the rest of the line as written.
LineStatus LineProcessor::textLine(std::string_view line, std::string& out)
{
    if (line.find('\t') != std::string_view::npos) {
        ForEachTabField(line, [this](std::string_view field) { fields_.push_back(field); });
    } else {
        std::size_t i = 0;
        const std::size_t n = line.size();
        while (i < n) {
            while (i < n && line[i] == ' ')
                ++i;
            const std::size_t start = i;
            while (i < n && line[i] != ' ')
                ++i;
            if (i > start)
                fields_.push_back(line.substr(start, i - start));
        }
    }
    lineText_ = line;
    commandEnd_ = line.size();
    for (std::size_t i = 1; i < fields_.size(); ++i) {
        if (!fields_[i].empty() && fields_[i].front() == '#') {
            commandEnd_ = static_cast<std::size_t>(fields_[i].data() - line.data());
            const LineStatus status = runLabelled(std::span(fields_).first(i), line.substr(commandEnd_), out);
            lineText_ = {};
            return status;
        }
    }
    const LineStatus status = runLabelled(fields_, {}, out);
    lineText_ = {};
    return status;
}

LineStatus LineProcessor::processFields(std::span<const std::string_view> fields, std::string& out)
{
    ++line_;
    errorBoxText_.clear();
    return runLabelled(fields, {}, out);
}

void LineProcessor::reject(std::string_view problem, std::string& out)
{
    ++line_;
    errorBoxText_.clear();
    invalid(out, problem);
}

void LineProcessor::writeHeader(std::string& out) const
{
    const char d = delimiter();
    bool first = true;
    const auto column = [&](const char* name) {
        if (!first)
            out += d;
        first = false;
        out += name;
    };
    for (const char* name : kColumns)
        column(name);
    if (options_.compare != Compare::none)
        for (const char* name : kCompareColumns)
            column(name);
    column(kLabelColumn);
}

// The command is the fields before the first one (after the command word) starting
// with '#'; that one and those after it are the label, copied to the end of the
// output line: `rawLabel` when the line gave it as written, else the fields as cells
// (CSV) or joined by blanks (the program's arguments).
LineStatus LineProcessor::runLabelled(std::span<const std::string_view> fields, std::string_view rawLabel,
                                      std::string& out)
{
    std::size_t k = 1;
    while (k < fields.size() && (fields[k].empty() || fields[k].front() != '#'))
        ++k;
    const std::span<const std::string_view> label = fields.subspan(std::min(k, fields.size()));
    cells_ = 0;
    const LineStatus status = run(fields.first(std::min(k, fields.size())), out);
    if (label.empty() && rawLabel.empty())
        return status;

    const char d = delimiter();
    if (options_.header) {
        // Every label in the header's last column.
        const std::size_t columns = std::size(kColumns) + (options_.compare != Compare::none ? std::size(kCompareColumns) : 0);
        for (; cells_ < columns; ++cells_)
            out += d;
    }
    out += d;
    if (!rawLabel.empty()) {
        out.append(rawLabel);
    } else if (options_.csv) {
        for (std::size_t i = 0; i < label.size(); ++i) {
            if (i > 0)
                out += d;
            writeField(out, label[i]);
        }
    } else {
        for (std::size_t i = 0; i < label.size(); ++i) {
            if (i > 0)
                out += ' ';
            out.append(label[i]);
        }
    }
    return status;
}

// RFC 4180 fields of one line: separated by the delimiter; a field starting with a
// quote runs to the next lone quote, with "" standing for one quote inside it. A quote
// anywhere else, text after a closing quote, or a quote left open at the end of the
// line makes the line invalid.
bool LineProcessor::splitCsv(std::string_view line, std::string& problem)
{
    const char d = options_.delimiter;
    std::size_t used = 0;  // unquoted_ buffers in use on this line
    std::size_t i = 0;
    const std::size_t n = line.size();
    for (;;) {
        if (i < n && line[i] == '"') {
            const std::size_t start = ++i;
            bool doubled = false;
            for (;;) {
                const std::size_t q = line.find('"', i);
                if (q == std::string_view::npos) {
                    problem = "a quoted CSV field is not closed";
                    return false;
                }
                if (q + 1 < n && line[q + 1] == '"') {
                    doubled = true;
                    i = q + 2;
                    continue;
                }
                i = q + 1;
                break;
            }
            std::string_view inner = line.substr(start, i - 1 - start);
            if (doubled) {
                if (used == unquoted_.size())
                    unquoted_.emplace_back();
                std::string& buffer = unquoted_[used++];
                buffer.clear();
                for (std::size_t k = 0; k < inner.size(); ++k) {
                    buffer += inner[k];
                    if (inner[k] == '"')
                        ++k;  // the second quote of the pair
                }
                inner = buffer;
            }
            fields_.push_back(inner);
            quoted_.push_back(true);
            if (i == n)
                return true;
            if (line[i] != d) {
                problem = "text after the closing quote of a CSV field";
                return false;
            }
            ++i;
        } else {
            const std::size_t next = line.find(d, i);
            const std::size_t end = next == std::string_view::npos ? n : next;
            const std::string_view field = line.substr(i, end - i);
            if (field.find('"') != std::string_view::npos) {
                problem = "a quote inside an unquoted CSV field";
                return false;
            }
            fields_.push_back(field);
            quoted_.push_back(false);
            if (next == std::string_view::npos)
                return true;
            i = next + 1;
        }
    }
}

void LineProcessor::writeField(std::string& out, std::string_view text) const
{
    const char special[] = {options_.delimiter, '"', '\r', '\n'};
    if (!options_.csv || text.find_first_of(std::string_view(special, 4)) == std::string_view::npos) {
        out.append(text);
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

void LineProcessor::writeFields(std::string& out, std::initializer_list<const std::string*> texts)
{
    if (cells_ > 0)
        out += delimiter();
    cells_ += texts.size();
    if (!options_.csv) {
        appendJoined(out, texts, '\t');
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
    line += escapeControls(text);
    writeField(out, line);
    cells_ = 1;
    return LineStatus::failed;
}

// A failed calculation shows what the window's error box would, after the line and
// the field at fault.
LineStatus LineProcessor::calculationFailed(std::string& out, const std::exception& failure, std::string_view field,
                                            bool otherSeparator)
{
    const auto* ours = dynamic_cast<const calc::Exception*>(&failure);
    errorBoxText_ = calc::ErrorBoxText(ours ? std::string_view(ours->message()) : std::string_view(failure.what()));
    if (!otherSeparator)
        return error(out, field, errorBoxText_);
    const std::string& separator = options_.format.decimalSeparator;
    return error(out, field,
                 errorBoxText_ + " (the decimal separator is '" + separator + "', not '" +
                     (separator == "." ? "," : ".") + "')");
}

LineStatus LineProcessor::run(std::span<const std::string_view> fields, std::string& out)
{
    const std::string_view command = fields.empty() ? std::string_view() : fields[0];
    if (command == "convert") {
        const LineStatus status = convert(fields, out);
        failedConversion_ = status == LineStatus::failed ? line_ : 0;
        return status;
    }
    if (command == "offset")
        return offset(fields, out);
    if (fields.empty())
        return invalid(out, "no command (expected convert or offset)");
    return invalid(out, "unknown command " + quoted(command) + " (expected convert or offset)");
}

// convert dms|dm and the position's fields: sets the reference and the latitude
// letter for the offsets after it when it succeeds.
LineStatus LineProcessor::convert(std::span<const std::string_view> fields, std::string& out)
{
    const std::size_t n = fields.size();
    const std::string_view style = n > 1 ? fields[1] : std::string_view();
    calc::PositionEntry& e = position_;
    if (style == "dms") {
        if (n != 10)
            return invalid(out, "convert dms takes 8 fields (LATD LATM LATS LATH LOND LONM LONS LONH), not " +
                                    std::to_string(n - 2));
        e.style = calc::DegreesStyle::ddmmss;
        e.latDegrees.assign(fields[2]);
        e.latMinutes.assign(fields[3]);
        e.latSeconds.assign(fields[4]);
        e.latHemisphere.assign(fields[5]);
        e.lonDegrees.assign(fields[6]);
        e.lonMinutes.assign(fields[7]);
        e.lonSeconds.assign(fields[8]);
        e.lonHemisphere.assign(fields[9]);
    } else if (style == "dm") {
        if (n != 8)
            return invalid(out, "convert dm takes 6 fields (LATD LATM LATH LOND LONM LONH), not " +
                                    std::to_string(n - 2));
        e.style = calc::DegreesStyle::ddmmmm;
        e.latDegrees.assign(fields[2]);
        e.latMinutes.assign(fields[3]);
        e.latSeconds.clear();
        e.latHemisphere.assign(fields[4]);
        e.lonDegrees.assign(fields[5]);
        e.lonMinutes.assign(fields[6]);
        e.lonSeconds.clear();
        e.lonHemisphere.assign(fields[7]);
    } else if (style == "pos") {
        return convertPasted(fields, out);
    } else if (n < 2) {
        return invalid(out, "convert needs a style, dms, dm or pos, and its fields");
    } else {
        return invalid(out, "unknown degrees style " + quoted(style) + " (expected dms, dm or pos)");
    }
    return convertEntry(out);
}

// convert pos TEXT...: the rest of the line as written (in CSV the one cell after
// "pos"; of the program's arguments, those after it joined by blanks) read as the
// window reads a pasted position, in the style the paste chooses.
LineStatus LineProcessor::convertPasted(std::span<const std::string_view> fields, std::string& out)
{
    const std::size_t n = fields.size();
    if (n < 3)
        return invalid(out, "convert pos needs a position after it");
    std::string text;
    if (!lineText_.empty()) {
        const auto from = static_cast<std::size_t>(fields[2].data() - lineText_.data());
        text.assign(lineText_.substr(from, commandEnd_ - from));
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
    const std::optional<PastedPosition> pasted =
        ReadPastedPosition(text, options_.format.decimalSeparator);
    if (!pasted)
        return invalid(out, quoted(text) + " is not a position the window's paste reads");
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
        writeFields(out, {&r.latitude, &r.longitude});
        return LineStatus::ok;
    } catch (const std::exception& failure) {
        out.resize(mark);
        const auto order = std::span(kPositionOrder).first(e.style == calc::DegreesStyle::ddmmss ? 6 : 4);
        const auto call = [this](const calc::PositionEntry& probe) {
            calc::ReferencePosition scratch = reference_;
            calc::ConvertPosition(probe, scratch, options_.format);
        };
        const int i = faultyField(e, order, failure, call);
        if (i < 0)
            return calculationFailed(out, failure, {}, false);
        const bool other = dynamic_cast<const calc::EConvertError*>(&failure) &&
                           otherSeparatorAt(e, order, static_cast<std::size_t>(i),
                                            options_.format.decimalSeparator == "." ? "," : ".",
                                            options_.format.decimalSeparator, call);
        return calculationFailed(out, failure, kPositionNames[i], other);
    }
}

// offset UNIT BEARING DISTANCE [LATH], from the reference.
LineStatus LineProcessor::offset(std::span<const std::string_view> fields, std::string& out)
{
    const std::size_t n = fields.size();
    if (n < 2)
        return invalid(out, "offset needs UNIT BEARING DISTANCE [LATH]");
    const std::string_view unit = fields[1];
    calc::OffsetEntry& e = offset_;
    if (unit == "ft")
        e.unit = calc::DistanceStyle::feet;
    else if (unit == "m")
        e.unit = calc::DistanceStyle::metres;
    else if (unit == "nm")
        e.unit = calc::DistanceStyle::nauticalMiles;
    else
        return invalid(out, "unknown unit " + quoted(unit) + " (expected ft, m or nm)");
    if (n != 4 && n != 5)
        return invalid(out, "offset takes 3 or 4 fields (UNIT BEARING DISTANCE [LATH]), not " +
                                std::to_string(n - 1));
    if (options_.offsetsNeedTheirConversion && failedConversion_ != 0)
        return invalid(out, "the conversion on line " + std::to_string(failedConversion_) +
                                " failed, so there is no reference for this offset");
    e.bearing.assign(fields[2]);
    e.distance.assign(fields[3]);
    if (n == 5)
        e.latHemisphere.assign(fields[4]);
    else
        e.latHemisphere = latHemisphere_;

    const std::size_t mark = out.size();
    try {
        const calc::OffsetResult r = calc::OffsetPosition(e, reference_, options_.format);
        writeFields(out, {&r.latitude, &r.longitude, &r.latDegrees, &r.latMinutes, &r.latSeconds,
                          &r.latLetter, &r.lonDegrees, &r.lonMinutes, &r.lonSeconds, &r.lonLetter});
        if (options_.compare != Compare::none) {
            const TruePosition t = CompareOffset(options_.compare, reference_, e, r, options_.format);
            writeFields(out, {&t.latitude, &t.longitude, &t.metresOff});
        }
        return LineStatus::ok;
    } catch (const std::exception& failure) {
        out.resize(mark);
        const auto call = [this](const calc::OffsetEntry& probe) {
            calc::OffsetPosition(probe, reference_, options_.format);
        };
        const int i = faultyField(e, std::span(kOffsetOrder), failure, call);
        if (i < 0)
            return calculationFailed(out, failure, {}, false);
        const bool other = dynamic_cast<const calc::EConvertError*>(&failure) &&
                           otherSeparatorAt(e, std::span(kOffsetOrder), static_cast<std::size_t>(i),
                                            options_.format.decimalSeparator == "." ? "," : ".",
                                            options_.format.decimalSeparator, call);
        return calculationFailed(out, failure, kOffsetNames[i], other);
    }
}

BatchStream::BatchStream(LineProcessor& processor, bool failFast, std::size_t maxLine)
    : processor_(processor), failFast_(failFast), maxLine_(maxLine)
{
}

void BatchStream::line(std::string_view text, std::string& out)
{
    if (first_) {
        first_ = false;
        if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
            out += kByteOrderMark;
            text.remove_prefix(kByteOrderMark.size());
        }
    }
    const bool crlf = !text.empty() && text.back() == '\r';
    const LineStatus status = processor_.process(text, out);
    out += crlf ? "\r\n" : "\n";
    if (status == LineStatus::failed) {
        anyFailed_ = true;
        stopped_ = failFast_;
    }
}

void BatchStream::tooLong(std::string& out)
{
    first_ = false;
    processor_.reject("longer than " + std::to_string(maxLine_) + " bytes; not read", out);
    out += '\n';
    anyFailed_ = true;
    stopped_ = failFast_;
    pending_.clear();
    pending_.shrink_to_fit();
}

BatchStream::State BatchStream::feed(std::string_view bytes, std::string& out)
{
    while (!bytes.empty() && !stopped_) {
        const void* nl = std::memchr(bytes.data(), '\n', bytes.size());
        if (!nl) {
            if (overlong_)
                break;
            if (pending_.size() + bytes.size() > maxLine_) {
                // Answered now; the rest of it, up to its '\n', is skipped.
                tooLong(out);
                overlong_ = true;
            } else {
                pending_.append(bytes);
            }
            break;
        }
        const std::size_t k = static_cast<std::size_t>(static_cast<const char*>(nl) - bytes.data());
        const std::string_view piece = bytes.substr(0, k);
        bytes.remove_prefix(k + 1);
        if (overlong_) {
            overlong_ = false;
        } else if (pending_.empty()) {
            if (piece.size() > maxLine_)
                tooLong(out);
            else
                line(piece, out);
        } else if (pending_.size() + piece.size() > maxLine_) {
            tooLong(out);
        } else {
            pending_.append(piece);
            line(pending_, out);
            pending_.clear();
        }
    }
    return stopped_ ? State::stopped : State::running;
}

void BatchStream::finish(std::string& out)
{
    if (!stopped_ && !overlong_ && !pending_.empty())
        line(pending_, out);
    pending_.clear();
    overlong_ = false;
}

}  // namespace cli
