// The command-line tool's line processor: one input line (or CSV record) in, one
// output line out.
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
//   offset UNIT BEARING DISTANCE [LATH]          UNIT: ft, m or nm (any case; feet, nmi, ...)
//   degrees LAT LON                              simulator arc-seconds back to D M S letter
// Fields: fields.h. A trailing CR is not part of the last field. Blank lines (nothing
// but blanks and tabs; in CSV also a row of empty cells) and lines starting with '#'
// come out unchanged.
//
// Hemisphere letters: N, S, E and W, lowercase read as capitals, and the pickers'
// blank items ("" and " "); any other text is an error naming the field. (The window
// compares a typed text with "N", "S" or "W" as it is; in a batch nobody sees which
// side of the equator a typo chose.)
//
// Labels: a field starting with '#' after the command word ends the command; it and
// the rest of the line are copied to the end of the line's output (in CSV as cells).
//
// Errors: "ERROR: line N: " and what is wrong with the line, or "ERROR: line N, FIELD: "
// and the error box's text when one field made the calculation fail. Control
// characters in an error text are written as \xHH. In a batch, an offset after a
// failed conversion fails too, naming that conversion's line, until one succeeds; so
// does one after a line that failed before its command was known and may have been a
// conversion.
#pragma once

#include "compare.h"
#include "fields.h"
#include "places/record.h"
#include "zavcalc/numberformat.h"
#include "zavcalc/position.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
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
    // The first line that is not blank or a comment is a header row: it is not read,
    // and the output names the output columns there instead; labels are then all in
    // its last column. When that line is a command after all (the file has no
    // header), the header row is written and the command answered after it.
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
    std::string text;  // the output line, without a line end
    LineStatus status = LineStatus::ok;
    // For a failed calculation, the error box's text as the window shows it (the
    // output line holds it after the line and field); empty otherwise.
    std::string errorBoxText;

    bool failed() const { return status == LineStatus::failed; }
};

class LineProcessor {
public:
    explicit LineProcessor(BatchOptions options = {});

    // The next input line, without its '\n'; in CSV a record may hold several lines,
    // joined by their '\n's. Appends the output line (without a line end) to `out`.
    // Lines are numbered from 1 in the order they are given, for the messages; a
    // record is named by its first line.
    LineStatus process(std::string_view line, std::string& out);
    LineResult process(std::string_view line);

    // A command already split into fields, e.g. the program's arguments; counts as
    // the next line. Nothing is split, trimmed or unquoted.
    LineStatus processFields(std::span<const std::string_view> fields, std::string& out);
    LineResult processFields(std::span<const std::string_view> fields);

    // Counts the next `lines` lines as one failed record without reading it, with
    // `problem` in its ERROR line (a record too long to hold, a quote never closed).
    // `start` is the beginning of the record, for whether it may be a conversion.
    void reject(std::string_view problem, std::uint64_t lines, std::string_view start, std::string& out);

    // The output's header row (BatchOptions::header): the names of the output columns.
    void writeHeader(std::string& out) const;

    // Whether each record also fills a places::Record, for the formats other than text
    // (off by default, so that the text path does none of that work).
    void keepRecords(bool keep) { keep_ = keep; }
    // Whether the output lines are written too (on by default). A caller that only
    // wants the records turns them off, and `out` then gets at most scraps.
    void writeLines(bool write) { lines_ = write; }
    // The record the last call gave, when keeping records; nullptr after a blank line,
    // a comment or the header row, which give none.
    const places::Record* record() const { return recorded_ ? &record_ : nullptr; }

    // The state a conversion leaves for the offsets after it: the reference position
    // (0, 0 at first) and the latitude hemisphere an offset without LATH uses ("N" at
    // first). A successful conversion sets both; nothing else changes them. Setting
    // them also forgets a failed conversion.
    const calc::ReferencePosition& reference() const { return reference_; }
    const std::string& latHemisphere() const { return latHemisphere_; }
    void setReference(const calc::ReferencePosition& reference, std::string_view latHemisphere);

    // 64 bits wherever the tool runs: a long stream must not wrap the count.
    std::uint64_t linesRead() const { return next_ - 1; }
    const BatchOptions& options() const { return options_; }

private:
    void startRecord(std::uint64_t lines);
    LineStatus runLabelled(const Line& line, std::string& out);
    LineStatus run(const Line& line, std::string& out);
    LineStatus convert(const Line& line, std::string& out);
    LineStatus convertPasted(const Line& line, std::string& out);
    LineStatus convertEntry(std::string& out);
    LineStatus offset(const Line& line, std::string& out);
    LineStatus degrees(const Line& line, std::string& out);
    void keepOffset(const calc::OffsetEntry& entry, const calc::OffsetResult& result);
    LineStatus invalid(std::string& out, std::string_view problem);
    LineStatus error(std::string& out, std::string_view field, std::string_view text);
    LineStatus calculationFailed(std::string& out, const std::exception& failure, std::string_view field,
                                 bool otherSeparator);
    template <class Entry, class Call>
    LineStatus entryFailed(std::string& out, const std::exception& failure, const Entry& entry,
                           std::type_identity_t<std::span<std::string Entry::* const>> order,
                           std::span<const char* const> names, Call&& call);
    void keepLabel(const Line& line);
    void writeField(std::string& out, std::string_view text) const;
    void writeFields(std::string& out, std::initializer_list<const std::string*> texts);
    char delimiter() const { return options_.csv ? options_.delimiter : '\t'; }
    bool mayBeConversion(std::string_view record) const;

    BatchOptions options_;
    calc::ReferencePosition reference_;
    std::string latHemisphere_ = "N";
    std::uint64_t line_ = 0;              // the first line of the record being read
    std::uint64_t next_ = 1;              // the first line of the next record
    std::uint64_t failedConversion_ = 0;  // the line of a failed conversion, 0 for none
    bool headerPending_ = false;          // the header row has not come yet
    std::size_t cells_ = 0;               // cells written so far on the output line
    std::string errorBoxText_;            // of the last failed calculation
    std::uint64_t referenceLine_ = 0;     // the line of the last successful conversion, 0 for none
    bool keep_ = false;                   // fill record_
    bool lines_ = true;                   // write the output lines
    bool recorded_ = false;               // record_ is the last call's
    places::Record record_;

    // Reused from line to line so that a steady stream allocates nothing of its own.
    Line split_;
    CsvSplitter csv_;
    calc::PositionEntry position_;
    calc::OffsetEntry offset_;
};

}  // namespace cli
