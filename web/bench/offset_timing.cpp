// Times a whole offset (parse the two texts, compute, write the ten texts) in a loop,
// the same source natively and in WebAssembly, so the two builds can be held side by
// side. Prints nanoseconds per offset, the median of several rounds.
//
//   zavcalc_offset_timing [offsets-per-round] [rounds]
#include "zavcalc/position.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const int perRound = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;

    calc::PositionEntry start;
    start.style = calc::DegreesStyle::ddmmss;
    start.latDegrees = "51", start.latMinutes = "28", start.latSeconds = "40", start.latHemisphere = "N";
    start.lonDegrees = "0", start.lonMinutes = "0", start.lonSeconds = "5.31", start.lonHemisphere = "W";
    calc::ReferencePosition reference;
    calc::ConvertPosition(start, reference);

    // Every bearing of the circle and a spread of distances, as a user would type them.
    std::vector<calc::OffsetEntry> entries;
    for (int i = 0; i < 360; ++i)
        entries.push_back({std::to_string(1 + i % 37) + "." + std::to_string(i % 10), std::to_string(i),
                           calc::DistanceStyle::nauticalMiles, "N"});

    std::vector<double> perOffset;
    std::size_t sink = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto begin = std::chrono::steady_clock::now();
        for (int i = 0; i < perRound; ++i)
            sink += calc::OffsetPosition(entries[static_cast<std::size_t>(i) % entries.size()], reference)
                        .latSeconds.size();
        const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - begin;
        perOffset.push_back(took.count() / perRound);
    }
    std::sort(perOffset.begin(), perOffset.end());
    std::printf("%.0f ns per offset (median of %d rounds of %d; fastest %.0f)\n",
                perOffset[perOffset.size() / 2], rounds, perRound, perOffset.front());
    return sink == 0;
}
