// The command-line tool's line processor: one input line in, one output line out.
//
// A second front end on calc, beside the window: it takes the same texts the window's
// fields and pickers hold, calls the same two calculations, and writes the texts the
// window would show (or an ERROR line holding the error box's text). Nothing here
// reads or writes files or the environment, so a test (a Qt test driving the window
// included) can run lines through it directly:
//
//     cli::LineProcessor p;                      // "." separator, tab/blank fields
//     p.process("convert dms 51 28 40 N 0 0 5.31 W").text  // "185320.0000\t1295994.6900"
//     p.process("offset nm 90 1").text           // the ten texts, tab-separated
//
// Input lines (see zavcalc-cli.1 for the user's view):
//   convert dms LATD LATM LATS LATH LOND LONM LONS LONH
//   convert dm  LATD LATM LATH LOND LONM LONH
//   convert pos TEXT...                          a position as the window's paste reads it
//   offset UNIT BEARING DISTANCE [LATH]          UNIT: ft, m or nm
// Fields: on a line holding a tab, split at every tab and kept exactly as written
// (blanks and empty fields included); otherwise split at runs of blanks. With CSV,
// RFC 4180 fields instead (a quoted field cannot span lines), and empty unquoted
// cells at the end of the command are a spreadsheet's padding, not fields ("" is an
// empty field). A trailing CR is not part of the last field. Blank lines (nothing but
// blanks and tabs; in CSV also a row of empty cells) and lines starting with '#' come
// out unchanged.
//
// Labels: a field starting with '#' after the command word ends the command; it and
// the rest of the line are copied to the end of the line's output (in CSV as cells).
//
// Errors: "ERROR: line N: " and what is wrong with the line, or "ERROR: line N, FIELD: "
// and the error box's text when one field made the calculation fail. Control
// characters in an error text are written as \xHH. In a batch, an offset after a
// failed conversion fails too, naming that conversion's line, until one succeeds.
#pragma once

#include "compare.h"
#include "zavcalc/numberformat.h"
#include "zavcalc/position.h"

#include <cstddef>
#include <cstdint>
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
    // The CSV field delimiter: ',' or ';' (what a spreadsheet writes where the decimal
    // separator is a comma).
    char delimiter = ',';
    // An offset after a failed conversion fails too, until a conversion succeeds: in a
    // batch nobody sees the failure, and the offsets would silently start from an
    // older reference. Off, they start from the last good one, as in the window, where
    // the user has seen the error box first.
    bool offsetsNeedTheirConversion = true;
    // The first line is a header row: it is not read, and the output's first line
    // names the output columns instead; labels are then all in its last column.
    bool header = false;
    // Each offset's true position on the WGS84 ellipsoid beside it (compare.h).
    Compare compare = Compare::none;
};

// How one line went.
enum class LineStatus {
    ok,      // a result, a blank or a comment line
    failed,  // a calculation failed or the line is not a valid command
};

struct LineResult {
    std::string text;     // the output line, without a line end
    bool failed = false;  // a calculation failed or the line is not a valid command
    // For a failed calculation, the error box's text as the window shows it (the
    // output line holds it after the line and field); empty otherwise.
    std::string errorBoxText;
};

class LineProcessor {
public:
    explicit LineProcessor(BatchOptions options = {});

    // The next input line, without its '\n'. Appends the output line (without a line
    // end) to `out`. Lines are numbered from 1 in the order they are given, for the
    // messages about invalid commands.
    LineStatus process(std::string_view line, std::string& out);
    LineResult process(std::string_view line);

    // A command already split into fields, e.g. the program's arguments; counts as
    // the next line. Nothing is split, trimmed or unquoted.
    LineStatus processFields(std::span<const std::string_view> fields, std::string& out);
    LineResult processFields(std::span<const std::string_view> fields);

    // Counts the next line as failed without reading it, with `problem` in its ERROR
    // line (used for a line too long to hold).
    void reject(std::string_view problem, std::string& out);

    // The output's header row (BatchOptions::header): the names of the output columns.
    void writeHeader(std::string& out) const;

