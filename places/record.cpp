/*
 * Gives record kinds their output names and resets a record to its blank state.
 */
#include "places/record.h"

namespace places {

const char* KindName(Kind kind)
{
    switch (kind) {
    case Kind::reference:
        return "reference";
    case Kind::offset:
        return "offset";
    case Kind::position:
        return "position";
    case Kind::unknown:
        // Unknown yields an empty name, which the KML data elements leave out.
        break;
    }
    return "";
}

void Record::clear()
{
    // A field added to Record must be reset here too, or its old value survives into the next use.
    line = 0;
    kind = Kind::unknown;
    referenceLine = 0;
    failed = false;
    for (std::string* s : {&label, &error, &latitude, &longitude, &latDegrees, &latMinutes, &latSeconds, &latLetter,
                           &lonDegrees, &lonMinutes, &lonSeconds, &lonLetter, &trueLatitude, &trueLongitude,
                           &offByMetres, &unit, &bearing, &distance})
        s->clear();
}

}  // namespace places
