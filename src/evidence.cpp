// evidence: per-allele support of every variant, a FILTER verdict, and three
// output files (annotated, rejected, monomorphic for REF).

#include "evidence.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "commands.h"
#include "functions.h"
#include "output_file.h"
#include "pipeline.h"
#include "settings.h"
#include "text_numbers.h"
#include "vcf_reader.h"

int count_rejected = 0;
int count_missing = 0;
int count_monomorfic = 0;
int count_singleton = 0;
int count_pass = 0;
int count_warn = 0;

// Chained assignment sets all six totals to 0 in one statement; without a call, a second run in
// the same process keeps adding to the first run's totals.
void reset_evidence_counters() {
    count_rejected = count_missing = count_monomorfic = count_singleton = count_pass = count_warn = 0;
}

namespace {

// Bytes that end a subfield scan: ":", tab, and the NUL after the text.
struct StopTable {
    // Indexed by byte value; only the three stop bytes are true, so the scan in judge_variant
    // advances with one table lookup per byte.
    bool stop[256] = {};
    StopTable() { stop[static_cast<unsigned char>(':')] = stop[static_cast<unsigned char>('\t')] = stop[0] = true; }
};
// Built once during static initialisation; kStops points at its array for the hot loop.
const StopTable kStopTable;
const bool* const kStops = kStopTable.stop;

// Per-worker scratch space, so that a task allocates only its output line.
struct Scratch {
    // Each worker thread reuses these vectors, so after the first variants assign and split only
    // overwrite the kept capacity; columns holds views into the record's line and means something
    // only during one judge_variant call.
    std::vector<std::string_view> columns;
    std::vector<int> allele_count;
    std::vector<int> homozygous;
    std::vector<int> evidence;
};
// thread_local: tasks on different workers never share a Scratch, so no lock guards it.
thread_local Scratch scratch;

// The values at positions `first` and `second` of an AD text cut at ",";
// empty past the last one.
void ad_values(std::string_view ad, int first, int second, std::string_view& value_first,
               std::string_view& value_second) {
    // Both views start empty, so a position past the last value, such as 5 in a three-value AD,
    // comes back empty, which the caller reads as no value.
    value_first = value_second = {};
    const int last = std::max(first, second);
    int index = 0;
    size_t start = 0;
    // Each comma, and the end of the text, closes one value. Example: ad "10,5,3", first 2, second
    // 0: the comma at 2 closes "10" as value_second, the comma at 4 closes "5", and the end closes
    // "3" as value_first.
    for (size_t i = 0;; ++i) {
        if (i < ad.size() && ad[i] != ',') continue;
        if (index == first) value_first = ad.substr(start, i - start);
        if (index == second) value_second = ad.substr(start, i - start);
        // Returns as soon as the higher wanted position is closed, so a long AD is not walked to
        // its end.
        if (index == last || i >= ad.size()) return;
        ++index;
        start = i + 1;
    }
}

// True only for the one-byte text `only`, so "0" matches but "00" does not.
inline bool is_text(std::string_view text, char only) { return text.size() == 1 && text[0] == only; }

// The VCF missing value: empty, or a single dot.
inline bool no_value(std::string_view text) { return text.empty() || (text.size() == 1 && text[0] == '.'); }

// Plain decimal digits (at most nine) as a number, else -1.
inline int plain_digits(std::string_view text) {
    // Nine digits at most keeps the value inside int, since 999999999 is below 2^31; leading zeros
    // are read, so "007" gives 7.
    if (text.empty() || text.size() > 9) return -1;
    int value = 0;
    for (char c : text) {
        // Unsigned wrap makes bytes below '0' huge, so this one comparison rejects every
        // non-digit.
        unsigned digit = static_cast<unsigned char>(c) - '0';
        if (digit > 9) return -1;
        value = value * 10 + static_cast<int>(digit);
    }
    return value;
}

// A count as the rules read it: the integer leading part, and the float
// reading of the same text. False when the text holds no number.
inline bool read_count(std::string_view text, int& integer, float& real) {
    // Plain digits take the fast path; any other text, such as "3.5", gets its integer from
    // parse_int_prefix and its float from strtof.
    int plain = plain_digits(text);
    if (plain >= 0) {
        integer = plain;
        real = static_cast<float>(plain);  // the same rounding as reading the text as a float
        return true;
    }
    if (!parse_int_prefix(text, integer)) return false;
    // strtof needs a NUL-terminated text, so at most 63 bytes are copied into a local buffer; a
    // longer text is read from those bytes only.
    char copy[64];
    size_t size = std::min(text.size(), sizeof copy - 1);
    std::memcpy(copy, text.data(), size);
    copy[size] = '\0';
    real = std::strtof(copy, nullptr);
    return true;
}

// The allele number that `text` names in the output lists (its plain decimal
// text, 0 to n), or -1: other texts are counted under a key no list shows.
inline int listed_allele(std::string_view text, int n) {
    // One byte: a digit from 0 to n. With n = 2, "2" gives 2 and "3" gives -1.
    if (text.size() == 1) {
        unsigned digit = static_cast<unsigned char>(text[0]) - '0';
        return digit <= 9 && static_cast<int>(digit) <= n ? static_cast<int>(digit) : -1;
    }
    // A longer text with a leading zero, such as "01", is never a listed number, although
    // judge_variant may still read it as a number for its AD lookup.
    if (text.size() > 1 && text[0] == '0') return -1;
    // plain_digits gives -1 for non-digits, which passes the <= n test and is returned as -1.
    int value = plain_digits(text);
    return value <= n ? value : -1;
}

// to_chars writes no terminator; 16 bytes hold any int with its sign.
void append_int(std::string& out, int value) {
    char text[16];
    auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

// "%f" of the float: its exact value times 10^6 fits a double (24 + 20
// significant bits), so rounding that product to an integer, ties to even,
// gives the digits printf gives, without printf's cost.
}  // namespace

// Magnitudes below 1e9 (scaled below 1e15) take the integer path; larger values, infinities and
// NaN fail the comparison and fall to snprintf.
void append_float(std::string& out, float value) {
    const double scaled = std::fabs(static_cast<double>(value)) * 1e6;
    if (scaled < 1e15) {
        // Example: 0.25f scales to 250000, giving integer part 0 and fraction 250000, so the text
        // is "0.250000"; -0.0f keeps its sign through signbit, matching printf's "-0.000000".
        const long long units = std::llrint(scaled);
        if (std::signbit(value)) out += '-';
        char text[32];
        char* end = std::to_chars(text, text + sizeof text, units / 1000000).ptr;
        *end++ = '.';
        long long fraction = units % 1000000;
        // The six fraction digits are written right to left into fixed slots, so leading zeros are
        // kept: a fraction of 5 becomes "000005".
        for (int i = 5; i >= 0; --i) {
            end[i] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        out.append(text, end + 6);
        return;
    }
    // 512 bytes hold "%f" of any finite float, whose largest value has 39 integer digits.
    char text[512];
    int size = std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    out.append(text, static_cast<size_t>(size));
}

namespace {

// The alleles of the call: one "/" (or, with none, one "|") gives two.
bool split_call(std::string_view gt, std::string_view& first, std::string_view& second) {
    // Three-byte calls such as "0/1" or "1|1" are cut directly, without any search.
    auto is_separator = [](char c) { return c == '/' || c == '|'; };
    if (gt.size() == 3 && is_separator(gt[1]) && !is_separator(gt[0]) && !is_separator(gt[2])) {
        first = gt.substr(0, 1);
        second = gt.substr(2, 1);
        return true;
    }
    // Otherwise "/" is preferred when present, and exactly one of the chosen separator is
    // required: "10/12" splits, while "1" and "0/1/2" return false.
    char separator = gt.find('/') != std::string_view::npos ? '/' : '|';
    size_t at = gt.find(separator);
    if (at == std::string_view::npos || gt.find(separator, at + 1) != std::string_view::npos) return false;
    first = gt.substr(0, at);
    second = gt.substr(at + 1);
    return true;
}

}  // namespace

void judge_variant(const EvidenceRecord& record, EvidenceVerdict& verdict) {
    // Reset first, so every early return leaves the default Main file, an empty line and zero
    // counts, apart from the fields that return sets.
    verdict = EvidenceVerdict();
    // Only the fixed columns are cut here; the samples are walked in place.
    std::vector<std::string_view>& columns = scratch.columns;
    // At least five columns are cut, since ALT (index 4) is always read; a result no larger than
    // last_needed means the highest of the needed columns is absent.
    const int last_needed = std::max({4, record.format_index, record.info_index, record.filter_index});
    const std::string_view line = record.line;
    if (split_leading_fields(line, '\t', static_cast<size_t>(last_needed) + 1, columns) <=
        static_cast<size_t>(last_needed)) {
        verdict.too_few_columns = true;
        return;
    }
    auto column = [&](int index) { return columns[static_cast<size_t>(index)]; };

    // FORMAT keys: the last occurrence of each counts.
    int gt_at = -1, ad_at = -1, dp_at = -1;
    {
        std::string_view format = column(record.format_index);
        int index = 0;
        size_t start = 0;
        // Runs to i == format.size() so the key after the last colon is closed too; index is the
        // subfield position each sample's values are matched against.
        for (size_t i = 0; i <= format.size(); ++i) {
            if (i < format.size() && format[i] != ':') continue;
            std::string_view key = format.substr(start, i - start);
            if (key == "GT") gt_at = index;
            else if (key == "AD") ad_at = index;
            else if (key == "DP") dp_at = index;
            ++index;
            start = i + 1;
        }
    }
    // A FORMAT lacking any of GT, AD and DP sends the line unchanged to the rejected file; no
    // sample is read and only the rejected counter moves.
    if (gt_at < 0 || ad_at < 0 || dp_at < 0) {
        verdict.file = EvidenceFile::Rejected;
        verdict.line = record.line;
        verdict.counts.rejected = 1;
        return;
    }

    std::string_view alt = column(4);
    // n is the number of ALT pieces, and the three arrays are indexed by allele number, 0 for REF
    // up to n: ALT "C,G" gives n = 2 and three slots each.
    const int n = static_cast<int>(std::count(alt.begin(), alt.end(), ',')) + 1;
    std::vector<int>& allele_count = scratch.allele_count;
    std::vector<int>& homozygous = scratch.homozygous;
    std::vector<int>& evidence = scratch.evidence;
    allele_count.assign(n + 1, 0);
    homozygous.assign(n + 1, 0);
    evidence.assign(n + 1, 0);
    int missing = 0;

    // Sample columns: every column after FORMAT, up to the end of the line.
    const std::string_view format_column = column(record.format_index);
    const char* const line_end = line.data() + line.size();
    // cursor starts just past FORMAT, on the tab before the first sample or at the line's end, so
    // a line with no samples skips the loop.
    const char* cursor = format_column.data() + format_column.size();
    // Subfields beyond the highest of the three key positions are never needed.
    const int last_key = std::max({gt_at, ad_at, dp_at});
    while (cursor < line_end) {
        ++cursor;  // the tab that ends the previous column
        // GT, AD and DP of this sample; subfields past the column's end are empty.
        std::string_view gt, ad, dp;
        int index = 0;
        const char* field = cursor;
        for (;; ++cursor) {
            // The line's text ends with a NUL, so the scan needs no bound check.
            while (!kStops[static_cast<unsigned char>(*cursor)]) ++cursor;
            // Reaching line_end, where the NUL sits, is treated as a tab so the last sample closes
            // like any other.
            const char c = cursor < line_end ? *cursor : '\t';
            if (c != ':' && c != '\t') continue;  // a NUL inside the line
            const std::string_view value(field, static_cast<size_t>(cursor - field));
            if (index == gt_at) gt = value;
            if (index == ad_at) ad = value;
            if (index == dp_at) dp = value;
            if (c == '\t') break;
            // Once past the last wanted key, memchr skips the rest of the sample and leaves cursor
            // on the next tab, or on line_end, which the outer while tests.
            if (++index > last_key) {
                const void* tab = std::memchr(cursor, '\t', static_cast<size_t>(line_end - cursor));
                cursor = tab ? static_cast<const char*>(tab) : line_end;
                break;
            }
            field = cursor + 1;
        }

        // These cost both alleles: no GT, "./.", or an AD or DP that is empty, "." or exactly "0";
        // ".|." is not matched here but reaches the partial branch below and also costs two.
        const bool both_missing = gt.size() == 3 && gt[0] == '.' && gt[1] == '/' && gt[2] == '.';
        if (gt.empty() || both_missing || no_value(ad) || is_text(ad, '0') || no_value(dp) || is_text(dp, '0')) {
            missing += 2;
            continue;
        }
        std::string_view first, second;
        if (!split_call(gt, first, second)) continue;  // haploid or polyploid: not judged at all
        // -1 marks an allele text that is not a listed number; such alleles never reach the
        // arrays.
        const int a = listed_allele(first, n);
        const int b = listed_allele(second, n);

        // With a "." on either side, as in "./1", each dot or empty allele adds one missing, each
        // listed called allele is counted, and the sample adds no homozygous or evidence count.
        if (is_text(first, '.') || is_text(second, '.')) {
            for (std::string_view allele : {first, second}) {
                if (no_value(allele)) ++missing;
                if (!is_text(allele, '.')) {
                    int k = listed_allele(allele, n);
                    if (k >= 0) ++allele_count[k];
                }
            }
            continue;
        }

        // Both alleles are called: from here on their texts, their AD values
        // and DP are read as numbers, and a sample holding one that is none
        // counts as missing.
        int number_a = a, number_b = b;
        // An unlisted text (too large, leading zero, or not digits) gets its number from
        // parse_int_prefix, used only to pick AD values; an unreadable or negative number makes
        // the sample two missing.
        if ((number_a < 0 && !parse_int_prefix(first, number_a)) ||
            (number_b < 0 && !parse_int_prefix(second, number_b)) || number_a < 0 || number_b < 0) {
            missing += 2;
            continue;
        }
        std::string_view ad_a, ad_b;
        ad_values(ad, number_a, number_b, ad_a, ad_b);
        // Homozygosity is judged on the texts, not the numbers, so "1/01" counts as heterozygous
        // here.
        const bool homozygous_call = first.size() == 1 && second.size() == 1 ? first[0] == second[0] : first == second;
        // A sample is judged only when its needed AD values exist, one for a homozygous call and
        // both for a heterozygous one; an unjudged sample still counts its alleles below.
        const bool judged = homozygous_call ? !no_value(ad_a) : !no_value(ad_a) && !no_value(ad_b);
        int depth = 0, reads_a = 0, reads_b = 0;
        float depth_f = 0, reads_a_f = 0, reads_b_f = 0;
        // Only judged samples need DP and AD to read as numbers; if any fails, the sample is two
        // missing and its alleles are not counted.
        if (judged && (!read_count(dp, depth, depth_f) || !read_count(ad_a, reads_a, reads_a_f) ||
                       (!homozygous_call && !read_count(ad_b, reads_b, reads_b_f)))) {
            missing += 2;
            continue;
        }

        if (a >= 0) ++allele_count[a];
        if (b >= 0) ++allele_count[b];
        if (!judged) continue;
        if (homozygous_call) {
            if (a < 0) continue;
            ++homozygous[a];
            // Homozygous evidence needs every read on the called allele: DP 12 with AD "0,12" on
            // "1/1" gives exactly 1.0, so evidence[1] rises when 12 >= min_cov, while AD "0,11"
            // would not.
            if (reads_a_f / depth_f == 1.0f && depth >= min_cov) ++evidence[a];
            continue;
        }
        // Summed in long long so two large read counts cannot overflow int before the comparison
        // with DP.
        const bool all_reads = static_cast<long long>(reads_a) + reads_b == depth;
        // Heterozygous evidence needs the two AD values to account for all of DP, then each side
        // is tested alone: with min_proportion 0.3, DP 20 and AD "12,8" on "0/1" give 0.6 and 0.4,
        // so REF and ALT 1 both rise.
        if (!all_reads || depth < min_cov) continue;
        if (a >= 0 && reads_a_f / depth_f >= min_proportion) ++evidence[a];
        if (b >= 0 && reads_b_f / depth_f >= min_proportion) ++evidence[b];
    }

    // Shares over every sample of the header; with none there is nothing missing.
    const float alleles_total = 2.0f * static_cast<float>(record.number_of_samples);
    auto share = [&](int count) {
        return record.number_of_samples > 0 ? static_cast<float>(count) / alleles_total : 0.0f;
    };
    const float missing_share = share(missing);
    // Strictly greater: a share equal to max_missing_per_variant raises no flag.
    const bool missing_flag = missing_share > max_missing_per_variant;
    EvidenceCounts& counts = verdict.counts;
    if (missing_flag) counts.missing = 1;

    // observed is the number of allele numbers seen at least once; exactly one means monomorphic,
    // for REF or for one ALT, and none seen leaves both flags false.
    int observed = 0;
    for (int k = 0; k <= n; ++k)
        if (allele_count[k] > 0) ++observed;
    const bool mono_ref = observed == 1 && allele_count[0] > 0;
    const bool mono_alt = observed == 1 && allele_count[0] == 0;
    if (observed == 1) counts.monomorphic = 1;

    std::string info;
    info.reserve(64 + 24 * static_cast<size_t>(n + 1));
    // One entry per allele, REF first; every allele seen exactly once adds to counts.singleton,
    // REF included.
    info += "SINGLETON=";
    for (int k = 0; k <= n; ++k) {
        if (k > 0) info += ',';
        info += allele_count[k] == 1 ? '1' : '0';
        if (allele_count[k] == 1) ++counts.singleton;
    }
    int supported_alt = 0;
    info += ";EVIDENCE=";
    for (int k = 0; k <= n; ++k) {
        if (k > 0) info += ',';
        append_int(info, evidence[k]);
        // Only ALT entries (k > 0) with evidence decide PASS or WARN; REF evidence is written but
        // never counted.
        if (k > 0 && evidence[k] >= 1) ++supported_alt;
    }
    info += ";HOMOZYGOUS=";
    for (int k = 0; k <= n; ++k) {
        if (k > 0) info += ',';
        append_int(info, homozygous[k]);
    }
    info += ";FREQ=";
    for (int k = 0; k <= n; ++k) {
        if (k > 0) info += ',';
        // Same header-wide denominator as MISS: with 10 samples, an allele seen 3 times reads
        // 0.150000.
        append_float(info, share(allele_count[k]));
    }
    info += ";MISS=";
    append_float(info, missing_share);
    if (!record.compatibility.empty()) {
        info += ";REF=";
        // Drops the leading comma of the compatibility text, so ",1,0" is written as REF=1,0.
        info.append(record.compatibility, 1, std::string::npos);
    }

    std::string_view filter = ".";
    // Evidence with too many missing gives WARN, evidence alone PASS, too many missing without
    // evidence MISS, otherwise "."; the two overrides below change only the text, never the counts
    // already set.
    if (supported_alt > 0) {
        filter = missing_flag ? "WARN" : "PASS";
        if (missing_flag) counts.warn = 1;
        else counts.pass = 1;
    } else if (missing_flag) {
        filter = "MISS";
    }
    // A variant whose only allele seen is one ALT is written as PASS, with or without evidence.
    if (mono_alt) filter = "PASS";
    // A repeat-like variant is marked whatever the evidence said; the counters stay.
    if (record.str_flag == 1) filter = "STR";

    // Monomorphic-for-REF lines go out as read, with no annotation; the counts already set,
    // including pass, warn, missing and singleton, still reach the totals.
    if (mono_ref) {
        verdict.file = EvidenceFile::Monomorphic;
        verdict.line = record.line;
        return;
    }

    // With keep_info set to 1, the original INFO follows the new keys after a semicolon.
    if (keep_info == 1) {
        info += ';';
        info += column(record.info_index);
    }

    std::string& out = verdict.line;
    out.reserve(record.line.size() + info.size() + 8);
    // Rebuilds the cut columns with FILTER and INFO replaced and every other cut column copied as
    // read.
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) out += '\t';
        if (static_cast<int>(i) == record.filter_index) out += filter;
        else if (static_cast<int>(i) == record.info_index) out += info;
        else out += columns[i];
    }
    // The columns after the last one cut (the samples), as read.
    const std::string_view last_cut = columns.back();
    // Appends from the end of the last cut column (its tab onwards) to line_end, so the samples
    // keep their original bytes.
    out.append(last_cut.data() + last_cut.size(), line_end);
    verdict.file = EvidenceFile::Main;
}

