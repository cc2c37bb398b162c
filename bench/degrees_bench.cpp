// Speed of the degrees conversion (simulator arc-seconds to the eight chart texts).
//
// The inputs are the simulator coordinates ConvertPosition gives for the shared
// workload's places (four decimals, as the tool writes them), the same with a comma
// separator, and the same values with 30 and 10,000 more decimals. The counterpart is
// the usual binary way: strtod-like parsing (std::from_chars) of the two texts and
// GeographicLib's DMS::Encode of each angle to seconds with four decimals, which rounds
// in binary and so is not exact. One call per iteration, cycling through the inputs.

#include "workload.h"
#include "zavcalc/degrees.h"
#include "zavcalc/position.h"

#include <GeographicLib/DMS.hpp>
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct SimulatorTexts {
    std::string latitude, longitude;
};

// The places' simulator coordinates with `extraDecimals` appended and `separator` for
// the point.
std::vector<SimulatorTexts> simulatorTexts(const std::string& extraDecimals, const std::string& separator = ".")
{
    const auto written = [&](std::string text) {
        text += extraDecimals;
        const std::size_t point = text.find('.');
        if (point != std::string::npos)
            text.replace(point, 1, separator);
        return text;
    };
    std::vector<SimulatorTexts> out;
    for (const bench::Place& place : bench::places()) {
        calc::ReferencePosition reference;
        const calc::PositionResult r = calc::ConvertPosition(place.entry, reference);
        out.push_back({written(r.latitude), written(r.longitude)});
    }
    return out;
}

void degrees(benchmark::State& state, const std::vector<SimulatorTexts>& inputs, const calc::NumberFormat& format)
{
    std::size_t i = 0;
    for (auto _ : state) {
        const SimulatorTexts& t = inputs[i];
        i = i + 1 == inputs.size() ? 0 : i + 1;
        calc::SimulatorDegrees d = calc::DegreesFromSimulator(t.latitude, t.longitude, format);
        benchmark::DoNotOptimize(d);
    }
}

void BM_Degrees(benchmark::State& state)
{
    static const auto inputs = simulatorTexts("");
    degrees(state, inputs, {});
}
BENCHMARK(BM_Degrees)->Name("ours/DegreesFromSimulator");

void BM_DegreesComma(benchmark::State& state)
{
    static const calc::NumberFormat comma{","};
    static const auto inputs = simulatorTexts("", comma.decimalSeparator);
    degrees(state, inputs, comma);
}
BENCHMARK(BM_DegreesComma)->Name("ours/DegreesFromSimulator,comma");

void BM_DegreesLong(benchmark::State& state)
{
    static const auto inputs = simulatorTexts("123456789012345678901234567891");
    degrees(state, inputs, {});
}
BENCHMARK(BM_DegreesLong)->Name("ours/DegreesFromSimulator+30decimals");

// An overlong text costs time in proportion to its length, nothing more.
void BM_DegreesOverlong(benchmark::State& state)
{
    static const auto inputs = simulatorTexts(std::string(9999, '0') + "1");
    degrees(state, inputs, {});
}
BENCHMARK(BM_DegreesOverlong)->Name("ours/DegreesFromSimulator+10000decimals");

void BM_BinaryCounterpart(benchmark::State& state)
{
    static const auto inputs = simulatorTexts("");
    std::size_t i = 0;
    for (auto _ : state) {
        const SimulatorTexts& t = inputs[i];
        i = i + 1 == inputs.size() ? 0 : i + 1;
        double lat = 0, lon = 0;
        std::from_chars(t.latitude.data(), t.latitude.data() + t.latitude.size(), lat);
        std::from_chars(t.longitude.data(), t.longitude.data() + t.longitude.size(), lon);
        if (lon > 648000)
            lon -= 1296000;
        std::string a = GeographicLib::DMS::Encode(lat / 3600, GeographicLib::DMS::SECOND, 4,
                                                   GeographicLib::DMS::LATITUDE, ' ');
        std::string b = GeographicLib::DMS::Encode(lon / 3600, GeographicLib::DMS::SECOND, 4,
                                                   GeographicLib::DMS::LONGITUDE, ' ');
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
    }
}
BENCHMARK(BM_BinaryCounterpart)->Name("binary/from_chars+DMS::Encode(x2)");

// The inputs convert as expected before anything is timed: Heathrow's known answer.
bool checkInputs()
{
    const auto inputs = simulatorTexts("");
    const calc::SimulatorDegrees d = calc::DegreesFromSimulator(inputs[0].latitude, inputs[0].longitude);
    const std::string got = d.latDegrees + " " + d.latMinutes + " " + d.latSeconds + " " + d.latLetter + " " +
                            d.lonDegrees + " " + d.lonMinutes + " " + d.lonSeconds + " " + d.lonLetter;
    if (got != "51 28 40.0000 N 0 0 5.3100 W") {
        std::fprintf(stderr, "degrees_bench: Heathrow gives '%s' from %s %s\n", got.c_str(),
                     inputs[0].latitude.c_str(), inputs[0].longitude.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!checkInputs())
        return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
