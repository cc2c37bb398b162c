// GeoJSON (RFC 7946) of a stream of records: one FeatureCollection, written as the
// records come, so that memory stays flat however many there are.
//
//     places::GeoJsonWriter w(",");   // the texts' decimal separator
//     w.begin(out);
//     for (each record) w.write(record, out);   // out may be written away in between
//     w.end(out);
//
// The collection's first line opens it, each Feature is one line (a ',' in front from
// the second on, so that a line is complete when it is written), and the last line
// closes it. A Feature per record, in input order: a Point at [longitude, latitude] in
// decimal degrees (coordinates.h), or "geometry": null for a failed record. Its
// properties: "line", "kind" (or null), "label" (null without one), "error" for a
// failed record, then the printed texts under the text output's column names (LAT,
// LON, LATD ... LONH, TRUE_LAT, TRUE_LON, OFF_BY_M; those the record has) and an
// offset's "unit", "bearing" and "distance". Every text is a JSON string as printed,
// with the run's decimal separator. No "crs" member: RFC 7946 has WGS84 only.
#pragma once

#include "places/record.h"

#include <string>
#include <string_view>

namespace places {

struct Point;

class GeoJsonWriter {
public:
    explicit GeoJsonWriter(std::string decimalSeparator = ".");

    void begin(std::string& out);
    void write(const Record& record, std::string& out);
    void end(std::string& out);

private:
    void writeEscaped(const Record& record, const Point* point, std::string_view line, std::string& out);

    std::string separator_;
    bool plainSeparator_;  // the separator needs no escape in JSON
    bool first_ = true;
};

}  // namespace places
