#include "framing.h"

#include <cstring>

namespace cli {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string lineCount(std::uint64_t lines)
{
    return std::to_string(lines) + (lines == 1 ? " line" : " lines");
}

}  // namespace

BatchStream::BatchStream(LineProcessor& processor, bool failFast, std::size_t maxLine)
    : processor_(processor),
      failFast_(failFast),
      maxLine_(maxLine),
      csv_(processor.options().csv),
      delimiter_(processor.options().delimiter)
{
}

// The CSV field syntax, followed only as far as it tells whether a line ends inside a
// quoted field. A line that breaks the syntax ends its record: the processor says
// what is wrong with it.
BatchStream::QuoteState BatchStream::scan(std::string_view line, bool openBefore) const
{
    if (!csv_)
        return {};
    if (!openBefore && (line.empty() || line.front() == '#' || !std::memchr(line.data(), '"', line.size())))
        return {};  // a comment line, or no quote to open
    enum { fieldStart, plain, quoted, afterQuote } state = openBefore ? quoted : fieldStart;
    bool openedHere = false;
    for (const char c : line) {
        switch (state) {
        case fieldStart:
            if (c == '"') {
                state = quoted;
                openedHere = true;
            } else if (c != delimiter_) {
                state = plain;
            }
            break;
        case plain:
            if (c == delimiter_)
                state = fieldStart;
            else if (c == '"')
                return {};
            break;
        case quoted:
            if (c == '"')
                state = afterQuote;
            break;
        case afterQuote:
            if (c == '"')
                state = quoted;
            else if (c == delimiter_)
                state = fieldStart;
            else
                return {};
            break;
        }
    }
    return {state == quoted, openedHere && state == quoted};
}

std::string_view BatchStream::withoutByteOrderMark(std::string_view text, std::string* out)
{
    if (first_ && text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        if (out && !format_)
            *out += kByteOrderMark;
        text.remove_prefix(kByteOrderMark.size());
    }
    return text;
}

void BatchStream::done(bool failed)
{
    if (failed) {
        anyFailed_ = true;
        stopped_ = failFast_;
    }
}

void BatchStream::record(std::string_view text, std::string& out)
{
    text = withoutByteOrderMark(text, &out);
    first_ = false;
    if (format_) {
        text_.clear();
        const LineStatus status = processor_.process(text, text_);
        if (const places::Record* r = processor_.record()) {
            format_->write(*r, out);
            if (plot_)
                plot_->add(*r);
        }
        done(status == LineStatus::failed);
        return;
    }
    const bool crlf = !text.empty() && text.back() == '\r';
    const LineStatus status = processor_.process(text, out);
    out += crlf ? "\r\n" : "\n";
    if (const places::Record* r = plot_ ? processor_.record() : nullptr)
        plot_->add(*r);
    done(status == LineStatus::failed);
}

// A record that is not read gets its ERROR line (or record).
void BatchStream::reject(std::string_view problem, std::uint64_t lines, std::string_view start, std::string& out)
{
    if (format_) {
        text_.clear();
        processor_.reject(problem, lines, start, text_);
        if (const places::Record* r = processor_.record())
            format_->write(*r, out);
    } else {
        processor_.reject(problem, lines, start, out);
        out += '\n';
    }
    done(true);
}

// A record that is not read: too long to hold, or a quote never closed.
void BatchStream::cut(std::string_view start, std::uint64_t lines, bool quoteOpen, std::string& out)
{
    start = withoutByteOrderMark(start, nullptr);
    first_ = false;
    std::string problem;
    if (quoteOpen) {
        problem = "a quoted CSV field opened on line " + std::to_string(processor_.linesRead() + 1 + quoteLine_) +
                  " is not closed within " + std::to_string(maxLine_) + " bytes (" + lineCount(lines) +
                  "); not read";
    } else {
        problem = "longer than " + std::to_string(maxLine_) + " bytes";
        if (lines > 1)
            problem += " (" + lineCount(lines) + ")";
        problem += "; not read";
    }
    reject(problem, lines, start, out);
    pending_.clear();
    pending_.shrink_to_fit();
    heldLines_ = 0;
    quoteLine_ = 0;
}

