#include "plan/plan.h"

#include "zavcalc/movement.h"
#include "zavcalc/utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>

namespace plan {

namespace {

// The page's measures, in SVG user units (pixels at 100 %).
constexpr double kMargin = 16.0;       // around the whole picture
constexpr double kPanelSize = 500.0;   // a panel's plot is a square this wide
constexpr double kPanelGap = 24.0;     // between panels
constexpr double kHeadingHeight = 52.0;  // a panel's heading above its plot
constexpr double kFooterHeight = 40.0;   // the scale bar below it
constexpr double kPlotInset = 44.0;    // the points stay this far inside the plot, for labels
constexpr double kScaleBarMost = 160.0;  // the longest scale bar
constexpr double kLabelSize = 11.0;    // font size of the points' labels
constexpr std::size_t kLabelMost = 32;     // characters of a label shown (all in its tooltip)
constexpr std::size_t kHeadingMost = 48;
constexpr std::size_t kArrangedMost = 250;  // labels placed around their markers, per panel

// The extent a panel shows when all its points sit on the reference: 100 m each way.
constexpr double kEmptyExtent = 100.0;

// The offset calculation's flat model: 1852 metres and 6080 feet to the nautical mile.
constexpr double kMetresPerNauticalMile = 1852.0;
constexpr double kFeetPerNauticalMile = 6080.0;

// --- numbers as text, the same on every machine whatever the C library's locale ---

// 10^n for 0 <= n <= 22, exact.
double powerOfTen(int n)
{
    double p = 1.0;
    for (int i = 0; i < n; ++i)
        p *= 10.0;
    return p;
}

// `value` with `decimals` decimals (0..6), rounded half away from zero; values of
// 1e15 and more (or tiny ones that round to zero) in the form 1.234E20.
std::string numberText(double value, int decimals)
{
    if (!std::isfinite(value))
        return "0";  // never drawn; the callers skip such values
    const double magnitude = std::fabs(value);
    std::string text;
    if (magnitude < 1e15) {
        const double scale = powerOfTen(decimals);
        const auto units = static_cast<std::uint64_t>(std::floor(magnitude * scale + 0.5));
        if (units == 0)
            return decimals == 0 ? "0" : "0." + std::string(static_cast<std::size_t>(decimals), '0');
        std::string digits = std::to_string(units);
        if (decimals > 0) {
            if (digits.size() <= static_cast<std::size_t>(decimals))
                digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
            digits.insert(digits.size() - static_cast<std::size_t>(decimals), ".");
        }
        return (value < 0 ? "-" : "") + digits;
    }
    // Four significant digits and the power of ten.
    int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
    double mantissa = magnitude / std::pow(10.0, exponent);
    auto digits = static_cast<std::uint64_t>(std::floor(mantissa * 1000.0 + 0.5));
    if (digits >= 10000) {
        digits /= 10;
        ++exponent;
    } else if (digits < 1000) {
        digits *= 10;
        --exponent;
    }
    std::string d = std::to_string(digits);
    text = (value < 0 ? "-" : "") + d.substr(0, 1) + "." + d.substr(1) + "E" + std::to_string(exponent);
    return text;
}

std::string coordinate(double value) { return numberText(value, 2); }

// --- text ---

// `text` cut to at most `most` characters, with "…" where it was cut.
std::string shortened(std::string_view text, std::size_t most)
{
    std::size_t at = 0, characters = 0;
    while (at < text.size()) {
        if (characters == most)
            return std::string(text.substr(0, at)) + "\u2026";
        const utf8::Character c = utf8::DecodeAt(text, at);
        at += c.length == 0 ? 1 : c.length;
        ++characters;
    }
    return std::string(text);
}

// How wide a text is drawn in a sans-serif font of `size`: an estimate, wide enough
// for DejaVu Sans (librsvg's and Chromium's usual sans-serif on Linux), with East
// Asian characters a full em.
double textWidth(std::string_view text, double size)
{
    double width = 0.0;
    for (std::size_t at = 0; at < text.size();) {
        const utf8::Character c = utf8::DecodeAt(text, at);
        at += c.length == 0 ? 1 : c.length;
        width += (c.code >= 0x2E80 ? 1.0 : 0.62) * size;
    }
    return width;
}

const char* unitName(calc::DistanceStyle unit)
{
    switch (unit) {
    case calc::DistanceStyle::feet:
        return "ft";
    case calc::DistanceStyle::nauticalMiles:
        return "nm";
    case calc::DistanceStyle::metres:
    case calc::DistanceStyle::none:
        break;
    }
    return "m";
}

// --- the document ---

bool drawn(const Point& p) { return std::isfinite(p.east) && std::isfinite(p.north); }

std::size_t drawnOffsets(const Panel& panel)
{
    return static_cast<std::size_t>(std::count_if(panel.points.begin(), panel.points.end(), [](const Point& p) {
        return p.kind == PointKind::offset && drawn(p);
    }));
}

// "1 offset", "12 offsets".
std::string counted(std::size_t n, const char* thing)
{
    return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

struct Box {
    double left, top, right, bottom;
    double overlap(const Box& o) const
    {
        const double w = std::min(right, o.right) - std::max(left, o.left);
        const double h = std::min(bottom, o.bottom) - std::max(top, o.top);
        return w > 0 && h > 0 ? w * h : 0.0;
    }
    double outside(const Box& frame) const
    {
        const double inside = overlap(frame);
        return (right - left) * (bottom - top) - inside;
    }
};

class Writer {
public:
    // Writes into `out`; with a `sink`, hands `out` to it whenever it holds 64 KB and
    // at the end, so that a large plan is never held whole.
    explicit Writer(std::string& out, const std::function<void(std::string_view)>* sink = nullptr)
        : out_(out), sink_(sink)
    {
    }

    void document(const Plan& plan);

private:
    void panel(const Plan& plan, const Panel& panel, double x, double y);
    // `halo`: the letters outlined in white, to go under the same text drawn plainly.
    void text(double x, double y, std::string_view content, double size, const char* anchor = "start",
              const char* fill = "#000000", bool bold = false, bool halo = false);
    void northArrow(double x, double y);
    void scaleBar(const Plan& plan, double x, double y, double pixelsPerMetreLog);

    void spill(bool last = false)
    {
        if (sink_ && (last || out_.size() >= 64 * 1024)) {
            (*sink_)(out_);
            out_.clear();
        }
    }

    std::string& out_;
    const std::function<void(std::string_view)>* sink_;
};

void Writer::text(double x, double y, std::string_view content, double size, const char* anchor, const char* fill,
                  bool bold, bool halo)
{
    out_ += "<text x=\"" + coordinate(x) + "\" y=\"" + coordinate(y) + "\" font-family=\"sans-serif\" font-size=\"" +
            coordinate(size) + "\"";
    if (bold)
        out_ += " font-weight=\"bold\"";
    if (std::string_view(anchor) != "start")
        out_ += " text-anchor=\"" + std::string(anchor) + "\"";
    out_ += " fill=\"" + std::string(fill) + "\"";
    if (halo)
        out_ += " stroke=\"#ffffff\" stroke-width=\"3\" stroke-linejoin=\"round\"";
    out_ += ">" + EscapeXml(content) + "</text>\n";
}

void Writer::northArrow(double x, double y)
{
    // An arrow 30 units high pointing up, its tip at (x, y), and "N" under it.
    out_ += "<g>\n<title>North</title>\n";
    out_ += "<polygon points=\"" + coordinate(x) + "," + coordinate(y) + " " + coordinate(x + 7) + "," +
            coordinate(y + 24) + " " + coordinate(x) + "," + coordinate(y + 18) + " " + coordinate(x - 7) + "," +
            coordinate(y + 24) + "\" fill=\"#000000\" stroke=\"#000000\" stroke-width=\"1\"/>\n";
    text(x, y + 38, "N", 13, "middle", "#000000", true);
    out_ += "</g>\n";
}

void Writer::scaleBar(const Plan& plan, double x, double y, double pixelsPerMetreLog)
{
    // The longest round length that fits, worked out in logarithms so that no product
    // overflows whatever the distances.
    const double metresPerUnit = MetresPer(plan.unit);
    const double mostLog = std::log10(kScaleBarMost) - pixelsPerMetreLog - std::log10(metresPerUnit);
    double most = std::pow(10.0, mostLog);
    if (!(most <= std::numeric_limits<double>::max()))
        most = std::numeric_limits<double>::max();
    if (!(most >= std::numeric_limits<double>::min()))
        most = std::numeric_limits<double>::min();
    const RoundLength length = RoundLengthAtMost(most);
    const double barLog = std::log10(static_cast<double>(length.mantissa)) + length.exponent +
                          std::log10(metresPerUnit) + pixelsPerMetreLog;
    double bar = std::pow(10.0, barLog);
    if (!(bar > 0.0 && bar <= kScaleBarMost * 1.01))
        bar = kScaleBarMost;
    const std::string label = RoundLengthText(length) + " " + unitName(plan.unit);
    out_ += "<g>\n<title>Scale: " + EscapeXml(label) + "</title>\n";
    // A bar in two halves, black and white, with end ticks.
    const double half = bar / 2;
    out_ += "<rect x=\"" + coordinate(x) + "\" y=\"" + coordinate(y) + "\" width=\"" + coordinate(half) +
            "\" height=\"6\" fill=\"#000000\" stroke=\"#000000\" stroke-width=\"1\"/>\n";
    out_ += "<rect x=\"" + coordinate(x + half) + "\" y=\"" + coordinate(y) + "\" width=\"" + coordinate(half) +
            "\" height=\"6\" fill=\"#ffffff\" stroke=\"#000000\" stroke-width=\"1\"/>\n";
    text(x, y + 20, "0", kLabelSize, "middle");
    text(x + bar, y + 20, label, kLabelSize, "middle");
    out_ += "</g>\n";
}

void Writer::panel(const Plan& plan, const Panel& panel, double x, double y)
{
    // The points that can be drawn; the reference's place is always in view.
    std::vector<const Point*> points;
    double extent = 0.0;  // the largest coordinate, metres
    for (const Point& p : panel.points) {
        if (!drawn(p))
            continue;
        points.push_back(&p);
        extent = std::max({extent, std::fabs(p.east), std::fabs(p.north)});
    }
    // Coordinates as fractions of the extent (-1..1), so that nothing overflows
    // however far the points are.
    const bool empty = extent == 0.0;
    if (empty)
        extent = kEmptyExtent;
    double minE = 0.0, maxE = 0.0, minN = 0.0, maxN = 0.0;
    for (const Point* p : points) {
        minE = std::min(minE, p->east / extent);
        maxE = std::max(maxE, p->east / extent);
        minN = std::min(minN, p->north / extent);
        maxN = std::max(maxN, p->north / extent);
    }
    double span = std::max(maxE - minE, maxN - minN);
    if (empty)
        span = 2.0;
    const double centreE = (minE + maxE) / 2, centreN = (minN + maxN) / 2;
    const double plotX = x, plotY = y + kHeadingHeight;
    const double scale = (kPanelSize - 2 * kPlotInset) / span;  // units per fraction of the extent
    const auto toX = [&](double east) { return plotX + kPanelSize / 2 + (east / extent - centreE) * scale; };
    // SVG's y grows downwards: north is up.
    const auto toY = [&](double north) { return plotY + kPanelSize / 2 - (north / extent - centreN) * scale; };

    out_ += "<g>\n<title>" + EscapeXml(panel.label) + "</title>\n<desc>" + counted(drawnOffsets(panel), "offset") +
            " around " + EscapeXml(panel.label) + "</desc>\n";
    // Heading: the reference's label and texts.
    text(x, y + 18, shortened(panel.label, kHeadingMost), 15, "start", "#000000", true);
    std::string texts;
    for (const std::string& t : panel.texts)
        texts += (texts.empty() ? "" : "  ") + t;
    if (!texts.empty())
        text(x, y + 38, shortened(texts, 2 * kHeadingMost), kLabelSize, "start", "#444444");
    northArrow(x + kPanelSize - 16, y + 2);

    // The plot's frame and the lines through the reference.
    out_ += "<rect x=\"" + coordinate(plotX) + "\" y=\"" + coordinate(plotY) + "\" width=\"" +
            coordinate(kPanelSize) + "\" height=\"" + coordinate(kPanelSize) +
            "\" fill=\"#fbfbf8\" stroke=\"#888888\" stroke-width=\"1\"/>\n";
    const double originX = toX(0.0), originY = toY(0.0);
    out_ += "<line x1=\"" + coordinate(plotX) + "\" y1=\"" + coordinate(originY) + "\" x2=\"" +
            coordinate(plotX + kPanelSize) + "\" y2=\"" + coordinate(originY) +
            "\" stroke=\"#dddddd\" stroke-width=\"1\"/>\n";
    out_ += "<line x1=\"" + coordinate(originX) + "\" y1=\"" + coordinate(plotY) + "\" x2=\"" + coordinate(originX) +
            "\" y2=\"" + coordinate(plotY + kPanelSize) + "\" stroke=\"#dddddd\" stroke-width=\"1\"/>\n";

    // A faint line from the reference to each offset: a wrong bearing shows at once.
    for (const Point* p : points) {
        if (p->kind != PointKind::offset)
            continue;
        out_ += "<line x1=\"" + coordinate(originX) + "\" y1=\"" + coordinate(originY) + "\" x2=\"" +
                coordinate(toX(p->east)) + "\" y2=\"" + coordinate(toY(p->north)) +
                "\" stroke=\"#9db7d5\" stroke-width=\"1\"/>\n";
    }

    // Labels go where they cover the fewest markers, labels and lines already there,
    // inside the plot when they can: the first of eight places around the marker that
    // does. A crowded panel keeps every label to the right of its marker, so that the
    // work stays in proportion to the points.
    const Box frame{plotX, plotY, plotX + kPanelSize, plotY + kPanelSize};
    const bool arrange = points.size() <= kArrangedMost;
    std::vector<Box> taken;   // markers and labels
    std::vector<Box> lines;   // short pieces of the lines to the offsets
    if (arrange) {
        for (const Point* p : points) {
            const double px = toX(p->east), py = toY(p->north);
            const double r = p->kind == PointKind::reference ? 10 : 5;
            taken.push_back({px - r, py - r, px + r, py + r});
            if (p->kind != PointKind::offset)
                continue;
            const double length = std::hypot(px - originX, py - originY);
            const int pieces = static_cast<int>(std::min(length / 6, 200.0));
            for (int i = 1; i < pieces; ++i) {
                const double lx = originX + (px - originX) * i / pieces, ly = originY + (py - originY) * i / pieces;
                lines.push_back({lx - 1, ly - 1, lx + 1, ly + 1});
            }
        }
    }
    for (const Point* p : points) {
        const double px = toX(p->east), py = toY(p->north);
        const std::string shown = shortened(p->label, kLabelMost);
        const double w = textWidth(shown, kLabelSize), h = kLabelSize;
        struct Place {
            double dx, dy;       // the text's anchor point from the marker's centre, in gaps
            const char* anchor;  // start, middle or end
        };
        static constexpr Place places[] = {
            {1, 0.55, "start"}, {-1, 0.55, "end"},   {0, -1.15, "middle"}, {0, 2.3, "middle"},
            {0.85, -0.85, "start"}, {0.85, 2, "start"}, {-0.85, -0.85, "end"},  {-0.85, 2, "end"},
        };
        const double gap = p->kind == PointKind::reference ? 11 : 7;
        double best = std::numeric_limits<double>::infinity();
        const Place* chosen = &places[0];
        for (const Place& place : arrange ? std::span<const Place>(places) : std::span<const Place>(places, 1)) {
            const double ax = px + place.dx * gap, baseline = py + place.dy * gap;
            const double left = std::string_view(place.anchor) == "start" ? ax
                                : std::string_view(place.anchor) == "end" ? ax - w
                                                                          : ax - w / 2;
            const Box box{left, baseline - h * 0.8, left + w, baseline + h * 0.25};
            double cost = 4 * box.outside(frame);
            for (const Box& t : taken)
                cost += t.overlap(box);
            for (const Box& t : lines)
                cost += t.overlap(box);
            if (cost < best) {
                best = cost;
                chosen = &place;
            }
        }
        const double ax = px + chosen->dx * gap, baseline = py + chosen->dy * gap;
        const double left = std::string_view(chosen->anchor) == "start" ? ax
                            : std::string_view(chosen->anchor) == "end" ? ax - w
                                                                        : ax - w / 2;
        if (arrange)
            taken.push_back({left, baseline - h * 0.8, left + w, baseline + h * 0.25});

        out_ += "<g>\n<title>" + EscapeXml(p->label) + ": " + numberText(p->east, 1) + " m east, " +
                numberText(p->north, 1) + " m north</title>\n";
        if (p->kind == PointKind::reference) {
            // The reference: a red ring with a cross.
            out_ += "<circle cx=\"" + coordinate(px) + "\" cy=\"" + coordinate(py) +
                    "\" r=\"6\" fill=\"#ffffff\" stroke=\"#c0392b\" stroke-width=\"2\"/>\n";
            out_ += "<path d=\"M " + coordinate(px - 9) + " " + coordinate(py) + " H " + coordinate(px + 9) + " M " +
                    coordinate(px) + " " + coordinate(py - 9) + " V " + coordinate(py + 9) +
                    "\" fill=\"none\" stroke=\"#c0392b\" stroke-width=\"1.5\"/>\n";
        } else {
            out_ += "<circle cx=\"" + coordinate(px) + "\" cy=\"" + coordinate(py) +
                    "\" r=\"3.5\" fill=\"#1f5fa8\" stroke=\"#ffffff\" stroke-width=\"1\"/>\n";
        }
        // A white outline under the letters keeps them readable over lines.
        text(ax, baseline, shown, kLabelSize, chosen->anchor, "#ffffff", p->kind == PointKind::reference, true);
        text(ax, baseline, shown, kLabelSize, chosen->anchor, p->kind == PointKind::reference ? "#c0392b" : "#000000",
             p->kind == PointKind::reference);
        out_ += "</g>\n";
        spill();
    }

    scaleBar(plan, x + 10, plotY + kPanelSize + 12, std::log10(scale) - std::log10(extent));
    out_ += "</g>\n";
}

void Writer::document(const Plan& plan)
{
    const std::size_t count = plan.panels.size();
    const std::size_t columns = count <= 1 ? 1 : 2;
    const std::size_t rows = count == 0 ? 0 : (count + columns - 1) / columns;
    const double panelHeight = kHeadingHeight + kPanelSize + kFooterHeight;
    const double top = kMargin + 64;  // under the title and the note
    const double width = 2 * kMargin + static_cast<double>(columns) * kPanelSize +
                         static_cast<double>(columns - 1) * kPanelGap;
    const double height = top + (count == 0 ? 30.0 : static_cast<double>(rows) * (panelHeight + kPanelGap)) + kMargin;

    std::size_t offsets = 0;
    for (const Panel& p : plan.panels)
        offsets += drawnOffsets(p);

    out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + coordinate(width) +
            "\" height=\"" + coordinate(height) + "\" viewBox=\"0 0 " + coordinate(width) + " " +
            coordinate(height) + "\">\n";
    out_ += "<title>" + EscapeXml(plan.title) + "</title>\n";
    out_ += "<desc>Plan view of " + EscapeXml(plan.title) + ": " + counted(offsets, "offset") + " around " +
            counted(count, "reference") + ", north up, in metres east and north of each reference.</desc>\n";
    out_ += "<rect x=\"0\" y=\"0\" width=\"" + coordinate(width) + "\" height=\"" + coordinate(height) +
            "\" fill=\"#ffffff\"/>\n";
    text(kMargin, kMargin + 18, shortened(plan.title, 2 * kHeadingMost), 20, "start", "#000000", true);
    text(kMargin, kMargin + 38, "North up. Metres east and north of each reference, on the calculator's flat model:",
         kLabelSize, "start", "#444444");
    text(kMargin, kMargin + 52, "1 nautical mile is 1 minute of latitude, 1852 m and 6080 ft.", kLabelSize, "start",
         "#444444");
    if (count == 0)
        text(kMargin, top + 16, "No points to draw.", 13);
    for (std::size_t i = 0; i < count; ++i) {
        const double x = kMargin + static_cast<double>(i % columns) * (kPanelSize + kPanelGap);
        const double y = top + static_cast<double>(i / columns) * (panelHeight + kPanelGap);
        panel(plan, plan.panels[i], x, y);
    }
    out_ += "</svg>\n";
    spill(true);
}

void appendReplacement(std::string& out) { out += "\xEF\xBF\xBD"; }

}  // namespace

std::string EscapeXml(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const utf8::Character c = utf8::DecodeAt(text, at);
        if (c.length == 0) {
            appendReplacement(out);
            ++at;
            continue;
        }
        switch (c.code) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '\t':
        case '\n':
        case '\r':
            out += ' ';
            break;
        default:
            if (c.code < 0x20 || (c.code >= 0x7F && c.code <= 0x9F) || c.code == 0xFFFE || c.code == 0xFFFF)
                appendReplacement(out);
            else
                out.append(text.substr(at, c.length));
        }
        at += c.length;
    }
    return out;
}

