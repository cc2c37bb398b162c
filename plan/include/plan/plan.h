// The plan view: the points of a batch drawn as an SVG picture, one panel per
// reference, north up, in metres east and north of the reference.
//
// Plain C++ with no Qt and no files: the command-line tool writes the picture to a
// file and the web page shows the same bytes, from the same code in WebAssembly.
//
//     plan::Plan p;
//     p.title = "places.txt";
//     p.unit = calc::DistanceStyle::feet;      // the scale bar's unit
//     plan::Panel& egll = p.panels.emplace_back();
//     egll.label = "#EGLL";
//     egll.texts = {"185320.0000", "1295994.6900"};
//     egll.points.push_back({"#EGLL", plan::PointKind::reference, 0.0, 0.0});
//     const plan::EastNorth at = plan::OffsetEastNorth(calc::DistanceStyle::feet, "45", "10000");
//     egll.points.push_back({"#mast", plan::PointKind::offset, at.east, at.north});
//     std::string svg = plan::WriteSvg(p);
//
// The metres are the offset calculation's own: its flat model takes one nautical
// mile as one minute of latitude, 1852 metres and 6080 feet, so a foot on the plan
// is 1852/6080 metres, and 6080 feet and 1852 metres from one reference land on the
// same spot, as they do in the calculator.
//
// The picture is SVG 1.1 with plain elements only (svg, g, rect, circle, line, path,
// polygon, text, title, desc), sans-serif text and no style sheet, so that librsvg,
// browsers and Inkscape draw it alike. The same plan gives the same bytes.
#pragma once

#include "zavcalc/numberformat.h"
#include "zavcalc/position.h"

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace plan {

enum class PointKind {
    reference,  // the converted position the panel's offsets start from
    offset,     // a position at a bearing and distance from it
};

struct Point {
    // The record's label as written ("#mast"), or "line N" for one without. Any
    // bytes: it is escaped for XML and invalid UTF-8 is replaced.
    std::string label;
    PointKind kind = PointKind::offset;
    double east = 0.0;   // metres east of the panel's reference (west negative)
    double north = 0.0;  // metres north of it (south negative)
};

struct Panel {
    // The reference's label or "line N", the panel's heading.
    std::string label;
    // The reference's texts (its simulator latitude and longitude, say), shown under
    // the heading, separated by blanks.
    std::vector<std::string> texts;
    // The reference itself (east and north 0) and its offsets. A point whose
    // coordinates are not finite numbers is not drawn.
    std::vector<Point> points;
};

struct Plan {
    // The input's name: a file name, or "standard input".
    std::string title;
    // The scale bar's unit: the one the batch's offsets used most; none is metres.
    calc::DistanceStyle unit = calc::DistanceStyle::metres;
    std::vector<Panel> panels;
};

// The SVG document, an XML declaration first and a line end last: whole, or handed
// to a stream or to `write` in pieces of about 64 KB as it is made (the same bytes).
std::string WriteSvg(const Plan& plan);
void WriteSvg(const Plan& plan, std::ostream& out);
void WriteSvg(const Plan& plan, const std::function<void(std::string_view)>& write);

struct EastNorth {
    double east = 0.0;   // metres
    double north = 0.0;  // metres
};

// Where an offset lands, in metres east and north of its reference: the unit, true
// bearing (degrees) and distance as typed, read as the offset calculation reads them
// (calc::OffsetMovementOf), so it fails as that does (calc::EConvertError and the
// other calc exceptions).
EastNorth OffsetEastNorth(calc::DistanceStyle unit, std::string_view bearing, std::string_view distance,
                          const calc::NumberFormat& format = {});

// Metres in one foot, metre or nautical mile of the calculator's flat model (none
// counts as metres).
double MetresPer(calc::DistanceStyle unit);

// The unit a batch used most, counted offset by offset: on a tie the one used first;
// metres when there was none.
class UnitTally {
public:
    void add(calc::DistanceStyle unit);
    calc::DistanceStyle most() const;

private:
    unsigned long long counts_[3] = {0, 0, 0};  // feet, metres, nautical miles
    int order_[3] = {0, 0, 0};                  // when each was first seen, 1 onwards
    int seen_ = 0;
};

// The scale bar's length: the largest of 1, 2 and 5 times a power of ten that is at
// most `most` (> 0, finite). As its mantissa (1, 2 or 5) and its power of ten.
struct RoundLength {
    int mantissa = 1;
    int exponent = 0;
    double value() const;
};
RoundLength RoundLengthAtMost(double most);

// A number of the scale bar, as text: "1", "20", "0.5", "5000", "1E-7", "2E20".
std::string RoundLengthText(RoundLength length);

// `text` as XML character data or attribute value: &, <, >, " and ' escaped, invalid
// UTF-8 and characters XML cannot hold (controls, U+FFFE, U+FFFF) as U+FFFD; tab,
// line feed and carriage return become blanks.
std::string EscapeXml(std::string_view text);

}  // namespace plan
