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
// The command-line tool's line processor on the same offsets, written as batch lines
// ("offset nm 90 1 N"), is timed beside OffsetPosition: the difference is the tool's
// own cost per line for splitting the line and writing the output line.
// After the run the ratios (ours / counterpart) are printed from that same run.

#include "batch.h"
#include "numtext.h"
#include "zavcalc/position.h"
#include "trig.h"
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
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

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
    std::vector<double> tinyValues = bench::tinyResultValues();
    std::vector<calc::OffsetEntry> offsets;
    std::vector<calc::ReferencePosition> references;  // one per offset
    std::vector<GeoTrip> geoTrips;
    std::vector<double> metres, azimuths;  // the same trips, already parsed
    // The same trips as zavcalc-cli batch lines, each with a processor whose reference
    // is the trip's start.
    std::vector<std::string> lines;
    std::vector<cli::LineProcessor> processors;

    Workload()
    {
        for (const bench::Trip& t : bench::trips()) {
            const bench::Place& p = places.at(t.place);
            calc::ReferencePosition ref;
            calc::ConvertPosition(p.entry, ref);
            references.push_back(ref);
            lines.push_back(std::string("offset ") + bench::unitName(t.unit) + " " + t.bearing + " " + t.distance +
                            " " + p.entry.latHemisphere);
            processors.emplace_back();
            processors.back().setReference(ref, p.entry.latHemisphere);
            offsets.push_back({t.distance, t.bearing, t.unit, p.entry.latHemisphere});
            double lat, lon;
            DMS::DecodeLatLon(p.geoLat, p.geoLon, lat, lon);
            geoTrips.push_back({lat, lon, bench::metresPerUnit(t.unit), t.distance, t.bearing});
            metres.push_back(static_cast<double>(calc::ParseNumber(t.distance)) * bench::metresPerUnit(t.unit));
            azimuths.push_back(static_cast<double>(calc::ParseNumber(t.bearing)));
        }
    }
};

Workload& work()
{
    static Workload w;
    return w;
}

// One offset line through the tool's line processor, into a reused output buffer as
// the program does.
const std::string& processLine(std::size_t i)
{
    static std::string out;
    out.clear();
    work().processors[i].process(work().lines[i], out);
    return out;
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
    for (const auto* list : {&w.values, &w.tinyValues})
        for (double v : *list)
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
        const std::string line = ours.latitude + "\t" + ours.longitude + "\t" + ours.latDegrees + "\t" +
                                 ours.latMinutes + "\t" + ours.latSeconds + "\t" + ours.latLetter + "\t" +
                                 ours.lonDegrees + "\t" + ours.lonMinutes + "\t" + ours.lonSeconds + "\t" +
                                 ours.lonLetter;
        if (processLine(i) != line)
            fail("the line processor's output differs from OffsetPosition's texts for trip " + std::to_string(i));
        if (ours.latLetter != theirs.latLetter || ours.lonLetter != theirs.lonLetter ||
            ours.latDegrees != theirs.latDegrees || ours.lonDegrees != theirs.lonDegrees)
            fail("OffsetPosition and Geodesic::Direct land in different degrees for trip " +
                 std::to_string(i));
    }
    return ok;
}

// ---------------------------------------------------------------- benchmarks

// One call of each job on input i; every benchmark cycles through its inputs.
struct Entry {
    const char* name;
    std::size_t (*count)();
    void (*call)(std::size_t i);
};

std::size_t numbers() { return work().numbers.size(); }
std::size_t values() { return work().values.size(); }
std::size_t tinyValues() { return work().tinyValues.size(); }
std::size_t places() { return work().places.size(); }
std::size_t offsets() { return work().offsets.size(); }

