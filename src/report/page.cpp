// The report's HTML page: Summary, Samples, Sites and Populations, each
// figure with its title, axis labels and its numbers in a table.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "io/output_file.h"
#include "report/report.h"
#include "report/svg.h"
#include "run/settings.h"

namespace report {

namespace {

// The stylesheet is copied into every page, so the report needs no other file. Under print media
// it hides the navigation and every table.matrix, shows the .print-only notes and shrinks
// table.wide. The class names here (facts, two-names, wide, matrix, outlier, note, print-only) are
// the ones the sections below write into their tables and paragraphs.
const char* const kStyle = R"(<style>
@page { size: A4; margin: 14mm 12mm; }
body { font: 13px/1.45 sans-serif; color: #222; max-width: 62em; margin: 1.5em auto; padding: 0 1em; }
h1 { font-size: 22px; margin: 0 0 .2em; }
h2 { font-size: 17px; border-bottom: 2px solid #1f77b4; padding-bottom: 2px; margin-top: 1.8em; }
h3 { font-size: 14px; margin: 1.2em 0 .4em; }
p.sub { color: #555; margin: 0 0 1em; }
nav a { margin-right: 1em; color: #1f77b4; }
code { font: 12px monospace; background: #f3f3f3; padding: 1px 3px; word-break: break-all; }
figure { margin: 1em 0 1.4em; break-inside: avoid; page-break-inside: avoid; }
figcaption { font-weight: bold; margin-bottom: .4em; }
figcaption span { font-weight: normal; color: #555; }
.plot { display: flex; flex-wrap: wrap; gap: 1em; align-items: flex-start; }
svg { max-width: 100%; height: auto; font-family: sans-serif; }
svg .grid { stroke: #e6e6e6; }
svg .axis { stroke: #444; }
svg .tick { font-size: 10px; fill: #333; }
svg .label { font-size: 11px; fill: #222; }
svg .point { font-size: 9px; fill: #000; }
svg .cell { font-size: 9px; }
svg .empty { fill: #eee; }
table { border-collapse: collapse; font-size: 12px; margin: .3em 0 1em; }
thead { display: table-header-group; }
tr { break-inside: avoid; }
th, td { padding: 2px 7px; text-align: right; border-bottom: 1px solid #e2e2e2; }
td { white-space: nowrap; }
td:first-child, table.two-names td:nth-child(2), table.facts td { white-space: normal; overflow-wrap: anywhere; }
th { background: #f2f5f9; }
th:first-child, td:first-child { text-align: left; }
table.facts th { text-align: left; width: 13em; background: none; }
table.facts td { text-align: left; }
tr.outlier td { background: #fff3cd; }
.note { color: #555; }
.print-only { display: none; }
@media print { body { max-width: none; margin: 0; padding: 0; } nav { display: none; } table.wide { font-size: 9px; }
  table.matrix { display: none; } .print-only { display: block; } }
</style>
)";

// Commas are inserted from the right in steps of three, so each insertion leaves the offsets still
// to come unchanged. For 1234567 the string has seven digits: the first insert at 4 gives
// "1234,567" and the next at 1 gives "1,234,567". Values below 1000 start with at <= 0 and get no
// comma.
std::string count_text(uint64_t value) {
    std::string digits = std::to_string(value);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

// The share is a fraction, so 0.1234 is shown as "12.34%" with the default two decimals. A NaN or
// infinite share, such as a rate over zero calls, is shown as an en dash instead of a number.
std::string percent(double share, int decimals = 2) {
    return std::isfinite(share) ? shown_number(100 * share, decimals) + "%" : "\u2013";
}

// A word of the command line as a shell would need it.
std::string quoted(const std::string& word) {
    // A word is left bare only if it is non-empty and holds none of the shell's special
    // characters. Any other word is wrapped in single quotes, and each quote inside it becomes
    // '\'' (close, escaped quote, reopen), so it's turns into 'it'\''s'. An empty word becomes ''.
    const bool plain = !word.empty() && word.find_first_of(" \t\n'\"\\$`;&|<>()*?[]{}!#~") == std::string::npos;
    if (plain) return word;
    std::string out = "'";
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Opens a table, writes its single header row and opens tbody; the caller adds the rows and must
// close the table with "</tbody></table>". Column names go in unescaped so that headings can carry
// markup such as <sub>.
void table_head(std::string& out, std::initializer_list<const char*> columns, const char* css = nullptr) {
    out += css ? std::string("<table class=\"") + css + "\">" : std::string("<table>");
    out += "<thead><tr>";
    for (const char* column : columns) out += std::string("<th>") + column + "</th>";
    out += "</tr></thead><tbody>\n";
}

// The rows are driven by the labels, so counts must hold at least as many entries as labels.
// Labels are escaped, while the two headings go in as given.
void histogram_table(std::string& out, const Histogram& histogram, const char* bin, const char* count) {
    table_head(out, {bin, count});
    for (size_t i = 0; i < histogram.labels.size(); ++i)
        out += "<tr><td>" + escape(histogram.labels[i]) + "</td><td>" + count_text(histogram.counts[i]) +
               "</td></tr>\n";
    out += "</tbody></table>";
}

// Returns false both for an empty histogram and for one whose bins are all zero. Callers use it to
// replace a figure with a note.
bool has_counts(const Histogram& histogram) {
    for (uint64_t count : histogram.counts)
        if (count > 0) return true;
    return false;
}

// A histogram figure: the bars, and beside them the table of its bins.
void histogram_figure(std::string& out, const std::string& title, const std::string& note, const Histogram& histogram,
                      const std::string& x_label, const std::string& y_label, const char* bin_heading) {
    // The chart has one unnamed series with one bar per bin, drawn in the same order as the table
    // beside it. The note is inserted unescaped so that it can use entities such as &minus;.
    BarChart chart;
    chart.title = title;
    chart.x_label = x_label;
    chart.y_label = y_label;
    chart.categories = histogram.labels;
    Series series{"", "#1f77b4", {}};
    for (uint64_t count : histogram.counts) series.values.push_back(static_cast<double>(count));
    chart.series.push_back(std::move(series));
    out += "<figure><figcaption>" + escape(title) + (note.empty() ? "" : " <span>" + note + "</span>") +
           "</figcaption><div class=\"plot\">" + bar_chart_svg(chart) + "\n";
    // The count column is headed "Samples" only when the y label is exactly "Samples"; every other
    // figure gets "Sites".
    histogram_table(out, histogram, bin_heading, y_label == "Samples" ? "Samples" : "Sites");
    out += "</div></figure>\n";
}

// Bins of a round width over the values (at most about 25), for figures of
// one value per sample.
Histogram value_bins(const std::vector<double>& values, bool whole) {
    // Only finite values count. NaN figures, such as F or mean depth of a sample without the data,
    // are skipped both here and in the binning below.
    Histogram histogram;
    double low = INFINITY;
    double high = -INFINITY;
    for (double value : values)
        if (std::isfinite(value)) {
            low = std::min(low, value);
            high = std::max(high, value);
        }
    // With no finite value at all, the histogram is left empty and has_counts reports false.
    if (!std::isfinite(low)) return histogram;
    // The width starts at 1 for whole numbers and at 0.001 otherwise, then climbs through the 1,
    // 2, 5 steps of each decade until the span fits in fewer than 25 bins. For values from 0 to
    // 0.37 it goes 0.001 (370 bins), 0.002, 0.005, 0.01 (37) and stops at 0.02 (18.5). The guard
    // stops the loop after 40 steps.
    double width = whole ? 1 : 0.001;
    for (int guard = 0; guard < 40 && (high - low) / width >= 25; ++guard) {
        // The power is the decade of the current width, and the factor recovers the leading digit
        // 1, 2 or 5. The 1e-9 keeps a log10 that lands a hair below a whole number, as with 0.001,
        // from flooring into the decade below.
        const double power = std::pow(10, std::floor(std::log10(width) + 1e-9));
        const double factor = std::round(width / power);
        width = (factor == 1 ? 2 : factor == 2 ? 5 : 10) * power;
    }
    // The start is aligned down to a multiple of the width, and the bin count is chosen so that
    // the last bin holds the highest value. With low 0.013, high 0.37 and width 0.02, the start is
    // 0 and there are floor(18.5) + 1 = 19 bins.
    const double start = std::floor(low / width + 1e-9) * width;
    const size_t bins = static_cast<size_t>(std::floor((high - start) / width + 1e-9)) + 1;
    histogram.counts.assign(bins, 0);
    for (double value : values) {
        if (!std::isfinite(value)) continue;
        // The index is clamped at 0 and at the last bin, so floating-point rounding at either edge
        // can never index outside the counts.
        size_t bin = static_cast<size_t>(std::max(0.0, std::floor((value - start) / width + 1e-9)));
        ++histogram.counts[std::min(bin, bins - 1)];
    }
    // The decimals are the fewest places at which the width is a whole number, capped at 6: 0.02
    // gives 2 and 0.5 gives 1.
    int decimals = 0;
    while (!whole && decimals < 6 && std::fabs(width * std::pow(10, decimals) - std::round(width * std::pow(10, decimals))) > 1e-9)
        ++decimals;
    // Whole bins of width 1 are labelled with their value alone. Wider whole bins are labelled as
    // an inclusive range, so width 5 from 10 reads "10–14". Fractional bins read "0.02 to 0.04",
    // with each bin's end equal to the next bin's start.
    for (size_t b = 0; b < bins; ++b) {
        const double from = start + b * width;
        if (whole)
            histogram.labels.push_back(width == 1 ? shown_number(from, 0)
                                                  : shown_number(from, 0) + "\u2013" + shown_number(from + width - 1, 0));
        else
            histogram.labels.push_back(shown_number(from, decimals) + " to " + shown_number(from + width, decimals));
    }
    return histogram;
}

// Writes the facts table of the run, then, when a funnel is given, the tables of the cleaning
// steps.
void summary_section(std::string& out, const Cohort& cohort, const Summary& summary) {
    out += "<section id=\"summary\"><h2>Summary</h2>\n<table class=\"facts\"><tbody>\n";
    std::string words;
    // Each word of the command line is quoted on its own and joined with spaces, so the line can
    // be pasted back into a shell; the joined line is then escaped for HTML.
    for (const std::string& word : summary.command_line) words += (words.empty() ? "" : " ") + quoted(word);
    const size_t samples = cohort.sample_count();
    auto fact = [&out](const std::string& name, const std::string& value) {
        out += "<tr><th>" + name + "</th><td>" + value + "</td></tr>\n";
    };
    fact("Input", "<code>" + escape(summary.input) + "</code>");
    fact("Command line", "<code>" + escape(words) + "</code>");
    fact("Written by", std::string(Program_name) + " " + Program_version);
    fact("Samples", count_text(samples));
    fact("Variants", count_text(cohort.sites()));
    fact("Populations", cohort.has_populations() ? count_text(cohort.population_names().size())
                                                 : std::string("none given (pop=)"));
    const uint64_t calls = cohort.calls();
    // The call rate is the share of calls with every allele called. It is NaN when there are no
    // calls, which percent shows as a dash.
    const double rate = calls > 0 ? static_cast<double>(calls - cohort.missing_calls()) / calls : NAN;
    fact("Genotype call rate", percent(rate) + " <span class=\"note\">(" + count_text(calls - cohort.missing_calls()) +
                                   " of " + count_text(calls) + " genotypes have every allele called)</span>");
    out += "</tbody></table>\n";

    // A null funnel leaves out every cleaning table.
    if (const Funnel* funnel = summary.funnel) {
        out += "<h3>Cleaning steps</h3>\n";
        table_head(out, {"Step", "Variants in", "Variants out", "Removed"});
        for (const Funnel::Step& step : funnel->steps)
            out += "<tr><td>" + escape(step.name) + "</td><td>" + count_text(step.variants_in) + "</td><td>" +
                   count_text(step.variants_out) + "</td><td>" +
                   count_text(step.variants_in > step.variants_out ? step.variants_in - step.variants_out : 0) +
                   "</td></tr>\n";
        out += "</tbody></table>\n";
        // Only the steps that ran have figures to show.
        if (funnel->checkad_ran || funnel->checkpl_ran) {
            table_head(out, {"Genotypes masked", "Genotypes"});
            if (funnel->checkad_ran)
                out += "<tr><td>by checkad</td><td>" + count_text(funnel->masked_by_checkad) + "</td></tr>\n";
            if (funnel->checkpl_ran)
                out += "<tr><td>by checkpl</td><td>" + count_text(funnel->masked_by_checkpl) + "</td></tr>\n";
            out += "</tbody></table>\n";
        }
        // Without evidence figures the section is closed here, so this early return must keep the
        // closing tag.
        if (!funnel->evidence_ran) {
            out += "</section>\n";
            return;
        }
        const Funnel::Evidence& evidence = funnel->evidence;
        table_head(out, {"Evidence class", "Variants"});
        // The classes are listed in this fixed order, whatever their counts, zeros included.
        const std::pair<const char*, uint64_t> classes[] = {
            {"PASS", evidence.pass},
            {"WARN", evidence.warn},
            {"MISS", evidence.miss},
            {"Monomorphic (removed)", evidence.monomorphic},
            {"Rejected (removed)", evidence.rejected},
            {"Singletons", evidence.singletons},
        };
        for (const auto& [name, count] : classes)
            out += std::string("<tr><td>") + name + "</td><td>" + count_text(count) + "</td></tr>\n";
        out += "</tbody></table>\n";
    }
    out += "</section>\n";
}

void samples_section(std::string& out, const Cohort& cohort, const std::vector<SampleFigures>& samples) {
    out += "<section id=\"samples\"><h2>Samples</h2>\n";
    // Without any sample the section holds only a note and is closed here.
    if (samples.empty()) {
        out += "<p class=\"note\">The input names no sample.</p></section>\n";
        return;
    }
    const std::vector<std::string>& populations = cohort.population_names();
    const bool grouped = cohort.has_populations();

    // The scatter, and the summary of its axes with the labelled samples.
    Scatter scatter;
    scatter.title = "Missing calls against heterozygosity, one point per sample";
    scatter.x_label = "Missing calls (% of the sample's variants)";
    scatter.y_label = "Heterozygous calls (% of its called genotypes)";
    size_t outliers = 0;
    bool unassigned = false;
    for (const SampleFigures& sample : samples) {
        // Rates are scaled to percent for the axes. Points are grouped by population index only
        // when populations were given; otherwise every point is in group 0. The outlier flag comes
        // from the cohort's figures and selects which points are labelled.
        scatter.points.push_back({100 * sample.missing_rate, 100 * sample.heterozygosity,
                                  grouped ? sample.population : 0, sample.name, sample.outlier});
        outliers += sample.outlier;
        // If any sample is in no population, the legend gets an extra entry for group -1.
        unassigned |= sample.population < 0;
    }
    if (grouped) {
        for (size_t p = 0; p < populations.size(); ++p) scatter.legend.emplace_back(populations[p], static_cast<int>(p));
        if (unassigned) scatter.legend.emplace_back("in no population", -1);
    }
    out += "<figure><figcaption>" + escape(scatter.title) +
           " <span>Samples beyond 3 standard deviations of the mean on either axis are labelled (" +
           count_text(outliers) + "). Every sample's numbers are in the table at the end of this section.</span>"
           "</figcaption><div class=\"plot\">" + scatter_svg(scatter) + "\n";
    // The pointer to member picks the axis, so one lambda serves both axes. The mean and the
    // population SD (dividing by the count, not count − 1) are taken over finite values only: 0.1
    // and 0.3 give mean 0.2 and SD 0.1. With no finite value both are NaN.
    auto moments = [&samples](double SampleFigures::*axis, double& mean, double& sd) {
        double sum = 0;
        double squares = 0;
        size_t count = 0;
        for (const SampleFigures& sample : samples)
            if (std::isfinite(sample.*axis)) {
                sum += sample.*axis;
                ++count;
            }
        mean = count > 0 ? sum / count : NAN;
        for (const SampleFigures& sample : samples)
            if (std::isfinite(sample.*axis)) squares += (sample.*axis - mean) * (sample.*axis - mean);
        sd = count > 0 ? std::sqrt(squares / count) : NAN;
    };
    double missing_mean, missing_sd, het_mean, het_sd;
    moments(&SampleFigures::missing_rate, missing_mean, missing_sd);
    moments(&SampleFigures::heterozygosity, het_mean, het_sd);
    table_head(out, {"Axis", "Mean", "SD", "Labelled beyond"});
    // The bounds shown are mean ± 3 SD, the range named in the caption. The lower bound can fall
    // below zero.
    out += "<tr><td>Missing calls</td><td>" + percent(missing_mean) + "</td><td>" + percent(missing_sd) + "</td><td>" +
           percent(missing_mean - 3 * missing_sd) + " / " + percent(missing_mean + 3 * missing_sd) + "</td></tr>\n";
    out += "<tr><td>Heterozygous calls</td><td>" + percent(het_mean) + "</td><td>" + percent(het_sd) + "</td><td>" +
           percent(het_mean - 3 * het_sd) + " / " + percent(het_mean + 3 * het_sd) + "</td></tr>\n";
    out += "</tbody></table>";
    // The table of labelled samples is written only when at least one sample is flagged, and lists
    // them in sample order.
    if (outliers > 0) {
        table_head(out, {"Labelled sample", "Missing", "Heterozygous"});
        for (const SampleFigures& sample : samples)
            if (sample.outlier)
                out += "<tr><td>" + escape(sample.name) + "</td><td>" + percent(sample.missing_rate) + "</td><td>" +
                       percent(sample.heterozygosity) + "</td></tr>\n";
        out += "</tbody></table>";
    }
    out += "</div></figure>\n";

    // The per-sample values are gathered in sample order. NaN F and NaN mean depth are dropped
    // later by value_bins.
    std::vector<double> f;
    std::vector<double> depth;
    std::vector<double> singletons;
    for (const SampleFigures& sample : samples) {
        f.push_back(sample.f);
        depth.push_back(sample.mean_depth);
        singletons.push_back(static_cast<double>(sample.singletons));
    }
    const Histogram f_bins = value_bins(f, false);
    if (has_counts(f_bins))
        histogram_figure(out, "Inbreeding coefficient F per sample",
                         "Method of moments: F = (O &minus; E) / (N &minus; E) over the biallelic sites where every "
                         "call is diploid, O the observed and E the expected homozygous genotypes, N the sites the "
                         "sample is called at.",
                         f_bins, "F (no unit; 0: as expected, 1: fully homozygous)", "Samples", "F");
    else
        out += "<p class=\"note\">No biallelic site with two alleles seen: no inbreeding coefficient.</p>\n";
    const Histogram depth_bins = value_bins(depth, false);
    if (has_counts(depth_bins))
        histogram_figure(out, "Mean depth per sample", "FORMAT DP averaged over the sample's calls that have one.",
                         depth_bins, "Mean depth (reads)", "Samples", "Mean depth");
    else
        out += "<p class=\"note\">No call has a FORMAT DP: no depth per sample.</p>\n";
    // This figure is not guarded by has_counts: the samples are non-empty here and singleton
    // counts are finite whole numbers, so every sample lands in some bin.
    histogram_figure(out, "Singletons per sample",
                     "Alleles seen once in the cohort, counted for the sample that carries them.",
                     value_bins(singletons, true), "Singletons (alleles)", "Samples", "Singletons");

    out += "<h3>Every sample</h3>\n";
    table_head(out,
               {"Sample", "Population", "Variants", "Missing", "Heterozygous", "Mean depth", "O(HOM)", "E(HOM)",
                "N_SITES", "F", "Singletons"},
               "wide two-names");
    // Outlier rows get the outlier class, which the stylesheet highlights. A population name is
    // looked up only for an index of zero or more; otherwise the cell is left empty.
    for (const SampleFigures& sample : samples) {
        out += sample.outlier ? "<tr class=\"outlier\">" : "<tr>";
        out += "<td>" + escape(sample.name) + "</td><td>" +
               (sample.population >= 0 ? escape(populations[static_cast<size_t>(sample.population)]) : "") +
               "</td><td>" + count_text(sample.sites) + "</td><td>" + percent(sample.missing_rate) + "</td><td>" +
               percent(sample.heterozygosity) + "</td><td>" + shown_number(sample.mean_depth, 1) + "</td><td>" +
               count_text(sample.observed_homozygous) + "</td><td>" + shown_number(sample.expected_homozygous, 2) +
               "</td><td>" + count_text(sample.f_sites) + "</td><td>" + shown_number(sample.f, 4) + "</td><td>" +
               count_text(sample.singletons) + "</td></tr>\n";
    }
    out += "</tbody></table>\n</section>\n";
}

void sites_section(std::string& out, const Cohort& cohort) {
    out += "<section id=\"sites\"><h2>Sites</h2>\n";
    // With no variant read, the section holds only a note.
    if (cohort.sites() == 0) {
        out += "<p class=\"note\">No variant was read.</p></section>\n";
        return;
    }
    histogram_figure(out, "Missing calls per site", "The share of samples whose call lacks an allele.",
                     cohort.site_missing(), "Missing calls (% of the samples)", "Sites", "Missing (%)");
    const Histogram spectrum = cohort.folded_spectrum();
    if (has_counts(spectrum))
        histogram_figure(out, "Folded site frequency spectrum",
                         "Biallelic sites (REF and one ALT) by the copies of their rarer allele among the called "
                         "alleles.",
                         spectrum, "Minor allele count (copies)", "Sites", "Minor allele count");
    else
        out += "<p class=\"note\">No biallelic site: no site frequency spectrum.</p>\n";
    // The INFO DP figure appears only when some site had one. Its note adds how many sites are
    // shown whenever fewer sites than were read had a whole-number INFO DP.
    if (cohort.has_info_depth())
        histogram_figure(out, "INFO DP per site",
                         "Mean " + shown_number(cohort.mean_info_depth(), 1) + " reads." +
                             (cohort.info_depth_sites() < cohort.sites()
                                  ? " " + count_text(cohort.info_depth_sites()) + " of " + count_text(cohort.sites()) +
                                        " sites have an INFO DP that is a whole number; the others are not shown."
                                  : ""),
                         cohort.info_depth(),
                         "INFO DP (reads)", "Sites", "INFO DP");
    else
        out += "<p class=\"note\">No site has an INFO DP: no depth per site.</p>\n";
    out += "</section>\n";
}

void populations_section(std::string& out, const Cohort& cohort) {
    out += "<section id=\"populations\"><h2>Populations</h2>\n";
    // Without a population file the section holds a note saying what one would add.
    if (!cohort.has_populations()) {
        out += "<p class=\"note\">Give a population file (pop=, one <code>sample,population</code> per line) for "
               "H<sub>o</sub>, H<sub>e</sub>, F<sub>IS</sub>, private alleles and pairwise F<sub>ST</sub>.</p>"
               "</section>\n";
        return;
    }
    const std::vector<PopulationFigures> populations = cohort.populations();
    const std::vector<std::string>& names = cohort.population_names();

    BarChart heterozygosity;
    heterozygosity.title = "Observed and expected heterozygosity per population";
    heterozygosity.x_label = "Population";
    heterozygosity.y_label = "Heterozygosity (share of individuals)";
    // The categories are the population names, while the bar values follow the order of
    // populations(). Both must list the populations in the same order, since bars are matched by
    // position.
    heterozygosity.categories = names;
    Series observed{"H_o observed", "#1f77b4", {}};
    Series expected{"H_e expected", "#ff7f0e", {}};
    for (const PopulationFigures& population : populations) {
        observed.values.push_back(population.observed);
        expected.values.push_back(population.expected);
    }
    heterozygosity.series = {observed, expected};
    out += "<figure><figcaption>" + escape(heterozygosity.title) +
           " <span>Means over the sites where the population has an individual with both alleles called (every "
           "call of the site diploid); H<sub>e</sub> = 2n / (2n &minus; 1) (1 &minus; &Sigma; p<sup>2</sup>), "
           "F<sub>IS</sub> = 1 &minus; H<sub>o</sub> / H<sub>e</sub>. Private alleles: alleles seen in this "
           "population only.</span></figcaption><div class=\"plot\">" +
           bar_chart_svg(heterozygosity) + "\n";
    table_head(out, {"Population", "Samples", "Variants", "H<sub>o</sub>", "H<sub>e</sub>", "F<sub>IS</sub>",
                     "Private alleles"});
    for (const PopulationFigures& population : populations)
        out += "<tr><td>" + escape(population.name) + "</td><td>" + count_text(population.samples) + "</td><td>" +
               count_text(population.sites) + "</td><td>" + shown_number(population.observed, 4) + "</td><td>" +
               shown_number(population.expected, 4) + "</td><td>" + shown_number(population.f_is, 4) + "</td><td>" +
               count_text(population.private_alleles) + "</td></tr>\n";
    out += "</tbody></table></div></figure>\n";

    // The private allele counts are held in a Histogram only so that has_counts and
    // histogram_table can serve them, one bin per population.
    Histogram private_alleles;
    private_alleles.labels = names;
    for (const PopulationFigures& population : populations) private_alleles.counts.push_back(population.private_alleles);
    if (has_counts(private_alleles)) {
        BarChart chart;
        chart.title = "Private alleles per population";
        chart.x_label = "Population";
        chart.y_label = "Private alleles (count)";
        chart.categories = names;
        Series series{"", "#2ca02c", {}};
        for (uint64_t count : private_alleles.counts) series.values.push_back(static_cast<double>(count));
        chart.series.push_back(series);
        out += "<figure><figcaption>" + escape(chart.title) +
               " <span>Numbers in the population table above.</span></figcaption><div class=\"plot\">" +
               bar_chart_svg(chart) + "\n";
        histogram_table(out, private_alleles, "Population", "Private alleles");
        out += "</div></figure>\n";
    } else {
        out += "<p class=\"note\">No allele is private to one population.</p>\n";
    }

    const std::vector<PairFigures> pairs = cohort.pairs();
    // One population gives no pair, so the section ends with a note.
    if (names.size() < 2) {
        out += "<p class=\"note\">One population: no pairwise F<sub>ST</sub>.</p></section>\n";
        return;
    }
    // More populations than kMaxPairPopulations have no pairs worked out, so the note gives the
    // limit instead of the figures.
    if (!cohort.pairs_worked_out()) {
        out += "<p class=\"note\">" + std::to_string(names.size()) +
               " populations: pairwise F<sub>ST</sub> is worked out for at most " +
               std::to_string(kMaxPairPopulations) + ".</p></section>\n";
        return;
    }
    HeatMap map;
    map.title = "Pairwise F_ST (Weir and Cockerham 1984, weighted)";
    map.value_label = "F_ST";
    map.names = names;
    // Every cell starts as NaN. Each pair then fills both of its mirrored cells, and the diagonal
    // stays NaN.
    map.values.assign(names.size(), std::vector<double>(names.size(), NAN));
    bool any = false;
    for (const PairFigures& pair : pairs) {
        map.values[pair.first][pair.second] = map.values[pair.second][pair.first] = pair.fst;
        // The heat map is drawn only if at least one pair has a finite F_ST. The matrix and pair
        // tables below are written either way.
        any |= std::isfinite(pair.fst);
    }
    if (any) {
        out += "<figure><figcaption>Pairwise F<sub>ST</sub> <span>Weir and Cockerham (1984): the ratio of the "
               "sums over the sites of the variance components, the weighted estimate. Sites with a call of one "
               "allele are left out.</span></figcaption><div class=\"plot\">" +
               heat_map_svg(map) + "\n</div></figure>\n";
    } else {
        out += "<p class=\"note\">No site gives a pairwise F<sub>ST</sub>.</p>\n";
    }
    // Wider than a sheet past a dozen populations: printed, the table of pairs holds its numbers.
    out += "<p class=\"note print-only\">The matrix of pairwise F<sub>ST</sub> is not printed: the table of "
           "pairs below holds its numbers.</p>\n";
    out += "<table class=\"wide matrix\"><thead><tr><th>F<sub>ST</sub></th>";
    for (const std::string& name : names) out += "<th>" + escape(name) + "</th>";
    out += "</tr></thead><tbody>\n";
    for (size_t i = 0; i < names.size(); ++i) {
        out += "<tr><td>" + escape(names[i]) + "</td>";
        for (size_t j = 0; j < names.size(); ++j)
            out += "<td>" + (i == j ? std::string() : shown_number(map.values[i][j], 4)) + "</td>";
        out += "</tr>\n";
    }
    out += "</tbody></table>\n";
    // The table of pairs lists the same figures as the matrix, one row per pair with its site
    // count. It is the one that is printed.
    table_head(out, {"Population", "Population", "Variants", "F<sub>ST</sub>"}, "two-names");
    for (const PairFigures& pair : pairs)
        out += "<tr><td>" + escape(names[pair.first]) + "</td><td>" + escape(names[pair.second]) + "</td><td>" +
               count_text(pair.sites) + "</td><td>" + shown_number(pair.fst, 4) + "</td></tr>\n";
    out += "</tbody></table>\n</section>\n";
}

}  // namespace

// The whole page is built in one string and written with a single call. The section order matches
// the navigation anchors. The sample figures are taken once and passed to the Samples section.
void write_html(const Cohort& cohort, const Summary& summary, OutputFile& file) {
    std::string out;
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>Cohort report: " + escape(summary.input) + "</title>\n";
    out += kStyle;
    out += "</head>\n<body>\n<h1>Cohort report</h1>\n<p class=\"sub\">" + escape(summary.input) + "</p>\n";
    out += "<nav><a href=\"#summary\">Summary</a><a href=\"#samples\">Samples</a><a href=\"#sites\">Sites</a>"
           "<a href=\"#populations\">Populations</a></nav>\n";
    const std::vector<SampleFigures> samples = cohort.samples();
    summary_section(out, cohort, summary);
    samples_section(out, cohort, samples);
    sites_section(out, cohort);
    populations_section(out, cohort);
    out += "</body>\n</html>\n";
    file.write(out);
}

}  // namespace report
