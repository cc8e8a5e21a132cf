// checkpl: calls whose best genotype is not clearly more likely than the
// runner-up lose alleles: a heterozygous call keeps only the allele with the
// most reads, a homozygous call loses its second allele.

#include "commands/checkpl.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "commands/commands.h"
#include "text/numbers.h"

namespace {

using genotype_rewrite::Call;

// Calls `use` with each value of a comma-separated integer list and returns
// how many there were; -1 when a value cannot be read. Plain digits (the
// usual case) are read while scanning.
template <class Use>
int for_each_int(std::string_view list, Use use) {
    int count = 0;
    size_t start = 0;
    unsigned whole = 0;  // wraps harmlessly on long digit runs, which are read again below
    bool plain = true;
    for (size_t i = 0;; ++i) {
        if (i < list.size() && list[i] != ',') {
            const unsigned digit = static_cast<unsigned char>(list[i]) - '0';
            if (digit <= 9) whole = whole * 10 + digit;
            else plain = false;
            continue;
        }
        int value = static_cast<int>(whole);
        const size_t length = i - start;
        if ((!plain || length == 0 || length > 9) &&
            !read_int(list.substr(start, length), value))
            return -1;
        use(value);
        ++count;
        if (i >= list.size()) return count;
        start = i + 1;
        whole = 0;
        plain = true;
    }
}

// The two smallest values of a comma-separated integer list of at least two.
bool two_smallest(std::string_view list, int& smallest, int& second) {
    smallest = std::numeric_limits<int>::max();
    second = std::numeric_limits<int>::max();
    return for_each_int(list, [&](int value) {
               if (value < smallest) {
                   second = smallest;
                   smallest = value;
               } else if (value < second) {
                   second = value;
               }
           }) >= 2;
}

// Position of the first largest AD value (0 when all are 0).
bool best_supported_allele(std::string_view list, int& best) {
    int largest = 0;
    int position = 0;
    best = 0;
    return for_each_int(list, [&](int value) {
               if (value > largest) {
                   largest = value;
                   best = position;
               }
               ++position;
           }) >= 0;
}

// 10^(-m/10) for a PL value m, as std::pow gives it; the usual values come
// from a table made once.
double likelihood_of(int m) {
    constexpr int kTabled = 4096;
    static const std::vector<double> table = [] {
        std::vector<double> values(kTabled);
        for (int i = 0; i < kTabled; ++i) values[i] = std::pow(10.0, -1.0 * i / 10.0);
        return values;
    }();
    if (m >= 0 && m < kTabled) return table[static_cast<size_t>(m)];
    return std::pow(10.0, -1.0 * m / 10.0);
}

}  // namespace

bool likelihood_accepted(int m0, int m1, float gl) {
    // A clear best genotype (m1 - m0 of 30 or more, L0 well inside double
    // range) has p above 0.999 whatever the exact powers give, so they are
    // computed only for closer calls.
    if (m0 >= 0 && m0 <= 3000 && m1 >= m0 + 30 && static_cast<double>(gl) <= 0.999) return true;
    const double l0 = likelihood_of(m0);
    const double l1 = likelihood_of(m1);
    const double ratio = l0 / l1;
    const double probability = ratio / (1.0 + ratio);
    // Both likelihoods below double range give NaN: not accepted.
    return probability >= static_cast<double>(gl) || std::isinf(ratio);
}

bool LikelihoodCheck::operator()(Call& call) const {
    int m0 = 0;
    int m1 = 0;
    if (!two_smallest(call.pl, m0, m1) || likelihood_accepted(m0, m1, gl)) return false;

    if (!same_text(call.first, call.second)) {
        int best = 0;
        if (!best_supported_allele(call.ad, best)) return false;
        char digits[16];
        const char* const end = std::to_chars(digits, digits + sizeof digits, best).ptr;
        const std::string_view best_text(digits, static_cast<size_t>(end - digits));
        if (!same_text(call.first, best_text)) call.first = ".";
        if (!same_text(call.second, best_text)) call.second = ".";
        return true;
    }
    call.second = ".";
    return true;
}

std::vector<HelpOption> checkpl_option_help(const Settings& settings) {
    return {{"gl", "the minimum genotype likelihood (default: " + format_float(settings.v_gl) + ")"}};
}

namespace {

std::vector<HelpOption> help_checkpl(const Settings& settings) {
    return help_lines({
        {
            {"input", "the input VCF file [mandatory]"},
            {"output", "the VCF file to be created"},
            kLogHelp,
        },
        checkpl_option_help(settings),
        window_help(),
        batch_help(settings),
        {kQuietHelp, kNoVersionHelp},
    });
}

const genotype_rewrite::SummaryLabels kCheckplLabels = {"Number of missing alleles", "Proportion of missing alleles"};

void check_checkpl(const Settings& settings, Console& console, OutputSet& outputs) {
    genotype_rewrite::run_command("checkpl", LikelihoodCheck{settings.v_gl}, kCheckplLabels, settings, console,
                                  outputs);
}

}  // namespace

std::unique_ptr<CheckingStep> make_checkpl_step(const Settings& settings, OutputFile& log) {
    return std::make_unique<genotype_rewrite::RewriteStep<LikelihoodCheck>>(settings, LikelihoodCheck{settings.v_gl},
                                                                            kCheckplLabels, log);
}

const Command checkpl_command = {
    "checkpl",
    "introduce missing alleles on genotypes with low likelihood",
    CommandFamily::Checking,
    {ALLEQ_COMMON_OPTIONS, ALLEQ_WINDOW_OPTIONS, "log=", "gl=", "buffer="},
    {{&Settings::v_input, kInputMissing}},
    ".pl.vcf",
    help_checkpl,
    genotype_rewrite::rewrite_outputs,
    check_checkpl,
};