// skipped and error are outputs; a failure to open or a later read error returns false, the latter
// leaving the rows already read in table.
bool load_known_variants(const std::string& path, KnownVariants& table, int& skipped, std::string& error) {
    skipped = 0;
    LineReader reader;
    if (!reader.open(path)) {
        error = reader.error();
        return false;
    }
    std::vector<std::string_view> columns;
    std::string_view line;
    while (reader.next(line)) {
        if (line.empty()) continue;
        // Header and empty lines are neither stored nor counted as skipped.
        if (line[0] == '#') continue;
        int position = 0;
        if (split_leading_fields(line, '\t', 5, columns) < 5 || !parse_int_prefix(columns[1], position)) {
            ++skipped;
            continue;
        }
        // operator[] creates the entry at the first line for a POS, and a later line at that POS
        // overwrites REF and ALT; CHROM is not read, so equal positions on different chromosomes
        // share one entry.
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

void compatibility_text(const KnownVariants& table, int position, std::string_view ref, std::string_view alt,
                        std::string& text) {
    // Cleared first, so a POS absent from table leaves text empty and judge_variant writes no REF
    // key.
    text.clear();
    auto found = table.find(position);
    if (found == table.end()) return;
    const KnownAlleles& known = found->second;
    // An allele is known when it equals the known REF or any comma piece of the known ALT.
    auto is_known = [&](std::string_view allele) {
        if (allele == known.ref) return true;
        std::string_view pieces = known.alt;
        for (size_t start = 0;;) {
            size_t end = pieces.find(',', start);
            if (pieces.substr(start, end == std::string_view::npos ? end : end - start) == allele) return true;
            if (end == std::string_view::npos) return false;
            start = end + 1;
        }
    };
    // One ",1" or ",0" per allele, REF first. Example: known REF "A" and ALT "C,G", variant REF
    // "A" and ALT "G,T", give ",1,1,0".
    text += is_known(ref) ? ",1" : ",0";
    for (size_t start = 0;;) {
        size_t end = alt.find(',', start);
        text += is_known(alt.substr(start, end == std::string_view::npos ? end : end - start)) ? ",1" : ",0";
        if (end == std::string_view::npos) return;
        start = end + 1;
    }
}

int str_flag(std::string_view ref, std::string_view alt) {
    // alleles is the ALT pieces plus REF; five or fewer returns 0 at once, so checkIsSTR only sees
    // six or more lengths.
    const int alleles = static_cast<int>(std::count(alt.begin(), alt.end(), ',')) + 2;
    if (alleles <= 5) return 0;
    std::vector<int> lengths;
    lengths.reserve(static_cast<size_t>(alleles));
    for (size_t start = 0;;) {
        size_t end = alt.find(',', start);
        lengths.push_back(static_cast<int>((end == std::string_view::npos ? alt.size() : end) - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    // The array holds the ALT lengths in order, then the REF length last.
    lengths.push_back(static_cast<int>(ref.size()));
    return checkIsSTR(lengths.data(), alleles) ? 1 : 0;
}

std::string evidence_side_file(const std::string& main_output, const char* suffix) {
    // Strips the last three characters and appends the suffix: "run.vcf" with "rejected.vcf" gives
    // "run.rejected.vcf"; a name shorter than three characters is kept whole.
    std::string base = main_output.size() < 3 ? main_output : main_output.substr(0, main_output.size() - 3);
    return base + suffix;
}

void main_evidence() {
    // check_variants runs only when enter_command returns true.
    if (enter_command({{&v_input, kInputMissing, false}}, help_evidence, ".evid.vcf")) check_variants();
}

void help_evidence() {
    // The defaults shown are read from the current settings each time the help is built.
    show_command_help("evidence", {
                                      {"input", "the input VCF file"},
                                      {"output", "the VCF file to be created"},
                                      {"chr", "the chromosome to be considered"},
                                      {"start", "start processing from this position"},
                                      {"end", "process variants to this position"},
                                      {"reference", "VCF with known variants"},
                                      {"mincov", "minimal depth of coverage (default: " + std::to_string(min_cov) + ")"},
                                      {"minprop", "min depth proportion to consider (default: " +
                                                      format_float(min_proportion) + ")"},
                                      {"maxmiss", "max missing allele proportion per variant (default: " +
                                                      format_float(max_missing_per_variant) + ")"},
                                      {"buffer", "buffer size (default: " + std::to_string(buffer) + " variants)"},
                                      {"threads", "number of additional threads (default: " +
                                                      std::to_string(v_threads) + ")"},
                                      {"--quiet", "quiet mode"},
                                      {"--info", "keep original info data and the new one"},
                                  });
}

namespace {

// Results of the current batch, written by the tasks under mtx.
batch::ResultMap vcf_data;
// The rejected and monomorphic maps hold lines as read; each map is paired with one output file in
// check_variants' plan.
batch::ResultMap vcf_data_rejected;
batch::ResultMap vcf_data_mono;

// Written once into each of the three files, after the input's kept header lines and before the
// column header; the input's own ##INFO and ##FILTER lines are dropped by keep_header_line.
const char* const kEvidenceHeader[] = {
    "##FILTER=<ID=PASS,Description=\"Approved based on evidence\">",
    "##FILTER=<ID=STR,Description=\"It looks like an STR\">",
    "##FILTER=<ID=MISS,Description=\"Too many missings\">",
    "##FILTER=<ID=WARN,Description=\"Approved based on evidence, high missing alleles\">",
    "##INFO=<ID=SINGLETON,Number=A,Type=Integer,Description=\"Singleton status for each variant: (0)false "
    "(1)true\">",
    "##INFO=<ID=EVIDENCE,Number=A,Type=Integer,Description=\"Number of samples presenting this allele in "
    "homozygous state or balanced heterozygous above threshold\">",
    "##INFO=<ID=HOMOZYGOUS,Number=A,Type=Integer,Description=\"Number of homozygous for each allele\">",
    "##INFO=<ID=FREQ,Number=A,Type=Float,Description=\"Frequency for each variant\">",
    "##INFO=<ID=MISS,Number=1,Type=Float,Description=\"Missing frequency\">",
    "##INFO=<ID=REF,Number=A,Type=Integer,Description=\"Compatibility with the reference\">",
};

bool starts_with(std::string_view text, std::string_view prefix) {
    // substr clamps to the text's length, so a text shorter than the prefix simply compares
    // unequal.
    return text.substr(0, prefix.size()) == prefix;
}

// A read failure warns and marks the run failed, but the function returns normally and whatever
// was loaded stays in the table.
void load_reference() {
    screen_message(screen_size, 2, "Loading reference ...", 2, v_quiet);
    KnownVariants& table = known_variants();
    int skipped = 0;
    std::string error;
    if (!load_known_variants(v_reference, table, skipped, error)) {
        warnings.push_back("Could not read the reference: " + v_reference + " (" + error + ")");
        mark_run_failed();
    }
    // Skipped lines only add a warning; they do not fail the run.
    if (skipped > 0)
        warnings.push_back(std::to_string(skipped) + (skipped == 1 ? " reference line" : " reference lines") +
                           " skipped (too few columns or POS not a number)");
    screen_message(screen_size, 2, "Loading reference ... done", 1, v_quiet);
}

void print_summary_line(const char* label, int value) {
    std::string text = label;
    // resize pads the label to 48 columns so the values align; a longer label would be cut to 48.
    text.resize(48, ' ');
    screen_message(screen_size, 2, text + ": " + std::to_string(value), 1, v_quiet);
}

}  // namespace

KnownVariants& known_variants() {
    // Function-local static: created on first call and shared by load_reference and make_task.
    static KnownVariants table;
    return table;
}

int evidence_task(const EvidenceRecord& record) {
    EvidenceVerdict verdict;
    judge_variant(record, verdict);
    // Too few columns: nothing is stored and no counter changes; the pipeline receives the code
    // instead.
    if (verdict.too_few_columns) return batch::kTaskTooFewColumns;
    // The entry, keyed by POS then variant number, is built before the lock, so the locked section
    // only inserts and adds counts.
    batch::ResultMap::node_type entry =
        batch::result_entry({record.pos, record.variant_number}, std::move(verdict.line));
    const EvidenceCounts& counts = verdict.counts;
    // The lock covers the map insert and all six counter additions, which are plain ints shared by
    // every worker.
    const auto lock = batch::lock_results();
    batch::ResultMap& results = verdict.file == EvidenceFile::Main       ? vcf_data
                                : verdict.file == EvidenceFile::Rejected ? vcf_data_rejected
                                                                         : vcf_data_mono;
    batch::store_entry(results, std::move(entry));
    count_rejected += counts.rejected;
    count_missing += counts.missing;
    count_monomorfic += counts.monomorphic;
    count_singleton += counts.singleton;
    count_pass += counts.pass;
    count_warn += counts.warn;
    return batch::kTaskDone;
}

void check_variants() {
    int number_of_samples = 0;
    std::string column_header_text;  // held apart: written after the evidence header lines
    bool evidence_header_written = false;

    batch::BatchPlan plan;
    plan.title_word = "evidence";
    plan.flush_point = batch::FlushPoint::AfterCounting;
    plan.first_variant_number = 1;
    plan.input_must_open = true;
    // Three outputs in this order; write_header receives their files and writes the same header
    // into each.
    plan.outputs = {{v_output, &vcf_data},
                    {evidence_side_file(v_output, "rejected.vcf"), &vcf_data_rejected},
                    {evidence_side_file(v_output, "monomorphic.vcf"), &vcf_data_mono}};
    // The table is loaded only when a reference path was given; otherwise compatibility_text finds
    // nothing and no REF key is written.
    plan.prepare = [] {
        if (!v_reference.empty()) load_reference();
    };
    // Drops the column header and the input's ##INFO and ##FILTER lines, so the evidence header
    // takes their place.
    plan.keep_header_line = [](std::string_view line, bool column_header) {
        return !column_header && !starts_with(line, "##INFO") && !starts_with(line, "##FILTER");
    };
    plan.on_column_header = [&](const batch::ColumnHeader& header) {
        column_header_text.assign(header.line);
        // Samples are the columns after FORMAT, and a header with nothing after it adds none; the
        // total adds up across column headers and is copied into each record as its task is made.
        const size_t first_sample = static_cast<size_t>(header.format_index) + 1;
        if (header.columns.size() > first_sample)
            number_of_samples += static_cast<int>(header.columns.size() - first_sample);
    };
    // The evidence lines go out only on the first call, the held column header only when one was
    // seen since the previous call; both are reset after every file is written.
    plan.write_header = [&](const std::vector<std::string>& header_lines, const std::vector<OutputFile*>& files) {
        for (OutputFile* file : files) {
            for (const std::string& line : header_lines) file->write_line(line);
            if (!evidence_header_written)
                for (const char* line : kEvidenceHeader) file->write_line(line);
            if (!column_header_text.empty()) file->write_line(column_header_text);
        }
        evidence_header_written = true;
        column_header_text.clear();
    };
    std::vector<std::string_view> columns;
    plan.make_task = [&](batch::TaskRecord&& task) -> batch::Task {
        EvidenceRecord record;
        record.variant_number = task.variant_number;
        record.pos = task.pos;
        record.format_index = task.format_index;
        record.info_index = task.info_index;
        record.filter_index = task.filter_index;
        record.number_of_samples = number_of_samples;
        // Only CHROM through ALT are cut here; a line with fewer than five columns keeps str_flag
        // 0 and an empty compatibility, and judge_variant then reports too few columns.
        if (split_leading_fields(task.line, '\t', 5, columns) == 5) {
            record.str_flag = str_flag(columns[3], columns[4]);
            compatibility_text(known_variants(), task.pos, columns[3], columns[4], record.compatibility);
        }
        record.line = task.line;
        // The record, with its compatibility string, is moved into the task; its line stays a view
        // into the task's text.
        return [record = std::move(record)] { return evidence_task(record); };
    };

    // A failed pipeline marks the run failed and prints no summary.
    if (!batch::run_batch_pipeline(plan)) {
        mark_run_failed();
        return;
    }

    print_summary_line("Number of variants", count_total);
    print_summary_line("Variants annotated with PASS", count_pass);
    print_summary_line("Variants annotated with WARN", count_warn);
    // count_missing is set whenever the missing flag is, so this total also includes WARN variants
    // and those later written as STR or removed as monomorphic.
    print_summary_line("Variants annotated with MISS", count_missing);
    print_summary_line("Monomorphic for reference (removed)", count_monomorfic);
    print_summary_line("Number of Singletons", count_singleton);
    print_summary_line("Rejected variants (removed)", count_rejected);
}
