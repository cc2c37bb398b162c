/*
 * Turns a --format value into a Format and hands each call of a run to the writer it selects; with
 * text, begin, write and end do nothing.
 */
#include "formats.h"

namespace cli {

bool FormatNamed(std::string_view name, Format& format)
{
    // Matching is exact, case included; an unknown name leaves `format` unchanged.
    if (name == "text")
        format = Format::text;
    else if (name == "geojson")
        format = Format::geojson;
    else if (name == "kml")
        format = Format::kml;
    else
        return false;
    return true;
}

RecordFormat::RecordFormat(Format format, const std::string& decimalSeparator, std::string title)
    : format_(format), geojson_(decimalSeparator), kml_(decimalSeparator, std::move(title))
{
}

void RecordFormat::begin(std::string& out)
{
    if (format_ == Format::geojson)
        geojson_.begin(out);
}

void RecordFormat::write(const places::Record& record, std::string& out)
{
    // KML only collects here: `out` stays untouched until end().
    if (format_ == Format::geojson)
        geojson_.write(record, out);
    else if (format_ == Format::kml)
        kml_.add(record);
}

void RecordFormat::end(std::string& out)
{
    if (format_ == Format::geojson)
        geojson_.end(out);
    else if (format_ == Format::kml)
        kml_.finish(out);
}

}  // namespace cli
