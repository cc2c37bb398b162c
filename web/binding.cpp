// The page's way into calc: the two calculations (and the rules the page shares with
// the window) for JavaScript, through embind. Texts cross as UTF-8 strings. A
// calculation answers {result} (calc's own result, by its names) or {error: "<the error
// box's text>"}, so the page shows exactly what the window would. The reference position
// is calc's shared one: one per page, as one per window.
#include "zavcalc/errors.h"
#include "zavcalc/numberformat.h"
#include "zavcalc/position.h"

#include "paste/pastedposition.h"

#include "batch.h"
#include "formats.h"
#include "framing.h"
#include "plot.h"
#include "plan/plan.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <exception>
#include <optional>
#include <string>

using emscripten::val;

namespace {

// A calculation's answer: {result} or {error: "<the error box's text>"}.
template <typename Result>
val Success(const Result& result)
{
    val answer = val::object();
    answer.set("result", val(result));
    return answer;
}

val Failure(const std::string& boxText)
{
    val answer = val::object();
    answer.set("error", boxText);
    return answer;
}

// Every error a calculation raises, as the window's error box words it.
template <typename Calculation>
val Answer(Calculation calculation)
{
    try {
        return calculation();
    } catch (const std::exception& error) {
        return Failure(calc::ErrorBoxText(error));
    } catch (...) {
        return Failure("Unknown exception");
    }
}

// The page's reference position: one for the page's life (a reload starts afresh at
// 0, 0), as the window keeps its own.
calc::ReferencePosition reference;

val ConvertPosition(calc::PositionEntry entry, std::string separator)
{
    return Answer([&] {
        return Success(calc::ConvertPosition(entry, reference, calc::NumberFormat{std::move(separator)}));
    });
}

val OffsetPosition(calc::OffsetEntry entry, std::string separator)
{
    return Answer([&] {
        return Success(calc::OffsetPosition(entry, reference, calc::NumberFormat{std::move(separator)}));
    });
}

// The decimal separator of the browser's language (a BCP 47 tag, "de-DE"): the rule
// the window and the tool follow for a locale's name.
std::string DecimalSeparatorFor(std::string language)
{
    return calc::UsableDecimalSeparator(calc::DecimalSeparatorOfLocale(language));
}

// A whole position read out of pasted text, or null when the text is not one; the
// page fills the fields from it as the window does.
val ReadPosition(std::string text, std::string separator)
{
    const std::optional<paste::PastedPosition> p = paste::ReadPastedPosition(text, separator);
    if (!p)
        return val::null();
    val fields = val::object();
    fields.set("style", p->style);
    fields.set("latDegrees", p->latDegrees);
    fields.set("latMinutes", p->latMinutes);
    fields.set("latSeconds", p->latSeconds);
    fields.set("latHemisphere", p->latHemisphere);
    fields.set("lonDegrees", p->lonDegrees);
    fields.set("lonMinutes", p->lonMinutes);
    fields.set("lonSeconds", p->lonSeconds);
    fields.set("lonHemisphere", p->lonHemisphere);
    return fields;
}

// A bearing and distance read out of pasted text, or null.
val ReadOffset(std::string text, std::string separator)
{
    const std::optional<paste::PastedOffset> o = paste::ReadPastedOffset(text, separator);
    if (!o)
        return val::null();
    val fields = val::object();
    fields.set("bearing", o->bearing);
    fields.set("distance", o->distance);
    fields.set("unit", o->unit);
    return fields;
}

// The name the page's list goes by in its files (a KML document's, the plan's title):
// the tool names them after its input file.
const char* const kListTitle = "ZavCalc results";

// The tool's own output for the page's list of results, kept as the tool's input lines:
// the same bytes zavcalc-cli writes for those lines with the same options, read from a
// file named kListTitle. `format` is "csv" (the tool's --csv --header, with
// `delimiter`), "geojson" or "kml" (--format). Answers {result: "<the output>"} or
// {error}.
val BatchOutput(std::string input, std::string format, std::string separator, std::string delimiter)
{
    return Answer([&] {
        cli::BatchOptions options;
        options.format = calc::NumberFormat{separator};
        cli::Format records = cli::Format::text;
        if (format == "csv" && delimiter.size() == 1) {
            options.csv = true;
            options.header = true;
            options.delimiter = delimiter.front();
        } else if (format == "text" || !cli::FormatNamed(format, records)) {
            return Failure("no such output: " + format);
        }
        cli::LineProcessor processor(options);
        cli::BatchStream stream(processor);
        std::optional<cli::RecordFormat> writer;
        std::string out;
        if (records != cli::Format::text) {
            processor.keepRecords(true);
            writer.emplace(records, separator, kListTitle);
            stream.setFormat(&*writer);
            writer->begin(out);
        }
        stream.feed(input, out);
        stream.finish(out);
        if (writer)
            writer->end(out);
        return Success(out);
    });
}

// The plan view of the same lines, as the tool's --plot draws it: {result: "<the SVG
// document>"} or {error}.
val PlanView(std::string input, std::string separator)
{
    return Answer([&] {
        cli::BatchOptions options;
        options.format = calc::NumberFormat{std::move(separator)};
        cli::LineProcessor processor(options);
        processor.keepRecords(true);
        cli::BatchStream stream(processor);
        cli::PlotCollector plot(options.format);
        stream.setPlot(&plot);
        std::string lines;
        stream.feed(input, lines);
        stream.finish(lines);
        return Success(plan::WriteSvg(plot.take(kListTitle)));
    });
}

// Back to the start of a run: 0, 0.
void ResetReference()
{
    reference = calc::ReferencePosition{};
}

}  // namespace

