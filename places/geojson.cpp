#include "places/geojson.h"

#include "places/coordinates.h"
#include "places/text.h"

#include <charconv>
#include <cstring>
#include <utility>

namespace places {

namespace {

// Whether a text goes into a JSON string as it is: printable ASCII without '"' or
// '\\', as the calculator's number texts are.
bool plainJson(std::string_view text)
{
    for (const char c : text)
        if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\')
            return false;
    return true;
}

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
    const std::pair<std::string_view, const std::string*> texts[] = {
        {"LAT", &r.latitude},        {"LON", &r.longitude},         {"LATD", &r.latDegrees},
        {"LATM", &r.latMinutes},     {"LATS", &r.latSeconds},       {"LATH", &r.latLetter},
        {"LOND", &r.lonDegrees},     {"LONM", &r.lonMinutes},       {"LONS", &r.lonSeconds},
        {"LONH", &r.lonLetter},      {"TRUE_LAT", &r.trueLatitude}, {"TRUE_LON", &r.trueLongitude},
        {"OFF_BY_M", &r.offByMetres}, {"unit", &r.unit},            {"bearing", &r.bearing},
        {"distance", &r.distance},
    };
    // The calculator's texts are plain: all of them in one piece, the output grown once.
    std::size_t size = 0;
    bool plain = true;
    for (const auto& [name, text] : texts) {
        if (!text->empty()) {
            size += name.size() + text->size() + 6;
            plain = plain && plainJson(*text);
        }
    }
    if (plain) {
        const std::size_t at = out.size();
        out.resize(at + size);
        char* p = out.data() + at;
        for (const auto& [name, text] : texts) {
            if (text->empty())
                continue;
            *p++ = ',';
            *p++ = '"';
            std::memcpy(p, name.data(), name.size());
            p += name.size();
            *p++ = '"';
            *p++ = ':';
            *p++ = '"';
            std::memcpy(p, text->data(), text->size());
            p += text->size();
            *p++ = '"';
        }
    } else {
        for (const auto& [name, text] : texts)
            member(out, name, *text);
    }
    out += "}}\n";
}

void GeoJsonWriter::end(std::string& out)
{
    out += "]}\n";
}

}  // namespace places
