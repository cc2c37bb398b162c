// --plot's collector behind the batch stream: which records become points, on which
// panel, where, and in which unit the scale bar goes; with text output and with
// another format alike.
#include "framing.h"
#include "plot.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct Drawn {
    std::string name;
    plan::PointKind kind;
    double east, north;
};

// The plan a batch gives, read with the records on or through a format.
plan::Plan planOf(const std::string& batch, cli::Format format = cli::Format::text, cli::BatchOptions options = {})
{
    cli::LineProcessor processor(options);
    processor.keepRecords(true);
    cli::BatchStream stream(processor);
    cli::PlotCollector plot(options.format);
    stream.setPlot(&plot);
    std::string out;
    std::optional<cli::RecordFormat> records;
    if (format != cli::Format::text) {
        records.emplace(format, options.format.decimalSeparator, "t");
        stream.setFormat(&*records);
        records->begin(out);
    }
    stream.feed(batch, out);
    stream.finish(out);
    return plot.take("batch.txt");
}

std::vector<Drawn> pointsOf(const plan::Panel& panel)
{
    std::vector<Drawn> points;
    for (const plan::Point& p : panel.points)
        points.push_back({p.label, p.kind, p.east, p.north});
    return points;
}

void expectPoints(const plan::Panel& panel, const std::vector<Drawn>& want)
{
    const std::vector<Drawn> got = pointsOf(panel);
    ASSERT_EQ(got.size(), want.size()) << panel.label;
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(got[i].name, want[i].name);
        EXPECT_EQ(got[i].kind, want[i].kind);
        // Within 0.01 mm: the calculator's degrees-per-radian figure puts 180 degrees
        // a hair off due south.
        EXPECT_NEAR(got[i].east, want[i].east, 1e-5);
        EXPECT_NEAR(got[i].north, want[i].north, 1e-5);
    }
}

const std::string kBatch =
    "offset m 90 100 #before any\n"
    "# a comment\n"
    "convert dms 51 28 40 N 0 0 5.31 W #EGLL\n"
    "offset ft 90 6080 #east\n"
    "offset m 0 1852\n"
    "offset m 180 x #fails\n"
    "offset nm 180 1 #south\n"
    "degrees 185320.0000 1295994.6900 #a position\n"
    "convert dm 33 56.32 S 151 10.62 E\n"
    "offset m 270 50 S #west\n"
    "convert dm 99 x N 0 0 E #bad\n"
    "offset m 0 10 #after the bad one\n";

TEST(Plot, PanelsPointsAndTheirPlaces)
{
    for (const cli::Format format : {cli::Format::text, cli::Format::geojson, cli::Format::kml}) {
        SCOPED_TRACE(static_cast<int>(format));
        const plan::Plan p = planOf(kBatch, format);
        EXPECT_EQ(p.title, "batch.txt");
        ASSERT_EQ(p.panels.size(), 3u);
        // Offsets before any conversion start from 0, 0.
        EXPECT_EQ(p.panels[0].label, "no conversion: 0, 0");
        EXPECT_EQ(p.panels[0].texts, (std::vector<std::string>{"0.0000", "0.0000"}));
        expectPoints(p.panels[0], {{"no conversion: 0, 0", plan::PointKind::reference, 0, 0},
                                   {"before any", plan::PointKind::offset, 100, 0}});
        // A failed offset, a position and the offsets after a failed conversion are
        // not drawn; an offset without a label is named by its line.
        EXPECT_EQ(p.panels[1].label, "EGLL");
        EXPECT_EQ(p.panels[1].texts, (std::vector<std::string>{"185320.0000", "1295994.6900"}));
        expectPoints(p.panels[1], {{"EGLL", plan::PointKind::reference, 0, 0},
                                   {"east", plan::PointKind::offset, 1852, 0},
                                   {"line 5", plan::PointKind::offset, 0, 1852},
                                   {"south", plan::PointKind::offset, 0, -1852}});
        EXPECT_EQ(p.panels[2].label, "line 9");
        expectPoints(p.panels[2], {{"line 9", plan::PointKind::reference, 0, 0},
                                   {"west", plan::PointKind::offset, -50, 0}});
        // Metres were used most (three good offsets).
        EXPECT_EQ(p.unit, calc::DistanceStyle::metres);
    }
}

TEST(Plot, UnitUsedMostAndTheRunsDecimalSeparator)
{
    EXPECT_EQ(planOf("offset nm 0 1\noffset ft 0 1\n").unit, calc::DistanceStyle::nauticalMiles);
    EXPECT_EQ(planOf("offset nm 0 1\noffset ft 0 1\noffset feet 0 2\n").unit, calc::DistanceStyle::feet);
    EXPECT_EQ(planOf("convert dm 1 0 N 1 0 E\n").unit, calc::DistanceStyle::metres);

    cli::BatchOptions comma;
    comma.format.decimalSeparator = ",";
    const plan::Plan p = planOf("convert dm 1 0 N 1 0 E\noffset m 90 2,5\n", cli::Format::text, comma);
    ASSERT_EQ(p.panels.size(), 1u);
    EXPECT_EQ(p.panels[0].texts, (std::vector<std::string>{"3600,0000", "3600,0000"}));
    expectPoints(p.panels[0], {{"line 1", plan::PointKind::reference, 0, 0}, {"line 2", plan::PointKind::offset, 2.5, 0}});
}

}  // namespace
