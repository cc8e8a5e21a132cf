/*
 * Builds the report's inline SVG charts as text: bar charts, a scatter plot with labelled outliers
 * and a square heat map, plus helpers that escape text for the page, format numbers and pick
 * population colours. Every chart is 640 units wide with one unit per pixel, and shares the
 * margins below. Each chart writer works out its layout, takes a round tick step and axis top from
 * its largest finite value, then appends to one string in turn: the opening tag with the title,
 * grid and axes, the marks with tooltips, the labels, the legend and the closing tag. Text taken
 * from the data goes through escape, and values that are not finite are skipped or drawn as empty
 * cells.
 */
#include "report/svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace report {

namespace {

// The width of every chart; heights vary per chart and are worked out from the content.
constexpr double kWidth = 640;
constexpr double kLeft = 64;     // room for the y ticks and label
constexpr double kRight = 16;
constexpr double kTop = 14;

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string shown = text;
    if (shown.size() > 2 && shown.compare(shown.size() - 2, 2, ".0") == 0) shown.resize(shown.size() - 2);
    return shown;
}

// A name as a label of at most `limit` bytes: cut at a character's start,
// with an ellipsis (the whole name stays in the tooltip and the tables).
std::string short_label(const std::string& name, size_t limit) {
    // A cut at limit - 1 bytes, stepped back over UTF-8 continuation bytes (10xxxxxx) so no
    // character is split; with limit 18 at most 17 bytes of the name come before the ellipsis.
    if (name.size() <= limit) return name;
    size_t cut = limit - 1;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return name.substr(0, cut) + "\u2026";
}

// A tick label: as few decimals as the step needs.
std::string tick_label(double value, double step) {
    // Decimals are the fewest (up to 6) that make step times ten to that power whole: step 0.25
    // needs 2 ("0.50"), step 2.5 needs 1 ("5.0"), step 10 needs none.
    int decimals = 0;
    while (decimals < 6 && std::fabs(step * std::pow(10, decimals) - std::round(step * std::pow(10, decimals))) > 1e-9)
        ++decimals;
    // A sum of steps can land a hair off zero, such as -1e-17, which would print as "-0.00";
    // anything within a billionth of a step is set to 0.
    if (std::fabs(value) < step * 1e-9) value = 0;
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// A round step (1, 2, 2.5 or 5 times a power of ten) giving about `count` ticks.
double tick_step(double range, int count) {
    // A range of zero, below zero or NaN gives step 1.
    if (!(range > 0)) return 1;
    // Example: range 37 over 5 ticks gives raw 7.4 and power 1, so the first factor that covers it
    // is 10, step 10; range 12 gives raw 2.4 and step 2.5.
    const double raw = range / count;
    const double power = std::pow(10, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (raw <= factor * power) return factor * power;
    return 10 * power;
}

// The axis end: the smallest multiple of the tick step at or above `high`.
double axis_top(double high, int count, double& step) {
    // An empty or all-zero chart still gets an axis from 0 to 1.
    if (!(high > 0)) high = 1;
    step = tick_step(high, count);
    // The 1e-9 slack keeps an exact multiple from rising a step through rounding: high 10 with
    // step 2.5 gives 4 steps, top 10; high 37 with step 10 gives top 40.
    return std::ceil(high / step - 1e-9) * step;
}

// Width and height equal the viewBox, so one unit is one pixel; the title is escaped like all
// text.
void open_svg(std::string& out, double height, const std::string& title) {
    out += "<svg viewBox=\"0 0 " + number(kWidth) + " " + number(height) + "\" width=\"" + number(kWidth) +
           "\" height=\"" + number(height) + "\" role=\"img\"><title>" + escape(title) + "</title>\n";
}

// Axes, the y ticks from 0 to `y_top`, and both axis labels.
void y_axis(std::string& out, double bottom, double right, double y_top, double step, const std::string& label) {
    // Values map linearly from 0 at `bottom` to y_top at kTop. Example with bottom 230: plot 216,
    // and value 20 of y_top 40 sits at y 122.
    const double plot = bottom - kTop;
    // The slack lets the top tick through when summed steps overshoot it slightly, as ten steps of
    // 0.1 can.
    for (double value = 0; value <= y_top + step * 1e-9; value += step) {
        const double y = bottom - value / y_top * plot;
        out += "<line class=\"grid\" x1=\"" + number(kLeft) + "\" y1=\"" + number(y) + "\" x2=\"" + number(right) +
               "\" y2=\"" + number(y) + "\"/><text class=\"tick\" x=\"" + number(kLeft - 5) + "\" y=\"" +
               number(y + 4) + "\" text-anchor=\"end\">" + tick_label(value, step) + "</text>\n";
    }
    // The vertical axis, then the horizontal one along `bottom`.
    out += "<line class=\"axis\" x1=\"" + number(kLeft) + "\" y1=\"" + number(kTop) + "\" x2=\"" + number(kLeft) +
           "\" y2=\"" + number(bottom) + "\"/>\n";
    out += "<line class=\"axis\" x1=\"" + number(kLeft) + "\" y1=\"" + number(bottom) + "\" x2=\"" + number(right) +
           "\" y2=\"" + number(bottom) + "\"/>\n";
    // The y label is turned a quarter turn and centred on the plot's height at x 14.
    out += "<text class=\"label\" transform=\"translate(14 " + number(kTop + plot / 2) +
           ") rotate(-90)\" text-anchor=\"middle\">" + escape(label) + "</text>\n";
}

// The x label sits 6 units above `height`, centred between kLeft and `right`.
void x_label(std::string& out, double height, double right, const std::string& label) {
    out += "<text class=\"label\" x=\"" + number((kLeft + right) / 2) + "\" y=\"" + number(height - 6) +
           "\" text-anchor=\"middle\">" + escape(label) + "</text>\n";
}

// Each channel is rounded and written as two hex digits; the buffer holds "#", six digits and the
// terminator.
std::string rgb(double r, double g, double b) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<int>(std::lround(r)), static_cast<int>(std::lround(g)),
                  static_cast<int>(std::lround(b)));
    return text;
}

