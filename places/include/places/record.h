// What one input record of zavcalc-cli (or one result on the page) gave, for the
// output formats that are not text lines: GeoJSON, KML and the plan view.
//
// A Record holds texts only, exactly as the text output prints them (the decimal
// separator is the run's), so every format shows the same digits the line would. It
// is filled for every record that is not blank, a comment or the header row: a
// successful one and a failed one alike, so that nothing vanishes.
#pragma once

#include <cstdint>
#include <string>

namespace places {

// What a record asked for.
enum class Kind {
    unknown,    // not one of the three commands (a failed record only)
    reference,  // a conversion: its position becomes the reference of the offsets after it
    offset,     // a point at a bearing and a distance from the reference
    position,   // `degrees`: simulator arc-seconds named back as degrees
};

// The name a kind has in the outputs: "reference", "offset", "position", or "" for
// unknown.
const char* KindName(Kind kind);

struct Record {
    // The record's first input line, counted from 1 (a command on the command line
    // is line 1).
    std::uint64_t line = 0;
    Kind kind = Kind::unknown;
    // For an offset, the line of the conversion it started from, or 0 when it started
    // from 0, 0 (no conversion before it); for a reference its own line; 0 otherwise.
    std::uint64_t referenceLine = 0;
    // The label's text without its leading '#' and the blanks after it: as written on
    // a tab or blank line, or the label's cells joined by one blank (CSV, and the
    // command line's arguments). Empty when there is none. Any bytes: a writer makes
    // it valid UTF-8 and escapes it.
    std::string label;

    // The record failed: `error` is the ERROR text as the text output prints it
    // ("ERROR: line 5, distance: 'x' is not a valid floating point value."), without
    // the label; every text below is then empty.
    bool failed = false;
    std::string error;

    // The simulator latitude and longitude in arc-seconds (four decimals, latitude
    // signed, longitude counted eastward), as printed, for a reference and an offset.
    // For a position, the LAT and LON fields as the line gave them (what `degrees`
    // read; its own output is the eight texts below).
    std::string latitude, longitude;
    // The eight degrees, minutes, seconds and letter texts, for an offset and a
    // position (a conversion prints none).
    std::string latDegrees, latMinutes, latSeconds, latLetter;
    std::string lonDegrees, lonMinutes, lonSeconds, lonLetter;
    // With --compare, for an offset: the true position's simulator latitude and
    // longitude and the metres between it and the calculator's (TRUE_LAT, TRUE_LON,
    // OFF_BY_M; "none" where there is no true position). Empty otherwise.
    std::string trueLatitude, trueLongitude, offByMetres;
    // For an offset: the unit, as its short name "ft", "m" or "nm", and the bearing
    // and distance texts as the line gave them.
    std::string unit, bearing, distance;

    // Empties every field, keeping the strings' memory for the next record.
    void clear();
};

}  // namespace places
