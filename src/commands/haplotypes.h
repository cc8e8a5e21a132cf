// Haplotype sequences from a phased VCF and a reference: the pieces shared
// by the fasta and transcript commands (and their tests).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/line_reader.h"
#include "io/output_set.h"
#include "io/output_file.h"
#include "io/region_window.h"
#include "run/command.h"
#include "run/console.h"

namespace haplo {

inline constexpr const char* kReferenceMissing = "The reference fasta file could not be found.";

// A stretch of the reference, 1-based, both ends inclusive.
struct Window {
    long long start = 0;
    long long end = 0;
    long long length() const { return end - start + 1; }
};

// First POS of the file and largest POS, over the data lines of every
// chromosome; used for the side of the window that start=/end= leave open.
struct PositionScan {
    bool any = false;
    int64_t first = 0;
    int64_t last = 0;
    bool unusable = false;  // the input could not be read as a VCF
};
PositionScan scan_positions(const std::string& vcf_path, int threads);

// The input as a path that can be read twice (an open window side is found
// in a first pass over it): a stream (standard input, a pipe, a FIFO) is
// first kept whole in `kept`, a scratch file beside `output`. Empty when it
// could not be kept (a warning is given and the run fails).
std::string readable_twice(const std::string& input, const std::string& output, std::optional<ScratchFile>& kept,
                           Console& console);

// A bound as written with start=/end=, 0 when it leaves that side open
// (0, a negative number, or no number at all).
int64_t window_bound(const std::string& text);

// The window of one run: the set bounds, the scan for the open ones.
Window resolve_window(int64_t start_bound, int64_t end_bound, const PositionScan& scan);

// Cuts the windows out of a reference FASTA in one streaming pass, holding
// only the windows' characters. Sequence lines are joined across records;
// header (">") and empty lines are dropped; a line end "\r" is dropped too.
struct ReferenceCut {
    std::vector<std::string> texts;  // one per window; complete when usable
    std::vector<bool> usable;
    bool read_failed = false;
    std::string error;
};
ReferenceCut cut_reference(const std::string& path, int threads, const std::vector<Window>& windows);

// Which data lines one run keeps: chromosome (empty: any) and bounds
// (0: open). A line past the end does not stop the reading.
struct LineFilter {
    std::string chromosome;
    int64_t start = 0;
    int64_t end = 0;
    bool keeps(std::string_view chromosome_text, int64_t position) const {
        if (!chromosome.empty() && chromosome_text != chromosome) return false;
        if (start > 0 && position < start) return false;
        if (end > 0 && position > end) return false;
        return true;
    }
};

// One kept data line: where it sits, how much reference it replaces, its
// ALT alleles and, per sample column, the allele each haplotype carries
// (0: the reference stays; k: ALT allele k).
struct Variant {
    int64_t position = 0;
    size_t ref_length = 0;
    std::vector<std::string> alleles;
    std::vector<uint16_t> codes;  // 2 per sample column: h1, h2
};

struct VariantTable {
    std::vector<std::string> samples;
    bool format_found = false;
    std::vector<Variant> variants;
    std::vector<std::vector<uint32_t>> kept;  // per filter: variant indexes in file order
    // Unphased genotypes of the kept lines that carry an ALT allele and left
    // the reference bases, and how many of them are homozygous.
    long unphased = 0;
    long unphased_homozygous = 0;
};

// One pass over the VCF; each data line is kept once, for every filter that
// keeps it. Lines that cannot be used are counted in `malformed`. With
// `unphased_homozygous` (unphased=homozygous), an unphased homozygous call
// puts its allele on both haplotypes.
VariantTable read_variants(LineReader& reader, const std::vector<LineFilter>& filters, MalformedLines& malformed,
                           bool unphased_homozygous = false);

// What an unphased genotype carrying an ALT allele did: nothing (the call is
// phased, applied, or carries no ALT allele), or it left the reference.
enum class UnphasedCall { None, Heterozygous, Homozygous };

// The two allele codes of one genotype text (the sample column): only a
// phased call "a|b" carries alleles, and with `unphased_homozygous` an
// unphased "a/a" too; a code that names no usable allele (".", beyond the
// ALT list, "*", or an empty ALT ".") leaves the reference.
UnphasedCall genotype_codes(std::string_view sample_column, const std::vector<std::string>& alleles, uint16_t& h1,
                            uint16_t& h2, bool unphased_homozygous = false);

// Builds haplotype `haplotype` (0 or 1) of sample `sample` into `out`: the
// window text with the carried alleles in place, in file order. A variant
// that falls outside the text is not applied and is flagged in `not_applied`
// (one flag per variant of the table).
void build_haplotype(std::string_view window_text, long long window_start, const VariantTable& table,
                     const std::vector<uint32_t>& kept, size_t sample, int haplotype, std::string& out,
                     std::vector<char>& not_applied);

// The fasta worker from the cut reference on: the console lines, and the
// checks that end a run without output (an unusable reference window, no
// FORMAT column). `load` gives the variants once the reference is known to
// be usable. True when the haplotypes can be written.
bool check_haplotypes(Console& console, bool usable, const std::function<const VariantTable&()>& load,
                      size_t filter);

// Two records per sample, ">NAME_h1" and ">NAME_h2", each with the window
// text carrying the sample's alleles.
void write_haplotypes(OutputFile& output, std::string_view window_text, long long window_start,
                      const VariantTable& table, size_t filter, std::vector<char>& not_applied);

void warn_unreadable_reference(const ReferenceCut& cut, const std::string& path, Console& console);
void warn_not_applied(const std::vector<char>& not_applied, Console& console);
// "N unphased genotypes left the reference bases (K of them homozygous)".
void warn_unphased(const VariantTable& table, Console& console);

// The help line of unphased= (fasta, transcript).
HelpOption unphased_help(const Settings& settings);

}  // namespace haplo
