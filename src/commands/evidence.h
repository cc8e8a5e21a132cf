// The evidence command's judgement of one variant and the pieces of its run
// that the tests reach directly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "commands/checking_step.h"
#include "run/command.h"

class Console;
class OutputFile;

// Known variants by POS alone: REF and the ALT column of the last reference
// line at that POS.
struct KnownAlleles {
    std::string ref;
    std::string alt;
};
using KnownVariants = std::unordered_map<int64_t, KnownAlleles>;

// The thresholds of the evidence rule and what a judgement reads besides its line.
struct EvidenceRules {
    int min_cov = 12;
    float min_proportion = 0.3f;
    float max_missing_per_variant = 0.1f;
    bool keep_info = false;
    const KnownVariants* known = nullptr;  // reference=, or nothing
    bool depth_from_ad = false;  // depth=ad: the sum of AD stands for DP, which is not needed
    bool count_haploid = false;  // haploid=count: a single-allele call counts as one allele
};

// What judging a variant needs of the column header line in force.
struct EvidenceHeader : engine::StepHeader {
    int format_index = 0;
    int info_index = 0;
    int filter_index = 0;
    int number_of_samples = 0;  // sample columns of every column header so far
};

enum class EvidenceFile { Main, Rejected, Monomorphic };

// What one variant adds to the run's summary counters: the lines of the
// rejected and monomorphic files, the annotated lines by FILTER value, and
// the alleles seen exactly once.
struct EvidenceCounts {
    int rejected = 0;
    int missing = 0;  // FILTER MISS
    int monomorphic = 0;
    int singleton = 0;
    int pass = 0;
    int warn = 0;
    // Calls the rules did not use: single-allele calls left uncounted (not
    // with haploid=count), and heterozygous calls of enough depth that gave
    // no evidence only because their two AD values miss part of the depth.
    int single_allele = 0;
    int depth_mismatch = 0;

    void add(const EvidenceCounts& other) {
        rejected += other.rejected;
        missing += other.missing;
        monomorphic += other.monomorphic;
        singleton += other.singleton;
        pass += other.pass;
        warn += other.warn;
        single_allele += other.single_allele;
        depth_mismatch += other.depth_mismatch;
    }
};

struct EvidenceVerdict {
    bool too_few_columns = false;  // the line lacks ALT, FORMAT, INFO or FILTER: nothing else is set
    EvidenceFile file = EvidenceFile::Main;
    std::string_view line;  // annotated (in `annotated`) for the main file, as read for the other two
    std::string annotated;
    EvidenceCounts counts;
};

// The warnings for the calls the rules could not use (single-allele calls,
// heterozygous calls whose AD values miss part of the depth), each naming the
// option that would use them; none for counts of 0.
std::vector<std::string> unused_call_notes(const EvidenceCounts& counts, const EvidenceRules& rules);

// Judges one variant line at `pos` (a NUL or a line end follows the line's
// text); touches nothing shared.
void judge_variant(std::string_view line, int64_t pos, const EvidenceHeader& header, const EvidenceRules& rules,
                   EvidenceVerdict& verdict);

// Fills `table` from a reference VCF. False when the file cannot be read.
// `skipped` counts data lines with fewer than five columns or no numeric POS.
// Only positions from `first` to `last` are kept (0: that side open): a
// run's window looks up no other, and a panel of millions of known
// variants would otherwise be held whole by every job of a region.
bool load_known_variants(const std::string& path, int threads, KnownVariants& table, int& skipped,
                         std::string& error, int64_t first = 0, int64_t last = 0);

// ",1,1,0": for REF and each ALT piece, whether it is one of the known alleles
// at the POS; empty when nothing is known there.
void compatibility_text(const KnownVariants& table, int64_t position, std::string_view ref, std::string_view alt,
                        std::string& text);

// True when the lengths, once sorted ascending (in place), form an arithmetic
// progression (a step of 0 included). A single length, or none, answers true.
bool check_is_str(int* lengths, int count);

// 1 when the variant has six or more alleles whose lengths form an arithmetic
// progression (a repeat whose copies differ by a fixed unit), else 0.
int str_flag(std::string_view ref, std::string_view alt);

// The rejected and monomorphic files (`kind`) sit beside the main output:
// out.vcf gives out.<kind>.vcf, out.vcf.gz gives out.<kind>.vcf.gz (BGZF
// like it), any other name gets ".<kind>.vcf" appended.
std::string evidence_side_file(const std::string& main_output, const char* kind);

// Loads the known variants of reference=, with its console lines when
// `show` is set; false, with a warning and a failed run, when it cannot be
// read.
bool load_reference(const Settings& settings, KnownVariants& table, Console& console, bool show);

// evidence's step, also a step of clean: annotated lines pass on, the
// rejected and monomorphic ones go to their files. `known` (reference=) may
// be nothing.
std::unique_ptr<CheckingStep> make_evidence_step(const Settings& settings, const KnownVariants* known,
                                                 OutputFile& rejected, OutputFile& monomorphic);

// The help lines of evidence's thresholds and reference, with their current
// values; and the one of --info.
std::vector<HelpOption> evidence_option_help(const Settings& settings);
// The help lines of the options for data the default rules do not fit.
std::vector<HelpOption> evidence_rule_help(const Settings& settings);
inline const HelpOption kInfoHelp = {"--info", "keep original info data and the new one"};
