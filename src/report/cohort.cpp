/*
 * Sums per-site genotype figures into Partial objects that share one Layout, then folds each
 * Partial into the Cohort under samples_mutex_, and turns the totals into per-sample,
 * per-population and per-pair rows and histograms. Cohort::layout maps a column header's sample
 * names to cohort indices, creating sample records the first time a name is seen.
 * Partial::add_site adds one Site column by column, and Cohort::merge adds a whole partial through
 * the layout's cohort_index. Fractional sums are kept as integer ExactSum units, so merging
 * partials in any order gives the same totals. The reporting methods read the totals without
 * taking the mutex.
 */
#include "report/cohort.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace report {

namespace {

// A unit is 2^-52, so value() divides the summed units by 2^52 with ldexp, the inverse of the
// scaling in units().
constexpr int kFractionBits = 52;
constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

// Grows `into` with zeros to at least the length of `from`, then adds element by element; a longer
// `into` keeps its tail, e.g. {1,2} plus {0,0,5} gives {1,2,5}.
template <class T>
void add_bins(std::vector<T>& into, const std::vector<T>& from) {
    if (into.size() < from.size()) into.resize(from.size(), 0);
    for (size_t i = 0; i < from.size(); ++i) into[i] += from[i];
}

// Gives a single number when the bin is one value wide, otherwise "low–high" with an en dash, e.g.
// (21, 40) gives "21–40".
std::string range_label(uint64_t low, uint64_t high) {
    return low == high ? std::to_string(low) : std::to_string(low) + "\u2013" + std::to_string(high);
}

}  // namespace

// Scales by 2^52 and truncates toward zero, e.g. 0.25 becomes 2^50 units. Below 2^10 the scaled
// value is under 2^62 and fits the int64 conversion; up to 2^70 it is under 2^122 and fits
// __int128. NaN, infinities and larger values fail the second test and add 0.
__int128 ExactSum::units(double value) {
    // Values here are shares and their small multiples: one 64-bit
    // conversion holds them. Anything that is not a finite number of
    // modest size would overflow the units and is not counted.
    const double scaled = value * 0x1p52;
    if (std::fabs(value) < 0x1p10) return static_cast<int64_t>(scaled);
    if (!(std::fabs(value) < 0x1p70)) return 0;
    return static_cast<__int128>(scaled);
}

void ExactSum::add(double value) { units_ += units(value); }

// Integer sums are associative, so this result does not depend on the order in which sites or
// partials were added.
double ExactSum::value() const { return std::ldexp(static_cast<double>(units_), -kFractionBits); }

// One SampleSums per layout column, one Population per population and, when pairs are kept, one
// slot per unordered pair, e.g. 4 populations give 6 pairs.
Partial::Partial(std::shared_ptr<const Layout> layout) : layout_(std::move(layout)) {
    samples_.assign(layout_->samples.size(), {});
    const size_t populations = layout_->populations;
    populations_.assign(populations, {});
    if (layout_->pairs) pairs_.assign(populations * (populations - 1) / 2, {});
}

// Resets every sum for reuse with the same layout; the vectors keep their sizes, so the indices
// match the layout again.
void Partial::clear() {
    sites_ = calls_ = missing_calls_ = 0;
    f_expected_ = ExactSum();
    std::fill(samples_.begin(), samples_.end(), SampleSums());
    missing_bins_ = {};
    minor_allele_counts_.clear();
    info_depths_.clear();
    info_depth_sites_ = info_depth_sum_ = 0;
    std::fill(populations_.begin(), populations_.end(), Population());
    std::fill(pairs_.begin(), pairs_.end(), Pair());
}

