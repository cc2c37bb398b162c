// The plan view (plan/ and --plot's collector) on any batch input, or on any points.
//
// Input: a control byte, then the body.
//   bit 0 clear: the body is a batch text, run through the tool's line processor (bit
//     1: a comma as the decimal separator; bit 2: CSV) with the plan's collector
//     behind it, as --plot runs it; the title is the body's first 40 bytes.
//   bit 0 set: the body is points, 17 bytes each (a kind byte, then east and north as
//     the bytes of two doubles, NaN, infinities and subnormals included), on panels
//     of up to 8 points; labels are slices of the body.
// Checks: the document is well-formed XML and valid UTF-8 with only XML characters;
// its root is SVG 1.1; only the plain elements appear; every coordinate, size and
// path or polygon number is a plain finite number, every position on the page; every
// panel and every point that can be placed is drawn, and nothing else; the same plan
// gives the same bytes, whole or in pieces.
#include "oracle.h"

#include "framing.h"
#include "plot.h"
#include "plan/plan.h"
#include "xml_check.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Digits with an optional sign and decimals, read whatever the C library's locale
// (the fuzz targets run in a comma one).
bool plainNumber(const std::string& text, double& value)
{
    if (text.empty() || text.find_first_not_of("-.0123456789") != std::string::npos)
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

plan::Plan pointsPlan(std::string_view body)
{
    plan::Plan p;
    p.title = std::string(body.substr(0, 40));
    p.unit = static_cast<calc::DistanceStyle>(body.empty() ? 0 : static_cast<unsigned char>(body[0]) % 4);
    for (std::size_t at = 0, n = 0; at + 17 <= body.size(); at += 17, ++n) {
        if (n % 8 == 0) {
            plan::Panel& panel = p.panels.emplace_back();
            panel.label = std::string(body.substr(at, 5));
            panel.texts = {std::string(body.substr(at + 5, 3))};
        }
        plan::Point point;
        point.kind = (body[at] & 1) ? plan::PointKind::reference : plan::PointKind::offset;
        std::memcpy(&point.east, body.data() + at + 1, 8);
        std::memcpy(&point.north, body.data() + at + 9, 8);
        point.label = std::string(body.substr(at + 1, static_cast<unsigned char>(body[at]) % 12));
        p.panels.back().points.push_back(point);
    }
    return p;
}

plan::Plan batchPlan(std::uint8_t control, std::string_view body)
{
    cli::BatchOptions options;
    if (control & 2)
        options.format.decimalSeparator = ",";
    options.csv = (control & 4) != 0;
    cli::LineProcessor processor(options);
    processor.keepRecords(true);
    cli::BatchStream stream(processor);
    cli::PlotCollector plot(options.format);
    stream.setPlot(&plot);
    std::string out;
    stream.feed(body, out);
    stream.finish(out);
    return plot.take(std::string(body.substr(0, 40)));
}

}  // namespace

FUZZ_TARGET(data, size)
{
    const std::uint8_t control = data[0];
    const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
    const plan::Plan p = (control & 1) ? pointsPlan(body) : batchPlan(control, body);

    const std::string svg = plan::WriteSvg(p);
    std::string pieces;
    plan::WriteSvg(p, [&](std::string_view piece) { pieces += piece; });
    FUZZ_CHECK(pieces == svg, "in pieces");
    FUZZ_CHECK(plan::WriteSvg(p) == svg, "same bytes");

    const xmlcheck::Result xml = xmlcheck::Read(svg);
    FUZZ_CHECK(xml.ok, xml.problem);
    FUZZ_CHECK(xml.root.name == "svg", xml.root.name);
    FUZZ_CHECK(xml.root.attributes.count("version") && xml.root.attributes.at("version") == "1.1", "version");
    double width = 0, height = 0;
    FUZZ_CHECK(plainNumber(xml.root.attributes.at("width"), width), "width");
    FUZZ_CHECK(plainNumber(xml.root.attributes.at("height"), height), "height");

    std::vector<const xmlcheck::Element*> all;
    xmlcheck::Walk(xml.root, all);
    static const std::set<std::string> plain = {"svg", "g", "rect", "circle", "line", "path",
                                                "polygon", "text", "title", "desc"};
    static const std::set<std::string> across = {"x", "cx", "x1", "x2"}, down = {"y", "cy", "y1", "y2"},
                                        sizes = {"width", "height", "r", "font-size", "stroke-width"};
    std::size_t markers = 0, panels = 0;
    for (const xmlcheck::Element* e : all) {
        FUZZ_CHECK(plain.count(e->name), e->name);
        markers += e->name == "circle";
        for (const auto& [name, value] : e->attributes) {
            double v = 0;
            if (across.count(name) || down.count(name) || sizes.count(name)) {
                FUZZ_CHECK(plainNumber(value, v), name + "=" + value);
                FUZZ_CHECK(!across.count(name) || (v >= 0 && v <= width), name + "=" + value);
                FUZZ_CHECK(!down.count(name) || (v >= 0 && v <= height), name + "=" + value);
            }
            if (name == "points" || name == "d") {
                std::string part;
                for (const char c : value + " ") {
                    if (c == ' ' || c == ',') {
                        if (!part.empty() && !(part.size() == 1 && std::isalpha(static_cast<unsigned char>(part[0]))))
                            FUZZ_CHECK(plainNumber(part, v), name + "=" + value);
                        part.clear();
                    } else {
                        part += c;
                    }
                }
            }
        }
    }
    for (const xmlcheck::Element& e : xml.root.children)
        panels += e.name == "g";
    std::size_t placed = 0;
    for (const plan::Panel& panel : p.panels)
        for (const plan::Point& point : panel.points)
            placed += std::isfinite(point.east) && std::isfinite(point.north);
    FUZZ_CHECK(panels == p.panels.size(), std::to_string(panels));
    FUZZ_CHECK(markers == placed, std::to_string(markers) + " markers, " + std::to_string(placed) + " points");
    return 0;
}