// HSL to a colour, for the populations beyond the fixed palette.
std::string hsl(double hue, double saturation, double lightness) {
    // HSL to RGB: c is the chroma, h the sixth of the hue circle, x the middle channel, and m
    // lifts all three to the lightness; fmod keeps large hues below 360.
    const double c = (1 - std::fabs(2 * lightness - 1)) * saturation;
    const double h = std::fmod(hue, 360.0) / 60;
    const double x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    if (h < 1) r = c, g = x;
    else if (h < 2) r = x, g = c;
    else if (h < 3) g = c, b = x;
    else if (h < 4) g = x, b = c;
    else if (h < 5) r = x, b = c;
    else r = c, b = x;
    const double m = lightness - c / 2;
    return rgb((r + m) * 255, (g + m) * 255, (b + m) * 255);
}

}  // namespace

namespace {

// The length of the valid UTF-8 character at the start of `text`, or 0.
size_t utf8_length(std::string_view text) {
    // Precondition: `text` is not empty. Leads C2 to DF start two bytes, E0 to EF three and F0 to
    // F4 four; every other lead, C0 and C1 among them, gives 0.
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;       // no overlong form
        else if (lead == 0xED) high = 0x9F;  // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        else if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    }
    // A sequence cut short by the end of the text is no character.
    if (length == 0 || text.size() < length) return 0;
    // Only the second byte has the narrowed range; later bytes must be 80 to BF.
    for (size_t i = 1; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (i == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) return 0;
    }
    return length;
}

}  // namespace

// The five characters that could end an element's text or a quoted attribute become entities;
// every other byte is kept, re-encoded or replaced, so the output is UTF-8 without control bytes
// other than tab.
std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        const unsigned char byte = static_cast<unsigned char>(c);
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default:
                if (byte < 0x80) {
                    // Control bytes have no place in a page.
                    if (byte < 0x20 && c != '\t') out += "\xEF\xBF\xBD";
                    else out += c;
                } else if (const size_t length = utf8_length(text.substr(at))) {
                    // A valid character is copied whole; the loop's own increment supplies the
                    // last step of `at`.
                    out.append(text, at, length);
                    at += length - 1;
                } else if (byte >= 0xA0) {
                    // Not UTF-8: a name from a Latin-1 file, shown as it meant.
                    out += static_cast<char>(0xC0 | byte >> 6);
                    out += static_cast<char>(0x80 | (byte & 0x3F));
                } else {
                    // Bytes 80 to 9F that start no character, stray continuation bytes among them,
                    // get the same replacement as control bytes.
                    out += "\xEF\xBF\xBD";
                }
        }
    }
    return out;
}

