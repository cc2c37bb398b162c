// How far the calculator's flat-earth offset lands from where the same bearing and
// distance really go on the WGS84 ellipsoid.
//
// For every start latitude, bearing and distance of a grid, OffsetPosition is run
// from the texts a user would type, and its result is read back from the texts it
// shows: the simulator coordinates (arc-seconds, four decimals) and, separately, the
// geographic degrees / minutes / seconds. Each is compared, as a geodesic distance in
// metres, with the end of GeographicLib's rhumb line (the path a constant true
// bearing follows) and of its geodesic (the shortest path) for the same start,
// bearing and distance.
//
// Output (stdout): one row per distance, tab separated, comment lines start with '#'.
// With --check, a small grid and sanity checks for the test suite.

#include "numtext.h"
#include "zavcalc/position.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/Rhumb.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using GeographicLib::Geodesic;
using GeographicLib::Rhumb;

constexpr double kStartLongitude = 1.0;  // east of Greenwich, so westward moves wrap past 0

struct Options {
    calc::DistanceStyle unit = calc::DistanceStyle::nauticalMiles;
    double latStep = 1, latMax = 85, bearingStep = 15;
    std::vector<double> distances;  // nautical miles actually travelled
    bool check = false;
    std::string pointsFile;
};

std::string shortest(double v)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

double number(const std::string& text) { return static_cast<double>(calc::ParseNumber(text)); }

// 0.1 to 500 NM: ten steps a decade plus the 1-2-5 values, so the table can quote
// round figures.
std::vector<double> defaultDistances()
{
    std::vector<double> d;
    for (int k = 0; k <= 37; ++k) {
        const double v = 0.1 * std::pow(10.0, k / 10.0);
        if (v <= 510.0) d.push_back(std::round(v * 1e4) / 1e4);  // 501.2 snaps to 500 below
    }
    // A step within 2% of a round value becomes that value.
    for (double decade : {0.1, 1.0, 10.0, 100.0})
        for (double f : {1.0, 2.0, 5.0})
            for (double& v : d)
                if (std::fabs(v - decade * f) < 0.02 * decade * f) v = decade * f;
    std::sort(d.begin(), d.end());
    d.erase(std::unique(d.begin(), d.end()), d.end());
    return d;
}

struct Sample {
    double startLat, bearing;
    double simRhumb, simGeodesic, dmsRhumb, dmsGeodesic;  // metres
};

struct Row {
    double distance;
    std::vector<Sample> samples;
    int excluded = 0;  // the path reaches a pole: no rhumb end, or our latitude past 90
};

double worst(const std::vector<Sample>& s, double Sample::*field, double maxStartLat = 90)
{
    double w = 0;
    for (const Sample& x : s)
        if (x.startLat <= maxStartLat) w = std::max(w, x.*field);
    return w;
}

