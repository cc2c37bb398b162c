// plan_example FILE.svg: writes the plan of a realistic scenery batch (a dozen objects
// around Heathrow in feet, two around London City) to FILE.svg. The rendering test
// draws it, and docs/plan-view.svg is its output.
#include "plan/plan.h"

#include <cstdio>
#include <fstream>
#include <iostream>

// Builds a two-panel plan in memory, turning each bearing and distance into metres east and north
// through OffsetEastNorth, then streams the SVG to the path in argv[1]. The exit code is 2 for a
// wrong argument count, 1 when the file could not be written and 0 otherwise.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: plan_example FILE.svg\n");
        return 2;
    }
    struct Offset {
        const char* label;
        const char* bearing;
        const char* distance;
    };
    // Appends in call order, which is also the order the points are drawn in.
    const auto add = [](plan::Panel& panel, const Offset& o, calc::DistanceStyle unit) {
        const plan::EastNorth at = plan::OffsetEastNorth(unit, o.bearing, o.distance);
        panel.points.push_back({o.label, plan::PointKind::offset, at.east, at.north});
    };

    plan::Plan p;
    p.title = "heathrow-and-city.txt";
    p.unit = calc::DistanceStyle::feet;

    plan::Panel& egll = p.panels.emplace_back();
    egll.label = "EGLL";
    egll.texts = {"185320.0000", "1295994.6900"};
    // Offsets are measured from their reference, so it sits at 0, 0 in its own panel.
    egll.points.push_back({"EGLL", plan::PointKind::reference, 0.0, 0.0});
    static constexpr Offset heathrow[] = {
        {"control tower", "12", "900"},     {"terminal 5", "268", "5200"},   {"terminal 2", "95", "1500"},
        {"fuel & oil farm", "200", "4200"}, {"windsock 27L", "262", "7400"}, {"windsock 09R", "82", "7300"},
        {"ILS 27R", "273", "9800"},         {"VOR", "150", "2600"},          {"fire station", "330", "3100"},
        {"hangar <B>", "120", "5800"},      {"mast", "45", "10000"},         {"line 14", "0", "2500"},
    };
    for (const Offset& o : heathrow)
        add(egll, o, calc::DistanceStyle::feet);

    // Adding a panel may move the vector's storage and leave egll dangling, so egll must be
    // complete by now.
    plan::Panel& city = p.panels.emplace_back();
    city.label = "EGLC";
    city.texts = {"185624.0000", "198.0000"};
    city.points.push_back({"EGLC", plan::PointKind::reference, 0.0, 0.0});
    add(city, {"windsock", "270", "2800"}, calc::DistanceStyle::feet);
    add(city, {"tower", "160", "650"}, calc::DistanceStyle::feet);

    std::ofstream out(argv[1], std::ios::binary);
    plan::WriteSvg(p, out);
    // Closing flushes the last buffered bytes, so testing the stream afterwards catches a failed
    // open, write or flush in one check.
    out.close();
    if (!out) {
        std::fprintf(stderr, "plan_example: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
