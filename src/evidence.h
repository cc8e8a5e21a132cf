// The evidence command's per-variant judgement and the pieces of its run
// that the tests reach directly.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// What one evidence task receives, copied by value.
struct EvidenceRecord {
    int variant_number = 0;
    int pos = 0;  // column 2, read by the main thread
    std::string_view line;  // valid while the task runs, NUL after its end (see batch::TaskRecord)
    int format_index = 0;
    int info_index = 0;
    int filter_index = 0;
    int number_of_samples = 0;
    int str_flag = 0;
    std::string compatibility;  // empty, or ",1,0,..." one entry per allele, REF first
};

enum class EvidenceFile { Main, Rejected, Monomorphic };

// What one variant adds to the run's summary counters.
struct EvidenceCounts {
    int rejected = 0;
    int missing = 0;
    int monomorphic = 0;
    int singleton = 0;
    int pass = 0;
    int warn = 0;
};

struct EvidenceVerdict {
    bool too_few_columns = false;  // the line lacks ALT, FORMAT, INFO or FILTER: nothing else is set
    EvidenceFile file = EvidenceFile::Main;
    std::string line;  // annotated for the main file, as read for the other two
    EvidenceCounts counts;
};

// Judges one variant from its record and the settings; touches nothing shared.
void judge_variant(const EvidenceRecord& record, EvidenceVerdict& verdict);

// The evidence task: judges the variant and stores it with its counts.
// Returns the pipeline's done or too-few-columns answer.
int evidence_task(const EvidenceRecord& record);

// The summary counters of the run (main thread reads them after the last batch).
extern int count_rejected;
extern int count_missing;
extern int count_monomorfic;
extern int count_singleton;
extern int count_pass;
extern int count_warn;

// Known variants by POS alone: REF and the ALT column of the last reference
// line at that POS.
struct KnownAlleles {
    std::string ref;
    std::string alt;
};
using KnownVariants = std::unordered_map<int, KnownAlleles>;

// The run's table, filled before the first data line is read.
KnownVariants& known_variants();

// Fills `table` from a reference VCF. False when the file cannot be read.
// `skipped` counts data lines with fewer than five columns or no numeric POS.
bool load_known_variants(const std::string& path, KnownVariants& table, int& skipped, std::string& error);

// ",1,1,0": for REF and each ALT piece, whether it is one of the known alleles
// at the POS; empty when nothing is known there.
void compatibility_text(const KnownVariants& table, int position, std::string_view ref, std::string_view alt,
                        std::string& text);

// 1 when the variant has six or more alleles whose lengths form an arithmetic
// progression (a repeat whose copies differ by a fixed unit), else 0.
int str_flag(std::string_view ref, std::string_view alt);

// The rejected and monomorphic files sit beside the main output: its name
// without the last three characters, then the suffix.
std::string evidence_side_file(const std::string& main_output, const char* suffix);

// Appends the float as "%f" writes it (six decimals).
void append_float(std::string& out, float value);

// Puts the summary counters back to 0 (used by tests).
void reset_evidence_counters();