double median(const std::vector<Sample>& s, double Sample::*field)
{
    std::vector<double> v;
    for (const Sample& x : s) v.push_back(x.*field);
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The distance text a user would type for `nm` nautical miles in `unit`, and the true
// metres that text means (a foot is 0.3048 m whatever the calculator assumes).
std::string distanceText(double nm, calc::DistanceStyle unit)
{
    switch (unit) {
    case calc::DistanceStyle::feet: return shortest(nm * 1852.0 / 0.3048);
    case calc::DistanceStyle::metres: return shortest(nm * 1852.0);
    default: return shortest(nm);
    }
}

double metresOf(const std::string& text, calc::DistanceStyle unit)
{
    const double v = number(text);
    switch (unit) {
    case calc::DistanceStyle::feet: return v * 0.3048;
    case calc::DistanceStyle::metres: return v;
    default: return v * 1852.0;
    }
}

double gap(double lat1, double lon1, double lat2, double lon2)
{
    double s12;
    Geodesic::WGS84().Inverse(lat1, lon1, lat2, lon2, s12);
    return s12;
}

std::vector<Row> run(const Options& o, std::FILE* points)
{
    std::vector<Row> rows;
    for (double nm : o.distances) {
        Row row{nm, {}, 0};
        for (double lat = 0; lat <= o.latMax + 1e-9; lat += o.latStep) {
            for (double brg = 0; brg < 360 - 1e-9; brg += o.bearingStep) {
                const calc::ReferencePosition ref{lat, kStartLongitude};
                const calc::OffsetEntry entry{distanceText(nm, o.unit), shortest(brg), o.unit, "N"};
                const calc::OffsetResult r = calc::OffsetPosition(entry, ref);

                // Simulator coordinates: latitude signed, longitude counted eastward.
                const double simLat = number(r.latitude) / 3600;
                double simLon = number(r.longitude) / 3600;
                if (simLon > 180) simLon -= 360;
                // The geographic readout, as a user copies it down.
                const double sign = r.latLetter == "S" ? -1 : 1;
                const double dmsLat = sign * (number(r.latDegrees) + number(r.latMinutes) / 60 +
                                              number(r.latSeconds) / 3600);
                const double lonSign = r.lonLetter == "W" ? -1 : 1;
                const double dmsLon = lonSign * (number(r.lonDegrees) + number(r.lonMinutes) / 60 +
                                                 number(r.lonSeconds) / 3600);

                const double metres = metresOf(entry.distance, o.unit);
                double rhLat, rhLon, geLat, geLon;
                Rhumb::WGS84().Direct(lat, kStartLongitude, brg, metres, rhLat, rhLon);
                Geodesic::WGS84().Direct(lat, kStartLongitude, brg, metres, geLat, geLon);
                if (!std::isfinite(rhLon) || !(std::fabs(simLat) <= 90) || !(std::fabs(dmsLat) <= 90)) {
                    ++row.excluded;
                    continue;
                }
                const Sample s{lat, brg, gap(simLat, simLon, rhLat, rhLon), gap(simLat, simLon, geLat, geLon),
                               gap(dmsLat, dmsLon, rhLat, rhLon), gap(dmsLat, dmsLon, geLat, geLon)};
                if (points)
                    std::fprintf(points, "%g\t%g\t%g\t%.4f\t%.4f\t%.4f\t%.4f\n", nm, lat, brg,
                                 s.simRhumb, s.simGeodesic, s.dmsRhumb, s.dmsGeodesic);
                row.samples.push_back(s);
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// The longest distance up to which every distance of the grid stays within `limit`,
// interpolated on log-log axes to where the worst error crosses it.
double trustedUpTo(const std::vector<Row>& rows, double Sample::*field, double limit, double maxStartLat)
{
    double upTo = 0, below = 0;
    for (const Row& r : rows) {
        if (r.distance <= 0) continue;
        const double w = worst(r.samples, field, maxStartLat);
        if (w > limit) {
            if (upTo == 0)  // already past at the first step: the error grows in proportion
                upTo = r.distance * limit / w;
            else if (below > 0)
                upTo = std::exp(std::log(upTo) + (std::log(limit) - std::log(below)) /
                                                     (std::log(w) - std::log(below)) *
                                                     (std::log(r.distance) - std::log(upTo)));
            break;
        }
        upTo = r.distance;
        below = w;
    }
    return upTo;
}

const char* unitName(calc::DistanceStyle unit)
{
    switch (unit) {
    case calc::DistanceStyle::feet: return "feet";
    case calc::DistanceStyle::metres: return "metres";
    default: return "nautical miles";
    }
}

void print(const Options& o, const std::vector<Row>& rows)
{
    std::printf("# Flat-earth offset against GeographicLib (WGS84); distances typed in %s.\n",
                unitName(o.unit));
    std::printf("# Grid: start latitudes 0..%g step %g (north), longitude %g E, bearings every %g deg.\n",
                o.latMax, o.latStep, kStartLongitude, o.bearingStep);
    std::printf("# Errors in metres, of the simulator coordinates (sim) and of the geographic\n"
                "# degrees/minutes/seconds readout (dms), against the rhumb line and the geodesic.\n");
    std::printf("# dist_nm\tn\texcluded\tmedian_rhumb\tworst_rhumb\tmedian_geodesic\tworst_geodesic"
                "\tworst_dms_rhumb\tworst_dms_geodesic\tworst_rhumb_lat\tworst_rhumb_brg"
                "\tworst_rhumb_to60\tworst_geodesic_to60\n");
    for (const Row& r : rows) {
        const Sample* w = nullptr;
        for (const Sample& s : r.samples)
            if (!w || s.simRhumb > w->simRhumb) w = &s;
        std::printf("%g\t%zu\t%d\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\t%g\t%g\t%.4f\t%.4f\n", r.distance,
                    r.samples.size(), r.excluded, median(r.samples, &Sample::simRhumb),
                    worst(r.samples, &Sample::simRhumb), median(r.samples, &Sample::simGeodesic),
                    worst(r.samples, &Sample::simGeodesic), worst(r.samples, &Sample::dmsRhumb),
                    worst(r.samples, &Sample::dmsGeodesic), w ? w->startLat : NAN, w ? w->bearing : NAN,
                    worst(r.samples, &Sample::simRhumb, 60), worst(r.samples, &Sample::simGeodesic, 60));
    }
    for (double band : {60.0, o.latMax}) {
        for (double limit : {1.0, 10.0, 100.0}) {
            std::printf("# trusted start_lat<=%g within %g m: rhumb up to %.3g NM, geodesic up to %.3g NM\n",
                        band, limit, trustedUpTo(rows, &Sample::simRhumb, limit, band),
                        trustedUpTo(rows, &Sample::simGeodesic, limit, band));
        }
    }
}

// Sanity of the comparison itself: a wrong sign, hemisphere or longitude wrap shows
// up as kilometres of error, a broken reading-back as error at distance zero.
int check(const std::vector<Row>& rows)
{
    int failures = 0;
    auto expect = [&failures](bool ok, const char* what) {
        std::printf("%s: %s\n", ok ? "ok  " : "FAIL", what);
        if (!ok) ++failures;
    };
    auto at = [&rows](double d) -> const Row& {
        for (const Row& r : rows)
            if (r.distance == d) return r;
        std::fprintf(stderr, "no row for %g NM\n", d);
        std::exit(2);
    };
    double zero = 0;
    for (double Sample::*f : {&Sample::simRhumb, &Sample::simGeodesic, &Sample::dmsRhumb, &Sample::dmsGeodesic})
        zero = std::max(zero, worst(at(0).samples, f));
    expect(zero < 0.005, "no move at distance 0 (within the 4-decimal arc-second display)");
    const double w01 = worst(at(0.1).samples, &Sample::simRhumb);
    const double w1 = worst(at(1).samples, &Sample::simRhumb);
    const double w10 = worst(at(10).samples, &Sample::simRhumb);
    const double w100 = worst(at(100).samples, &Sample::simRhumb);
    std::printf("worst against the rhumb line: %.3f m at 0.1 NM, %.3f m at 1, %.3f m at 10, %.3f m at 100\n",
                w01, w1, w10, w100);
    expect(0 < w01 && w01 < w1 && w1 < w10 && w10 < w100, "the worst error grows with distance");
    // 1 NM taken as one minute of latitude is a few tenths of a per cent off on the
    // ellipsoid; anything near a per cent means the comparison is broken.
    expect(w10 < 0.01 * 10 * 1852 && w100 < 0.01 * 100 * 1852, "errors stay under 1% of the distance");
    bool none = true;
    for (const Row& r : rows) none = none && r.excluded == 0;
    expect(none, "no point of the check grid reaches a pole");
    return failures == 0 ? 0 : 1;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: zavcalc_accuracy [--unit nm|ft|m] [--lat-step DEG] [--bearing-step DEG]\n"
                 "                        [--points FILE] | --check\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (!std::strcmp(a, "--check")) {
            o.check = true;
        } else if (!std::strcmp(a, "--unit") && hasValue) {
            const std::string u = argv[++i];
            if (u == "nm") o.unit = calc::DistanceStyle::nauticalMiles;
            else if (u == "ft") o.unit = calc::DistanceStyle::feet;
            else if (u == "m") o.unit = calc::DistanceStyle::metres;
            else return usage();
        } else if (!std::strcmp(a, "--lat-step") && hasValue) {
            o.latStep = std::atof(argv[++i]);
        } else if (!std::strcmp(a, "--bearing-step") && hasValue) {
            o.bearingStep = std::atof(argv[++i]);
        } else if (!std::strcmp(a, "--points") && hasValue) {
            o.pointsFile = argv[++i];
        } else {
            return usage();
        }
    }
    if (!(o.latStep > 0) || !(o.bearingStep > 0)) return usage();
    if (o.check) {
        o.latStep = 20;
        o.latMax = 80;
        o.bearingStep = 45;
        o.distances = {0, 0.1, 1, 10, 100};
    } else {
        o.distances = defaultDistances();
    }

    std::FILE* points = nullptr;
    if (!o.pointsFile.empty()) {
        points = std::fopen(o.pointsFile.c_str(), "w");
        if (!points) {
            std::perror(o.pointsFile.c_str());
            return 1;
        }
        std::fprintf(points, "# dist_nm\tstart_lat\tbearing\tsim_rhumb\tsim_geodesic\tdms_rhumb\tdms_geodesic\n");
    }
    const std::vector<Row> rows = run(o, points);
    if (points) std::fclose(points);
    print(o, rows);
    return o.check ? check(rows) : 0;
}
