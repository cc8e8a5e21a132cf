// The report's figures as inline SVG (no script, no font, no reference to
// anything outside the page): bar charts, a scatter plot and a heat map.
// Every figure has axes with labels; every data mark has class "mark".
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace report {

// Text made safe for HTML and SVG, as UTF-8: a byte that starts no UTF-8
// character is read as Latin-1 (older files' names), a control byte as U+FFFD.
std::string escape(std::string_view text);

// A number with `decimals` digits after the point; "–" when not finite.
std::string shown_number(double value, int decimals);

// The colour of population `index` (distinct for the first dozens); grey
// for -1, the samples in no population.
std::string population_color(int index);

struct Series {
    std::string name;
    std::string color;
    std::vector<double> values;  // one per category
};

struct BarChart {
    std::string title;
    std::string x_label;  // with the unit
    std::string y_label;
    std::vector<std::string> categories;
    std::vector<Series> series;  // drawn side by side within each category
};
std::string bar_chart_svg(const BarChart& chart);

struct ScatterPoint {
    double x = 0;
    double y = 0;
    int population = -1;
    std::string name;
    bool labelled = false;
};

struct Scatter {
    std::string title;
    std::string x_label;
    std::string y_label;
    std::vector<ScatterPoint> points;
    std::vector<std::pair<std::string, int>> legend;  // name, population index
};
std::string scatter_svg(const Scatter& scatter);

struct HeatMap {
    std::string title;
    std::string value_label;
    std::vector<std::string> names;
    std::vector<std::vector<double>> values;  // names x names; NaN: no value
};
std::string heat_map_svg(const HeatMap& map);

}  // namespace report
