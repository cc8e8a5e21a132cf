/*
 * Parsing and rewriting helpers for one sample column of a VCF line. find_keys locates the five
 * keys in a FORMAT text, and read_call uses those positions to pull one sample's values and to
 * reject calls that cannot be judged. append_rewritten writes the changed genotype back in front
 * of the column's remaining subfields. The number readers never throw.
 */
#include "genotype_rewrite.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "functions.h"
#include "text_numbers.h"

namespace genotype_rewrite {

namespace {

// The enum indexes both this table and the positions array, so the two must list the keys in the
// same order.
constexpr std::string_view kKeys[5] = {"GT", "AD", "DP", "GQ", "PL"};
enum { kGT, kAD, kDP, kGQ, kPL };

std::string_view field_at(const std::vector<std::string_view>& fields, int position) {
    return static_cast<size_t>(position) < fields.size() ? fields[position] : std::string_view();
}

bool unusable(std::string_view value) { return value.empty() || value == "."; }

}  // namespace

// Positions are reset to -1 so that an absent key is detected, a repeated key keeps its last
// index, and "GT:AD:DP" returns false.
bool find_keys(std::string_view format, int positions[5]) {
    for (int k = 0; k < 5; ++k) positions[k] = -1;
    int index = 0;
    size_t start = 0;
    for (;;) {
        size_t end = format.find(':', start);
        std::string_view key = format.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        for (int k = 0; k < 5; ++k)
            if (key == kKeys[k]) positions[k] = index;
        if (end == std::string_view::npos) break;
        start = end + 1;
        ++index;
    }
    for (int k = 0; k < 5; ++k)
        if (positions[k] < 0) return false;
    return true;
}

bool read_call(std::string_view column, const int positions[5], std::vector<std::string_view>& scratch, Call& call) {
    split_fields(column, ':', scratch);
    std::string_view gt = field_at(scratch, positions[kGT]);
    if (gt.empty() || gt == "./." || gt == ".") return false;
    call.ad = field_at(scratch, positions[kAD]);
    call.dp = field_at(scratch, positions[kDP]);
    call.pl = field_at(scratch, positions[kPL]);
    if (unusable(call.dp) || unusable(call.pl) || unusable(call.ad) || unusable(field_at(scratch, positions[kGQ])))
        return false;

    // Alleles: split on "/", or on "|" when "/" gives a single piece; the
    // first two pieces count.
    size_t cut = gt.find('/');
    // "0|1" is split at the bar into "0" and "1"; with "0/1/2" only "0" and "1" count.
    if (cut == std::string_view::npos) cut = gt.find('|');
    if (cut == std::string_view::npos) return false;
    const char separator = gt[cut];
    call.first = gt.substr(0, cut);
    std::string_view rest = gt.substr(cut + 1);
    call.second = rest.substr(0, rest.find(separator));
    if (is_missing(call.first) || is_missing(call.second)) return false;

    // AD must hold at least two values: "10,2" passes and "12" does not.
    if (call.ad.find(',') == std::string_view::npos) return false;
    call.column = column;
    return true;
}

bool read_int(std::string_view text, int& value) { return parse_int_prefix(text, value); }

bool read_float(std::string_view text, float& value) {
    char digits[64];
    // strtof needs a terminated text, so the view is copied first; texts of 64 bytes or more are
    // refused, and "3.5x" reads as 3.5.
    if (text.empty() || text.size() >= sizeof digits) return false;
    std::memcpy(digits, text.data(), text.size());
    digits[text.size()] = '\0';
    char* end = nullptr;
    value = std::strtof(digits, &end);
    return end != digits;
}

std::string missing_proportion_text(int missing, int samples, int variants) {
    // Each call counts two alleles, so 3 missing alleles over 10 samples and 5 variants give
    // 3.000000.
    const float denominator = static_cast<float>(samples) * static_cast<float>(variants) * 2.0f;
    if (denominator == 0.0f) return format_float(0.0);
    const float proportion = static_cast<float>(missing) / denominator * 100.0f;
    return format_float(proportion);
}

void append_rewritten(std::string& out, const Call& call) {
    out.append(call.first.data(), call.first.size());
    out += '/';
    out.append(call.second.data(), call.second.size());
    size_t colon = call.column.find(':');
    // Everything from the first colon on is kept as read, so "0|1:10,2" with second "." becomes
    // "0/.:10,2".
    if (colon != std::string_view::npos) out.append(call.column.data() + colon, call.column.size() - colon);
}

}  // namespace genotype_rewrite
