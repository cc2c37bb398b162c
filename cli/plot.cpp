/*
 * Turns the stream of records into panels keyed by line number. Each drawable record passes
 * through add, which finds or creates its panel with panelOf and appends a point, while units_
 * tallies the offsets' units. Once the records are in, take moves the panels out and resets both
 * containers.
 */
#include "plot.h"

#include "zavcalc/errors.h"

#include <utility>

namespace cli {

namespace {

// A point's name on the plan: its label, or "line N" without one.
std::string nameOf(const places::Record& record)
{
    return record.label.empty() ? "line " + std::to_string(record.line) : record.label;
}

// An unrecognised or empty unit falls through to none.
calc::DistanceStyle unitNamed(const std::string& unit)
{
    return unit == "ft" ? calc::DistanceStyle::feet
           : unit == "m" ? calc::DistanceStyle::metres
           : unit == "nm" ? calc::DistanceStyle::nauticalMiles
                          : calc::DistanceStyle::none;
}

}  // namespace

plan::Panel& PlotCollector::panelOf(std::uint64_t referenceLine)
{
    const auto [at, added] = panels_.try_emplace(referenceLine);
    // Key 0 has no reference record to fill its panel, so the origin is seeded here, once, when
    // the first such offset creates it.
    if (added && referenceLine == 0) {
        // Offsets before any conversion start from 0, 0.
        const std::string zero = "0" + format_.decimalSeparator + "0000";
        at->second.label = "no conversion: 0, 0";
        at->second.texts = {zero, zero};
        at->second.points.push_back({at->second.label, plan::PointKind::reference, 0.0, 0.0});
    }
    return at->second;
}

void PlotCollector::add(const places::Record& record)
{
    if (record.failed)
        return;
    if (record.kind == places::Kind::reference) {
        plan::Panel& panel = panelOf(record.line);
        panel.label = nameOf(record);
        panel.texts = {record.latitude, record.longitude};
        panel.points.push_back({panel.label, plan::PointKind::reference, 0.0, 0.0});
    } else if (record.kind == places::Kind::offset) {
        const calc::DistanceStyle unit = unitNamed(record.unit);
        plan::EastNorth at;
        try {
            at = plan::OffsetEastNorth(unit, record.bearing, record.distance, format_);
        } catch (const calc::Exception&) {
            // Leaving before the tally and panelOf means a skipped offset neither counts towards
            // the unit nor creates an empty panel.
            return;  // not reached: the offset itself read these texts
        }
        units_.add(unit);
        panelOf(record.referenceLine).points.push_back({nameOf(record), plan::PointKind::offset, at.east, at.north});
    }
}

plan::Plan PlotCollector::take(std::string title)
{
    plan::Plan p;
    p.title = std::move(title);
    // Read before units_ is reset below.
    p.unit = units_.most();
    p.panels.reserve(panels_.size());
    for (auto& [line, panel] : panels_)
        p.panels.push_back(std::move(panel));
    panels_.clear();
    units_ = {};
    return p;
}

}  // namespace cli
