// checkad: heterozygous calls with an unbalanced allele depth and homozygous
// calls with a low read depth lose one allele.

#include "commands/checkad.h"

#include "commands/commands.h"
#include "text/numbers.h"

using genotype_rewrite::Call;

namespace {

// The sum of the AD values, as integers (`whole`) and as floats (`real`);
// false when one of them is no number.
bool sum_of_ad(std::string_view ad, long long& whole, float& real) {
    // Both sums start from zero; a value that fails to read returns false with only the values
    // before it added to them.
    whole = 0;
    real = 0.0f;
    // Each pass reads the value from `start` up to the next comma or to the end, so "3,7" gives
    // whole 10 and real 10.0.
    for (size_t start = 0;;) {
        const size_t comma = ad.find(',', start);
        const std::string_view value = ad.substr(start, comma == std::string_view::npos ? comma : comma - start);
        int integer = 0;
        float number = 0.0f;
        // Every value must read both as an int and as a float, or the whole sum is refused.
        if (!read_int(value, integer) || !read_value_float(value, number)) return false;
        whole += integer;
        real += number;
        if (comma == std::string_view::npos) return true;
        start = comma + 1;
    }
}

}  // namespace

// Returns true only when an allele was set to "."; a false return always leaves the call
// untouched.
bool DepthCheck::operator()(Call& call) const {
    if (!same_text(call.first, call.second)) {
        // Share of the read depth on the first allele; an unreadable number or
        // an allele without an AD value leaves the call as it is.
        int allele = 0;
        // The first allele's text is used as an index into the AD list; an unreadable or negative
        // index leaves the call unchanged.
        if (!read_int(call.first, allele) || allele < 0) return false;
        std::string_view ad = call.ad;
        // Skips one comma per allele to reach that allele's AD value: first "2" with AD "5,3,9"
        // leaves "9"; too few values returns false.
        for (int i = 0; i < allele; ++i) {
            const size_t comma = ad.find(',');
            if (comma == std::string_view::npos) return false;
            ad.remove_prefix(comma + 1);
        }
        ad = ad.substr(0, ad.find(','));
        float depth_of_allele = 0.0f;
        float depth = 0.0f;
        if (!read_value_float(ad, depth_of_allele)) return false;
        if (depth_from_ad) {
            long long whole = 0;
            // Only the float sum is used as the depth here.
            if (!sum_of_ad(call.ad, whole, depth)) return false;
        } else if (!read_value_float(call.dp, depth)) {
            return false;
        }
        // With AD "2,18", first "0", depth from AD 20 and delta 0.2, the share is 0.1, below
        // delta, so the first allele becomes ".". A zero depth gives NaN when the allele's value
        // is 0, and NaN fails both tests.
        const float share = depth_of_allele / depth;
        bool changed = false;
        if (share < delta) {
            call.first = ".";
            changed = true;
        }
        // Both tests run, so a delta above 0.5 can blank both alleles of one call.
        if (share > 1.0f - delta) {
            call.second = ".";
            changed = true;
        }
        return changed;
    }
    // A homozygous call: the depth is compared with alpha, and any depth of at least alpha keeps
    // both alleles.
    if (depth_from_ad) {
        long long depth = 0;
        float unused = 0.0f;
        if (!sum_of_ad(call.ad, depth, unused) || depth >= alpha) return false;
        call.second = ".";
        return true;
    }
    int depth = 0;
    // DP must read as a whole number here, unlike the float read on the heterozygous path.
    if (!read_int(call.dp, depth) || depth >= alpha) return false;
    call.second = ".";
    return true;
}

std::vector<HelpOption> checkad_option_help(const Settings& settings) {
    return {
        {"alpha", "minimum depth of coverage to accept homozygosity (default: " + std::to_string(settings.alpha) + ")"},
        {"delta", "minimum proportion to accept heterozygosis (default: " + format_float(settings.delta) + ")"},
    };
}

namespace {

std::vector<HelpOption> help_checkad(const Settings& settings) {
    return help_lines({
        {
            {"input", "the input VCF file [mandatory]"},
            {"output", "the VCF file to be created"},
            kLogHelp,
        },
        checkad_option_help(settings),
        window_help(),
        batch_help(settings),
        {kQuietHelp, kNoVersionHelp, depth_help(settings)},
    });
}

const genotype_rewrite::SummaryLabels kCheckadLabels = {"Number of missing alleles introduced in this step",
                                                         "Proportion of missing alleles introduced in this step"};

void check_checkad(const Settings& settings, Console& console, OutputSet& outputs) {
    // Only the exact setting "ad" takes the depth from the AD sum; any other value reads DP.
    genotype_rewrite::run_command("checkad", DepthCheck{settings.alpha, settings.delta, settings.depth == "ad"},
                                  kCheckadLabels, settings, console, outputs);
}

}  // namespace

// Builds the same judgement as the standalone command, so clean and checkad change calls alike.
std::unique_ptr<CheckingStep> make_checkad_step(const Settings& settings, OutputFile& log) {
    return std::make_unique<genotype_rewrite::RewriteStep<DepthCheck>>(
        settings, DepthCheck{settings.alpha, settings.delta, settings.depth == "ad"}, kCheckadLabels, log);
}

const Command checkad_command = {
    "checkad",
    "introduce missing alleles on unbalanced genotypes",
    CommandFamily::Checking,
    {ALLEQ_COMMON_OPTIONS, ALLEQ_WINDOW_OPTIONS, "log=", "alpha=", "delta=", "buffer=", "depth="},
    {{&Settings::v_input, kInputMissing}},
    ".ad.vcf",
    help_checkad,
    genotype_rewrite::rewrite_outputs,
    check_checkad,
};
