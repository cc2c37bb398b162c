// --plot FILE.svg: the plan view of a run's computed points (plan/), gathered record
// by record from the line processor's records, whatever the output format.
#pragma once

#include "places/record.h"
#include "plan/plan.h"
#include "zavcalc/numberformat.h"

#include <cstdint>
#include <map>
#include <string>

namespace cli {

class PlotCollector {
public:
    explicit PlotCollector(calc::NumberFormat format) : format_(std::move(format)) {}

    // Takes a record's point: a conversion's reference starts its panel, an offset
    // joins the panel of the conversion it started from (offsets before any
    // conversion share a panel of their own, at 0, 0). Failed records and `degrees`
    // positions, which belong to no reference, are not drawn.
    void add(const places::Record& record);

    // The plan, titled with the input's name, its scale bar in the unit the offsets
    // used most. Takes the points: the collector is empty after it.
    plan::Plan take(std::string title);

private:
    plan::Panel& panelOf(std::uint64_t referenceLine);

    calc::NumberFormat format_;
    std::map<std::uint64_t, plan::Panel> panels_;  // by the reference's line, in input order
    plan::UnitTally units_;
};

}  // namespace cli
