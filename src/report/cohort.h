// The report's computation, in the shape of a run cut into blocks of
// consecutive data lines: a thread adds each site of its block to a Partial
// (per-sample and per-population sums, histogram bins, never per-variant
// data), and the writing turn merges the Partials into the Cohort in input
// order. Every sum of fractions is kept in fixed point, so that the figures
// are the same bits however the sites are cut into blocks and whatever the
// number of threads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "report/site.h"

namespace report {

// An exact sum of fractions: each value is added in units of 2^-52 (the
// resolution of a double near 1), so that the order of additions cannot
// change the result.
class ExactSum {
public:
    void add(double value);
    ExactSum& operator+=(const ExactSum& other) {
        units_ += other.units_;
        return *this;
    }
    ExactSum& operator-=(const ExactSum& other) {
        units_ -= other.units_;
        return *this;
    }
    double value() const;

    // One value in units, for adding the same value many times.
    static __int128 units(double value);
    void add_units(__int128 units) { units_ += units; }

private:
    __int128 units_ = 0;
};

// Sites by INFO DP are counted exactly below this depth, together above it.
inline constexpr size_t kInfoDepthBins = 10000;

// The per-sample counts of one layout's sample columns, and the sums of its sites.
class Partial {
public:
    explicit Partial(std::shared_ptr<const Layout> layout);
    const std::shared_ptr<const Layout>& layout() const { return layout_; }
    // Empty again, for the next block of the same layout (its room kept).
    void clear();

    void add_site(const Site& site);

private:
    friend class Cohort;
    struct Population {
        uint64_t sites = 0;
        ExactSum observed;
        ExactSum expected;
        uint64_t private_alleles = 0;
    };
    struct Pair {
        uint64_t sites = 0;
        ExactSum numerator;
        ExactSum denominator;
    };

    std::shared_ptr<const Layout> layout_;
    uint64_t sites_ = 0;
    uint64_t calls_ = 0;
    uint64_t missing_calls_ = 0;
    // E(HOM) of a sample is this sum over the F sites less its expected_missing:
    // missing calls are few, so few samples are touched per site.
    ExactSum f_expected_;
    // Per sample column, together: one site touches each sample once.
    struct SampleSums {
        ExactSum expected_missing;  // the expected homozygosity of the F sites the sample is not called at
        uint64_t depth_sum = 0;
        std::array<uint32_t, kCallClasses> genotypes{};    // every site
        std::array<uint32_t, kCallClasses> f_genotypes{};  // sites that count for F
        uint32_t depth_calls = 0;
        uint32_t singletons = 0;
    };
    std::vector<SampleSums> samples_;
    // Per site.
    std::array<uint64_t, kMissingBins> missing_bins_{};
    std::vector<uint64_t> minor_allele_counts_;  // biallelic sites by minor allele count
    std::vector<uint64_t> info_depths_;          // sites by INFO DP (kInfoDepthBins: all beyond)
    uint64_t info_depth_sites_ = 0;
    uint64_t info_depth_sum_ = 0;
    std::vector<Population> populations_;
    std::vector<Pair> pairs_;
};

// What clean tells of its steps: variants in and out of each, the genotypes
// checkad and checkpl masked, and evidence's classes.
struct Funnel {
    struct Step {
        std::string name;
        uint64_t variants_in = 0;
        uint64_t variants_out = 0;
    };
    std::vector<Step> steps;
    // Which of the steps with figures of their own ran: the others show none.
    bool checkad_ran = false;
    bool checkpl_ran = false;
    bool evidence_ran = false;
    uint64_t masked_by_checkad = 0;
    uint64_t masked_by_checkpl = 0;
    struct Evidence {
        uint64_t pass = 0;
        uint64_t warn = 0;
        uint64_t miss = 0;
        uint64_t monomorphic = 0;
        uint64_t rejected = 0;
        uint64_t singletons = 0;
    } evidence;
};

// One sample's figures, as the report and its tables show them.
struct SampleFigures {
    std::string name;
    int population = -1;
    uint64_t sites = 0;          // calls seen
    uint64_t missing = 0;        // calls with a missing allele
    uint64_t heterozygous = 0;
    uint64_t homozygous = 0;
    double missing_rate = 0;     // missing / sites
    double heterozygosity = 0;   // heterozygous / called; NaN without a called site
    uint64_t depth_calls = 0;    // calls with FORMAT DP
    double mean_depth = 0;       // NaN without one
    uint64_t observed_homozygous = 0;  // O(HOM)
    double expected_homozygous = 0;    // E(HOM)
    uint64_t f_sites = 0;              // N_SITES
    double f = 0;                      // (O - E) / (N - E); NaN when N = E
    uint64_t singletons = 0;
    bool outlier = false;              // beyond 3 SD of the mean missing rate or heterozygosity
};

struct PopulationFigures {
    std::string name;
    uint64_t samples = 0;
    uint64_t sites = 0;          // sites with an individual of both alleles called
    double observed = 0;         // H_o, mean over those sites; NaN without one
    double expected = 0;         // H_e
    double f_is = 0;             // 1 - H_o / H_e
    uint64_t private_alleles = 0;
};

struct PairFigures {
    size_t first = 0;            // population indexes
    size_t second = 0;
    uint64_t sites = 0;
    double fst = 0;              // weighted; NaN without a site
};

// A histogram as the page draws it: one bar per bin.
struct Histogram {
    std::vector<std::string> labels;
    std::vector<uint64_t> counts;
};

class Cohort {
public:
    // The populations by name (byte order), each with its sample names;
    // a sample listed twice belongs to the first population naming it.
    explicit Cohort(const std::map<std::string, std::vector<std::string>>& populations = {});