double RoundLength::value() const
{
    return exponent >= 0 ? mantissa * powerOfTen(std::min(exponent, 22)) * std::pow(10.0, std::max(exponent - 22, 0))
                         : mantissa / powerOfTen(std::min(-exponent, 22)) / std::pow(10.0, std::max(-exponent - 22, 0));
}

RoundLength RoundLengthAtMost(double most)
{
    if (!(most > 0.0) || !std::isfinite(most))
        return {};
    RoundLength length{1, static_cast<int>(std::floor(std::log10(most)))};
    // The logarithm may land one power off near a power of ten.
    while (length.value() > most)
        --length.exponent;
    while (RoundLength{1, length.exponent + 1}.value() <= most)
        ++length.exponent;
    for (const int mantissa : {5, 2}) {
        const RoundLength larger{mantissa, length.exponent};
        if (larger.value() <= most)
            return larger;
    }
    return length;
}

std::string RoundLengthText(RoundLength length)
{
    const std::string m = std::to_string(length.mantissa);
    if (length.exponent >= 0 && length.exponent <= 15)
        return m + std::string(static_cast<std::size_t>(length.exponent), '0');
    if (length.exponent < 0 && length.exponent >= -6)
        return "0." + std::string(static_cast<std::size_t>(-length.exponent - 1), '0') + m;
    return m + "E" + std::to_string(length.exponent);
}

