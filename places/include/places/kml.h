// KML 2.2 of a run's records, for Google Earth and GIS programs.
//
//     places::KmlWriter w(",", "objects.txt");   // decimal separator, document name
//     for (each record) w.add(record);
//     w.finish(out);                             // the whole document
//
// One Document named `title`. Its description comes first, as KML orders it, and lists
// the failed records (their ERROR texts), so the writer holds the document until the
// end: its memory grows with the output (GeoJSON is the format that streams).
// Then one Folder per reference (a conversion), named as its Placemark is, holding the
// reference's Placemark and then the offsets that start from it; offsets before any
// conversion, which start from 0, 0, in a Folder "From 0, 0" first; `degrees`
// positions in a Folder "Positions" last. A Placemark is named by its record's label,
// or "line N" without one; its description holds the printed texts, and its
// ExtendedData the same texts under the text output's column names (LAT, LON, ...).
// Failed records are in the Document's description only, never a Placemark.
#pragma once

#include "places/record.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace places {

class KmlWriter {
public:
    explicit KmlWriter(std::string decimalSeparator = ".", std::string title = "zavcalc-cli");

    void add(const Record& record);
    // Appends the whole document; the writer is then empty again.
    void finish(std::string& out);

private:
    void placemark(std::string& to, const Record& record);

    std::string separator_, title_;
    std::string fromZero_;    // the Placemarks of offsets before any conversion
    std::string folders_;     // the references' Folders, the last one still open
    bool folderOpen_ = false;
    std::string positions_;   // the Placemarks of `degrees` positions
    std::string failures_;    // the failed records' ERROR texts, one a line
    std::uint64_t records_ = 0, failed_ = 0;
};

}  // namespace places