void Partial::add_site(const Site& site) {
    ++sites_;
    const uint8_t* const calls = site.calls();
    const size_t count = site.columns();
    calls_ += count;
    missing_calls_ += site.missing_calls();
    const uint32_t* const depths = site.depths();
    // A depth of 0 stands for none: adding it changes nothing.
    if (site.counts_for_f()) {
        const __int128 expected = ExactSum::units(site.expected_homozygosity());
        f_expected_.add_units(expected);
        for (size_t i = 0; i < count; ++i) {
            SampleSums& sample = samples_[i];
            // The two low bits of a call byte hold the call class; the bits above them are added
            // to depth_calls below.
            const uint8_t call = calls[i] & 3;
            ++sample.genotypes[call];
            ++sample.f_genotypes[call];
            if (call == kMissing) sample.expected_missing.add_units(expected);
            sample.depth_sum += depths[i];
            sample.depth_calls += calls[i] >> 2;
        }
        // Columns the line lacks are not called there either.
        for (size_t i = count; i < samples_.size(); ++i) samples_[i].expected_missing.add_units(expected);
    } else {
        for (size_t i = 0; i < count; ++i) {
            SampleSums& sample = samples_[i];
            ++sample.genotypes[calls[i] & 3];
            sample.depth_sum += depths[i];
            sample.depth_calls += calls[i] >> 2;
        }
    }
    // Each column index the site lists as a singleton adds one to that sample.
    for (uint32_t column : site.singletons()) ++samples_[column].singletons;

    ++missing_bins_[site.missing_bin()];
    // A negative minor allele count adds no bar; otherwise the spectrum vector grows to hold that
    // count's bin.
    if (site.minor_allele_count() >= 0) {
        const size_t bin = static_cast<size_t>(site.minor_allele_count());
        if (minor_allele_counts_.size() <= bin) minor_allele_counts_.resize(bin + 1, 0);
        ++minor_allele_counts_[bin];
    }
    if (site.has_info_depth()) {
        // Depths at or above kInfoDepthBins all land in bin kInfoDepthBins, while the sum below
        // takes the uncapped depth, so the mean stays exact.
        const size_t bin = static_cast<size_t>(std::min<uint64_t>(site.info_depth(), kInfoDepthBins));
        if (info_depths_.size() <= bin) info_depths_.resize(bin + 1, 0);
        ++info_depths_[bin];
        ++info_depth_sites_;
        info_depth_sum_ += site.info_depth();
    }

    // Private alleles are added for every population, but the heterozygosities only where the site
    // marks the population as used.
    for (size_t p = 0; p < populations_.size(); ++p) {
        Population& population = populations_[p];
        population.private_alleles += site.private_alleles()[p];
        if (!site.population_used()[p]) continue;
        ++population.sites;
        population.observed.add(site.observed_heterozygosity()[p]);
        population.expected.add(site.expected_heterozygosity()[p]);
    }
    // pairs_ is empty when the layout keeps no pairs, so this loop is then skipped.
    for (size_t k = 0; k < pairs_.size(); ++k) {
        if (!site.pair_used()[k]) continue;
        Pair& pair = pairs_[k];
        ++pair.sites;
        pair.numerator.add(site.pair_numerator()[k]);
        pair.denominator.add(site.pair_denominator()[k]);
    }
}

// std::map iterates in name order, so a population's index is its alphabetical rank. A sample
// listed under two populations keeps the first, because emplace does not overwrite.
Cohort::Cohort(const std::map<std::string, std::vector<std::string>>& populations) {
    for (const auto& [name, samples] : populations) {
        const int index = static_cast<int>(population_names_.size());
        population_names_.push_back(name);
        for (const std::string& sample : samples) population_of_.emplace(sample, index);
    }
    populations_.assign(population_names_.size(), {});
    const size_t count = population_names_.size();
    if (pairs_worked_out()) pairs_.assign(count * (count - 1) / 2, {});
}

