// Speed of the calculator's work against GeographicLib doing the same job.
//
// Every benchmark cycles through the same realistic inputs (workload.h), one call
// per iteration. Pairs:
//   ParseNumber      <-> DMS::Decode of the same number text
//   FormatFixed4     <-> Utility::str(x, 4), GeographicLib's fixed-point writer
//   ConvertPosition  <-> DMS::DecodeLatLon of the same position + the same two texts
//   OffsetPosition   <-> parse the same two texts, Geodesic::WGS84().Direct (or
//                        Rhumb::WGS84().Direct), write the same ten texts
// std::from_chars / std::to_chars are listed as the floor for text conversion.
// After the run the ratios (ours / counterpart) are printed from that same run.

#include "numtext.h"
#include "position.h"
#include "workload.h"

#include <GeographicLib/DMS.hpp>
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/Rhumb.hpp>
#include <GeographicLib/Utility.hpp>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using GeographicLib::DMS;
using GeographicLib::Geodesic;
using GeographicLib::Rhumb;

// ---------------------------------------------------------------- GeographicLib side

std::string fixed4(double v)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
    return std::string(buf, r.ptr);
}

std::string integer(double v)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long>(v));
    return std::string(buf, r.ptr);
}

// The ten texts our offset shows, written from a GeographicLib result with the
// fastest standard formatting, so that any gap is the calculator's own cost.
calc::OffsetResult tenTexts(double lat, double lon)
{
    if (lon < 0) lon += 360;  // simulator longitude counts eastward
    calc::OffsetResult out;
    out.latitude = fixed4(lat * 3600);
    out.longitude = fixed4(lon * 3600);
    double d, m, s;
    DMS::Encode(std::fabs(lat), d, m, s);
    out.latDegrees = integer(d);
    out.latMinutes = integer(m);
    out.latSeconds = fixed4(s);
    DMS::Encode(lon > 180 ? 360 - lon : lon, d, m, s);
    out.lonDegrees = integer(d);
    out.lonMinutes = integer(m);
    out.lonSeconds = fixed4(s);
    out.latLetter = lat >= 0 ? "N" : "S";
    out.lonLetter = lon > 180 ? "W" : "E";
    return out;
}

calc::PositionResult geoConvert(const bench::Place& p, double& lat, double& lon)
{
    DMS::DecodeLatLon(p.geoLat, p.geoLon, lat, lon);
    const double east = lon < 0 ? lon + 360 : lon;
    return {fixed4(lat * 3600), fixed4(east * 3600)};
}

struct GeoTrip {
    double lat1, lon1, metresPerUnit;
    std::string distance, bearing;
};

template <class Path>
calc::OffsetResult geoOffset(const GeoTrip& t, const Path& path)
{
    const double s12 = GeographicLib::Utility::val<double>(t.distance) * t.metresPerUnit;
    const double azi = DMS::DecodeAzimuth(t.bearing);
    double lat2, lon2;
    path.Direct(t.lat1, t.lon1, azi, s12, lat2, lon2);
    return tenTexts(lat2, lon2);
}

// ---------------------------------------------------------------- the workload

struct Workload {
    std::vector<bench::Place> places = bench::places();
    std::vector<std::string> numbers = bench::numberTexts();
    std::vector<double> values = bench::resultValues();
    std::vector<calc::OffsetEntry> offsets;
    std::vector<calc::ReferencePosition> references;  // one per offset
    std::vector<GeoTrip> geoTrips;

    Workload()
    {
        for (const bench::Trip& t : bench::trips()) {
            const bench::Place& p = places.at(t.place);
            calc::ReferencePosition ref;
            calc::ConvertPosition(p.entry, ref);
            references.push_back(ref);
            offsets.push_back({t.distance, t.bearing, t.unit, p.entry.latHemisphere});
            double lat, lon;
            DMS::DecodeLatLon(p.geoLat, p.geoLon, lat, lon);
            geoTrips.push_back({lat, lon, bench::metresPerUnit(t.unit), t.distance, t.bearing});
        }
    }
};

const Workload& work()
{
    static const Workload w;
    return w;
}

double number(const std::string& text) { return static_cast<double>(calc::ParseNumber(text)); }

