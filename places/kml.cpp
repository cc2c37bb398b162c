/*
 * Collects records into one KML document that is held in memory until it is complete. A failed
 * record becomes a line of the failure text; a reference, offset or position becomes a Placemark
 * appended to one of three buffers. Finishing writes the header and a summary, then the buffers in
 * a fixed order, and resets the state. The buffering is needed because the summary, with its
 * totals, stands ahead of the Placemarks. Records must be added in run order, since an offset
 * joins whichever reference Folder is open.
 */
#include "places/kml.h"

#include "places/coordinates.h"
#include "places/text.h"

namespace places {

namespace {

// <Data name="NAME"><value>text</value></Data> for a text the record has.
void data(std::string& out, std::string_view name, const std::string& text)
{
    if (text.empty())
        return;
    out += "<Data name=\"";
    // The name is copied without escaping, so it must hold no XML markup characters; the text
    // below is escaped.
    out.append(name);
    out += "\"><value>";
    AppendXmlText(out, text);
    out += "</value></Data>";
}

std::string lineName(std::uint64_t line)
{
    return "line " + std::to_string(line);
}

// What a Placemark and its Folder are called: the label, or "line N".
std::string nameOf(const Record& r)
{
    return r.label.empty() ? lineName(r.line) : r.label;
}

// The Placemark's description: what the record was, then its texts as the text
// output prints them, a line each.
std::string descriptionOf(const Record& r)
{
    std::string d = lineName(r.line) + ": ";
    switch (r.kind) {
    case Kind::reference:
        d += "reference, LAT " + r.latitude + ", LON " + r.longitude;
        // A reference stops here and gets no line of degrees, minutes and seconds.
        return d;
    case Kind::offset:
        // A referenceLine of 0 marks an offset counted from 0, 0 instead of from a reference's
        // line.
        d += "offset " + r.distance + " " + r.unit + " at " + r.bearing + " from " +
             (r.referenceLine == 0 ? std::string("0, 0") : lineName(r.referenceLine));
        d += "\nLAT " + r.latitude + ", LON " + r.longitude;
        break;
    case Kind::position:
        d += "position, LAT " + r.latitude + ", LON " + r.longitude;
        break;
    case Kind::unknown:
        return d;
    }
    d += "\n" + r.latDegrees + " " + r.latMinutes + " " + r.latSeconds + " " + r.latLetter + ", " + r.lonDegrees +
         " " + r.lonMinutes + " " + r.lonSeconds + " " + r.lonLetter;
    // trueLatitude alone decides whether all three of these texts are printed.
    if (!r.trueLatitude.empty())
        d += "\nTRUE_LAT " + r.trueLatitude + ", TRUE_LON " + r.trueLongitude + ", OFF_BY_M " + r.offByMetres;
    return d;
}

void element(std::string& out, std::string_view tag, std::string_view text)
{
    out += '<';
    out.append(tag);
    out += '>';
    AppendXmlText(out, text);
    out += "</";
    out.append(tag);
    out += '>';
}

}  // namespace

KmlWriter::KmlWriter(std::string decimalSeparator, std::string title)
    : separator_(std::move(decimalSeparator)), title_(std::move(title))
{
}

void KmlWriter::placemark(std::string& to, const Record& r)
{
    to += "<Placemark>";
    element(to, "name", nameOf(r));
    element(to, "description", descriptionOf(r));
    to += "<ExtendedData>";
    data(to, "line", std::to_string(r.line));
    data(to, "kind", KindName(r.kind));
    data(to, "label", r.label);
    data(to, "LAT", r.latitude);
    data(to, "LON", r.longitude);
    data(to, "LATD", r.latDegrees);
    data(to, "LATM", r.latMinutes);
    data(to, "LATS", r.latSeconds);
    data(to, "LATH", r.latLetter);
    data(to, "LOND", r.lonDegrees);
    data(to, "LONM", r.lonMinutes);
    data(to, "LONS", r.lonSeconds);
    data(to, "LONH", r.lonLetter);
    data(to, "TRUE_LAT", r.trueLatitude);
    data(to, "TRUE_LON", r.trueLongitude);
    data(to, "OFF_BY_M", r.offByMetres);
    data(to, "unit", r.unit);
    data(to, "bearing", r.bearing);
    data(to, "distance", r.distance);
    to += "</ExtendedData>";
    // When PointOf gives no point, the Placemark keeps its name, description and data and just
    // lacks a Point. KML coordinates put longitude before latitude.
    if (const std::optional<Point> p = PointOf(r, separator_))
        to += "<Point><coordinates>" + p->longitude + "," + p->latitude + "</coordinates></Point>";
    to += "</Placemark>\n";
}

void KmlWriter::add(const Record& r)
{
    ++records_;
    // Failures return before the switch, so a failed reference opens no Folder and the one already
    // open stays open.
    if (r.failed) {
        ++failed_;
        failures_ += r.error;
        if (!r.label.empty())
            failures_ += " (#" + r.label + ")";
        failures_ += '\n';
        return;
    }
    switch (r.kind) {
    case Kind::reference:
        // A reference's Folder is left open for the offsets that follow it; the next reference, or
        // finish(), closes it.
        if (folderOpen_)
            folders_ += "</Folder>\n";
        folders_ += "<Folder>";
        element(folders_, "name", nameOf(r));
        folders_ += '\n';
        folderOpen_ = true;
        placemark(folders_, r);
        break;
    case Kind::offset:
        // referenceLine is compared with 0 but not with the open Folder's own line. An offset that
        // names a reference while no Folder is open also lands in the 0, 0 group.
        placemark(r.referenceLine == 0 || !folderOpen_ ? fromZero_ : folders_, r);
        break;
    case Kind::position:
        placemark(positions_, r);
        break;
    case Kind::unknown:
        break;
    }
}

void KmlWriter::finish(std::string& out)
{
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>";
    element(out, "name", title_);
    std::string summary = std::to_string(records_) + (records_ == 1 ? " record, " : " records, ");
    if (failed_ == 0)
        summary += "none failed.";
    else
        summary += std::to_string(failed_) + " failed:\n" + failures_;
    out += '\n';
    element(out, "description", summary);
    out += '\n';
    if (!fromZero_.empty()) {
        out += "<Folder><name>From 0, 0</name><description>Offsets before any conversion: they start from 0, "
               "0.</description>\n";
        out += fromZero_;
        out += "</Folder>\n";
    }
    out += folders_;
    if (folderOpen_)
        out += "</Folder>\n";
    if (!positions_.empty()) {
        out += "<Folder><name>Positions</name><description>Simulator arc-seconds named by degrees.</description>\n";
        out += positions_;
        out += "</Folder>\n";
    }
    out += "</Document>\n</kml>\n";
    // The separator and title are kept, so the writer can collect another document, with counts
    // starting from zero again.
    fromZero_.clear();
    folders_.clear();
    positions_.clear();
    failures_.clear();
    folderOpen_ = false;
    records_ = failed_ = 0;
}

}  // namespace places
