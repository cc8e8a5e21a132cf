#include "commands/genotype_rewrite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/fields.h"
#include "text/genotype.h"
#include "text/numbers.h"

namespace genotype_rewrite {

namespace {

constexpr std::string_view kKeys[5] = {"GT", "AD", "DP", "GQ", "PL"};
enum { kGT, kAD, kDP, kGQ, kPL };

inline bool unusable(std::string_view value) { return value.empty() || is_dot(value); }

// A short text's bytes looked at in place (a library call costs more here).
inline bool contains(std::string_view text, char byte) {
    for (char c : text)
        if (c == byte) return true;
    return false;
}

// Where each key's value lies in the line: [from, to) offsets, so that the
// scan stores and the checks load plain integers (views stored in halves
// and loaded whole stall the processor).
struct ValueSpans {
    uint32_t from[5] = {0, 0, 0, 0, 0};
    uint32_t to[5] = {0, 0, 0, 0, 0};
    std::string_view value(const char* text, int key) const {
        return std::string_view(text + from[key], to[key] - from[key]);
    }
};

// The checks shared by both commands, on the values of one sample column
// (`column` holds it, its genotype ending at `genotype_end`).
CallReading judge_values(const char* text, std::string_view column, const ValueSpans& spans, size_t genotype_end,
                         bool dp_needed, Call& call) {
    const std::string_view gt = spans.value(text, kGT);
    const auto is_separator = [](char c) { return c == '/' || c == '|'; };
    if (gt.size() == 3 && is_separator(gt[1]) && !is_separator(gt[0]) && !is_separator(gt[2])) {
        // The usual call, "a/b" or "a|b": one byte each side.
        if (gt[0] == '.' || gt[2] == '.') return CallReading::Unusable;
        call.first = gt.substr(0, 1);
        call.second = gt.substr(2, 1);
    } else {
        if (gt.empty() || is_dot(gt)) return CallReading::Unusable;
        // Alleles: split on "/", or on "|" when "/" gives a single piece; the
        // first two pieces count.
        const Alleles alleles = split_alleles(gt, call_separator(gt));
        if (alleles.count < 2) return CallReading::SingleAllele;
        // More than two alleles, whichever separators part them ("0|1/1").
        if (std::count_if(gt.begin(), gt.end(), is_separator) > 1) return CallReading::ManyAlleles;
        if (is_dot(alleles.first) || is_dot(alleles.second)) return CallReading::Unusable;
        call.first = alleles.first;
        call.second = alleles.second;
    }
    const std::string_view ad = spans.value(text, kAD);
    const std::string_view dp = spans.value(text, kDP);
    const std::string_view pl = spans.value(text, kPL);
    if ((unusable(dp) && dp_needed) || unusable(pl) || unusable(ad) || unusable(spans.value(text, kGQ)))
        return CallReading::Unusable;
    if (!contains(ad, ',')) return CallReading::Unusable;
    call.column = column;
    call.genotype_end = genotype_end;
    call.ad = ad;
    call.dp = dp;
    call.pl = pl;
    return CallReading::Judged;
}

}  // namespace

bool find_keys(std::string_view format, FormatKeys& keys, bool dp_needed) {
    find_format_keys(format, kKeys, keys.position);
    keys.dp_needed = dp_needed;
    keys.last = 0;
    for (int k = 0; k < 5; ++k) {
        if (keys.position[k] < 0 && (k != kDP || dp_needed)) return false;
        if (keys.position[k] > keys.last) keys.last = keys.position[k];
    }
    keys.key_at.assign(static_cast<size_t>(keys.last) + 1, -1);
    for (int k = 0; k < 5; ++k)
        if (keys.position[k] >= 0) keys.key_at[keys.position[k]] = static_cast<signed char>(k);
    return true;
}

namespace {

// What read_call_from has found of one column so far.
struct ColumnScan {
    const char* text;
    const signed char* key_at;
    int last;
    ValueSpans& spans;
    size_t start;  // where the current subfield starts
    int index = 0;  // its place in the column
    size_t genotype_end = 0;

    // The subfield ending at `at` (a ':' or the column's end).
    void close(size_t at) {
        if (index == 0) genotype_end = at;
        if (index <= last && key_at[index] >= 0) {
            spans.from[key_at[index]] = static_cast<uint32_t>(start);
            spans.to[key_at[index]] = static_cast<uint32_t>(at);
        }
        ++index;
        start = at + 1;
    }
};

}  // namespace

CallReading read_call_from(std::string_view line, size_t begin, const FormatKeys& keys, Call& call,
                           size_t& column_end) {
    // The subfields up to the last key, then the column's end. A key beyond
    // the column's last subfield reads as empty.
    ValueSpans spans;
    const char* const text = line.data();
    const size_t size = line.size();
    ColumnScan scan{text, keys.key_at.data(), keys.last, spans, begin};
    size_t i = begin;
#if defined(__SSE2__)
    // 16 bytes at a time: a bit mask of the ':' and tabs, then its set bits.
    const __m128i colon = _mm_set1_epi8(':');
    const __m128i tab = _mm_set1_epi8('\t');
    for (; i + 16 <= size; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, colon), _mm_cmpeq_epi8(chunk, tab))));
        while (mask != 0) {
            const size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
            mask &= mask - 1;
            scan.close(at);
            if (text[at] == '\t') {
                column_end = at;
                return judge_values(text, std::string_view(text + begin, at - begin), spans,
                                    scan.genotype_end - begin, keys.dp_needed, call);
            }
        }
    }
