// Line and record framing: cuts a byte stream into lines at '\n' (in CSV, into
// records, which run on over lines while a quoted field is open) and runs them
// through a processor, writing one output line per record.
#pragma once

#include "batch.h"
#include "formats.h"
#include "plot.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cli {

// Each output line is ended as its record's last line was ("\r\n" or "\n"; a last
// line without any gets "\n"). A UTF-8 byte-order mark at the start is not part of
// the first line; the output then starts with one too. Bytes may arrive in pieces of
// any size; a last record without a '\n' is processed by finish(). A record longer
// than `maxLine` bytes is not held in memory: it gets an ERROR line and the rest of
// the line where it reached the limit is skipped. In CSV a quote left open ends its
// record at that limit or at the end of the input, with an ERROR line naming the line
// where it opened and how many lines the record took.
class BatchStream {
public:
    // Whether the stream takes more input.
    enum class State {
        running,
        stopped,  // fail-fast met a failed line; the rest of the input is ignored
    };

    static constexpr std::size_t kDefaultMaxLine = std::size_t{64} << 20;  // 64 MiB

    explicit BatchStream(LineProcessor& processor, bool failFast = false,
                         std::size_t maxLine = kDefaultMaxLine);

    // Processes every complete record in `bytes` (plus what was held back from
    // before) and appends the output to `out`.
    State feed(std::string_view bytes, std::string& out);
    // The end of the input: processes a last record that had no '\n'.
    void finish(std::string& out);

    // Writes the records in `format` instead of text lines (set before the first
    // feed; nullptr for text). The processor must keep its records (and need not
    // write lines); no byte-order mark is written.
    void setFormat(RecordFormat* format) { format_ = format; }
    // Gives every record's point to `plot` as well (--plot; nullptr for none). The
    // processor must keep its records. Rejected records have no point to give.
    void setPlot(PlotCollector* plot) { plot_ = plot; }

    bool anyFailed() const { return anyFailed_; }
    bool stopped() const { return stopped_; }

private:
    // Where a CSV line leaves its record: whether a quoted field is still open at its
    // end, and whether that quote opened on this line.
    struct QuoteState {
        bool open = false;
        bool openedHere = false;
    };
    QuoteState scan(std::string_view line, bool openBefore) const;
    // A whole line (without its '\n') or the start of one: whether a quote stays open.
    bool completeLine(std::string_view text, std::string& out);
    void record(std::string_view text, std::string& out);
    void cut(std::string_view start, std::uint64_t lines, bool quoteOpen, std::string& out);
    void done(bool failed);
    std::string_view withoutByteOrderMark(std::string_view text, std::string* out);
    void reject(std::string_view problem, std::uint64_t lines, std::string_view start, std::string& out);

    LineProcessor& processor_;
    bool failFast_;
    std::size_t maxLine_;
    bool csv_;
    char delimiter_;
    // The record so far: its complete lines, each with its '\n', then the start of its
    // current line.
    std::string pending_;
    std::uint64_t heldLines_ = 0;  // complete lines in pending_
    std::uint64_t quoteLine_ = 0;  // the line in the record (from 0) where its open quote opened
    bool overlong_ = false;        // skipping the rest of a line past the limit
    bool anyFailed_ = false;
    bool stopped_ = false;
    bool first_ = true;            // nothing read yet
    RecordFormat* format_ = nullptr;
    PlotCollector* plot_ = nullptr;
    std::string text_;             // with a format: the text line, not written
};

}  // namespace cli