// A value that is not finite shows as an en dash.
std::string shown_number(double value, int decimals) {
    if (!std::isfinite(value)) return "\u2013";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    // A value that rounds to zero is shown without a sign.
    if (text[0] == '-' && std::string_view(text + 1).find_first_not_of("0.") == std::string_view::npos) return text + 1;
    return text;
}

// The colour of a population index, the same in every chart: a negative index (no population) is
// grey, the first twelve take the fixed palette, later ones a computed colour.
std::string population_color(int index) {
    static const char* const palette[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd", "#8c564b",
                                          "#e377c2", "#17becf", "#bcbd22", "#393b79", "#ad494a", "#637939"};
    if (index < 0) return "#8a8a8a";
    const size_t count = sizeof palette / sizeof palette[0];
    // Beyond the palette, saturation alternates between two values and lightness cycles through
    // three: index 12 gets hue 210.096, saturation 0.55 and lightness 0.42.
    if (static_cast<size_t>(index) < count) return palette[index];
    // The golden angle keeps neighbouring indexes apart in hue.
    return hsl(137.508 * index, 0.55 + 0.2 * (index % 2), 0.42 + 0.08 * (index % 3));
}

std::string bar_chart_svg(const BarChart& chart) {
    const size_t categories = chart.categories.size();
    size_t longest = 0;
    for (const std::string& category : chart.categories) longest = std::max(longest, category.size());
    // Long or many labels are set aslant.
    const bool slanted = categories > 12 || longest * 7.0 * categories > kWidth - kLeft - kRight;
    // Slanted labels need room for their longest name, capped at the 18 bytes short_label keeps:
    // 16 + 108 = 124 units.
    const double label_room = slanted ? 16 + 6.0 * std::min<size_t>(longest, 18) : 22;
    const double legend_room = chart.series.size() > 1 ? 18 : 0;
    const double bottom = 230;
    // Below the axis come the tick labels, 22 units for the x label, and the legend row when there
    // are several series.
    const double height = bottom + label_room + 22 + legend_room;
    const double right = kWidth - kRight;

    double high = 0;
    // True while every finite value is whole, so the chart holds counts.
    bool whole = true;  // counts: ticks of one or more
    for (const Series& series : chart.series)
        for (double value : series.values)
            if (std::isfinite(value)) {
                high = std::max(high, value);
                whole &= value == std::floor(value);
            }
    double step = 1;
    double top = axis_top(high, 5, step);
    // Counts have whole ticks: 1 for steps below it, 2 for 2.5.
    if (whole && step != std::floor(step)) {
        step = std::max(1.0, std::floor(step));
        top = std::max(1.0, std::ceil(high / step - 1e-9) * step);
    }

    std::string out;
    open_svg(out, height, chart.title);
    y_axis(out, bottom, right, top, step, chart.y_label);
    // Each category has an equal slot; its bars fill the middle 80% and split it evenly among the
    // series.
    const double slot = (right - kLeft) / std::max<size_t>(categories, 1);
    const double group = slot * 0.8;
    const double bar = group / std::max<size_t>(chart.series.size(), 1);
    // At most about 40 labels: with 100 categories every third is labelled, while every category
    // keeps its bars.
    const size_t label_every = categories > 40 ? (categories + 39) / 40 : 1;
    for (size_t c = 0; c < categories; ++c) {
        const double x0 = kLeft + c * slot + (slot - group) / 2;
        for (size_t s = 0; s < chart.series.size(); ++s) {
            // A series shorter than the category list gives a bar of height 0 for the categories
            // it lacks.
            const double value = c < chart.series[s].values.size() ? chart.series[s].values[c] : 0;
            if (!std::isfinite(value)) continue;
            const double h = value / top * (bottom - kTop);
            out += "<rect class=\"mark\" x=\"" + number(x0 + s * bar) + "\" y=\"" + number(bottom - h) +
                   "\" width=\"" + number(std::max(bar - 0.5, 0.5)) + "\" height=\"" + number(h) + "\" fill=\"" +
                   chart.series[s].color + "\"><title>" + escape(chart.categories[c]) + ": " +
                   tick_label(value, value == std::floor(value) ? 1 : 0.0001) + "</title></rect>\n";
        }
        if (c % label_every != 0) continue;
        const double x = kLeft + (c + 0.5) * slot;
        if (slanted)
            out += "<text class=\"tick\" transform=\"translate(" + number(x + 3) + " " + number(bottom + 10) +
                   ") rotate(-45)\" text-anchor=\"end\">" + escape(short_label(chart.categories[c], 18)) + "</text>\n";
        else
            out += "<text class=\"tick\" x=\"" + number(x) + "\" y=\"" + number(bottom + 15) +
                   "\" text-anchor=\"middle\">" + escape(short_label(chart.categories[c], 18)) + "</text>\n";
    }
    // The x label sits above the legend row.
    x_label(out, height - legend_room, right, chart.x_label);
    if (chart.series.size() > 1) {
        double x = kLeft;
        for (const Series& series : chart.series) {
            out += "<rect x=\"" + number(x) + "\" y=\"" + number(height - 14) + "\" width=\"10\" height=\"10\" fill=\"" +
                   series.color + "\"/><text class=\"tick\" x=\"" + number(x + 14) + "\" y=\"" + number(height - 5) +
                   "\">" + escape(series.name) + "</text>\n";
            // Each legend entry moves on by its swatch and gap plus about 7 units per byte of the
            // name.
            x += 24 + 7.0 * series.name.size();
        }
    }
    out += "</svg>";
    return out;
}

