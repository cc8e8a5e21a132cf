// checkad: heterozygous calls with an unbalanced allele depth and homozygous
// calls with a low read depth lose one allele.

#include "checkad.h"


#include "commands.h"
#include "functions.h"
#include "genotype_rewrite.h"
#include "settings.h"

// These globals are handed to run_command and rewrite_variant. checkad_missing_count and the
// variant and sample counts are later read by print_summary.
batch::ResultMap checkad_data;
batch::ChangeLog checkad_change_log;
std::vector<std::string> checkad_sample_list;
int checkad_missing_count = 0;
int checkad_number_of_variants = 0;
int checkad_number_of_samples = 0;

namespace {

using genotype_rewrite::Call;

// Returns whether the call changed. A heterozygous call looks up the AD entry of its first allele,
// skipping one comma per allele index, and divides it by DP. For example, AD 4,18, DP 22 and first
// allele 0 give a share of 0.18. A share below delta makes the first allele missing, and a share
// above 1 - delta makes the second allele missing. Only DP is used as the divisor, not the AD sum.
// DP 0 gives an infinite share, or NaN when that AD is 0 too, which changes nothing.
bool judge_depth(Call& call) {
    if (!same_text(call.first, call.second)) {
        // Share of the read depth on the first allele; an unreadable number or
        // an allele without an AD value leaves the call as it is.
        int allele = 0;
        if (!genotype_rewrite::read_int(call.first, allele) || allele < 0) return false;
        std::string_view ad = call.ad;
        for (int i = 0; i < allele; ++i) {
            size_t comma = ad.find(',');
            if (comma == std::string_view::npos) return false;
            ad.remove_prefix(comma + 1);
        }
        ad = ad.substr(0, ad.find(','));
        float depth_of_allele = 0.0f;
        float depth = 0.0f;
        if (!genotype_rewrite::read_float(ad, depth_of_allele) || !genotype_rewrite::read_float(call.dp, depth))
            return false;
        const float share = depth_of_allele / depth;
        bool changed = false;
        if (share < delta) {
            call.first = ".";
            changed = true;
        }
        if (share > 1.0f - delta) {
            call.second = ".";
            changed = true;
        }
        return changed;
    }
    // A homozygous call with a readable DP below alpha loses its second allele; an unreadable DP
    // leaves the call as it is.
    int depth = 0;
    if (!genotype_rewrite::read_int(call.dp, depth) || depth >= alpha) return false;
    call.second = ".";
    return true;
}

}  // namespace

// Adapts judge_depth to rewrite_variant's per-call callback and binds the command's shared
// results, change log and missing-allele counter.
int checkad_task(batch::TaskRecord record, const genotype_rewrite::SampleNames& samples) {
    return genotype_rewrite::rewrite_variant(
        record, samples, [](Call& call) { return judge_depth(call); }, checkad_data, checkad_change_log,
        checkad_missing_count);
}

// The run starts only when enter_command accepts the arguments; the input is mandatory and the
// default output suffix is .ad.vcf.
void main_checkad() {
    if (enter_command({{&v_input, kInputMissing, false}}, help_checkad, ".ad.vcf")) check_checkad();
}

void help_checkad() {
    show_command_help("checkad",
                      {
                          {"input", "the input VCF file [mandatory]"},
                          {"output", "the VCF file to be created"},
                          {"alpha", "minimum depth of coverage to accept homozygosity (default: " +
                                        std::to_string(alpha) + ")"},
                          {"delta", "minimum proportion to accept heterozygosis (default: " + format_float(delta) + ")"},
                          {"chr", "the chromosome to be considered"},
                          {"start", "start processing from this position"},
                          {"end", "process variants to this position"},
                          {"buffer", "buffer size (default: " + std::to_string(buffer) + " variants)"},
                          {"threads", "number of additional threads (default: " + std::to_string(v_threads) + ")"},
                          {"--quiet", "quiet mode"},
                      });
}

// The summary comes after the run so that it reads the counts the run leaves.
void check_checkad() {
    genotype_rewrite::run_command("checkad", {&checkad_data, &checkad_change_log, &checkad_sample_list,
                                             &checkad_number_of_variants, &checkad_number_of_samples},
                                  checkad_task);

    genotype_rewrite::print_summary("Number of missing alleles introduced in this step",
                                    "Proportion of missing alleles introduced in this step", checkad_missing_count,
                                    checkad_number_of_variants, checkad_number_of_samples);
}