    // The layout of a column header line: `samples` are its named sample
    // columns, the indexes those of its ALT, INFO and FORMAT columns. The
    // reading turn.
    std::shared_ptr<const Layout> layout(const std::vector<std::string>& samples, size_t alt_index,
                                         size_t info_index, size_t format_index);

    // The writing turn, in input order.
    void merge(const Partial& partial);

    bool has_populations() const { return !population_names_.empty(); }
    // Two populations at least, and no more than kMaxPairPopulations.
    bool pairs_worked_out() const {
        return population_names_.size() >= 2 && population_names_.size() <= kMaxPairPopulations;
    }
    const std::vector<std::string>& population_names() const { return population_names_; }
    size_t sample_count() const { return samples_.size(); }
    // The names of the sample columns met, in the order met.
    std::vector<std::string> sample_names() const;
    uint64_t sites() const { return sites_; }
    uint64_t calls() const { return calls_; }
    uint64_t missing_calls() const { return missing_calls_; }
    bool has_format_depth() const;
    bool has_info_depth() const { return info_depth_sites_ > 0; }
    uint64_t info_depth_sites() const { return info_depth_sites_; }

    std::vector<SampleFigures> samples() const;
    std::vector<PopulationFigures> populations() const;
    std::vector<PairFigures> pairs() const;
    // Histograms over the sites.
    Histogram site_missing() const;
    Histogram folded_spectrum() const;
    Histogram info_depth() const;
    double mean_info_depth() const;

private:
    struct Sample {
        std::string name;
        int population = -1;
        std::array<uint64_t, kCallClasses> genotypes{};
        std::array<uint64_t, kCallClasses> f_genotypes{};
        ExactSum expected_homozygous;
        uint64_t depth_sum = 0;
        uint64_t depth_calls = 0;
        uint64_t singletons = 0;
    };

    std::vector<std::string> population_names_;
    std::map<std::string, int> population_of_;
    std::mutex samples_mutex_;  // layout() and merge() run on the engine's reader and writer
    std::map<std::string, size_t> sample_index_;
    std::vector<Sample> samples_;
    uint64_t sites_ = 0;
    uint64_t calls_ = 0;
    uint64_t missing_calls_ = 0;
    std::array<uint64_t, kMissingBins> missing_bins_{};
    std::vector<uint64_t> minor_allele_counts_;
    std::vector<uint64_t> info_depths_;
    uint64_t info_depth_sites_ = 0;
    uint64_t info_depth_sum_ = 0;
    std::vector<Partial::Population> populations_;
    std::vector<Partial::Pair> pairs_;
};

}  // namespace report