std::string scatter_svg(const Scatter& scatter) {
    const bool legend = !scatter.legend.empty();
    // A legend takes 150 units on the right for its swatches and names.
    const double right = legend ? kWidth - 150 : kWidth - kRight;
    const double legend_height = 20.0 + 14.0 * scatter.legend.size();
    // The plot is at least 330 units tall and grows with a long legend: 30 entries need 440.
    const double bottom = std::max(330.0, legend_height);
    const double height = bottom + 40;

    double x_high = 0;
    double y_high = 0;
    for (const ScatterPoint& point : scatter.points) {
        if (std::isfinite(point.x)) x_high = std::max(x_high, point.x);
        if (std::isfinite(point.y)) y_high = std::max(y_high, point.y);
    }
    double x_step = 1;
    double y_step = 1;
    // Both axes run from 0 to the rounded largest finite coordinate.
    const double x_top = axis_top(x_high, 5, x_step);
    const double y_top = axis_top(y_high, 5, y_step);

    std::string out;
    open_svg(out, height, scatter.title);
    y_axis(out, bottom, right, y_top, y_step, scatter.y_label);
    // Vertical grid lines and x ticks, with the same slack as y_axis.
    for (double value = 0; value <= x_top + x_step * 1e-9; value += x_step) {
        const double x = kLeft + value / x_top * (right - kLeft);
        out += "<line class=\"grid\" x1=\"" + number(x) + "\" y1=\"" + number(kTop) + "\" x2=\"" + number(x) +
               "\" y2=\"" + number(bottom) + "\"/><text class=\"tick\" x=\"" + number(x) + "\" y=\"" +
               number(bottom + 15) + "\" text-anchor=\"middle\">" + tick_label(value, x_step) + "</text>\n";
    }
    x_label(out, height, right, scatter.x_label);
    // Data to pixels on the same scales as the ticks; y grows downward, so larger values sit
    // higher.
    auto place = [&](const ScatterPoint& point, double& x, double& y) {
        x = kLeft + point.x / x_top * (right - kLeft);
        y = bottom - point.y / y_top * (bottom - kTop);
    };
    // Points first, then the labels of the outliers above every point.
    for (const ScatterPoint& point : scatter.points) {
        // A point with a coordinate that is not finite is neither drawn nor labelled.
        if (!std::isfinite(point.x) || !std::isfinite(point.y)) continue;
        double x, y;
        place(point, x, y);
        out += "<circle class=\"mark\" cx=\"" + number(x) + "\" cy=\"" + number(y) + "\" r=\"" +
               (point.labelled ? "3.5" : "2.5") + "\" fill=\"" + population_color(point.population) +
               "\"><title>" + escape(point.name) + "</title></circle>\n";
    }
    // A label that would cover one set before it moves up or down a line
    // at a time, to the nearest free place.
    struct Box {
        double left, right, top, bottom;
    };
    std::vector<Box> placed;
    // Strict comparisons: boxes that only touch do not overlap.
    auto overlaps = [&placed](const Box& box) {
        for (const Box& other : placed)
            if (box.left < other.right && other.left < box.right && box.top < other.bottom && other.top < box.bottom)
                return true;
        return false;
    };
    for (const ScatterPoint& point : scatter.points) {
        if (!point.labelled || !std::isfinite(point.x) || !std::isfinite(point.y)) continue;
        double x, y;
        place(point, x, y);
        const std::string text = short_label(point.name, 20);
        // The label's width is estimated at 5.2 units per byte; no text is measured.
        const double width = 5.2 * static_cast<double>(text.size());  // 9 px type
        // Near the right edge of the plot, the label goes to the left of the point, anchored at
        // its end.
        const bool left = x > right - 80;
        const double from = left ? x - 6 - width : x + 6;
        Box box{from, from + width, y - 12, y - 2};
        for (int step = 1; step <= 12 && overlaps(box); ++step) {
            // The shifts go +10, -10, +20, -20 and so on to 60 units either way; after twelve
            // tries the label stays at the last place, overlap or not.
            const double shift = (step % 2 ? 1 : -1) * 10.0 * ((step + 1) / 2);
            box.top = y - 12 + shift;
            box.bottom = y - 2 + shift;
        }
        placed.push_back(box);
        // The text's baseline sits 2 units above the bottom of its box.
        out += "<text class=\"point\" x=\"" + number(left ? x - 6 : x + 6) + "\" y=\"" + number(box.bottom - 2) +
               "\"" + (left ? " text-anchor=\"end\"" : "") + ">" + escape(text) + "<title>" + escape(point.name) +
               "</title></text>\n";
    }
    if (legend) {
        // Legend entries run down from the top, 14 units apart, in the room right of the plot.
        double y = kTop + 10;
        for (const auto& [name, population] : scatter.legend) {
            const std::string shown = short_label(name, 20);
            out += "<circle cx=\"" + number(right + 20) + "\" cy=\"" + number(y - 4) + "\" r=\"4\" fill=\"" +
                   population_color(population) + "\"/><text class=\"tick\" x=\"" + number(right + 28) +
                   "\" y=\"" + number(y) + "\">" + escape(shown) + "</text>\n";
            y += 14;
        }
    }
    out += "</svg>";
    return out;
}

