// The inputs shared by the benchmarks: positions and offsets as a user types them,
// each with the same position written the way GeographicLib reads it.
#pragma once

#include "zavcalc/position.h"

#include <string>
#include <vector>

namespace bench {

struct Place {
    calc::PositionEntry entry;
    std::string geoLat, geoLon;  // e.g. 51d28'40"N and 0d0'5.31"W
};

inline Place dmsPlace(std::string latD, std::string latM, std::string latS, std::string latH,
                      std::string lonD, std::string lonM, std::string lonS, std::string lonH)
{
    Place p;
    p.geoLat = latD + "d" + latM + "'" + latS + "\"" + latH;
    p.geoLon = lonD + "d" + lonM + "'" + lonS + "\"" + lonH;
    p.entry.style = calc::DegreesStyle::ddmmss;
    p.entry.latDegrees = std::move(latD);
    p.entry.latMinutes = std::move(latM);
    p.entry.latSeconds = std::move(latS);
    p.entry.latHemisphere = std::move(latH);
    p.entry.lonDegrees = std::move(lonD);
    p.entry.lonMinutes = std::move(lonM);
    p.entry.lonSeconds = std::move(lonS);
    p.entry.lonHemisphere = std::move(lonH);
    return p;
}

inline Place ddmmPlace(std::string latD, std::string latM, std::string latH,
                       std::string lonD, std::string lonM, std::string lonH)
{
    Place p;
    p.geoLat = latD + "d" + latM + "'" + latH;
    p.geoLon = lonD + "d" + lonM + "'" + lonH;
    p.entry.style = calc::DegreesStyle::ddmmmm;
    p.entry.latDegrees = std::move(latD);
    p.entry.latMinutes = std::move(latM);
    p.entry.latHemisphere = std::move(latH);
    p.entry.lonDegrees = std::move(lonD);
    p.entry.lonMinutes = std::move(lonM);
    p.entry.lonHemisphere = std::move(lonH);
    return p;
}

// Airfields a simulator pilot might start from, in both entry styles.
inline std::vector<Place> places()
{
    return {
        dmsPlace("51", "28", "40", "N", "0", "0", "5.31", "W"),       // London Heathrow
        ddmmPlace("33", "56.32", "S", "151", "10.62", "E"),           // Sydney
        dmsPlace("40", "38", "23", "N", "73", "46", "44", "W"),       // New York JFK
        ddmmPlace("1", "21.55", "N", "103", "59.35", "E"),            // Singapore
        dmsPlace("64", "7", "48.5", "N", "21", "56", "26.2", "W"),    // Reykjavik
        ddmmPlace("22", "18.53", "N", "113", "54.91", "E"),           // Hong Kong
        dmsPlace("45", "1", "14.6", "S", "168", "44", "20.4", "E"),   // Queenstown
        ddmmPlace("49", "0.58", "N", "2", "32.92", "E"),              // Paris CDG
    };
}

struct Trip {
    std::size_t place;  // index into places()
    std::string distance, bearing;
    calc::DistanceStyle unit;
};

inline double metresPerUnit(calc::DistanceStyle unit)
{
    switch (unit) {
    case calc::DistanceStyle::feet: return 0.3048;
    case calc::DistanceStyle::metres: return 1.0;
    case calc::DistanceStyle::nauticalMiles: return 1852.0;
    case calc::DistanceStyle::none: break;
    }
    return 0.0;
}

inline std::vector<Trip> trips()
{
    using calc::DistanceStyle;
    return {
        {0, "1", "90", DistanceStyle::nauticalMiles},
        {0, "10000", "45", DistanceStyle::feet},
        {1, "5000", "0", DistanceStyle::metres},
        {1, "3", "200", DistanceStyle::nauticalMiles},
        {2, "3.5", "270", DistanceStyle::nauticalMiles},
        {3, "25000", "135", DistanceStyle::feet},
        {4, "12", "315", DistanceStyle::nauticalMiles},
        {5, "800", "180", DistanceStyle::metres},
        {6, "7.25", "359", DistanceStyle::nauticalMiles},
        {7, "5000", "118", DistanceStyle::feet},
    };
}

// The unit as zavcalc-cli writes it.
inline const char* unitName(calc::DistanceStyle unit)
{
    switch (unit) {
    case calc::DistanceStyle::feet: return "ft";
    case calc::DistanceStyle::metres: return "m";
    case calc::DistanceStyle::nauticalMiles: return "nm";
    case calc::DistanceStyle::none: break;
    }
    return "";
}

// Texts typed into single number fields, and results as they come out of the
// calculator.
inline std::vector<std::string> numberTexts()
{
    return {"51", "28", "40", "0", "5.31", "33", "56.32", "151", "10.62", "10000",
            "3.5", "270", "5000", "1", "48.5", "135"};
}

inline std::vector<double> resultValues()
{
    return {185320.0, 1295994.69, -122017.2129, 40.0058, 91.0263, 544237.2,
            0.0, 31.0263, 1296000.0, -185250.2197, 37.207, 8.3505};
}

// Results just above 1e-5 and below 2^-16 (about 1.5e-5), such as the seconds left
// over by an offset of a few centimetres: the smallest values the exact 18-digit
// path still takes (they all show as "0.0000").
inline std::vector<double> tinyResultValues()
{
    return {1e-5, 1.0000000000000001e-5, 1.05e-5, 1.1234e-5, 1.2e-5, 1.25e-5,
            1.3e-5, 1.37e-5, 1.4e-5, 1.45e-5, 1.5e-5, 1.5258e-5};
}

}  // namespace bench