// Both sides must be doing the same job before their times are worth comparing.
bool checkPairing()
{
    const Workload& w = work();
    bool ok = true;
    auto fail = [&ok](const std::string& what) {
        std::fprintf(stderr, "pairing check failed: %s\n", what.c_str());
        ok = false;
    };
    for (const std::string& text : w.numbers) {
        DMS::flag ind;
        const double theirs = DMS::Decode(text, ind);
        if (std::fabs(number(text) - theirs) > 1e-12 * std::fabs(theirs))
            fail("ParseNumber/DMS::Decode differ on " + text);
    }
    for (double v : w.values)
        if (calc::FormatFixed4(v) != fixed4(v))
            fail("FormatFixed4/to_chars differ on " + fixed4(v));
    for (const bench::Place& p : w.places) {
        calc::ReferencePosition ref;
        const calc::PositionResult ours = calc::ConvertPosition(p.entry, ref);
        double lat, lon;
        const calc::PositionResult theirs = geoConvert(p, lat, lon);
        // Typed values are single precision in the calculator: a few 1e-4 arc-seconds.
        if (std::fabs(number(ours.latitude) - number(theirs.latitude)) > 1e-3 ||
            std::fabs(number(ours.longitude) - number(theirs.longitude)) > 1e-3)
            fail("ConvertPosition differs from DecodeLatLon for " + p.geoLat + " " + p.geoLon);
    }
    for (std::size_t i = 0; i < w.offsets.size(); ++i) {
        const calc::OffsetResult ours = calc::OffsetPosition(w.offsets[i], w.references[i]);
        const calc::OffsetResult theirs = geoOffset(w.geoTrips[i], Geodesic::WGS84());
        auto degrees = [](const std::string& seconds) { return number(seconds) / 3600; };
        double gap;
        Geodesic::WGS84().Inverse(degrees(ours.latitude), degrees(ours.longitude),
                                  degrees(theirs.latitude), degrees(theirs.longitude), gap);
        const double metres = number(w.geoTrips[i].distance) * w.geoTrips[i].metresPerUnit;
        // The flat-earth offset is within a per cent of the ellipsoid here.
        if (!(gap <= 0.01 * metres + 1.0))
            fail("OffsetPosition is " + std::to_string(gap) + " m from Geodesic::Direct for trip " +
                 std::to_string(i));
        if (ours.latLetter != theirs.latLetter || ours.lonLetter != theirs.lonLetter ||
            ours.latDegrees != theirs.latDegrees || ours.lonDegrees != theirs.lonDegrees)
            fail("OffsetPosition and Geodesic::Direct land in different degrees for trip " +
                 std::to_string(i));
    }
    return ok;
}

// ---------------------------------------------------------------- benchmarks