#endif
    for (; i < size; ++i) {
        if (text[i] != ':' && text[i] != '\t') continue;
        scan.close(i);
        if (text[i] == '\t') {
            column_end = i;
            return judge_values(text, std::string_view(text + begin, i - begin), spans, scan.genotype_end - begin,
                                keys.dp_needed, call);
        }
    }
    scan.close(size);  // the line's end closes the last column
    column_end = size;
    return judge_values(text, std::string_view(text + begin, size - begin), spans, scan.genotype_end - begin,
                        keys.dp_needed, call);
}

CallReading read_call(std::string_view column, const FormatKeys& keys, Call& call) {
    size_t column_end = 0;
    return read_call_from(column, 0, keys, call, column_end);
}

std::string missing_proportion_text(long long missing, long long samples, long long variants) {
    const float denominator = static_cast<float>(samples) * static_cast<float>(variants) * 2.0f;
    if (denominator == 0.0f) return format_float(0.0);
    const float proportion = static_cast<float>(missing) / denominator * 100.0f;
    return format_float(proportion);
}

void append_rewritten(std::string& out, const Call& call) {
    out.append(call.first.data(), call.first.size());
    out += '/';
    out.append(call.second.data(), call.second.size());
    out.append(call.column.data() + call.genotype_end, call.column.size() - call.genotype_end);
}

SampleNames::SampleNames(const std::vector<std::string>& header_columns)
    : names(header_columns), order(header_columns.size(), 0) {
    std::vector<int> by_name(names.size());
    for (size_t i = 0; i < by_name.size(); ++i) by_name[i] = static_cast<int>(i);
    std::stable_sort(by_name.begin(), by_name.end(), [this](int a, int b) { return names[a] < names[b]; });
    int place = 0;
    for (size_t i = 0; i < by_name.size(); ++i) {
        if (i > 0 && names[by_name[i]] != names[by_name[i - 1]]) ++place;
        order[by_name[i]] = place;
    }
}

void change_log_text(int64_t pos, std::vector<Change>& changes, const std::string& scratch, std::string& text) {
    // Columns come in header order, which is usually name order already.
    const auto by_name = [](const Change& a, const Change& b) { return a.order < b.order; };
    if (!std::is_sorted(changes.begin(), changes.end(), by_name))
        std::stable_sort(changes.begin(), changes.end(), by_name);
    char digits[24];
    const int digit_count = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(pos));
    text.clear();
    text.reserve(scratch.size() + changes.size() * (static_cast<size_t>(digit_count) + 1));
    for (size_t i = 0; i < changes.size(); ++i) {
        // A name used twice in the header: the later entry replaces the earlier one.
        if (i + 1 < changes.size() && changes[i + 1].order == changes[i].order) continue;
        text.append(digits, static_cast<size_t>(digit_count));
        text += '\t';
        text.append(scratch, changes[i].begin, changes[i].end - changes[i].begin);
    }
}

void print_summary(const SummaryLabels& labels, long long missing, long long variants, int samples,
                   Console& console, int indent) {
    console.say(indent, std::string(labels.missing) + ": " + std::to_string(missing));
    console.say(indent, "Number of variants: " + std::to_string(variants));
    console.say(indent, "Number of samples: " + std::to_string(samples));
    console.say(indent,
                std::string(labels.proportion) + ": " + missing_proportion_text(missing, samples, variants) + " %");
}

std::vector<std::string> unjudged_notes(long long lacking_keys, long long single_allele, long long many_alleles,
                                        bool dp_needed) {
    std::vector<std::string> notes;
    if (lacking_keys > 0)
        notes.push_back(std::to_string(lacking_keys) + (lacking_keys == 1 ? " variant lacked" : " variants lacked") +
                        " a key needed for the check (" + (dp_needed ? "GT, AD, DP, GQ or PL" : "GT, AD, GQ or PL") +
                        ") and " + (lacking_keys == 1 ? "was" : "were") + " written unchanged");
    if (single_allele > 0)
        notes.push_back(std::to_string(single_allele) + (single_allele == 1 ? " single-allele call was left as it is"
                                                                             : " single-allele calls were left as they are"));
    if (many_alleles > 0)
        notes.push_back(std::to_string(many_alleles) + (many_alleles == 1
                                                            ? " call of more than two alleles was left as it is"
                                                            : " calls of more than two alleles were left as they are"));
    return notes;
}

std::vector<std::string> rewrite_outputs(const Settings& settings, const std::string& base) {
    return {settings.v_output, settings.log_file.empty() ? base + ".log" : settings.log_file};
}

}  // namespace genotype_rewrite