// A name seen before reuses its cohort index, so the same sample met under later headers adds to
// one record. A sample without a population gets slot equal to the population count: with 3
// populations, an unassigned sample has slot 3.
std::shared_ptr<const Layout> Cohort::layout(const std::vector<std::string>& samples, size_t alt_index,
                                             size_t info_index, size_t format_index) {
    // Read as the reader meets a column header line, while partials of the
    // lines before it are merged.
    std::lock_guard<std::mutex> lock(samples_mutex_);
    auto layout = std::make_shared<Layout>();
    layout->samples = samples;
    layout->populations = population_names_.size();
    layout->pairs = pairs_worked_out();
    layout->alt_index = alt_index;
    layout->info_index = info_index;
    layout->format_index = format_index;
    for (const std::string& name : samples) {
        auto found = sample_index_.find(name);
        if (found == sample_index_.end()) {
            found = sample_index_.emplace(name, samples_.size()).first;
            Sample sample;
            sample.name = name;
            const auto population = population_of_.find(name);
            sample.population = population == population_of_.end() ? -1 : population->second;
            samples_.push_back(std::move(sample));
        }
        layout->cohort_index.push_back(found->second);
        const int population = samples_[found->second].population;
        layout->population.push_back(population);
        layout->slot.push_back(population < 0 ? static_cast<uint32_t>(population_names_.size())
                                              : static_cast<uint32_t>(population));
    }
    return layout;
}

// Names in the order layout() first met them, which is also the order of samples().
std::vector<std::string> Cohort::sample_names() const {
    std::vector<std::string> names;
    for (const Sample& sample : samples_) names.push_back(sample.name);
    return names;
}

// Adds each column's sums to the cohort sample it maps to; two columns with one name both add to
// that record.
void Cohort::merge(const Partial& partial) {
    std::lock_guard<std::mutex> lock(samples_mutex_);
    const Layout& layout = *partial.layout_;
    for (size_t column = 0; column < layout.samples.size(); ++column) {
        Sample& sample = samples_[layout.cohort_index[column]];
        const Partial::SampleSums& sums = partial.samples_[column];
        for (size_t k = 0; k < kCallClasses; ++k) {
            sample.genotypes[k] += sums.genotypes[k];
            sample.f_genotypes[k] += sums.f_genotypes[k];
        }
        // Adds the partial's total expected homozygosity, then takes off the sites where this
        // column was missing.
        sample.expected_homozygous += partial.f_expected_;
        sample.expected_homozygous -= sums.expected_missing;
        sample.depth_sum += sums.depth_sum;
        sample.depth_calls += sums.depth_calls;
        sample.singletons += sums.singletons;
    }
    sites_ += partial.sites_;
    calls_ += partial.calls_;
    missing_calls_ += partial.missing_calls_;
    for (size_t k = 0; k < kMissingBins; ++k) missing_bins_[k] += partial.missing_bins_[k];
    add_bins(minor_allele_counts_, partial.minor_allele_counts_);
    add_bins(info_depths_, partial.info_depths_);
    info_depth_sites_ += partial.info_depth_sites_;
    info_depth_sum_ += partial.info_depth_sum_;
    for (size_t p = 0; p < populations_.size(); ++p) {
        populations_[p].sites += partial.populations_[p].sites;
        populations_[p].observed += partial.populations_[p].observed;
        populations_[p].expected += partial.populations_[p].expected;
        populations_[p].private_alleles += partial.populations_[p].private_alleles;
    }
    for (size_t k = 0; k < pairs_.size(); ++k) {
        pairs_[k].sites += partial.pairs_[k].sites;
        pairs_[k].numerator += partial.pairs_[k].numerator;
        pairs_[k].denominator += partial.pairs_[k].denominator;
    }
}

// True once any sample has a nonzero depth_calls, i.e. some call carried bits above its call
// class.
bool Cohort::has_format_depth() const {
    for (const Sample& sample : samples_)
        if (sample.depth_calls > 0) return true;
    return false;
}

