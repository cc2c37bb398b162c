// The command-line tool's line processor: one input line in, one output line out.
//
// A second front end on calc, beside the window: it takes the same texts the window's
// fields and pickers hold, calls the same two calculations, and writes the texts the
// window would show (or "ERROR: " and the error box's text). Nothing here reads or
// writes files or the environment, so a test (a Qt test driving the window included)
// can run lines through it directly:
//
//     cli::LineProcessor p;                      // "." separator, tab/blank fields
//     p.process("convert dms 51 28 40 N 0 0 5.31 W").text  // "185320.0000\t1295994.6900"
//     p.process("offset nm 90 1").text           // the ten texts, tab-separated
//
// Input lines (see zavcalc-cli.1 for the user's view):
//   convert dms LATD LATM LATS LATH LOND LONM LONS LONH
//   convert dm  LATD LATM LATH LOND LONM LONH
//   offset UNIT BEARING DISTANCE [LATH]          UNIT: ft, m or nm
// Fields: on a line holding a tab, split at every tab and kept exactly as written
// (blanks and empty fields included); otherwise split at runs of blanks. With CSV,
// RFC 4180 fields instead (a quoted field cannot span lines). A trailing CR is not
// part of the last field. Blank lines (nothing but blanks and tabs) and lines starting
// with '#' come out unchanged.
#pragma once

#include "zavcalc/numberformat.h"
#include "zavcalc/position.h"

#include <cstddef>
#include <deque>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct BatchOptions {
    // The decimal separator for reading and writing numbers; see
    // calc::CheckDecimalSeparator for what it may be.
    calc::NumberFormat format;
    // RFC 4180 CSV in and out instead of tab/blank fields and tab-separated output.
    bool csv = false;
};

struct LineResult {
    std::string text;     // the output line, without a line end
    bool failed = false;  // a calculation failed or the line is not a valid command
};

class LineProcessor {
public:
    explicit LineProcessor(BatchOptions options = {});

    // The next input line, without its '\n'. Appends the output line (without a line
    // end) to `out` and returns true when the line failed. Lines are numbered from 1
    // in the order they are given, for the messages about invalid commands.
    bool process(std::string_view line, std::string& out);
    LineResult process(std::string_view line);

    // A command already split into fields, e.g. the program's arguments; counts as
    // the next line. Nothing is split, trimmed or unquoted.
    bool processFields(std::span<const std::string_view> fields, std::string& out);
    LineResult processFields(std::span<const std::string_view> fields);

    // Counts the next line as failed without reading it, with `problem` in its ERROR
    // line (used for a line too long to hold).
    void reject(std::string_view problem, std::string& out);

    // The state a conversion leaves for the offsets after it: the reference position
    // (0, 0 at first) and the latitude hemisphere an offset without LATH uses ("N" at
    // first). A successful conversion sets both; nothing else changes them.
    const calc::ReferencePosition& reference() const { return reference_; }
    const std::string& latHemisphere() const { return latHemisphere_; }
    void setReference(const calc::ReferencePosition& reference, std::string_view latHemisphere);

    long linesRead() const { return line_; }
    const BatchOptions& options() const { return options_; }

private:
    bool run(std::span<const std::string_view> fields, std::string& out);
    bool invalid(std::string& out, std::string_view problem);
    void writeField(std::string& out, std::string_view text) const;
    void writeFields(std::string& out, std::initializer_list<const std::string*> texts) const;
    bool splitCsv(std::string_view line, std::string& problem);

    BatchOptions options_;
    calc::ReferencePosition reference_;
    std::string latHemisphere_ = "N";
    long line_ = 0;

    // Reused from line to line so that a steady stream allocates nothing of its own.
    std::vector<std::string_view> fields_;
    std::deque<std::string> unquoted_;  // CSV fields with "" inside; a deque keeps views valid
    calc::PositionEntry position_;
    calc::OffsetEntry offset_;
};

// Cuts a byte stream into lines at '\n' and runs them through a processor, writing
// one output line, ended by '\n', per input line. Bytes may arrive in pieces of any
// size; a last line without a '\n' is processed by finish(). A line longer than
// `maxLine` bytes is not held in memory: it gets an ERROR line and is skipped.
class BatchStream {
public:
    static constexpr std::size_t kDefaultMaxLine = std::size_t{64} << 20;  // 64 MiB

    explicit BatchStream(LineProcessor& processor, bool failFast = false,
                         std::size_t maxLine = kDefaultMaxLine);

    // Processes every complete line in `bytes` (plus what was held back from before)
    // and appends the output to `out`. Returns false once fail-fast has stopped the
    // run; from then on input is ignored.
    bool feed(std::string_view bytes, std::string& out);
    // The end of the input: processes a last line that had no '\n'.
    void finish(std::string& out);

    bool anyFailed() const { return anyFailed_; }
    bool stopped() const { return stopped_; }

private:
    void line(std::string_view text, std::string& out);

    LineProcessor& processor_;
    bool failFast_;
    std::size_t maxLine_;
    std::string pending_;   // the start of a line whose '\n' has not arrived yet
    bool overlong_ = false; // skipping the rest of a line longer than maxLine_
    bool anyFailed_ = false;
    bool stopped_ = false;
};

// The decimal separator the window uses in this environment, by calc's rule
// (zavcalc/numberformat.h): from the user's regional setting on Windows, from the
// locale's name in LC_ALL, LC_NUMERIC or LANG elsewhere. Looked up once per call:
// call it once per run.
std::string SystemDecimalSeparator();

}  // namespace cli
