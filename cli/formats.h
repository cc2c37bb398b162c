// The output formats other than text lines: GeoJSON and KML of the records a run
// gives (places/), for --format.
#pragma once

#include "places/geojson.h"
#include "places/kml.h"
#include "places/record.h"

#include <string>
#include <string_view>

namespace cli {

enum class Format {
    text,     // one output line per input line, as ever
    geojson,  // one FeatureCollection, a Feature per record, streamed
    kml,      // one KML Document, written whole at the end
};

// The format a --format value names, or nothing.
bool FormatNamed(std::string_view name, Format& format);

// Writes a run's records in a format other than text: begin(), write() for each
// record, end().
class RecordFormat {
public:
    // `title` names a KML Document (the input file's name).
    RecordFormat(Format format, const std::string& decimalSeparator, std::string title);

    void begin(std::string& out);
    void write(const places::Record& record, std::string& out);
    void end(std::string& out);

private:
    Format format_;
    places::GeoJsonWriter geojson_;
    places::KmlWriter kml_;
};

}  // namespace cli