BatchStream::State BatchStream::feed(std::string_view bytes, std::string& out)
{
    while (!bytes.empty() && !stopped_) {
        const void* nl = std::memchr(bytes.data(), '\n', bytes.size());
        const bool complete = nl != nullptr;
        const std::size_t k =
            complete ? static_cast<std::size_t>(static_cast<const char*>(nl) - bytes.data()) : bytes.size();
        const std::string_view piece = bytes.substr(0, k);
        bytes.remove_prefix(complete ? k + 1 : k);
        if (overlong_) {
            // The rest of a line past the limit, up to its '\n'.
            overlong_ = !complete;
            continue;
        }
        if (pending_.size() + piece.size() > maxLine_) {
            // Answered now, from the record's first maxLine_ bytes, however the input
            // was cut into pieces: whether a quote is open there decides what the
            // ERROR line says.
            std::string head = pending_;
            head.append(piece.substr(0, maxLine_ - pending_.size()));
            const std::size_t lineStart = heldLines_ == 0 ? 0 : pending_.rfind('\n') + 1;
            const std::string_view current = std::string_view(head).substr(lineStart);
            const QuoteState q =
                scan(heldLines_ == 0 ? withoutByteOrderMark(current, nullptr) : current, heldLines_ > 0);
            if (q.openedHere)
                quoteLine_ = heldLines_;
            cut(head, heldLines_ + 1, q.open, out);
            overlong_ = !complete;
            continue;
        }
        if (!complete) {
            pending_.append(piece);
            break;
        }
        std::string_view line = piece;
        if (!pending_.empty()) {
            const std::size_t lineStart = heldLines_ == 0 ? 0 : pending_.rfind('\n') + 1;
            pending_.append(piece);
            line = std::string_view(pending_).substr(lineStart);
        }
        // Only CSV has quotes that run on: a tab or blank line ends here.
        const QuoteState q =
            csv_ ? scan(heldLines_ == 0 ? withoutByteOrderMark(line, nullptr) : line, heldLines_ > 0) : QuoteState{};
        if (q.open) {
            // The record goes on over the next line.
            if (q.openedHere)
                quoteLine_ = heldLines_;
            if (pending_.empty())
                pending_.assign(piece);
            if (pending_.size() == maxLine_) {
                // Its '\n' is the byte past the limit.
                cut(pending_, heldLines_ + 1, true, out);
                continue;
            }
            pending_ += '\n';
            ++heldLines_;
            continue;
        }
        record(pending_.empty() ? piece : std::string_view(pending_), out);
        pending_.clear();
        heldLines_ = 0;
        quoteLine_ = 0;
    }
    return stopped_ ? State::stopped : State::running;
}

void BatchStream::finish(std::string& out)
{
    if (!stopped_ && !overlong_ && !pending_.empty()) {
        const std::size_t lineStart = heldLines_ == 0 ? 0 : pending_.rfind('\n') + 1;
        const std::string_view line = std::string_view(pending_).substr(lineStart);
        QuoteState q{heldLines_ > 0, false};
        if (!line.empty())
            q = scan(heldLines_ == 0 ? withoutByteOrderMark(line, nullptr) : line, heldLines_ > 0);
        if (!q.open) {
            record(pending_, out);
        } else {
            // A quote still open at the end of the input.
            if (q.openedHere)
                quoteLine_ = heldLines_;
            const std::uint64_t lines = heldLines_ + (line.empty() ? 0 : 1);
            // A first record cut here still passes its byte-order mark on.
            const std::string_view held = withoutByteOrderMark(pending_, &out);
            first_ = false;
            reject("a quoted CSV field opened on line " + std::to_string(processor_.linesRead() + 1 + quoteLine_) +
                       " is not closed before the end of the input (" + lineCount(lines) + ")",
                   lines, held, out);
        }
    }
    pending_.clear();
    heldLines_ = 0;
    quoteLine_ = 0;
    overlong_ = false;
}

}  // namespace cli
