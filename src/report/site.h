// The report's reading of one data line: each sample's call and depth, and
// the site's own figures (allele counts, the expected homozygosity of the
// inbreeding coefficient, the population figures and the pairwise F_ST
// terms). A Site is filled on any thread and reused from line to line; it
// holds one line, never more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/numbers.h"

namespace report {

// What the report needs of one column header line: the named sample
// columns, their populations, and where a data line keeps ALT and INFO.
// Made in the reading turn (Cohort::layout), read by every thread.
struct Layout {
    std::vector<std::string> samples;   // the named sample columns, in order
    std::vector<int> population;        // per sample column: its population, or -1
    size_t populations = 0;             // the cohort's populations
    bool pairs = false;                 // pairwise F_ST is worked out (2 to kMaxPairPopulations populations)
    std::vector<uint32_t> slot;         // per sample column: its population, or `populations` for none
    std::vector<size_t> cohort_index;   // per sample column: the cohort's sample
    size_t alt_index = 4;
    size_t info_index = 7;
    size_t format_index = 8;
};

// A call as the report counts it; kHasDepth is added when FORMAT DP is a number.
enum Call : uint8_t { kHomozygous = 0, kHeterozygous = 1, kMissing = 2, kCallClasses = 3, kHasDepth = 4 };

// The site-missing histogram: bin 0 holds the sites without a missing call,
// bin k the sites whose share of missing calls lies in ((k-1)/20, k/20].
inline constexpr size_t kMissingBins = 21;

// Pairwise F_ST is worked out for at most this many populations: its pairs
// grow with the square of their number, in time, in memory and on the page
// (a population per sample, 2,504 of them, would make 3 million pairs).
inline constexpr size_t kMaxPairPopulations = 100;

class Site {
public:
    // Reads a whole data line of `layout` (a reader that walks the sample
    // columns itself calls begin, add_call and finish instead). `fields` is
    // scratch space for the leading columns.
    void read(std::string_view line, const Layout& layout, std::vector<std::string_view>& fields);

    // Starts a data line of `layout`; `fields` are its columns up to FORMAT
    // at least (ALT and INFO are read when present).
    void begin(const Layout& layout, const std::vector<std::string_view>& fields);
    // The call of the next sample column (columns come in order from the
    // first): its GT and DP subfields, empty when absent.
    void add_call(std::string_view gt, std::string_view depth) {
        if (is_digit_call(gt))
            add_digit_call(static_cast<unsigned>(gt[0] - '0'), static_cast<unsigned>(gt[2] - '0'), depth);
        else
            add_other_call(gt, depth);
    }
    // The usual call, "a/b" or "a|b" with one digit each side: the
    // reader that has already cut it hands over the two digits.
    static bool is_digit_call(std::string_view gt) {
        return gt.size() == 3 && (gt[1] == '/' || gt[1] == '|') &&
               static_cast<unsigned>(static_cast<unsigned char>(gt[0]) - '0') < 10 &&
               static_cast<unsigned>(static_cast<unsigned char>(gt[2]) - '0') < 10;
    }
    void add_digit_call(unsigned first, unsigned second, std::string_view depth) {
        // Listed alleles are counted in a table of genotypes.
        if (first >= digit_alleles_ || second >= digit_alleles_) {
            const char text[3] = {static_cast<char>('0' + first), '/', static_cast<char>('0' + second)};
            add_other_call(std::string_view(text, 3), depth);
            return;
        }
        const uint32_t column = static_cast<uint32_t>(visited_++);
        const unsigned cell = first * 10 + second;
        ++cells_[layout_->slot[column] * kCells + cell];
        cell_carrier_[cell] = column;
        set_call(column, first == second ? kHomozygous : kHeterozygous, depth);
    }
    // After the last call: works out the site's figures.
    void finish();

    // The sample columns the line holds (at most the layout's), and for
    // each its Call and its DP (0 without kHasDepth).
    size_t columns() const { return visited_; }
    const uint8_t* calls() const { return calls_.data(); }
    const uint32_t* depths() const { return depths_.data(); }
    bool any_depth() const { return any_depth_; }
    // The sample columns of each allele seen exactly once (one entry per allele).
    const std::vector<uint32_t>& singletons() const { return singletons_; }
    size_t missing_bin() const { return missing_bin_; }
    uint64_t missing_calls() const { return missing_; }
    // Biallelic sites (REF and one ALT): the minor allele count; -1 otherwise.
    long minor_allele_count() const { return minor_count_; }
    // INFO DP, when the line has one that is a number.
    bool has_info_depth() const { return has_info_depth_; }
    uint64_t info_depth() const { return info_depth_; }
    // The site counts for the inbreeding coefficient (biallelic, every call
    // diploid, both alleles seen), and its expected homozygosity.
    bool counts_for_f() const { return counts_for_f_; }
    double expected_homozygosity() const { return expected_homozygosity_; }
    // Per population: the site counts (an individual with both alleles
    // called, every call of the population diploid), observed and expected
    // heterozygosity, private alleles.
    const std::vector<uint8_t>& population_used() const { return population_used_; }
    const std::vector<double>& observed_heterozygosity() const { return observed_; }
    const std::vector<double>& expected_heterozygosity() const { return expected_; }
    const std::vector<uint32_t>& private_alleles() const { return private_; }
    // Per pair of populations (0-1, 0-2, ..., 1-2, ...): whether the site
    // gives a Weir and Cockerham estimate (every call of the two diploid),
    // and its numerator and denominator summed over the alleles.
    const std::vector<uint8_t>& pair_used() const { return pair_used_; }
    const std::vector<double>& pair_numerator() const { return pair_a_; }
    const std::vector<double>& pair_denominator() const { return pair_abc_; }

private:
    static constexpr size_t kCells = 100;  // genotypes of two one-digit alleles