// Rates whose denominator is zero become NaN. F is (observed - expected) / (sites - expected): 80
// homozygous of 100 F sites with 60 expected gives 20 / 40 = 0.5.
std::vector<SampleFigures> Cohort::samples() const {
    std::vector<SampleFigures> rows;
    rows.reserve(samples_.size());
    for (const Sample& sample : samples_) {
        SampleFigures row;
        row.name = sample.name;
        row.population = sample.population;
        row.homozygous = sample.genotypes[kHomozygous];
        row.heterozygous = sample.genotypes[kHeterozygous];
        row.missing = sample.genotypes[kMissing];
        row.sites = row.homozygous + row.heterozygous + row.missing;
        const uint64_t called = row.homozygous + row.heterozygous;
        row.missing_rate = row.sites > 0 ? static_cast<double>(row.missing) / row.sites : kNotANumber;
        row.heterozygosity = called > 0 ? static_cast<double>(row.heterozygous) / called : kNotANumber;
        row.depth_calls = sample.depth_calls;
        row.mean_depth =
            sample.depth_calls > 0 ? static_cast<double>(sample.depth_sum) / sample.depth_calls : kNotANumber;
        row.observed_homozygous = sample.f_genotypes[kHomozygous];
        row.f_sites = sample.f_genotypes[kHomozygous] + sample.f_genotypes[kHeterozygous];
        row.expected_homozygous = sample.expected_homozygous.value();
        const double observed = static_cast<double>(row.observed_homozygous);
        const double sites = static_cast<double>(row.f_sites);
        row.f = sites != row.expected_homozygous
                    ? (observed - row.expected_homozygous) / (sites - row.expected_homozygous)
                    : kNotANumber;
        row.singletons = sample.singletons;
        rows.push_back(std::move(row));
    }

    // Outliers: beyond 3 standard deviations of the mean on either axis of
    // the missing rate against heterozygosity.
    auto mark = [&rows](double SampleFigures::*axis) {
        double sum = 0;
        size_t count = 0;
        for (const SampleFigures& row : rows)
            if (std::isfinite(row.*axis)) {
                sum += row.*axis;
                ++count;
            }
        if (count < 2) return;
        const double mean = sum / count;
        double squares = 0;
        for (const SampleFigures& row : rows)
            if (std::isfinite(row.*axis)) squares += (row.*axis - mean) * (row.*axis - mean);
        const double sd = std::sqrt(squares / count);
        // Samples at exactly 3 SD (a tenth of them never called, say) are
        // not beyond it: rounding in the sums must not tip them over.
        const double limit = 3 * sd * (1 + 1e-9);
        for (SampleFigures& row : rows)
            if (std::isfinite(row.*axis) && std::fabs(row.*axis - mean) > limit && sd > 0) row.outlier = true;
    };
    mark(&SampleFigures::missing_rate);
    mark(&SampleFigures::heterozygosity);
    return rows;
}

std::vector<PopulationFigures> Cohort::populations() const {
    std::vector<PopulationFigures> rows(population_names_.size());
    for (size_t p = 0; p < rows.size(); ++p) {
        PopulationFigures& row = rows[p];
        row.name = population_names_[p];
        const Partial::Population& sums = populations_[p];
        row.sites = sums.sites;
        row.observed = sums.sites > 0 ? sums.observed.value() / sums.sites : kNotANumber;
        row.expected = sums.sites > 0 ? sums.expected.value() / sums.sites : kNotANumber;
        row.f_is = row.expected > 0 ? 1.0 - row.observed / row.expected : kNotANumber;
        row.private_alleles = sums.private_alleles;
    }
    for (const Sample& sample : samples_)
        if (sample.population >= 0) ++rows[static_cast<size_t>(sample.population)].samples;
    return rows;
}

// k walks the pairs (i, j) with i < j row by row, e.g. 3 populations give k = 0 for (0,1), 1 for
// (0,2) and 2 for (1,2). F_ST is the ratio of the summed numerators to the summed denominators.
std::vector<PairFigures> Cohort::pairs() const {
    std::vector<PairFigures> rows;
    if (!pairs_worked_out()) return rows;
    const size_t count = population_names_.size();
    size_t k = 0;
    for (size_t i = 0; i < count; ++i)
        for (size_t j = i + 1; j < count; ++j, ++k) {
            PairFigures row;
            row.first = i;
            row.second = j;
            row.sites = pairs_[k].sites;
            const double denominator = pairs_[k].denominator.value();
            row.fst = row.sites > 0 && denominator != 0 ? pairs_[k].numerator.value() / denominator : kNotANumber;
            rows.push_back(row);
        }
    return rows;
}

