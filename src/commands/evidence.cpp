// evidence: per-allele support of every variant, a FILTER verdict, and three
// output files (annotated, rejected, monomorphic for REF).

#include "commands/evidence.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>

#include "commands/commands.h"
#include "io/line_reader.h"
#include "io/output_set.h"
#include "io/vcf_header.h"
#include "run/console.h"
#include "text/fields.h"
#include "text/genotype.h"
#include "text/numbers.h"
#include "text/sample_columns.h"

namespace {

// ---------------------------------------------------------------- one variant

inline bool is_text(std::string_view text, char only) { return text.size() == 1 && text[0] == only; }
inline bool no_value(std::string_view text) { return text.empty() || is_dot(text); }

// A count as the rule reads it: the integer leading part, and the float
// reading of the same text. False when the text holds no number.
inline bool read_count(std::string_view text, int& integer, float& real) {
    // The usual count, plain digits, is read once for both.
    const int plain = plain_digits(text);
    if (plain >= 0) {
        integer = plain;
        real = static_cast<float>(plain);
        return true;
    }
    if (!read_int(text, integer)) return false;
    read_value_float(text, real);
    return true;
}

// The allele number that `text` names in the output lists (its plain decimal
// text, 0 to n), or -1: other texts are counted under a key no list shows.
inline int listed_allele(std::string_view text, int n) {
    if (text.size() == 1) {
        const unsigned digit = static_cast<unsigned char>(text[0]) - '0';
        return digit <= 9 && static_cast<int>(digit) <= n ? static_cast<int>(digit) : -1;
    }
    if (text.size() > 1 && text[0] == '0') return -1;
    const int value = plain_digits(text);
    return value <= n ? value : -1;
}

// The values at positions `first` and `second` of an AD text cut at ",";
// empty past the last one.
void ad_values(std::string_view ad, int first, int second, std::string_view& value_first,
               std::string_view& value_second) {
    value_first = value_second = {};
    const int last = std::max(first, second);
    int index = 0;
    size_t start = 0;
    for (size_t i = 0;; ++i) {
        if (i < ad.size() && ad[i] != ',') continue;
        if (index == first) value_first = ad.substr(start, i - start);
        if (index == second) value_second = ad.substr(start, i - start);
        if (index == last || i >= ad.size()) return;
        ++index;
        start = i + 1;
    }
}

// Positions of GT, AD and DP in the FORMAT column; the last occurrence counts.
struct EvidenceKeys {
    int gt = -1, ad = -1, dp = -1;
    // GT, AD and DP; GT and AD when the depth comes from AD.
    bool complete(bool depth_from_ad) const { return gt >= 0 && ad >= 0 && (dp >= 0 || depth_from_ad); }
    int last() const { return std::max({gt, ad, dp}); }
};

EvidenceKeys find_evidence_keys(std::string_view format) {
    static constexpr std::string_view kKeys[3] = {"GT", "AD", "DP"};
    int positions[3];
    find_format_keys(format, kKeys, positions);
    EvidenceKeys keys;
    keys.gt = positions[0];
    keys.ad = positions[1];
    keys.dp = positions[2];
    return keys;
}

// Per allele (REF first): how often it was called, in how many homozygous
// calls, and by how many samples with evidence for it; and the missing
// alleles of the variant.
struct AlleleTally {
    int n = 0;  // ALT alleles
    std::vector<int> count;
    std::vector<int> homozygous;
    std::vector<int> evidence;
    int missing = 0;
    int single_allele = 0;   // single-allele calls: left uncounted, or (haploid=count) one allele each
    int depth_mismatch = 0;  // heterozygous calls whose two AD values miss part of the depth

