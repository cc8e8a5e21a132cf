// The report's files: their names, the TSV tables, and the entry that
// writes them all.

#include <cmath>
#include <cstdio>
#include <string_view>

#include "io/output_file.h"
#include "io/paths.h"
#include "report/report.h"
#include "text/fields.h"

namespace report {

namespace {

// Six decimals, "NA" when there is no value.
std::string decimal(double value) {
    // NaN and both infinities become "NA", which keeps the tables readable by tools that expect
    // that marker.
    if (!std::isfinite(value)) return "NA";
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    // A value that rounds to zero is shown without a sign.
    if (text[0] == '-' && std::string_view(text + 1).find_first_not_of("0.") == std::string_view::npos) return text + 1;
    return text;
}

// Names are written as read; a tab or a line end in one would shift the
// columns, so those become spaces.
std::string cell(const std::string& text) {
    // Works on a copy, so the caller's name is left as read.
    std::string out = text;
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return out;
}

}  // namespace

// An empty page name or "none" means no report is written.
bool wanted(const std::string& page) { return !page.empty() && page != "none"; }

// The page comes first and the side files follow in a fixed order, because write_report finds each
// file by its position. For example "out.html" gives out.html, out.samples.tsv,
// out.populations.tsv and out.fst.tsv, while "out" keeps the whole name as the stem.
std::vector<std::string> report_files(const std::string& page, bool with_populations) {
    std::vector<std::string> files = {page};
    if (is_stream(page)) return files;
    // 5 is the length of ".html".
    const std::string stem = ends_with(page, ".html") ? page.substr(0, page.size() - 5) : page;
    files.push_back(stem + ".samples.tsv");
    if (with_populations) {
        files.push_back(stem + ".populations.tsv");
        files.push_back(stem + ".fst.tsv");
    }
    return files;
}

void write_samples_tsv(const Cohort& cohort, OutputFile& out) {
    const std::vector<std::string>& populations = cohort.population_names();
    out.write_line(
        "sample\tpopulation\tvariants\tmissing\theterozygous\thomozygous\tmissing_rate\theterozygosity\t"
        "mean_depth\to_hom\te_hom\tn_sites\tf\tsingletons\toutlier");
    std::string row;
    for (const SampleFigures& sample : cohort.samples()) {
        row = cell(sample.name);
        row += '\t';
        // A sample in no population (-1) gets an empty cell, but the tab before it is still
        // written, so the columns stay aligned.
        if (sample.population >= 0) row += cell(populations[static_cast<size_t>(sample.population)]);
        // The header's "variants" column takes sample.sites.
        for (uint64_t count : {sample.sites, sample.missing, sample.heterozygous, sample.homozygous})
            row += '\t' + std::to_string(count);
        for (double value : {sample.missing_rate, sample.heterozygosity, sample.mean_depth}) row += '\t' + decimal(value);
        row += '\t' + std::to_string(sample.observed_homozygous);
        row += '\t' + decimal(sample.expected_homozygous);
        row += '\t' + std::to_string(sample.f_sites);
        row += '\t' + decimal(sample.f);
        row += '\t' + std::to_string(sample.singletons);
        // The outlier flag is written as 1 or 0.
        row += sample.outlier ? "\t1" : "\t0";
        out.write_line(row);
    }
}

void write_populations_tsv(const Cohort& cohort, OutputFile& out) {
    out.write_line("population\tsamples\tvariants\tho\the\tfis\tprivate_alleles");
    for (const PopulationFigures& population : cohort.populations())
        out.write_line(cell(population.name) + '\t' + std::to_string(population.samples) + '\t' +
                       std::to_string(population.sites) + '\t' + decimal(population.observed) + '\t' +
                       decimal(population.expected) + '\t' + decimal(population.f_is) + '\t' +
                       std::to_string(population.private_alleles));
}

// Returns an empty string when the number of populations is within kMaxPairPopulations.
std::string pairs_warning(const Cohort& cohort) {
    const size_t count = cohort.population_names().size();
    if (count <= kMaxPairPopulations) return "";
    return "Pairwise F_ST left out: " + std::to_string(count) + " populations, more than the " +
           std::to_string(kMaxPairPopulations) + " it is worked out for";
}

void write_fst_tsv(const Cohort& cohort, OutputFile& out) {
    const std::vector<std::string>& names = cohort.population_names();
    out.write_line("population1\tpopulation2\tvariants\tfst");
    // pair.first and pair.second are indexes into population_names.
    for (const PairFigures& pair : cohort.pairs())
        out.write_line(cell(names[pair.first]) + '\t' + cell(names[pair.second]) + '\t' +
                       std::to_string(pair.sites) + '\t' + decimal(pair.fst));
}

// The files are matched by position, in report_files' order: [0] page, [1] samples, [2]
// populations, [3] F_ST. The population tables are written only when all four files are present,
// so a list of two or three writes just the page and the samples.
void write_report(const Cohort& cohort, const Summary& summary, const std::vector<OutputFile*>& files) {
    if (files.empty()) return;
    write_html(cohort, summary, *files[0]);
    if (files.size() > 1) write_samples_tsv(cohort, *files[1]);
    if (files.size() > 3) {
        write_populations_tsv(cohort, *files[2]);
        write_fst_tsv(cohort, *files[3]);
    }
}

}  // namespace report