// Bin 0 is labelled "0" and bin k is labelled from 5(k-1) to 5k, e.g. k = 3 gives "10–15".
Histogram Cohort::site_missing() const {
    Histogram histogram;
    for (size_t k = 0; k < kMissingBins; ++k) {
        histogram.labels.push_back(k == 0 ? "0" : std::to_string(5 * (k - 1)) + "\u2013" + std::to_string(5 * k));
        histogram.counts.push_back(missing_bins_[k]);
    }
    return histogram;
}

// One bar per minor allele count up to 20, then bins that double in width.
Histogram Cohort::folded_spectrum() const {
    // With no counts the loop never runs and the histogram is empty.
    Histogram histogram;
    const uint64_t last = minor_allele_counts_.empty() ? 0 : minor_allele_counts_.size() - 1;
    uint64_t low = 0;
    while (low <= last && !minor_allele_counts_.empty()) {
        // Counts 0 to 20 get a bar each; from 21 each bin ends at 2*low - 2, giving 21–40, 41–80,
        // 81–160, and so on, cut off at the last count seen.
        const uint64_t high = low <= 20 ? low : std::min(last, 2 * low - 2);
        uint64_t count = 0;
        for (uint64_t k = low; k <= high; ++k) count += minor_allele_counts_[k];
        histogram.labels.push_back(range_label(low, high));
        histogram.counts.push_back(count);
        low = high + 1;
    }
    return histogram;
}

// Bins of a round width that show the depths up to the 99th percentile in
// at most 30 bars; the sites beyond share the last one.
Histogram Cohort::info_depth() const {
    Histogram histogram;
    // With no depth, info_depths_ may be empty, so returning here keeps `top` below from wrapping.
    if (info_depth_sites_ == 0) return histogram;
    uint64_t seen = 0;
    uint64_t percentile = 0;
    for (size_t d = 0; d < info_depths_.size(); ++d) {
        seen += info_depths_[d];
        // The first depth where the running total reaches 99% of sites, e.g. at least 198 of 200.
        if (seen * 100 >= info_depth_sites_ * 99) {
            percentile = d;
            break;
        }
    }
    uint64_t width = 1;
    // Takes the smallest width in the series 1, 2, 5, 10, 20, 50, ... that leaves fewer than 30
    // steps: a percentile of 137 gives 137, then 68, then 27, so the width is 5 and there are 28
    // bins.
    for (uint64_t scale = 1;; scale *= 10) {
        if (percentile / scale < 30) { width = scale; break; }
        if (percentile / (2 * scale) < 30) { width = 2 * scale; break; }
        if (percentile / (5 * scale) < 30) { width = 5 * scale; break; }
    }
    const uint64_t bins = percentile / width + 1;
    const uint64_t top = info_depths_.size() - 1;  // the deepest site's bin
    for (uint64_t b = 0; b < bins; ++b) {
        const uint64_t low = b * width;
        const uint64_t high = low + width - 1;
        const bool last = b + 1 == bins;
        uint64_t count = 0;
        // The last bin also takes every depth above its range, up to the deepest site.
        for (uint64_t d = low; d <= top && (last || d <= high); ++d) count += info_depths_[d];
        // The last label reads "≥low" when deeper sites lie past its range or the capped bin holds
        // sites.
        const bool open = last && (top > high || top == kInfoDepthBins);
        histogram.labels.push_back(open ? "\u2265" + std::to_string(low) : range_label(low, high));
        histogram.counts.push_back(count);
    }
    return histogram;
}

// Averages the uncapped depths over the sites that carried one; NaN when none did.
double Cohort::mean_info_depth() const {
    return info_depth_sites_ > 0 ? static_cast<double>(info_depth_sum_) / info_depth_sites_ : kNotANumber;
}

}  // namespace report
