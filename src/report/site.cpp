#include "report/site.h"

#include <algorithm>
#include <cmath>

#include "text/fields.h"
#include "text/genotype.h"
#include "text/sample_columns.h"

namespace report {

namespace {

// The number of alleles REF and ALT list: "." lists none besides REF.
size_t declared_alleles(std::string_view alt) {
    if (alt.empty() || (alt.size() == 1 && alt[0] == '.')) return 1;
    return 2 + static_cast<size_t>(std::count(alt.begin(), alt.end(), ','));
}

// INFO DP as plain digits; false when there is none.
bool read_info_depth(std::string_view info, uint64_t& depth) {
    size_t start = 0;
    while (start < info.size()) {
        size_t stop = info.find(';', start);
        if (stop == std::string_view::npos) stop = info.size();
        const std::string_view entry = info.substr(start, stop - start);
        if (entry.size() > 3 && entry[0] == 'D' && entry[1] == 'P' && entry[2] == '=') {
            const int value = plain_digits(entry.substr(3));
            if (value < 0) return false;
            depth = static_cast<uint64_t>(value);
            return true;
        }
        start = stop + 1;
    }
    return false;
}

// `values` becomes `count` copies of `value`. The per-site arrays keep their
// size from line to line: they are refilled in place, without a call.
template <class T>
void refill(std::vector<T>& values, size_t count, T value) {
    if (values.size() != count) values.resize(count);
    std::fill(values.begin(), values.end(), value);
}

}  // namespace

void Site::read(std::string_view line, const Layout& layout, std::vector<std::string_view>& fields) {
    split_leading_fields(line, '\t', layout.format_index + 1, fields);
    begin(layout, fields);
    if (fields.size() > layout.format_index) {
        const std::string_view format = fields[layout.format_index];
        static constexpr std::string_view kKeys[2] = {"GT", "DP"};
        int key_at[2];
        find_format_keys(format, kKeys, key_at);
        walk_sample_columns(format.data() + format.size(), line.data() + line.size(), layout.samples.size(),
                            key_at[0] >= 0 ? static_cast<size_t>(key_at[0]) : kNoSubfield,
                            key_at[1] >= 0 ? static_cast<size_t>(key_at[1]) : kNoSubfield,
                            [this](size_t, std::string_view gt, std::string_view dp) { add_call(gt, dp); });
    }
    finish();
}

void Site::begin(const Layout& layout, const std::vector<std::string_view>& fields) {
    layout_ = &layout;
    slots_ = layout.populations + 1;
    declared_alleles_ = layout.alt_index < fields.size() ? declared_alleles(fields[layout.alt_index]) : 1;
    digit_alleles_ = static_cast<unsigned>(std::min<size_t>(declared_alleles_, 10));
    has_info_depth_ =
        layout.info_index < fields.size() && read_info_depth(fields[layout.info_index], info_depth_);
    if (!has_info_depth_) info_depth_ = 0;
    calls_.resize(layout.samples.size());
    depths_.resize(layout.samples.size());
    visited_ = 0;
    any_depth_ = false;
    diploid_ = true;
    missing_ = 0;
    // A site counts only the cells of its listed alleles: those of the
    // site before are emptied.
    if (cells_.size() != slots_ * kCells) {
        cells_.assign(slots_ * kCells, 0);
    } else {
        for (size_t slot = 0; slot < slots_; ++slot)
            for (unsigned first = 0; first < counted_digits_; ++first)
                std::fill_n(cells_.begin() + static_cast<long>(slot * kCells + first * 10), counted_digits_, 0);
    }
    counted_digits_ = digit_alleles_;
    // Room for REF and one ALT from the start; more alleles grow it.
    seen_alleles_ = 0;
    const size_t room = declared_alleles_ > 1 ? 2 : 1;
    refill(copies_, room * slots_, 0u);
    refill(homozygous_, room * slots_, 0u);
    refill(heterozygous_, room * slots_, 0u);
    refill(carrier_, room, 0u);
    refill(individuals_, slots_, 0u);
    refill(not_diploid_, slots_, uint8_t{0});
}

void Site::grow_alleles(size_t alleles) {
    if (alleles <= carrier_.size()) return;
    copies_.resize(alleles * slots_, 0);
    homozygous_.resize(alleles * slots_, 0);
    heterozygous_.resize(alleles * slots_, 0);
    carrier_.resize(alleles, 0);
}

// An allele is its number in GT when REF and ALT list it; anything else
// (".", a text that is no number, a number beyond the list) is missing.
int Site::allele_number(std::string_view text) const {
    const int number = plain_digits(text);
    return number >= 0 && static_cast<size_t>(number) < declared_alleles_ ? number : -1;
}

void Site::see_allele(int allele) {
    const size_t a = static_cast<size_t>(allele);
    if (a < seen_alleles_) return;
    grow_alleles(a + 1);
    seen_alleles_ = a + 1;
}

// Every call but the usual one: missing alleles, one allele (haploid), more
// than two (only the first two count), numbers of more than one digit.
void Site::add_other_call(std::string_view gt, std::string_view depth) {
    const uint32_t column = static_cast<uint32_t>(visited_++);
    set_call(column, other_call(gt, column), depth);
}

uint8_t Site::other_call(std::string_view gt, uint32_t column) {
    const size_t slot = layout_->slot[column];
    int first = -1;
    int second = -1;
    bool two = true;
    // An empty GT or "." is a call of two missing alleles, as statistics reads it.
    if (!gt.empty() && !(gt.size() == 1 && gt[0] == '.')) {
        const Alleles alleles = split_alleles(gt, "/|");
        first = allele_number(alleles.first);
        two = alleles.count > 1;
        if (alleles.count != 2) {
            diploid_ = false;
            not_diploid_[slot] = 1;
        }
        if (two) second = allele_number(alleles.second);
    }
    if (two && first >= 0 && second >= 0) {
        see_allele(std::max(first, second));
        ++individuals_[slot];
        if (first == second) {
            ++homozygous_[static_cast<size_t>(first) * slots_ + slot];
            return kHomozygous;
        }
        ++heterozygous_[static_cast<size_t>(first) * slots_ + slot];
        ++heterozygous_[static_cast<size_t>(second) * slots_ + slot];
        carrier_[static_cast<size_t>(first)] = carrier_[static_cast<size_t>(second)] = column;
        return kHeterozygous;
    }
    // One allele called (a haploid call, or one allele missing): a lone copy.
    for (int allele : {first, second}) {
        if (allele < 0) continue;
        see_allele(allele);
        ++copies_[static_cast<size_t>(allele) * slots_ + slot];
        carrier_[static_cast<size_t>(allele)] = column;
    }
    if (!two && first >= 0) return kHomozygous;
    ++missing_;
    return kMissing;
}

// The table of usual calls joins the per-allele counts.
void Site::fold_cells() {
    for (unsigned first = 0; first < digit_alleles_; ++first)
        for (unsigned second = 0; second < digit_alleles_; ++second)
            for (size_t slot = 0; slot < slots_; ++slot) {
                const uint32_t count = cells_[slot * kCells + first * 10 + second];
                if (count == 0) continue;
                see_allele(static_cast<int>(std::max(first, second)));
                individuals_[slot] += count;
                if (first == second) {
                    homozygous_[first * slots_ + slot] += count;
                } else {
                    heterozygous_[first * slots_ + slot] += count;
                    heterozygous_[second * slots_ + slot] += count;
                }
            }
}

// The sample column that carries an allele seen once: its lone copy, or
// the one heterozygous call that holds it.
uint32_t Site::singleton_carrier(size_t allele) const {
    if (lone_copies_[allele] == 1) return carrier_[allele];
    if (allele < digit_alleles_)
        for (unsigned other = 0; other < digit_alleles_; ++other) {
            if (other == allele) continue;
            for (const unsigned cell : {static_cast<unsigned>(allele) * 10 + other, other * 10 + static_cast<unsigned>(allele)}) {
                uint32_t count = 0;
                for (size_t slot = 0; slot < slots_; ++slot) count += cells_[slot * kCells + cell];
                if (count == 1) return cell_carrier_[cell];
            }
        }
    return carrier_[allele];
}

void Site::finish() {
    const size_t calls = visited_;
    missing_bin_ = missing_ == 0 ? 0 : static_cast<size_t>((missing_ * 20 + calls - 1) / calls);

    // Lone copies per allele, then every copy: two per homozygous and one
    // per heterozygous individual besides them.
    refill(lone_copies_, seen_alleles_, 0u);
    for (size_t a = 0; a < seen_alleles_; ++a)
        for (size_t slot = 0; slot < slots_; ++slot) lone_copies_[a] += copies_[a * slots_ + slot];
    fold_cells();
    lone_copies_.resize(seen_alleles_, 0);
    for (size_t at = 0; at < seen_alleles_ * slots_; ++at) copies_[at] += 2 * homozygous_[at] + heterozygous_[at];

    // Allele copies over every sample, the samples in no population included.
    singletons_.clear();
    uint64_t chromosomes = 0;
    uint64_t first_two[2] = {0, 0};
    for (size_t a = 0; a < seen_alleles_; ++a) {
        uint64_t total = 0;
        for (size_t slot = 0; slot < slots_; ++slot) total += copies_[a * slots_ + slot];
        chromosomes += total;
        if (a < 2) first_two[a] = total;
        if (total == 1) singletons_.push_back(singleton_carrier(a));
    }

    minor_count_ = declared_alleles_ == 2 ? static_cast<long>(std::min(first_two[0], first_two[1])) : -1;

    // The method of moments of the inbreeding coefficient: biallelic sites
    // where every call is diploid and both alleles are seen; the expected
    // homozygosity takes the sample-size correction N / (N - 1).
    counts_for_f_ = declared_alleles_ == 2 && diploid_ && first_two[1] > 0 && first_two[1] < chromosomes;
    expected_homozygosity_ = 0;
    if (counts_for_f_) {
        const double n = static_cast<double>(chromosomes);
        const double frequency = static_cast<double>(first_two[1]) / n;
        expected_homozygosity_ = 1.0 - (2.0 * frequency * (1.0 - frequency) * (n / (n - 1.0)));
    }

    finish_populations();
    finish_pairs();
}

void Site::finish_populations() {
    const size_t populations = slots_ - 1;
    refill(population_used_, populations, uint8_t{0});
    refill(observed_, populations, 0.0);
    refill(expected_, populations, 0.0);
    refill(private_, populations, 0u);
    if (populations == 0) return;

    // An allele seen in exactly one population is private to it.
    for (size_t a = 0; a < seen_alleles_; ++a) {
        size_t holders = 0;
        size_t holder = 0;
        for (size_t p = 0; p < populations; ++p)
            if (copies_[a * slots_ + p] > 0) {
                ++holders;
                holder = p;
            }
        if (holders == 1) ++private_[holder];
    }

    // Per population and allele (population-major): the allele's frequency
    // and the share of individuals heterozygous with it, among the
    // individuals with both alleles called; and the allele a population is
    // fixed for, if any (-1).
    refill(frequency_, populations * seen_alleles_, 0.0);
    refill(heterozygous_share_, populations * seen_alleles_, 0.0);
    refill(fixed_, populations, -1);
    // The alleles each population carries serve the pairs of a site of
    // more than two alleles only.
    const bool carry = layout_->pairs && seen_alleles_ > 2;
    carried_.clear();
    carried_from_.assign(1, 0);
    for (size_t p = 0; p < populations; ++p) {
        const uint32_t n = individuals_[p];
        if (n == 0 || not_diploid_[p]) {
            carried_from_.push_back(carried_.size());
            continue;
        }
        // Observed: the share of heterozygous individuals. Expected: Nei's
        // gene diversity with the sample-size correction 2n / (2n - 1).
        uint64_t heterozygous_copies = 0;
        double squares = 0;
        const double chromosomes = 2.0 * n;
        for (size_t a = 0; a < seen_alleles_; ++a) {
            const uint32_t het = heterozygous_[a * slots_ + p];
            const uint32_t hom = homozygous_[a * slots_ + p];
            heterozygous_copies += het;
            const double frequency = (2.0 * hom + het) / chromosomes;
            frequency_[p * seen_alleles_ + a] = frequency;
            heterozygous_share_[p * seen_alleles_ + a] = het / static_cast<double>(n);
            if (hom == n) fixed_[p] = static_cast<int>(a);
            if (carry && frequency > 0) carried_.push_back(static_cast<uint32_t>(a));
            squares += frequency * frequency;
        }
        population_used_[p] = 1;
        observed_[p] = static_cast<double>(heterozygous_copies / 2) / n;
        expected_[p] = chromosomes / (chromosomes - 1.0) * (1.0 - squares);
        carried_from_.push_back(carried_.size());
    }
}

// Weir and Cockerham (1984) for the two populations of each pair, summed
// over the alleles; the genome-wide estimate is the ratio of the sums.
void Site::finish_pairs() {
    const size_t populations = layout_->pairs ? slots_ - 1 : 0;
    const size_t pairs = populations * (populations > 0 ? populations - 1 : 0) / 2;
    refill(pair_used_, pairs, uint8_t{0});
    refill(pair_a_, pairs, 0.0);
    refill(pair_abc_, pairs, 0.0);
    const size_t alleles = seen_alleles_;
    // With two alleles both give the same terms: the first one counts twice.
    const size_t terms = alleles == 2 ? 1 : alleles;
    const double weight = alleles == 2 ? 2 : 1;
    size_t pair = 0;
    for (size_t i = 0; i < populations; ++i) {
        for (size_t j = i + 1; j < populations; ++j, ++pair) {
            const double n0 = individuals_[i];
            const double n1 = individuals_[j];
            // One individual on each side (n_bar = 1), or none on one side,
            // gives no estimate; nor does a pair fixed for the same allele.
            if (n0 == 0 || n1 == 0 || n0 + n1 <= 2 || not_diploid_[i] || not_diploid_[j]) continue;
            if (fixed_[i] >= 0 && fixed_[i] == fixed_[j]) continue;
            // r = 2 populations.
            const double n_sum = n0 + n1;
            const double n_bar = n_sum / 2;
            const double n_c = n_sum - (n0 * n0 + n1 * n1) / n_sum;
            const double w0 = n0 / n_sum;
            const double w1 = n1 / n_sum;
            const double a_scale = n_bar / n_c;
            const double inverse = 1 / (n_bar - 1);
            const double b_scale = n_bar * inverse;
            const double h_weight = (2 * n_bar - 1) / (4 * n_bar);
            double sum_a = 0;
            double sum_abc = 0;
            auto add_term = [&](size_t a) {
                const double p0 = frequency_[i * alleles + a];
                const double p1 = frequency_[j * alleles + a];
                const double p_bar = w0 * p0 + w1 * p1;
                const double h_bar = w0 * heterozygous_share_[i * alleles + a] + w1 * heterozygous_share_[j * alleles + a];
                const double s2 = (n0 * (p0 - p_bar) * (p0 - p_bar) + n1 * (p1 - p_bar) * (p1 - p_bar)) / n_bar;
                const double pq = p_bar * (1 - p_bar);
                const double term_a = a_scale * (s2 - inverse * (pq - s2 / 2 - h_bar / 4));
                const double term_b = b_scale * (pq - s2 / 2 - h_weight * h_bar);
                sum_a += term_a;
                sum_abc += term_a + term_b + h_bar / 2;
            };
            if (terms == 1) {
                add_term(0);
            } else {
                // The alleles either population carries, in order: the
                // others add 0 to both sums.
                const uint32_t* mine = carried_.data() + carried_from_[i];
                const uint32_t* const mine_end = carried_.data() + carried_from_[i + 1];
                const uint32_t* theirs = carried_.data() + carried_from_[j];
                const uint32_t* const theirs_end = carried_.data() + carried_from_[j + 1];
                while (mine != mine_end || theirs != theirs_end) {
                    const uint32_t a = std::min(mine != mine_end ? *mine : UINT32_MAX,
                                                theirs != theirs_end ? *theirs : UINT32_MAX);
                    if (mine != mine_end && *mine == a) ++mine;
                    if (theirs != theirs_end && *theirs == a) ++theirs;
                    add_term(a);
                }
            }
            if (!(sum_abc != 0) || !std::isfinite(sum_a / sum_abc)) continue;
            pair_used_[pair] = 1;
            pair_a_[pair] = weight * sum_a;
            pair_abc_[pair] = weight * sum_abc;
        }
    }
}

}  // namespace report
