#include "places/geojson.h"

#include "places/coordinates.h"
#include "places/text.h"

#include <charconv>

namespace places {

namespace {

// ,"NAME":"text" for a text the record has.
void member(std::string& out, std::string_view name, const std::string& text)
{
    if (text.empty())
        return;
    out += ",\"";
    out.append(name);
    out += "\":";
    AppendJsonString(out, text);
}

}  // namespace

GeoJsonWriter::GeoJsonWriter(std::string decimalSeparator) : separator_(std::move(decimalSeparator)) {}

void GeoJsonWriter::begin(std::string& out)
{
    out += "{\"type\":\"FeatureCollection\",\"features\":[\n";
    first_ = true;
}

void GeoJsonWriter::write(const Record& r, std::string& out)
{
    if (!first_)
        out += ',';
    first_ = false;
    out += "{\"type\":\"Feature\",\"geometry\":";
    if (const std::optional<Point> p = PointOf(r, separator_)) {
        out += "{\"type\":\"Point\",\"coordinates\":[";
        out += p->longitude;
        out += ',';
        out += p->latitude;
        out += "]}";
    } else {
        out += "null";
    }
    out += ",\"properties\":{\"line\":";
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, r.line);
    out.append(digits, written.ptr);
    out += ",\"kind\":";
    if (r.kind == Kind::unknown) {
        out += "null";
    } else {
        out += '"';
        out += KindName(r.kind);
        out += '"';
    }
    out += ",\"label\":";
    if (r.label.empty())
        out += "null";
    else
        AppendJsonString(out, r.label);
    if (r.failed) {
        out += ",\"error\":";
        AppendJsonString(out, r.error);
    }
    member(out, "LAT", r.latitude);
    member(out, "LON", r.longitude);
    member(out, "LATD", r.latDegrees);
    member(out, "LATM", r.latMinutes);
    member(out, "LATS", r.latSeconds);
    member(out, "LATH", r.latLetter);
    member(out, "LOND", r.lonDegrees);
    member(out, "LONM", r.lonMinutes);
    member(out, "LONS", r.lonSeconds);
    member(out, "LONH", r.lonLetter);
    member(out, "TRUE_LAT", r.trueLatitude);
    member(out, "TRUE_LON", r.trueLongitude);
    member(out, "OFF_BY_M", r.offByMetres);
    member(out, "unit", r.unit);
    member(out, "bearing", r.bearing);
    member(out, "distance", r.distance);
    out += "}}\n";
}

void GeoJsonWriter::end(std::string& out)
{
    out += "]}\n";
}

}  // namespace places