    // A depth as plain digits, -1 when it is none; the usual one or two
    // digits without a loop.
    static int depth_value(std::string_view text) {
        const unsigned d0 = text.size() > 0 ? static_cast<unsigned char>(text[0]) - '0' : 10u;
        if (text.size() == 1) return d0 < 10 ? static_cast<int>(d0) : -1;
        if (text.size() == 2) {
            const unsigned d1 = static_cast<unsigned char>(text[1]) - '0';
            return d0 < 10 && d1 < 10 ? static_cast<int>(d0 * 10 + d1) : -1;
        }
        return plain_digits(text);
    }

    void add_other_call(std::string_view gt, std::string_view depth);
    uint8_t other_call(std::string_view gt, uint32_t column);
    void set_call(uint32_t column, uint8_t call, std::string_view depth) {
        const int dp = depth_value(depth);
        const bool has_depth = dp >= 0;
        any_depth_ |= has_depth;
        calls_[column] = static_cast<uint8_t>(call | (has_depth ? kHasDepth : 0));
        depths_[column] = has_depth ? static_cast<uint32_t>(dp) : 0;
    }
    void fold_cells();
    uint32_t singleton_carrier(size_t allele) const;
    void grow_alleles(size_t alleles);
    int allele_number(std::string_view text) const;
    void see_allele(int allele);
    void finish_populations();
    void finish_pairs();

    const Layout* layout_ = nullptr;
    size_t slots_ = 1;            // the populations, then one slot for samples in none
    size_t declared_alleles_ = 0; // REF and the ALT entries
    unsigned digit_alleles_ = 0;  // of them, those written with one digit
    unsigned counted_digits_ = 0; // digit_alleles_ of the site whose calls fill cells_
    size_t seen_alleles_ = 0;     // highest allele number called + 1
    std::vector<uint8_t> calls_;
    std::vector<uint32_t> depths_;
    size_t visited_ = 0;          // sample columns added
    bool any_depth_ = false;
    bool diploid_ = true;         // no call of one allele, or of more than two
    uint64_t missing_ = 0;
    std::vector<uint32_t> cells_;         // [slot * kCells + 10 * first + second]: the usual calls
    uint32_t cell_carrier_[kCells] = {};  // the last sample column of each such genotype
    // [allele * slots_ + slot]
    std::vector<uint32_t> copies_;        // lone copies while adding; every called copy once finished
    std::vector<uint32_t> lone_copies_;   // per allele: copies of calls with one allele called
    std::vector<uint32_t> homozygous_;    // individuals with both alleles called, homozygous for it
    std::vector<uint32_t> heterozygous_;  // individuals with both alleles called, heterozygous with it
    std::vector<uint32_t> individuals_;   // per slot: individuals with both alleles called
    std::vector<uint8_t> not_diploid_;    // per slot: a call of one allele, or of more than two
    std::vector<uint32_t> carrier_;       // per allele: the last sample column carrying it
    std::vector<double> frequency_;           // [population * seen_alleles_ + allele]
    std::vector<double> heterozygous_share_;  // [population * seen_alleles_ + allele]
    std::vector<int> fixed_;                  // per population: the allele every individual is homozygous for, or -1
    // Per population, the alleles it carries, in order: a pair's terms for
    // alleles neither population carries are 0, and a site of many alleles
    // (a microsatellite) would visit them all for every pair.
    std::vector<uint32_t> carried_;
    std::vector<size_t> carried_from_;  // per population and one more: where its alleles begin in carried_

    std::vector<uint32_t> singletons_;
    size_t missing_bin_ = 0;
    long minor_count_ = -1;
    bool has_info_depth_ = false;
    uint64_t info_depth_ = 0;
    bool counts_for_f_ = false;
    double expected_homozygosity_ = 0;
    std::vector<uint8_t> population_used_;
    std::vector<double> observed_;
    std::vector<double> expected_;
    std::vector<uint32_t> private_;
    std::vector<uint8_t> pair_used_;
    std::vector<double> pair_a_;
    std::vector<double> pair_abc_;
};

}  // namespace report
