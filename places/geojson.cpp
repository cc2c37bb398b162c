/*
 * Turns records into GeoJSON text appended to a caller's string, one Feature a line. The calls
 * must run begin, then write for each record, then end, since the brackets one opens another
 * closes; first_ carries the comma state between them. For each record, write gets the point from
 * PointOf and then picks one of two paths that must give the same layout: a single sized block
 * filled through a raw pointer when no text needs escaping, or writeEscaped, which appends piece
 * by piece through AppendJsonString.
 */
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
    // Bytes of 0x80 and up fail whether char is signed or not: as negative values they are below
    // 0x20, otherwise they are above 0x7F. An empty text passes.
    for (const char c : text)
        if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\')
            return false;
    return true;
}

// ,"NAME":"text" for a text the record has.
void member(std::string& out, std::string_view name, const std::string& text)
{
    // An absent text leaves its property out altogether, unlike "kind" and "label", which become
    // null.
    if (text.empty())
        return;
    out += ",\"";
    out.append(name);
    out += "\":";
    AppendJsonString(out, text);
}

}  // namespace

// separator_ is declared before plainSeparator_, so it is already set when plainJson reads it; the
// moved-from parameter is not read again.
GeoJsonWriter::GeoJsonWriter(std::string decimalSeparator)
    : separator_(std::move(decimalSeparator)), plainSeparator_(plainJson(separator_))
{
}

void GeoJsonWriter::begin(std::string& out)
{
    out += "{\"type\":\"FeatureCollection\",\"features\":[\n";
    // Lets the same writer start another collection without a leading comma.
    first_ = true;
}

namespace {

// Copies without a bounds check and moves the caller's pointer on, so the room must have been
// counted beforehand.
void put(char*& p, std::string_view text)
{
    std::memcpy(p, text.data(), text.size());
    p += text.size();
}

// The view points into the caller's buffer, which must outlive it. A 64-bit number has at most 20
// digits, so 24 characters always suffice.
std::string_view lineDigits(std::uint64_t line, char (&buffer)[24])
{
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, line);
    return std::string_view(buffer, static_cast<std::size_t>(written.ptr - buffer));
}

}  // namespace

void GeoJsonWriter::write(const Record& r, std::string& out)
{
    const std::optional<Point> point = PointOf(r, separator_);
    // Pointers, so no text is copied. Names and order must match the member calls in writeEscaped.
    const std::pair<std::string_view, const std::string*> texts[] = {
        {"LAT", &r.latitude},        {"LON", &r.longitude},         {"LATD", &r.latDegrees},
        {"LATM", &r.latMinutes},     {"LATS", &r.latSeconds},       {"LATH", &r.latLetter},
        {"LOND", &r.lonDegrees},     {"LONM", &r.lonMinutes},       {"LONS", &r.lonSeconds},
        {"LONH", &r.lonLetter},      {"TRUE_LAT", &r.trueLatitude}, {"TRUE_LON", &r.trueLongitude},
        {"OFF_BY_M", &r.offByMetres}, {"unit", &r.unit},            {"bearing", &r.bearing},
        {"distance", &r.distance},
    };
    char buffer[24];
    const std::string_view line = lineDigits(r.line, buffer);
    const std::string_view kind = KindName(r.kind);

    // Texts that need no escape (the calculator's always, most labels) are written in
    // one piece, the output grown once: a Feature has a dozen of them.
    // The calculator's texts (and `degrees`' fields, which read as numbers) are digits,
    // signs, blanks, letters and the decimal separator: plain when the separator is.
    // What the user wrote is checked.
    bool plain = plainJson(r.label) && plainJson(r.error) && plainJson(r.bearing) && plainJson(r.distance) &&
                 (plainSeparator_ || r.kind == Kind::unknown);
    // An upper bound, on which the unchecked put calls rely: 160 covers the fixed text and the
    // kind's name, so additions there must still fit.
    std::size_t size = 160 + line.size() + r.label.size() + r.error.size();
    if (point)
        size += point->longitude.size() + point->latitude.size();
    // The 6 is the punctuation around a name and its text: LAT with "51.5" gives ,"LAT":"51.5",
    // which is 3 + 4 + 6 = 13 bytes.
    for (const auto& [name, text] : texts)
        if (!text->empty())
            size += name.size() + text->size() + 6;
    // Decided before out or first_ is touched, so writeEscaped starts from a clean state.
    if (!plain) {
        writeEscaped(r, point ? &*point : nullptr, line, out);
        return;
    }
    const std::size_t at = out.size();
    out.resize(at + size);
    // Taken after the resize, which may move the string's memory; out must not grow again while p
    // is in use.
    char* const start = out.data() + at;
    char* p = start;
    put(p, first_ ? "{\"type\":\"Feature\",\"geometry\":" : ",{\"type\":\"Feature\",\"geometry\":");
    first_ = false;
    if (point) {
        put(p, "{\"type\":\"Point\",\"coordinates\":[");
        // Longitude goes first, as GeoJSON orders it, and unquoted: PointOf's texts use '.'
        // whatever the record's separator.
        put(p, point->longitude);
        *p++ = ',';
        put(p, point->latitude);
        put(p, "]}");
    } else {
        put(p, "null");
    }
    put(p, ",\"properties\":{\"line\":");
    put(p, line);
    put(p, ",\"kind\":");
    if (kind.empty()) {
        put(p, "null");
    } else {
        *p++ = '"';
        put(p, kind);
        *p++ = '"';
    }
    put(p, ",\"label\":");
    if (r.label.empty()) {
        put(p, "null");
    } else {
        *p++ = '"';
        put(p, r.label);
        *p++ = '"';
    }
    if (r.failed) {
        put(p, ",\"error\":\"");
        put(p, r.error);
        *p++ = '"';
    }
    for (const auto& [name, text] : texts) {
        if (text->empty())
            continue;
        *p++ = ',';
        *p++ = '"';
        put(p, name);
        put(p, "\":\"");
        put(p, *text);
        *p++ = '"';
    }
    put(p, "}}\n");
    // Cuts off the unused part of the estimate.
    out.resize(at + static_cast<std::size_t>(p - start));
}

// A Feature with texts to escape, piece by piece.
void GeoJsonWriter::writeEscaped(const Record& r, const Point* point, std::string_view line, std::string& out)
{
    if (!first_)
        out += ',';
    first_ = false;
    out += "{\"type\":\"Feature\",\"geometry\":";
    if (point) {
        out += "{\"type\":\"Point\",\"coordinates\":[";
        out += point->longitude;
        out += ',';
        out += point->latitude;
        out += "]}";
    } else {
        out += "null";
    }
    out += ",\"properties\":{\"line\":";
    out += line;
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
    // With no records written, this still closes a valid, empty features array.
    out += "]}\n";
}

}  // namespace places
