// How far an offset moves east and north, in the offset calculation's own terms.
//
// OffsetPosition turns a bearing and a distance into a position; a plan of the
// offsets around their reference needs the step before that: the movement itself,
// in nautical miles east and north, on the same flat model (one nautical mile per
// minute of latitude, 6080 feet and 1852 metres to the nautical mile, the same
// degrees-per-radian figure and the same sine and cosine).
#pragma once

#include "zavcalc/numberformat.h"
#include "zavcalc/position.h"

namespace calc {

struct OffsetMovement {
    double east = 0.0;   // nautical miles, west negative
    double north = 0.0;  // nautical miles, south negative
};

// The movement of the offset `entry` describes: east = sin(bearing) x distance,
// north = cos(bearing) x distance, the distance in nautical miles. The texts are
// read as OffsetPosition reads them and fail the same way (the distance first, then
// the bearing; no unit selected is an Exception). The latitude hemisphere text is
// not read: north here is always towards the North Pole.
OffsetMovement OffsetMovementOf(const OffsetEntry& entry, const NumberFormat& format = {});

}  // namespace calc