    void reset(int alt_alleles) {
        n = alt_alleles;
        count.assign(static_cast<size_t>(n) + 1, 0);
        homozygous.assign(static_cast<size_t>(n) + 1, 0);
        evidence.assign(static_cast<size_t>(n) + 1, 0);
        missing = 0;
        single_allele = 0;
        depth_mismatch = 0;
    }
};

// The sum of the AD values, each read as read_count reads it; false when
// one of them holds no number.
bool sum_of_ad(std::string_view ad, int& depth, float& depth_f) {
    long long whole = 0;
    depth_f = 0;
    for (size_t start = 0;;) {
        const size_t comma = ad.find(',', start);
        int value = 0;
        float real = 0;
        if (!read_count(ad.substr(start, comma == std::string_view::npos ? comma : comma - start), value, real))
            return false;
        whole += value;
        depth_f += real;
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    depth = whole > INT_MAX ? INT_MAX : whole < INT_MIN ? INT_MIN : static_cast<int>(whole);
    return true;
}

// The read depth the rules use: DP, or with depth=ad the sum of the AD
// values. False when it holds no number.
inline bool read_depth(std::string_view ad, std::string_view dp, bool from_ad, int& depth, float& depth_f) {
    return from_ad ? sum_of_ad(ad, depth, depth_f) : read_count(dp, depth, depth_f);
}

// A single-allele call under haploid=count: one allele (a "." one missing
// allele), whose evidence is a homozygous call's: every read of the depth on
// it, and depth >= mincov. Counted as homozygous, as statistics counts it.
// Marked cold, so that the diploid path around it keeps its helpers inlined.
[[gnu::cold]] void tally_single_allele(std::string_view allele, std::string_view ad, std::string_view dp,
                                       const EvidenceRules& rules, AlleleTally& tally) {
    ++tally.single_allele;
    const int a = listed_allele(allele, tally.n);
    int number = a;
    if (is_dot(allele) || (number < 0 && !read_int(allele, number)) || number < 0) {
        ++tally.missing;
        return;
    }
    std::string_view ad_a, unused;
    ad_values(ad, number, number, ad_a, unused);
    const bool judged = !no_value(ad_a);
    int depth = 0, reads = 0;
    float depth_f = 0, reads_f = 0;
    if (judged && (!read_depth(ad, dp, rules.depth_from_ad, depth, depth_f) || !read_count(ad_a, reads, reads_f))) {
        ++tally.missing;
        return;
    }
    if (a < 0) return;
    ++tally.count[static_cast<size_t>(a)];
    if (!judged) return;
    ++tally.homozygous[static_cast<size_t>(a)];
    if (reads_f / depth_f == 1.0f && depth >= rules.min_cov) ++tally.evidence[static_cast<size_t>(a)];
}

// Tallies the alleles of one sample and the evidence it gives them: a
// homozygous call with every read on its allele and DP >= mincov, or a
// heterozygous one whose two AD values add up to DP >= mincov, for each
// allele with at least minprop of DP (with depth=ad, the sum of AD for DP).
void tally_sample(std::string_view gt, std::string_view ad, std::string_view dp, const EvidenceRules& rules,
                  AlleleTally& tally) {
    const int n = tally.n;
    const bool both_missing = gt.size() == 3 && gt[0] == '.' && gt[1] == '/' && gt[2] == '.';
    if (gt.empty() || both_missing || no_value(ad) || is_text(ad, '0') ||
        (!rules.depth_from_ad && (no_value(dp) || is_text(dp, '0')))) {
        // Counted single-allele calls miss one allele, any other call two.
        const bool single = rules.count_haploid && !gt.empty() && gt.find_first_of("/|") == std::string_view::npos;
        tally.single_allele += single;
        tally.missing += single ? 1 : 2;
        return;
    }
    const Alleles alleles = split_alleles(gt, call_separator(gt));
    if (alleles.count == 1) {
        if (rules.count_haploid) tally_single_allele(alleles.first, ad, dp, rules, tally);
        else ++tally.single_allele;  // haploid or ".": not counted at all
        return;
    }
    if (alleles.count != 2) return;  // polyploid: not judged at all
    const std::string_view first = alleles.first;
    const std::string_view second = alleles.second;
    const int a = listed_allele(first, n);
    const int b = listed_allele(second, n);

    if (is_dot(first) || is_dot(second)) {
        for (std::string_view allele : {first, second}) {
            if (no_value(allele)) ++tally.missing;
            if (!is_dot(allele)) {
                const int k = listed_allele(allele, n);
                if (k >= 0) ++tally.count[static_cast<size_t>(k)];
            }
        }
        return;
    }

    // Both alleles are called: from here on their texts, their AD values and
    // DP are read as numbers, and a sample holding one that is none counts as
    // missing.
    int number_a = a, number_b = b;
    if ((number_a < 0 && !read_int(first, number_a)) || (number_b < 0 && !read_int(second, number_b)) ||
        number_a < 0 || number_b < 0) {
        tally.missing += 2;
        return;
    }
    std::string_view ad_a, ad_b;
    ad_values(ad, number_a, number_b, ad_a, ad_b);
    const bool homozygous_call = first.size() == 1 && second.size() == 1 ? first[0] == second[0] : first == second;
    const bool judged = homozygous_call ? !no_value(ad_a) : !no_value(ad_a) && !no_value(ad_b);
    int depth = 0, reads_a = 0, reads_b = 0;
    float depth_f = 0, reads_a_f = 0, reads_b_f = 0;
    if (judged && (!read_depth(ad, dp, rules.depth_from_ad, depth, depth_f) || !read_count(ad_a, reads_a, reads_a_f) ||
                   (!homozygous_call && !read_count(ad_b, reads_b, reads_b_f)))) {
        tally.missing += 2;
        return;
    }

    if (a >= 0) ++tally.count[static_cast<size_t>(a)];
    if (b >= 0) ++tally.count[static_cast<size_t>(b)];
    if (!judged) return;
    if (homozygous_call) {
        if (a < 0) return;
        ++tally.homozygous[static_cast<size_t>(a)];
        if (reads_a_f / depth_f == 1.0f && depth >= rules.min_cov) ++tally.evidence[static_cast<size_t>(a)];
        return;
    }
    const bool all_reads = static_cast<long long>(reads_a) + reads_b == depth;
    if (depth < rules.min_cov) return;
    if (!all_reads) {
        ++tally.depth_mismatch;
        return;
    }
    if (a >= 0 && reads_a_f / depth_f >= rules.min_proportion) ++tally.evidence[static_cast<size_t>(a)];
    if (b >= 0 && reads_b_f / depth_f >= rules.min_proportion) ++tally.evidence[static_cast<size_t>(b)];
}

// Walks the sample columns (the columns after FORMAT, at most `samples` of
// them: one beyond the header's names is no sample) and tallies each one's
// GT, AD and DP; subfields past a column's end are empty.
void tally_samples(const char* cursor, const char* line_end, int samples, const EvidenceKeys& keys,
                   const EvidenceRules& rules, AlleleTally& tally) {
    auto position = [](int key) { return key >= 0 ? static_cast<size_t>(key) : kNoSubfield; };
    const std::array<size_t, 3> wanted = {position(keys.gt), position(keys.ad), position(keys.dp)};
    walk_sample_subfields(cursor, line_end, static_cast<size_t>(std::max(samples, 0)), wanted,
                          [&](size_t, const std::array<std::string_view, 3>& values) {
                              tally_sample(values[0], values[1], values[2], rules, tally);
                          });
}

// The share of `count` alleles over the allele slots of the variant: two per
// sample of the header, less one per counted single-allele call; with no
// slot, nothing.
float allele_share(int count, int slots) {
    return slots > 0 ? static_cast<float>(count) / static_cast<float>(slots) : 0.0f;
}

// SINGLETON, EVIDENCE, HOMOZYGOUS, FREQ (one entry per allele, REF first),
// MISS and, with a known-variant table, REF. Counts the singletons and the
// ALT alleles with evidence.
void info_text(const AlleleTally& tally, int slots, float missing_share, std::string_view compatibility,
               std::string& info, EvidenceCounts& counts, int& supported_alt) {
    const int n = tally.n;
    info.clear();
    info.reserve(64 + 24 * static_cast<size_t>(n + 1));
    info += "SINGLETON=";
    for (int k = 0; k <= n; ++k) {
        if (k > 0) info += ',';
        const bool singleton = tally.count[static_cast<size_t>(k)] == 1;
        info += singleton ? '1' : '0';
        if (singleton) ++counts.singleton;
    }
    supported_alt = 0;
    info += ";EVIDENCE=";
    for (int k = 0; k <= n; ++k) {
        if (k > 0) info += ',';
        append_int(info, tally.evidence[static_cast<size_t>(k)]);
        if (k > 0 && tally.evidence[static_cast<size_t>(k)] >= 1) ++supported_alt;
    }
    info += ";HOMOZYGOUS=";
    for (int k = 0; k <= n; ++k) {
        if (k > 0) info += ',';
        append_int(info, tally.homozygous[static_cast<size_t>(k)]);
    }
    info += ";FREQ=";
    for (int k = 0; k <= n; ++k) {
        if (k > 0) info += ',';
        append_float(info, allele_share(tally.count[static_cast<size_t>(k)], slots));
    }
    info += ";MISS=";
    append_float(info, missing_share);
    if (!compatibility.empty()) {
        info += ";REF=";
        info.append(compatibility.data() + 1, compatibility.size() - 1);
    }
}

// PASS when an ALT allele has evidence (WARN with too many missing alleles),
// MISS for too many missing alleles without; an ALT-only variant passes, and
// a repeat-like one is marked STR whatever the evidence said.
std::string_view filter_verdict(int supported_alt, bool missing_flag, bool mono_alt, bool repeat) {
    std::string_view filter = ".";
    if (supported_alt > 0) {
        filter = missing_flag ? "WARN" : "PASS";
    } else if (missing_flag) {
        filter = "MISS";
    }
    if (mono_alt) filter = "PASS";
    if (repeat) filter = "STR";
    return filter;
}

// Per-worker scratch space, so that a judgement allocates nothing once warm.
struct Scratch {
    std::vector<std::string_view> columns;
    AlleleTally tally;
    std::string compatibility;
    std::string info;
};
thread_local Scratch scratch;

}  // namespace

void judge_variant(std::string_view line, int64_t pos, const EvidenceHeader& header, const EvidenceRules& rules,
                   EvidenceVerdict& verdict) {
    verdict.too_few_columns = false;
    verdict.counts = EvidenceCounts();
    verdict.annotated.clear();
    // Only the fixed columns are cut; the samples are walked in place.
    std::vector<std::string_view>& columns = scratch.columns;
    const int last_needed = std::max({4, header.format_index, header.info_index, header.filter_index});
    if (split_leading_fields(line, '\t', static_cast<size_t>(last_needed) + 1, columns) <=
        static_cast<size_t>(last_needed)) {
        verdict.too_few_columns = true;
        return;
    }
    auto column = [&](int index) { return columns[static_cast<size_t>(index)]; };

    const EvidenceKeys keys = find_evidence_keys(column(header.format_index));
    if (!keys.complete(rules.depth_from_ad)) {
        verdict.file = EvidenceFile::Rejected;
        verdict.line = line;
        verdict.counts.rejected = 1;
        return;
    }

    const std::string_view ref = column(3);
    const std::string_view alt = column(4);
    AlleleTally& tally = scratch.tally;
    tally.reset(static_cast<int>(std::count(alt.begin(), alt.end(), ',')) + 1);
    const std::string_view format = column(header.format_index);
    const char* const line_end = line.data() + line.size();
    tally_samples(format.data() + format.size(), line_end, header.number_of_samples, keys, rules, tally);

    EvidenceCounts& counts = verdict.counts;
    counts.single_allele = rules.count_haploid ? 0 : tally.single_allele;
    counts.depth_mismatch = tally.depth_mismatch;
    const int slots = 2 * header.number_of_samples - (rules.count_haploid ? tally.single_allele : 0);
    const float missing_share = allele_share(tally.missing, slots);
    const bool missing_flag = missing_share > rules.max_missing_per_variant;
    int observed = 0;
    for (int count : tally.count)
        if (count > 0) ++observed;
    const bool mono_ref = observed == 1 && tally.count[0] > 0;
    const bool mono_alt = observed == 1 && tally.count[0] == 0;

    scratch.compatibility.clear();
    if (rules.known) compatibility_text(*rules.known, pos, ref, alt, scratch.compatibility);
    std::string& info = scratch.info;
    int supported_alt = 0;
    info_text(tally, slots, missing_share, scratch.compatibility, info, counts, supported_alt);
    const std::string_view filter = filter_verdict(supported_alt, missing_flag, mono_alt, str_flag(ref, alt) == 1);

    // Destination: a variant monomorphic for REF goes, as read, to its own file.
    if (mono_ref) {
        verdict.file = EvidenceFile::Monomorphic;
        verdict.line = line;
        counts.monomorphic = 1;
        return;
    }
    counts.pass = filter == "PASS";
    counts.warn = filter == "WARN";
    counts.missing = filter == "MISS";
    // The input's INFO follows, unless it is empty (".": no key to keep).
    if (rules.keep_info && !no_value(column(header.info_index))) {
        info += ';';
        info += column(header.info_index);
    }
    std::string& out = verdict.annotated;
    out.reserve(line.size() + info.size() + 8);
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) out += '\t';
        if (static_cast<int>(i) == header.filter_index) out += filter;
        else if (static_cast<int>(i) == header.info_index) out += info;
        else out += columns[i];
    }
    // The columns after the last one cut (the samples), as read.
    const std::string_view last_cut = columns.back();
    out.append(last_cut.data() + last_cut.size(), line_end);
    verdict.file = EvidenceFile::Main;
    verdict.line = out;
}