std::string heat_map_svg(const HeatMap& map) {
    const size_t count = map.names.size();
    size_t longest = 0;
    // Label room follows the longest name, capped at the 16 bytes short_label keeps: 12 + 6.5
    // units per byte.
    for (const std::string& name : map.names) longest = std::max<size_t>(longest, std::min<size_t>(name.size(), 16));
    const double label_room = 12 + 6.5 * longest;
    const double axis_room = 18;  // the axis titles, left and top
    // Cells are at most 36 units and shrink to fit beside the labels and the 110 units of colour
    // scale: 30 names of 16 bytes give cells of 13.2.
    const double cell = std::min(36.0, (kWidth - axis_room - label_room - 110) / std::max<size_t>(count, 1));
    const double grid = cell * count;
    // The height covers the grid or the eleven scale swatches and the "below 0" one, whichever is
    // taller.
    const double height = kTop + axis_room + label_room + std::max(grid, 11 * 14 + 30.0) + 16;
    // Values are printed inside cells only when cells are wide enough for them.
    const bool numbers_inside = cell >= 34;

    double high = 0;
    for (const auto& row : map.values)
        for (double value : row)
            if (std::isfinite(value)) high = std::max(high, value);
    // With no positive finite value, high is 1 so the colour scale still spans something.
    if (!(high > 0)) high = 1;
    // White to deep blue from 0 to the largest value; a value below 0
    // (no differentiation, within sampling noise) is pale orange.
    auto fill = [high](double value) {
        if (value < 0) return std::string("#fde0c5");
        const double t = std::min(value / high, 1.0);
        // Each channel runs linearly from near white at 0 to deep blue at `high`.
        return rgb(247 + (8 - 247) * t, 251 + (48 - 251) * t, 255 + (107 - 255) * t);
    };
    auto shown = [](const std::string& name) { return short_label(name, 16); };
    // Labels at least 12 px apart: every few rows and columns when cells are smaller.
    const size_t label_every = cell >= 12 ? 1 : static_cast<size_t>(std::ceil(12 / cell));

    std::string out;
    open_svg(out, height, map.title);
    const double x0 = axis_room + label_room;
    const double y0 = kTop + axis_room + label_room;
    out += "<text class=\"label\" x=\"" + number(x0 + grid / 2) + "\" y=\"" + number(kTop + 8) +
           "\" text-anchor=\"middle\">Population</text>\n";
    out += "<text class=\"label\" transform=\"translate(14 " + number(y0 + grid / 2) +
           ") rotate(-90)\" text-anchor=\"middle\">Population</text>\n";
    for (size_t i = 0; i < count; ++i) {
        if (i % label_every == 0) {
            out += "<text class=\"tick\" x=\"" + number(x0 - 4) + "\" y=\"" + number(y0 + (i + 0.5) * cell + 4) +
                   "\" text-anchor=\"end\">" + escape(shown(map.names[i])) + "</text>\n";
            // Column labels are turned a quarter turn to read upward above the grid.
            out += "<text class=\"tick\" transform=\"translate(" + number(x0 + (i + 0.5) * cell + 4) + " " +
                   number(y0 - 4) + ") rotate(-90)\">" + escape(shown(map.names[i])) + "</text>\n";
        }
        for (size_t j = 0; j < count; ++j) {
            // A row or column missing from `values` counts as not finite and is drawn as an empty
            // cell.
            const double value = i < map.values.size() && j < map.values[i].size() ? map.values[i][j] : NAN;
            const double x = x0 + j * cell;
            const double y = y0 + i * cell;
            if (!std::isfinite(value)) {
                out += "<rect class=\"empty\" x=\"" + number(x) + "\" y=\"" + number(y) + "\" width=\"" +
                       number(cell) + "\" height=\"" + number(cell) + "\"/>\n";
                continue;
            }
            out += "<rect class=\"mark\" x=\"" + number(x) + "\" y=\"" + number(y) + "\" width=\"" + number(cell) +
                   "\" height=\"" + number(cell) + "\" fill=\"" + fill(value) + "\"><title>" +
                   escape(map.names[i]) + " / " + escape(map.names[j]) + ": " + shown_number(value, 4) +
                   "</title></rect>\n";
            if (numbers_inside)
                out += std::string("<text class=\"cell\" x=\"") + number(x + cell / 2) + "\" y=\"" +
                       number(y + cell / 2 + 3.5) + "\" text-anchor=\"middle\" fill=\"" +
                       (value > high * 0.55 ? "#fff" : "#222") + "\">" + shown_number(value, 3) + "</text>\n";
        }
    }
    // The colour scale, in ten steps, with the value it stands for.
    const double legend_x = x0 + grid + 24;
    out += "<text class=\"label\" x=\"" + number(legend_x) + "\" y=\"" + number(y0 - 8) + "\">" +
           escape(map.value_label) + "</text>\n";
    // Eleven swatches from `high` at the top down to 0, each labelled with its value.
    for (int step = 10; step >= 0; --step) {
        const double value = high * step / 10;
        const double y = y0 + (10 - step) * 14;
        out += "<rect x=\"" + number(legend_x) + "\" y=\"" + number(y) + "\" width=\"14\" height=\"14\" fill=\"" +
               fill(value) + "\"/><text class=\"tick\" x=\"" + number(legend_x + 20) + "\" y=\"" + number(y + 11) +
               "\">" + shown_number(value, 3) + "</text>\n";
    }
    // The orange swatch for values below 0 goes under the scale, 6 units below its last step.
    out += "<rect x=\"" + number(legend_x) + "\" y=\"" + number(y0 + 11 * 14 + 6) +
           "\" width=\"14\" height=\"14\" fill=\"#fde0c5\"/><text class=\"tick\" x=\"" + number(legend_x + 20) +
           "\" y=\"" + number(y0 + 11 * 14 + 17) + "\">below 0</text>\n";
    out += "</svg>";
    return out;
}

}  // namespace report