const Entry kBenchmarks[] = {
    {"ours/ParseNumber", numbers,
     [](std::size_t i) { benchmark::DoNotOptimize(calc::ParseNumber(work().numbers[i])); }},
    {"GeographicLib/DMS::Decode", numbers,
     [](std::size_t i) {
         DMS::flag ind;
         benchmark::DoNotOptimize(DMS::Decode(work().numbers[i], ind));
     }},
    {"stdlib/from_chars", numbers,
     [](std::size_t i) {
         const std::string& t = work().numbers[i];
         double v;
         std::from_chars(t.data(), t.data() + t.size(), v);
         benchmark::DoNotOptimize(v);
     }},
    {"ours/FormatFixed4", values,
     [](std::size_t i) { benchmark::DoNotOptimize(calc::FormatFixed4(work().values[i])); }},
    {"GeographicLib/Utility::str(x,4)", values,
     [](std::size_t i) { benchmark::DoNotOptimize(GeographicLib::Utility::str(work().values[i], 4)); }},
    {"stdlib/to_chars(fixed,4)", values,
     [](std::size_t i) { benchmark::DoNotOptimize(fixed4(work().values[i])); }},
    {"ours/FormatFixed4(tiny)", tinyValues,
     [](std::size_t i) { benchmark::DoNotOptimize(calc::FormatFixed4(work().tinyValues[i])); }},
    {"stdlib/to_chars(fixed,4)(tiny)", tinyValues,
     [](std::size_t i) { benchmark::DoNotOptimize(fixed4(work().tinyValues[i])); }},
    {"ours/ConvertPosition", places,
     [](std::size_t i) {
         calc::ReferencePosition ref;
         benchmark::DoNotOptimize(calc::ConvertPosition(work().places[i].entry, ref));
     }},
    {"GeographicLib/DecodeLatLon+2texts", places,
     [](std::size_t i) {
         double lat, lon;
         benchmark::DoNotOptimize(geoConvert(work().places[i], lat, lon));
     }},
    {"ours/OffsetPosition", offsets,
     [](std::size_t i) {
         benchmark::DoNotOptimize(calc::OffsetPosition(work().offsets[i], work().references[i]));
     }},
    {"cli/offset line", offsets, [](std::size_t i) { benchmark::DoNotOptimize(processLine(i).data()); }},
    {"GeographicLib/Geodesic.Direct+parse+10texts", offsets,
     [](std::size_t i) { benchmark::DoNotOptimize(geoOffset(work().geoTrips[i], Geodesic::WGS84())); }},
    {"GeographicLib/Rhumb.Direct+parse+10texts", offsets,
     [](std::size_t i) { benchmark::DoNotOptimize(geoOffset(work().geoTrips[i], Rhumb::WGS84())); }},
    // The sine the offset needs: the C library's, and our correctly rounded one
    // (used where the C library is not glibc), on the benchmark's bearings.
    {"libm/sin", offsets,
     [](std::size_t i) { benchmark::DoNotOptimize(std::sin(work().azimuths[i] / 57.2957795)); }},
    {"ours/correctlyRoundedSin", offsets,
     [](std::size_t i) {
         benchmark::DoNotOptimize(calc::detail::correctlyRoundedSin(work().azimuths[i] / 57.2957795));
     }},
    {"libm/cos", offsets,
     [](std::size_t i) { benchmark::DoNotOptimize(std::cos(work().azimuths[i] / 57.2957795)); }},
    {"ours/correctlyRoundedCos", offsets,
     [](std::size_t i) {
         benchmark::DoNotOptimize(calc::detail::correctlyRoundedCos(work().azimuths[i] / 57.2957795));
     }},
    {"GeographicLib/Geodesic.Direct(alone)", offsets,
     [](std::size_t i) {
         const GeoTrip& t = work().geoTrips[i];
         double lat2, lon2;
         Geodesic::WGS84().Direct(t.lat1, t.lon1, work().azimuths[i], work().metres[i], lat2, lon2);
         benchmark::DoNotOptimize(lat2);
         benchmark::DoNotOptimize(lon2);
     }},
};