bool load_known_variants(const std::string& path, int threads, KnownVariants& table, int& skipped,
                         std::string& error, int64_t first, int64_t last) {
    skipped = 0;
    LineReader reader;
    if (!reader.open(path, threads)) {
        error = reader.error();
        return false;
    }
    std::vector<std::string_view> columns;
    std::string_view line;
    while (reader.next(line)) {
        if (line.empty() || line[0] == '#') continue;
        int64_t position = 0;
        if (split_leading_fields(line, '\t', 5, columns) < 5 || !read_int64(columns[1], position)) {
            ++skipped;
            continue;
        }
        if ((first > 0 && position < first) || (last > 0 && position > last)) continue;
        KnownAlleles& known = table[position];
        known.ref.assign(columns[3]);
        known.alt.assign(columns[4]);
    }
    if (reader.failed()) {
        error = reader.error();
        return false;
    }
    return true;
}

void compatibility_text(const KnownVariants& table, int64_t position, std::string_view ref, std::string_view alt,
                        std::string& text) {
    text.clear();
    const auto found = table.find(position);
    if (found == table.end()) return;
    const KnownAlleles& known = found->second;
    auto is_known = [&](std::string_view allele) {
        if (allele == known.ref) return true;
        const std::string_view pieces = known.alt;
        for (size_t start = 0;;) {
            const size_t end = pieces.find(',', start);
            if (pieces.substr(start, end == std::string_view::npos ? end : end - start) == allele) return true;
            if (end == std::string_view::npos) return false;
            start = end + 1;
        }
    };
    text += is_known(ref) ? ",1" : ",0";
    for (size_t start = 0;;) {
        const size_t end = alt.find(',', start);
        text += is_known(alt.substr(start, end == std::string_view::npos ? end : end - start)) ? ",1" : ",0";
        if (end == std::string_view::npos) return;
        start = end + 1;
    }
}

