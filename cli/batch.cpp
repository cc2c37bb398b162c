#include "batch.h"

#include "zavcalc/errors.h"

#include <cstring>
#include <exception>
#include <initializer_list>
#include <utility>

namespace cli {

namespace {

constexpr std::string_view kError = "ERROR: ";

bool isBlankLine(std::string_view line)
{
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// A text the user wrote, quoted in a message; a long one is cut short, so that a
// junk line gives a short answer.
std::string quoted(std::string_view text)
{
    constexpr std::size_t kShown = 40;
    std::string q = "'";
    q.append(text.substr(0, kShown));
    if (text.size() > kShown)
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
}

LineResult LineProcessor::process(std::string_view line)
{
    LineResult r;
    r.failed = process(line, r.text);
    return r;
}

LineResult LineProcessor::processFields(std::span<const std::string_view> fields)
{
    LineResult r;
    r.failed = processFields(fields, r.text);
    return r;
}

bool LineProcessor::process(std::string_view line, std::string& out)
{
    ++line_;
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (isBlankLine(line) || line.front() == '#') {
        out.append(line);
        return false;
    }

    fields_.clear();
    if (options_.csv) {
        std::string problem;
        if (!splitCsv(line, problem))
            return invalid(out, problem);
    } else if (line.find('\t') != std::string_view::npos) {
        // Every tab separates: empty fields and blanks are kept.
        std::size_t start = 0;
        for (;;) {
            const std::size_t tab = line.find('\t', start);
            if (tab == std::string_view::npos) {
                fields_.push_back(line.substr(start));
                break;
            }
            fields_.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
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
    return run(fields_, out);
}

bool LineProcessor::processFields(std::span<const std::string_view> fields, std::string& out)
{
    ++line_;
    return run(fields, out);
}

void LineProcessor::reject(std::string_view problem, std::string& out)
{
    ++line_;
    invalid(out, problem);
}

// RFC 4180 fields of one line: separated by commas; a field starting with a quote runs
// to the next lone quote, with "" standing for one quote inside it. A quote anywhere
// else, text after a closing quote, or a quote left open at the end of the line makes
// the line invalid.
bool LineProcessor::splitCsv(std::string_view line, std::string& problem)
{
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
            if (i == n)
                return true;
            if (line[i] != ',') {
                problem = "text after the closing quote of a CSV field";
                return false;
            }
            ++i;
        } else {
            const std::size_t comma = line.find(',', i);
            const std::size_t end = comma == std::string_view::npos ? n : comma;
            const std::string_view field = line.substr(i, end - i);
            if (field.find('"') != std::string_view::npos) {
                problem = "a quote inside an unquoted CSV field";
                return false;
            }
            fields_.push_back(field);
            if (comma == std::string_view::npos)
                return true;
            i = comma + 1;
        }
    }
}

void LineProcessor::writeField(std::string& out, std::string_view text) const
{
    if (!options_.csv || text.find_first_of(",\"\r\n") == std::string_view::npos) {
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

void LineProcessor::writeFields(std::string& out, std::initializer_list<const std::string*> texts) const
{
    if (!options_.csv) {
        appendJoined(out, texts, '\t');
        return;
    }
    bool first = true;
    for (const std::string* t : texts) {
        if (!first)
            out += ',';
        first = false;
        writeField(out, *t);
    }
}

bool LineProcessor::invalid(std::string& out, std::string_view problem)
{
    std::string text(kError);
    text += "line ";
    text += std::to_string(line_);
    text += ": ";
    text.append(problem);
    writeField(out, text);
    return true;
}

bool LineProcessor::run(std::span<const std::string_view> fields, std::string& out)
{
    const std::size_t n = fields.size();
    const std::string_view command = n > 0 ? fields[0] : std::string_view();

    // A failed calculation shows what the window's error box would.
    const auto failed = [&](std::string_view message) {
        std::string text(kError);
        text += calc::ErrorBoxText(message);
        writeField(out, text);
        return true;
    };
    // Runs one calculation and writes its texts; a failure takes the place of any
    // texts begun.
    const auto calculate = [&](auto&& compute) {
        const std::size_t mark = out.size();
        try {
            compute();
            return false;
        } catch (const calc::Exception& x) {
            out.resize(mark);
            return failed(x.message());
        } catch (const std::exception& x) {
            out.resize(mark);
            return failed(x.what());
        }
    };

    if (command == "convert") {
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
        } else if (n < 2) {
            return invalid(out, "convert needs a style, dms or dm, and its fields");
        } else {
            return invalid(out, "unknown degrees style " + quoted(style) + " (expected dms or dm)");
        }

        // The texts are written as soon as they are returned, straight from the result.
        return calculate([&] {
            const calc::PositionResult r = calc::ConvertPosition(e, reference_, options_.format);
            latHemisphere_ = e.latHemisphere;
            writeFields(out, {&r.latitude, &r.longitude});
        });
    }

    if (command == "offset") {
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
        e.bearing.assign(fields[2]);
        e.distance.assign(fields[3]);
        if (n == 5)
            e.latHemisphere.assign(fields[4]);
        else
            e.latHemisphere = latHemisphere_;

        return calculate([&] {
            const calc::OffsetResult r = calc::OffsetPosition(e, reference_, options_.format);
            writeFields(out, {&r.latitude, &r.longitude, &r.latDegrees, &r.latMinutes, &r.latSeconds,
                              &r.latLetter, &r.lonDegrees, &r.lonMinutes, &r.lonSeconds, &r.lonLetter});
        });
    }

    if (n == 0)
        return invalid(out, "no command (expected convert or offset)");
    return invalid(out, "unknown command " + quoted(command) + " (expected convert or offset)");
}

BatchStream::BatchStream(LineProcessor& processor, bool failFast, std::size_t maxLine)
    : processor_(processor), failFast_(failFast), maxLine_(maxLine)
{
}

void BatchStream::line(std::string_view text, std::string& out)
{
    const bool failed = processor_.process(text, out);
    out += '\n';
    if (failed) {
        anyFailed_ = true;
        stopped_ = failFast_;
    }
}

bool BatchStream::feed(std::string_view bytes, std::string& out)
{
    const auto tooLong = [&] {
        processor_.reject("longer than " + std::to_string(maxLine_) + " bytes; not read", out);
        out += '\n';
        anyFailed_ = true;
        stopped_ = failFast_;
        pending_.clear();
        pending_.shrink_to_fit();
    };
    while (!bytes.empty() && !stopped_) {
        const void* nl = std::memchr(bytes.data(), '\n', bytes.size());
        if (!nl) {
            if (overlong_)
                break;
            if (pending_.size() + bytes.size() > maxLine_) {
                // Answered now; the rest of it, up to its '\n', is skipped.
                tooLong();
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
                tooLong();
            else
                line(piece, out);
        } else if (pending_.size() + piece.size() > maxLine_) {
            tooLong();
        } else {
            pending_.append(piece);
            line(pending_, out);
            pending_.clear();
        }
    }
    return !stopped_;
}

void BatchStream::finish(std::string& out)
{
    if (!stopped_ && !overlong_ && !pending_.empty())
        line(pending_, out);
    pending_.clear();
    overlong_ = false;
}

}  // namespace cli