EMSCRIPTEN_BINDINGS(zavcalc)
{
    // The entries and results cross as objects with calc's own names, and the styles as
    // calc's enums: the page names each text it reads or shows once.
    emscripten::enum_<calc::DegreesStyle>("DegreesStyle")
        .value("ddmmss", calc::DegreesStyle::ddmmss)
        .value("ddmmmm", calc::DegreesStyle::ddmmmm);
    emscripten::enum_<calc::DistanceStyle>("DistanceStyle")
        .value("none", calc::DistanceStyle::none)
        .value("feet", calc::DistanceStyle::feet)
        .value("metres", calc::DistanceStyle::metres)
        .value("nauticalMiles", calc::DistanceStyle::nauticalMiles);
    emscripten::value_object<calc::PositionEntry>("PositionEntry")
        .field("style", &calc::PositionEntry::style)
        .field("latDegrees", &calc::PositionEntry::latDegrees)
        .field("latMinutes", &calc::PositionEntry::latMinutes)
        .field("latSeconds", &calc::PositionEntry::latSeconds)
        .field("latHemisphere", &calc::PositionEntry::latHemisphere)
        .field("lonDegrees", &calc::PositionEntry::lonDegrees)
        .field("lonMinutes", &calc::PositionEntry::lonMinutes)
        .field("lonSeconds", &calc::PositionEntry::lonSeconds)
        .field("lonHemisphere", &calc::PositionEntry::lonHemisphere);
    emscripten::value_object<calc::PositionResult>("PositionResult")
        .field("latitude", &calc::PositionResult::latitude)
        .field("longitude", &calc::PositionResult::longitude);
    emscripten::value_object<calc::OffsetEntry>("OffsetEntry")
        .field("bearing", &calc::OffsetEntry::bearing)
        .field("distance", &calc::OffsetEntry::distance)
        .field("unit", &calc::OffsetEntry::unit)
        .field("latHemisphere", &calc::OffsetEntry::latHemisphere);
    emscripten::value_object<calc::OffsetResult>("OffsetResult")
        .field("latitude", &calc::OffsetResult::latitude)
        .field("longitude", &calc::OffsetResult::longitude)
        .field("latDegrees", &calc::OffsetResult::latDegrees)
        .field("latMinutes", &calc::OffsetResult::latMinutes)
        .field("latSeconds", &calc::OffsetResult::latSeconds)
        .field("latLetter", &calc::OffsetResult::latLetter)
        .field("lonDegrees", &calc::OffsetResult::lonDegrees)
        .field("lonMinutes", &calc::OffsetResult::lonMinutes)
        .field("lonSeconds", &calc::OffsetResult::lonSeconds)
        .field("lonLetter", &calc::OffsetResult::lonLetter);

    emscripten::function("convertPosition", &ConvertPosition);
    emscripten::function("offsetPosition", &OffsetPosition);
    emscripten::function("resetReference", &ResetReference);
    emscripten::function("decimalSeparatorFor", &DecimalSeparatorFor);
    emscripten::function("readPastedPosition", &ReadPosition);
    emscripten::function("readPastedOffset", &ReadOffset);
    emscripten::function("batchOutput", &BatchOutput);
    emscripten::function("planView", &PlanView);
    // The page refuses a longer paste itself, before it crosses into the module's memory.
    emscripten::constant("longestPastedText", static_cast<int>(paste::kLongestPastedText));
}