bool check_is_str(int* lengths, int count) {
    if (count <= 1) return true;
    std::sort(lengths, lengths + count);
    const long step = static_cast<long>(lengths[1]) - lengths[0];
    for (int i = 2; i < count; ++i)
        if (static_cast<long>(lengths[i]) - lengths[i - 1] != step) return false;
    return true;
}

int str_flag(std::string_view ref, std::string_view alt) {
    const int alleles = static_cast<int>(std::count(alt.begin(), alt.end(), ',')) + 2;
    if (alleles <= 5) return 0;
    std::vector<int> lengths;
    lengths.reserve(static_cast<size_t>(alleles));
    for (size_t start = 0;;) {
        const size_t end = alt.find(',', start);
        lengths.push_back(static_cast<int>((end == std::string_view::npos ? alt.size() : end) - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    lengths.push_back(static_cast<int>(ref.size()));
    return check_is_str(lengths.data(), alleles) ? 1 : 0;
}

std::string evidence_side_file(const std::string& main_output, const char* kind) {
    // Beside a VCF, compressed like it; any other name keeps its whole self.
    for (const char* ending : {".vcf", ".vcf.gz", ".vcf.bgz"}) {
        if (!ends_with(main_output, ending)) continue;
        const std::string stem = main_output.substr(0, main_output.size() - std::char_traits<char>::length(ending));
        return stem + "." + kind + ending;
    }
    return main_output + "." + kind + ".vcf";
}

std::vector<std::string> unused_call_notes(const EvidenceCounts& counts, const EvidenceRules& rules) {
    std::vector<std::string> notes;
    if (const int single = counts.single_allele; single > 0)
        notes.push_back(std::to_string(single) + (single == 1 ? " single-allele call" : " single-allele calls") +
                        " (haploid or .) " + (single == 1 ? "was not counted (haploid=count counts it)"
                                                           : "were not counted (haploid=count counts them)"));
    if (const int mismatch = counts.depth_mismatch; mismatch > 0) {
        const std::string calls = std::to_string(mismatch) +
                                  (mismatch == 1 ? " heterozygous call gave no evidence because its"
                                                 : " heterozygous calls gave no evidence because their");
        notes.push_back(rules.depth_from_ad ? calls + " two AD values do not add up to the sum of AD"
                                            : calls + " AD values do not add up to DP (depth=ad reads the depth from AD)");
    }
    return notes;
}

namespace {

// ---------------------------------------------------------------- the run

// The declarations of the keys and FILTER values the annotated lines use;
// the per-allele keys hold one value per allele, REF first.
struct Declaration {
    const char* kind;
    const char* id;
    const char* line;
};
const Declaration kEvidenceHeader[] = {
    {"FILTER", "PASS", "##FILTER=<ID=PASS,Description=\"Approved based on evidence\">"},
    {"FILTER", "STR", "##FILTER=<ID=STR,Description=\"It looks like an STR\">"},
    {"FILTER", "MISS", "##FILTER=<ID=MISS,Description=\"Too many missings\">"},
    {"FILTER", "WARN", "##FILTER=<ID=WARN,Description=\"Approved based on evidence, high missing alleles\">"},
    {"INFO", "SINGLETON",
     "##INFO=<ID=SINGLETON,Number=R,Type=Integer,Description=\"Singleton status for each variant: (0)false "
     "(1)true\">"},
    {"INFO", "EVIDENCE",
     "##INFO=<ID=EVIDENCE,Number=R,Type=Integer,Description=\"Number of samples presenting this allele in "
     "homozygous state or balanced heterozygous above threshold\">"},
    {"INFO", "HOMOZYGOUS",
     "##INFO=<ID=HOMOZYGOUS,Number=R,Type=Integer,Description=\"Number of homozygous for each allele\">"},
    {"INFO", "FREQ", "##INFO=<ID=FREQ,Number=R,Type=Float,Description=\"Frequency for each variant\">"},
    {"INFO", "MISS", "##INFO=<ID=MISS,Number=1,Type=Float,Description=\"Missing frequency\">"},
    {"INFO", "REF", "##INFO=<ID=REF,Number=R,Type=Integer,Description=\"Compatibility with the reference\">"},
};

bool declared_by_evidence(std::string_view kind, std::string_view id) {
    for (const Declaration& declaration : kEvidenceHeader)
        if (kind == declaration.kind && id == declaration.id) return true;
    return false;
}

enum EvidenceOutput { kMain, kRejected, kMonomorphic };

// The main output, then the rejected and monomorphic files beside it.
std::vector<std::string> evidence_outputs(const Settings& settings, const std::string& base) {
    return {settings.v_output,
            settings.rejected_file.empty() ? evidence_side_file(base, "rejected") : settings.rejected_file,
            settings.monomorphic_file.empty() ? evidence_side_file(base, "monomorphic") : settings.monomorphic_file};
}

struct EvidencePart : engine::StepPart {
    EvidenceVerdict verdict;
    std::string rejected;     // lines of the rejected file
    std::string monomorphic;  // lines of the monomorphic file
    EvidenceCounts counts;
    long long variants = 0;
    bool any_line = false;
    MalformedLines malformed;
    std::vector<std::string_view> columns;
    void clear() override {
        rejected.clear();
        monomorphic.clear();
        counts = EvidenceCounts();
        variants = 0;
        any_line = false;
        malformed = MalformedLines();
    }
};

// The annotated lines pass on; the rejected and monomorphic ones, as read,
// go to their own files. Each file's header is the input's, with the
// evidence declarations before the column header line: the annotated lines
// carry new INFO and FILTER values, so in the main output the input's
// declarations make way for ours (its INFO ones stay with --info, which
// keeps its INFO entries); the other two files hold lines as read and keep
// the input's, with ours where they declare nothing.
class EvidenceStep : public CheckingStep {
public:
    EvidenceStep(const Settings& settings, const EvidenceRules& rules, OutputFile& rejected, OutputFile& monomorphic)
        : window_(settings.v_chr, settings.vstart, settings.vend),
          rules_(rules),
          files_{nullptr, &rejected, &monomorphic},
          side_headers_{VcfHeaderWriter(rejected, settings.provenance), VcfHeaderWriter(monomorphic, settings.provenance)} {
        headers_.push_back(std::make_unique<const EvidenceHeader>());
    }

    void read_header(std::string_view line) override {
        if (classify_line(line) != LineKind::ColumnHeader) return;
        split_fields(line, '\t', columns_);
        auto header = std::make_unique<EvidenceHeader>();
        const EvidenceHeader& last = *headers_.back();
        header->format_index = find_column_index(columns_, "FORMAT", last.format_index);
        header->info_index = find_column_index(columns_, "INFO", last.info_index);
        header->filter_index = find_column_index(columns_, "FILTER", last.filter_index);
        header->number_of_samples = last.number_of_samples;
        const size_t first_sample = static_cast<size_t>(header->format_index) + 1;
        if (columns_.size() > first_sample) header->number_of_samples += static_cast<int>(columns_.size() - first_sample);
        headers_.push_back(std::move(header));
    }
    const engine::StepHeader* header() const override { return headers_.back().get(); }

    std::unique_ptr<engine::StepPart> make_part() const override { return std::make_unique<EvidencePart>(); }

    engine::Fate judge(std::string_view& line, const engine::StepHeader* header, engine::StepPart& part) const override {
        EvidencePart& mine = static_cast<EvidencePart&>(part);
        if (line.empty()) return engine::Fate::Skip;
        mine.any_line = true;
        int64_t pos = 0;
        const engine::Fate place = place_in_window(line, window_, mine.columns, mine.malformed, pos);
        if (place != engine::Fate::Pass) return place;
        ++mine.variants;
        EvidenceVerdict& judged = mine.verdict;
        judge_variant(line, pos, *static_cast<const EvidenceHeader*>(header), rules_, judged);
        if (judged.too_few_columns) {
            mine.malformed.too_few_columns();
            return engine::Fate::Drop;
        }
        mine.counts.add(judged.counts);
        switch (judged.file) {
            case EvidenceFile::Main:
                line = judged.line;
                return engine::Fate::Pass;
            case EvidenceFile::Rejected:
                mine.rejected.append(line.data(), line.size());
                mine.rejected += '\n';
                return engine::Fate::Drop;
            case EvidenceFile::Monomorphic:
                mine.monomorphic.append(line.data(), line.size());
                mine.monomorphic += '\n';
                return engine::Fate::Drop;
        }
        return engine::Fate::Drop;
    }

    void write_header(std::string_view line, engine::LineSink& next) override {
        if (classify_line(line) == LineKind::ColumnHeader) {
            write_declarations(next);
            for (int output = kMain; output <= kMonomorphic; ++output) write_to(output, line, next);
            return;
        }
        for (int output = kMain; output <= kMonomorphic; ++output) {
            if (output == kMain && !kept_in_main(line)) continue;
            write_to(output, line, next);
            for (const char* kind : {"FILTER", "INFO"})
                if (const std::string_view id = declared_id(line, kind); !id.empty())
                    declared_[output].emplace_back(std::string(kind) + "=" + std::string(id));
        }
    }

    void take(engine::StepPart& part, engine::LineSink& next) override {
        const EvidencePart& mine = static_cast<const EvidencePart&>(part);
        // Without a column header line the declarations come before the first variant.
        if (mine.any_line) write_declarations(next);
        files_[kRejected]->write(mine.rejected);
        files_[kMonomorphic]->write(mine.monomorphic);
        counts_.add(mine.counts);
        variants_ += mine.variants;
        malformed_.add(mine.malformed);
    }

    void finish(engine::LineSink& next) override { write_declarations(next); }

    void print_summary(Console& console, int indent) const override {
        print_summary_line(console, indent, "Number of variants", variants_);
        print_summary_line(console, indent, "Variants annotated with PASS", counts_.pass);
        print_summary_line(console, indent, "Variants annotated with WARN", counts_.warn);
        print_summary_line(console, indent, "Variants annotated with MISS", counts_.missing);
        print_summary_line(console, indent, "Monomorphic for reference (removed)", counts_.monomorphic);
        print_summary_line(console, indent, "Number of Singletons", counts_.singleton);
        print_summary_line(console, indent, "Rejected variants (removed)", counts_.rejected);
    }
    const MalformedLines& malformed() const override { return malformed_; }
    std::vector<std::string> notes() const override { return unused_call_notes(counts_, rules_); }
    StepFigures figures() const override {
        StepFigures figures;
        figures.pass = counts_.pass;
        figures.warn = counts_.warn;
        figures.miss = counts_.missing;
        figures.monomorphic = counts_.monomorphic;
        figures.rejected = counts_.rejected;
        figures.singletons = counts_.singleton;
        return figures;
    }

private:
    static void print_summary_line(Console& console, int indent, const char* label, long long value) {
        std::string text = label;
        text.resize(48, ' ');
        console.say(indent, text + ": " + std::to_string(value));
    }

    void write_to(int output, std::string_view line, engine::LineSink& next) {
        if (output == kMain) next.line(line);
        else side_headers_[output - 1].line(line);
    }

    // The declarations each file does not hold yet, once.
    void write_declarations(engine::LineSink& next) {
        if (declarations_written_) return;
        declarations_written_ = true;
        for (int output = kMain; output <= kMonomorphic; ++output)
            for (const Declaration& declaration : kEvidenceHeader)
                if (!declared(output, declaration)) write_to(output, declaration.line, next);
    }

    bool kept_in_main(std::string_view line) const {
        if (!declared_id(line, "FILTER").empty() || starts_with(line, "##FILTER")) return false;
        const std::string_view info = declared_id(line, "INFO");
        if (info.empty()) return !starts_with(line, "##INFO");
        return rules_.keep_info && !declared_by_evidence("INFO", info);
    }
    bool declared(int output, const Declaration& declaration) const {
        const std::string key = std::string(declaration.kind) + "=" + declaration.id;
        for (const std::string& seen : declared_[output])
            if (seen == key) return true;
        return false;
    }

    RegionWindow window_;
    const EvidenceRules rules_;
    OutputFile* files_[3];
    VcfHeaderWriter side_headers_[2];  // of the rejected and monomorphic files
    std::vector<std::unique_ptr<const EvidenceHeader>> headers_;
    std::vector<std::string_view> columns_;
    std::vector<std::string> declared_[3];  // "KIND=ID" declared by the input in each file
    bool declarations_written_ = false;
    EvidenceCounts counts_;
    long long variants_ = 0;
    MalformedLines malformed_;
};

EvidenceRules rules_of(const Settings& settings, const KnownVariants* known) {
    EvidenceRules rules;
    rules.min_cov = settings.min_cov;
    rules.min_proportion = settings.min_proportion;
    rules.max_missing_per_variant = settings.max_missing_per_variant;
    rules.keep_info = settings.keep_info == 1;
    rules.depth_from_ad = settings.depth == "ad";
    rules.count_haploid = settings.haploid == "count";
    rules.known = known;
    return rules;
}

std::vector<HelpOption> help_evidence(const Settings& settings) {
    return help_lines({
        {
            {"input", "the input VCF file"},
            {"output", "the VCF file to be created"},
            {"rejected", "the file of rejected variants (default: from output)"},
            {"monomorphic", " the file of variants monomorphic for REF (default: from output)"},
        },
        window_help(),
        evidence_option_help(settings),
        batch_help(settings),
        {kQuietHelp, kNoVersionHelp, kInfoHelp},
        evidence_rule_help(settings),
    });
}

void check_variants(const Settings& settings, Console& console, OutputSet& outputs) {
    console.title("evidence");
    KnownVariants known;
    // Without its reference the run would not be the one asked for: nothing is read or written.
    if (!settings.v_reference.empty() && !load_reference(settings, known, console, true)) return;
    console.say(2, "Loading and processing ...", Line::Open);

    EvidenceStep step(settings, rules_of(settings, settings.v_reference.empty() ? nullptr : &known),
                      outputs.file(kRejected), outputs.file(kMonomorphic));
    const RegionWindow window(settings.v_chr, settings.vstart, settings.vend);
    LineReader reader(settings.v_input, settings.v_threads, &window);
    const engine::Outcome outcome = run_steps({&step}, &outputs.file(kMain), settings.provenance, reader,
                                              engine_options(settings, engine::Progress::AfterCounting), console);
    if (reader.unusable()) {
        // "error", and why among the warnings, as statistics gives them.
        console.raw("error");
        console.fail();
        report_unreadable_input(reader, settings.v_input, console);
        return;
    }
    report_unreadable_input(reader, settings.v_input, console);
    report_absent_chromosome(reader, settings.v_chr, outcome.chromosomes, settings.v_input, console);
    report_step(step, console);
    if (!outputs.commit()) return;
    console.say(2, "Loading and processing ... done");
    step.print_summary(console, 2);
}

}  // namespace

std::vector<HelpOption> evidence_rule_help(const Settings& settings) {
    return {depth_help(settings), {"haploid", "single-allele calls: skip or count (default: " + settings.haploid + ")"}};
}

std::vector<HelpOption> evidence_option_help(const Settings& settings) {
    return {
        {"reference", "VCF with known variants"},
        {"mincov", "minimal depth of coverage (default: " + std::to_string(settings.min_cov) + ")"},
        {"minprop", "min depth proportion to consider (default: " + format_float(settings.min_proportion) + ")"},
        {"maxmiss", "max missing allele proportion per variant (default: " +
                        format_float(settings.max_missing_per_variant) + ")"},
    };
}

bool load_reference(const Settings& settings, KnownVariants& table, Console& console, bool show) {
    if (show) console.say(2, "Loading reference ...", Line::Open);
    int skipped = 0;
    std::string error;
    if (!load_known_variants(settings.v_reference, settings.v_threads, table, skipped, error,
                             RegionWindow::bound_from_text(settings.vstart), RegionWindow::bound_from_text(settings.vend))) {
        console.warn("Could not read the reference: " + settings.v_reference + " (" + error + ")");
        console.fail();
        return false;
    }
    if (skipped > 0)
        console.warn(std::to_string(skipped) + (skipped == 1 ? " reference line" : " reference lines") +
                     " skipped (too few columns or POS not a number)");
    if (show) console.say(2, "Loading reference ... done");
    return true;
}

std::unique_ptr<CheckingStep> make_evidence_step(const Settings& settings, const KnownVariants* known,
                                                 OutputFile& rejected, OutputFile& monomorphic) {
    return std::make_unique<EvidenceStep>(settings, rules_of(settings, known), rejected, monomorphic);
}

const Command evidence_command = {
    "evidence",
    "annotate variants with some quality control parameters",
    CommandFamily::Checking,
    {ALLEQ_COMMON_OPTIONS, ALLEQ_WINDOW_OPTIONS, "rejected=", "monomorphic=", "reference=", "mincov=", "minprop=", "maxmiss=", "buffer=", "--info",
     "depth=", "haploid="},
    {{&Settings::v_input, kInputMissing}, {&Settings::v_reference, nullptr}},
    ".evid.vcf",
    help_evidence,
    evidence_outputs,
    check_variants,
};