double MetresPer(calc::DistanceStyle unit)
{
    switch (unit) {
    case calc::DistanceStyle::feet:
        return kMetresPerNauticalMile / kFeetPerNauticalMile;
    case calc::DistanceStyle::nauticalMiles:
        return kMetresPerNauticalMile;
    case calc::DistanceStyle::metres:
    case calc::DistanceStyle::none:
        break;
    }
    return 1.0;
}

EastNorth OffsetEastNorth(calc::DistanceStyle unit, std::string_view bearing, std::string_view distance,
                          const calc::NumberFormat& format)
{
    calc::OffsetEntry entry;
    entry.unit = unit;
    entry.bearing.assign(bearing);
    entry.distance.assign(distance);
    const calc::OffsetMovement movement = calc::OffsetMovementOf(entry, format);
    return {movement.east * kMetresPerNauticalMile, movement.north * kMetresPerNauticalMile};
}

void UnitTally::add(calc::DistanceStyle unit)
{
    int i = 0;
    switch (unit) {
    case calc::DistanceStyle::feet:
        i = 0;
        break;
    case calc::DistanceStyle::metres:
        i = 1;
        break;
    case calc::DistanceStyle::nauticalMiles:
        i = 2;
        break;
    case calc::DistanceStyle::none:
        return;
    }
    if (counts_[i]++ == 0)
        order_[i] = ++seen_;
}

calc::DistanceStyle UnitTally::most() const
{
    static constexpr calc::DistanceStyle units[] = {calc::DistanceStyle::feet, calc::DistanceStyle::metres,
                                                    calc::DistanceStyle::nauticalMiles};
    int best = -1;
    for (int i = 0; i < 3; ++i) {
        if (counts_[i] == 0)
            continue;
        if (best < 0 || counts_[i] > counts_[best] || (counts_[i] == counts_[best] && order_[i] < order_[best]))
            best = i;
    }
    return best < 0 ? calc::DistanceStyle::metres : units[best];
}

void WriteSvg(const Plan& plan, std::ostream& out)
{
    WriteSvg(plan, [&out](std::string_view piece) { out.write(piece.data(), static_cast<std::streamsize>(piece.size())); });
}

void WriteSvg(const Plan& plan, const std::function<void(std::string_view)>& write)
{
    std::string out;
    out.reserve(72 * 1024);
    Writer(out, &write).document(plan);
}

std::string WriteSvg(const Plan& plan)
{
    std::string out;
    Writer(out).document(plan);
    return out;
}

}  // namespace plan