template <class F>
void cycle(benchmark::State& state, std::size_t n, F&& call)
{
    std::size_t i = 0;
    for (auto _ : state) {
        call(i);
        if (++i == n) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void ParseNumber(benchmark::State& s)
{
    const auto& w = work().numbers;
    cycle(s, w.size(), [&](std::size_t i) { benchmark::DoNotOptimize(calc::ParseNumber(w[i])); });
}

void DmsDecode(benchmark::State& s)
{
    const auto& w = work().numbers;
    cycle(s, w.size(), [&](std::size_t i) {
        DMS::flag ind;
        benchmark::DoNotOptimize(DMS::Decode(w[i], ind));
    });
}

void FromChars(benchmark::State& s)
{
    const auto& w = work().numbers;
    cycle(s, w.size(), [&](std::size_t i) {
        double v;
        std::from_chars(w[i].data(), w[i].data() + w[i].size(), v);
        benchmark::DoNotOptimize(v);
    });
}

void FormatFixed4(benchmark::State& s)
{
    const auto& w = work().values;
    cycle(s, w.size(), [&](std::size_t i) { benchmark::DoNotOptimize(calc::FormatFixed4(w[i])); });
}

void UtilityStr(benchmark::State& s)
{
    const auto& w = work().values;
    cycle(s, w.size(), [&](std::size_t i) {
        benchmark::DoNotOptimize(GeographicLib::Utility::str(w[i], 4));
    });
}

void ToChars(benchmark::State& s)
{
    const auto& w = work().values;
    cycle(s, w.size(), [&](std::size_t i) { benchmark::DoNotOptimize(fixed4(w[i])); });
}

void ConvertPosition(benchmark::State& s)
{
    const auto& w = work().places;
    calc::ReferencePosition ref;
    cycle(s, w.size(), [&](std::size_t i) {
        benchmark::DoNotOptimize(calc::ConvertPosition(w[i].entry, ref));
    });
}

void DecodeLatLon(benchmark::State& s)
{
    const auto& w = work().places;
    cycle(s, w.size(), [&](std::size_t i) {
        double lat, lon;
        benchmark::DoNotOptimize(geoConvert(w[i], lat, lon));
    });
}

void OffsetPosition(benchmark::State& s)
{
    const Workload& w = work();
    cycle(s, w.offsets.size(), [&](std::size_t i) {
        benchmark::DoNotOptimize(calc::OffsetPosition(w.offsets[i], w.references[i]));
    });
}

void GeodesicOffset(benchmark::State& s)
{
    const auto& w = work().geoTrips;
    const Geodesic& g = Geodesic::WGS84();
    cycle(s, w.size(), [&](std::size_t i) { benchmark::DoNotOptimize(geoOffset(w[i], g)); });
}

void RhumbOffset(benchmark::State& s)
{
    const auto& w = work().geoTrips;
    const Rhumb& r = Rhumb::WGS84();
    cycle(s, w.size(), [&](std::size_t i) { benchmark::DoNotOptimize(geoOffset(w[i], r)); });
}

void GeodesicDirectOnly(benchmark::State& s)
{
    const auto& w = work().geoTrips;
    const Geodesic& g = Geodesic::WGS84();
    std::vector<double> metres;
    for (const GeoTrip& t : w) metres.push_back(number(t.distance) * t.metresPerUnit);
    std::vector<double> azimuths;
    for (const GeoTrip& t : w) azimuths.push_back(number(t.bearing));
    cycle(s, w.size(), [&](std::size_t i) {
        double lat2, lon2;
        g.Direct(w[i].lat1, w[i].lon1, azimuths[i], metres[i], lat2, lon2);
        benchmark::DoNotOptimize(lat2);
        benchmark::DoNotOptimize(lon2);
    });
}

struct Entry {
    const char* name;
    void (*fn)(benchmark::State&);
};

const Entry kBenchmarks[] = {
    {"ours/ParseNumber", ParseNumber},
    {"GeographicLib/DMS::Decode", DmsDecode},
    {"stdlib/from_chars", FromChars},
    {"ours/FormatFixed4", FormatFixed4},
    {"GeographicLib/Utility::str(x,4)", UtilityStr},
    {"stdlib/to_chars(fixed,4)", ToChars},
    {"ours/ConvertPosition", ConvertPosition},
    {"GeographicLib/DecodeLatLon+2texts", DecodeLatLon},
    {"ours/OffsetPosition", OffsetPosition},
    {"GeographicLib/Geodesic.Direct+parse+10texts", GeodesicOffset},
    {"GeographicLib/Rhumb.Direct+parse+10texts", RhumbOffset},
    {"GeographicLib/Geodesic.Direct(alone)", GeodesicDirectOnly},
};

struct Ratio {
    const char* ours;
    const char* theirs;
};

const Ratio kRatios[] = {
    {"ours/ParseNumber", "GeographicLib/DMS::Decode"},
    {"ours/ParseNumber", "stdlib/from_chars"},
    {"ours/FormatFixed4", "GeographicLib/Utility::str(x,4)"},
    {"ours/FormatFixed4", "stdlib/to_chars(fixed,4)"},
    {"ours/ConvertPosition", "GeographicLib/DecodeLatLon+2texts"},
    {"ours/OffsetPosition", "GeographicLib/Geodesic.Direct+parse+10texts"},
    {"ours/OffsetPosition", "GeographicLib/Rhumb.Direct+parse+10texts"},
    {"ours/OffsetPosition", "GeographicLib/Geodesic.Direct(alone)"},
};

// Keeps each benchmark's per-call CPU and wall times while the console shows them.
class Recorder : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::vector<double>> cpu, real;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            const double toNs = 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            cpu[run.run_name.function_name].push_back(run.GetAdjustedCPUTime() * toNs);
            real[run.run_name.function_name].push_back(run.GetAdjustedRealTime() * toNs);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

double median(std::vector<double> v)
{
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!checkPairing()) return 1;
    for (const Entry& e : kBenchmarks)
        benchmark::RegisterBenchmark(e.name, e.fn)->Unit(benchmark::kNanosecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();

    auto cpu = [&](const char* name) {
        const auto it = recorder.cpu.find(name);
        return it == recorder.cpu.end() ? NAN : median(it->second);
    };
    std::printf("\nRatios, ours / counterpart (CPU ns per call; median over repetitions):\n");
    for (const Ratio& r : kRatios) {
        const double a = cpu(r.ours), b = cpu(r.theirs);
        if (std::isnan(a) || std::isnan(b)) continue;  // filtered out
        std::printf("  %-22s %8.1f ns / %8.1f ns  %-46s = %5.2f\n", r.ours, a, b, r.theirs, a / b);
    }
    const double offset = cpu("ours/OffsetPosition");
    const double geodesic = cpu("GeographicLib/Geodesic.Direct+parse+10texts");
    if (!std::isnan(offset)) {
        std::printf("Target: a whole offset under 1000 ns: %.1f ns, %s\n", offset,
                    offset < 1000 ? "met" : "MISSED");
        if (!std::isnan(geodesic))
            std::printf("Target: no slower than Geodesic.Direct + parse + 10 texts: %.2fx, %s\n",
                        offset / geodesic, offset <= geodesic ? "met" : "MISSED");
    }
    return 0;
}