    // The state a conversion leaves for the offsets after it: the reference position
    // (0, 0 at first) and the latitude hemisphere an offset without LATH uses ("N" at
    // first). A successful conversion sets both; nothing else changes them. Setting
    // them also forgets a failed conversion.
    const calc::ReferencePosition& reference() const { return reference_; }
    const std::string& latHemisphere() const { return latHemisphere_; }
    void setReference(const calc::ReferencePosition& reference, std::string_view latHemisphere);

    // 64 bits wherever the tool runs: a long stream must not wrap the count.
    std::uint64_t linesRead() const { return line_; }
    const BatchOptions& options() const { return options_; }

private:
    LineStatus csvLine(std::string_view line, std::string& out);
    LineStatus textLine(std::string_view line, std::string& out);
    LineStatus runLabelled(std::span<const std::string_view> fields, std::string_view rawLabel, std::string& out);
    LineStatus run(std::span<const std::string_view> fields, std::string& out);
    LineStatus convert(std::span<const std::string_view> fields, std::string& out);
    LineStatus convertPasted(std::span<const std::string_view> fields, std::string& out);
    LineStatus convertEntry(std::string& out);
    LineStatus offset(std::span<const std::string_view> fields, std::string& out);
    LineStatus invalid(std::string& out, std::string_view problem);
    LineStatus error(std::string& out, std::string_view field, std::string_view text);
    LineStatus calculationFailed(std::string& out, const std::exception& failure, std::string_view field,
                                 bool otherSeparator);
    void writeField(std::string& out, std::string_view text) const;
    void writeFields(std::string& out, std::initializer_list<const std::string*> texts);
    char delimiter() const { return options_.csv ? options_.delimiter : '\t'; }
    bool splitCsv(std::string_view line, std::string& problem);

    BatchOptions options_;
    calc::ReferencePosition reference_;
    std::string latHemisphere_ = "N";
    std::uint64_t line_ = 0;
    std::uint64_t failedConversion_ = 0;  // the line of a failed conversion, 0 for none
    std::size_t cells_ = 0;               // cells written so far on the output line
    std::string errorBoxText_;            // of the last failed calculation

    // Reused from line to line so that a steady stream allocates nothing of its own.
    std::vector<std::string_view> fields_;
    std::string_view lineText_;       // a tab or blank line being read, for convert pos
    std::size_t commandEnd_ = 0;      // where its label starts, or its end
    std::vector<bool> quoted_;          // CSV: fields_[i] was quoted
    std::deque<std::string> unquoted_;  // CSV fields with "" inside; a deque keeps views valid
    calc::PositionEntry position_;
    calc::OffsetEntry offset_;
};

// Cuts a byte stream into lines at '\n' and runs them through a processor, writing
// one output line per input line, ended as the input line was ("\r\n" or "\n"; a
// last line without any gets "\n"). A UTF-8 byte-order mark at the start is not part
// of the first line; the output then starts with one too. Bytes may arrive in pieces
// of any size; a last line without a '\n' is processed by finish(). A line longer
// than `maxLine` bytes is not held in memory: it gets an ERROR line and is skipped.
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

    // Processes every complete line in `bytes` (plus what was held back from before)
    // and appends the output to `out`.
    State feed(std::string_view bytes, std::string& out);
    // The end of the input: processes a last line that had no '\n'.
    void finish(std::string& out);

    bool anyFailed() const { return anyFailed_; }
    bool stopped() const { return stopped_; }

private:
    void line(std::string_view text, std::string& out);
    void tooLong(std::string& out);

    LineProcessor& processor_;
    bool failFast_;
    std::size_t maxLine_;
    std::string pending_;   // the start of a line whose '\n' has not arrived yet
    bool overlong_ = false; // skipping the rest of a line longer than maxLine_
    bool anyFailed_ = false;
    bool stopped_ = false;
    bool first_ = true;     // the next line is the first one
};

// The decimal separator the window uses in this environment, by calc's rule
// (zavcalc/numberformat.h): from the user's regional setting on Windows, from the
// locale's name in LC_ALL, LC_NUMERIC or LANG elsewhere. Looked up once per call:
// call it once per run.
std::string SystemDecimalSeparator();

}  // namespace cli