void runBenchmark(benchmark::State& state, const Entry* e)
{
    const std::size_t n = e->count();
    std::size_t i = 0;
    for (auto _ : state) {
        e->call(i);
        if (++i == n) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

// For instruction counts under callgrind, which are steadier than times on a
// shared machine: `--repeat NAME CALLS` makes exactly CALLS calls and nothing else.
int repeat(const std::string& name, long calls)
{
    for (const Entry& e : kBenchmarks) {
        if (name != e.name) continue;
        const std::size_t n = e.count();
        for (long k = 0; k < calls; ++k) e.call(static_cast<std::size_t>(k) % n);
        return 0;
    }
    std::fprintf(stderr, "no benchmark named %s\n", name.c_str());
    return 2;
}

struct Ratio {
    const char* ours;
    const char* theirs;
};

const Ratio kRatios[] = {
    {"ours/ParseNumber", "GeographicLib/DMS::Decode"},
    {"ours/ParseNumber", "stdlib/from_chars"},
    {"ours/FormatFixed4", "GeographicLib/Utility::str(x,4)"},
    {"ours/FormatFixed4", "stdlib/to_chars(fixed,4)"},
    {"ours/FormatFixed4(tiny)", "stdlib/to_chars(fixed,4)(tiny)"},
    {"ours/ConvertPosition", "GeographicLib/DecodeLatLon+2texts"},
    {"ours/OffsetPosition", "GeographicLib/Geodesic.Direct+parse+10texts"},
    {"ours/OffsetPosition", "GeographicLib/Rhumb.Direct+parse+10texts"},
    {"ours/OffsetPosition", "GeographicLib/Geodesic.Direct(alone)"},
    {"cli/offset line", "ours/OffsetPosition"},
    {"ours/correctlyRoundedSin", "libm/sin"},
    {"ours/correctlyRoundedCos", "libm/cos"},
};

// Keeps each benchmark's per-call CPU and wall times while the console shows them.
class Recorder : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;
    std::map<std::string, std::vector<double>> cpu, real;
    std::set<std::string> fromAggregate;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const double toNs = 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate) {
                // With --benchmark_report_aggregates_only only these arrive.
                if (run.aggregate_name == "median") {
                    cpu[name] = {run.GetAdjustedCPUTime() * toNs};
                    real[name] = {run.GetAdjustedRealTime() * toNs};
                    fromAggregate.insert(name);
                }
                continue;
            }
            if (fromAggregate.count(name)) continue;
            cpu[name].push_back(run.GetAdjustedCPUTime() * toNs);
            real[name].push_back(run.GetAdjustedRealTime() * toNs);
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
    if (argc == 4 && std::string(argv[1]) == "--repeat") return repeat(argv[2], std::atol(argv[3]));
    for (const Entry& e : kBenchmarks)
        benchmark::RegisterBenchmark(e.name, runBenchmark, &e)->Unit(benchmark::kNanosecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Colour only on a terminal, so that logs and saved output stay plain.
    Recorder recorder(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                            : benchmark::ConsoleReporter::OO_Tabular);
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
    std::printf("Extended type: %s\n", ZAVCALC_NATIVE_EXTENDED ? "native long double (x87)" : "software");
    const double offset = cpu("ours/OffsetPosition");
    const double geodesic = cpu("GeographicLib/Geodesic.Direct+parse+10texts");
    if (!std::isnan(offset)) {
        std::printf("Target: a whole offset under 1000 ns: %.1f ns, %s\n", offset,
                    offset < 1000 ? "met" : "MISSED");
        if (!std::isnan(geodesic))
            std::printf("Target: no slower than Geodesic.Direct + parse + 10 texts: %.2fx, %s\n",
                        offset / geodesic, offset <= geodesic ? "met" : "MISSED");
        const double line = cpu("cli/offset line");
        if (!std::isnan(line))
            std::printf("Target: the tool's own cost per offset line (line - OffsetPosition) at most half of "
                        "OffsetPosition: %.1f ns / %.1f ns = %.2f, %s (reading and writing the stream not "
                        "included: scripts/cli-throughput.sh)\n",
                        line - offset, offset, (line - offset) / offset,
                        line - offset <= offset / 2 ? "met" : "MISSED");
    }
    return 0;
}
