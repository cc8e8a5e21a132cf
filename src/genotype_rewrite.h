// What checkad and checkpl share: locating GT, AD, DP, GQ and PL, reading
// one sample column, and rewriting a variant line whose calls lose alleles.
// A command supplies only its judgement of one call.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pipeline.h"
#include "settings.h"
#include "vcf_reader.h"

namespace genotype_rewrite {

// One sample's values, and its two alleles (as written, e.g. "0" and "1").
struct Call {
    std::string_view column;
    std::string_view ad, dp, pl;
    std::string_view first, second;
    size_t genotype_end = 0;  // where the first subfield of the column ends
};

// Positions of GT, AD, DP, GQ and PL in the FORMAT column (the last
// occurrence counts), and the largest of them.
struct FormatKeys {
    int position[5];
    int last;
    std::vector<signed char> key_at;  // subfield index -> key (0..4), or -1
};

// False when any of the five keys is absent.
bool find_keys(std::string_view format, FormatKeys& keys);

// Reads one sample column: false when the call cannot be judged (missing or
// "." values, a single allele, a single AD value).
bool read_call(std::string_view column, const FormatKeys& keys, Call& call);

// Positions of every ':' and tab in line[from, end), followed by the line's
// size; `positions` only grows, the entries past the size are stale.
void find_separators(std::string_view line, size_t from, std::vector<size_t>& positions);

// read_call on the column of `line` that starts at `begin`; `stop` points to
// the first separator position at or after `begin` and is moved past the
// column's closing tab; `column_end` is set to where the column ends.
bool read_call_from(std::string_view line, size_t begin, const size_t*& stop, const FormatKeys& keys, Call& call,
                    size_t& column_end);

// Leading-part number readings that never throw; false when unreadable.
bool read_int(std::string_view text, int& value);
bool read_float(std::string_view text, float& value);

inline bool is_missing(std::string_view allele) { return allele.size() == 1 && allele[0] == '.'; }

// Byte-wise equality of two short texts, without a library call.
inline bool same_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// 100 x missing / (2 x samples x variants) in single precision, "%f";
// 0.000000 when there is no sample or no variant.
std::string missing_proportion_text(int missing, int samples, int variants);

// Appends the sample column with its genotype replaced by first/second.
void append_rewritten(std::string& out, const Call& call);

// The process-wide state of checkad or checkpl.
struct CommandState {
    batch::ResultMap* data;
    batch::ChangeLog* change_log;
    std::vector<std::string>* sample_list;
    int* number_of_variants;
    int* number_of_samples;
};

// The task of one variant, judged against the header columns current when it
// was queued.
using VariantTask = int (*)(batch::TaskRecord record, const std::vector<std::string>& sample_names);

// Runs the batch pipeline: the output VCF v_output, its change log
// v_output + ".log", one task per variant. The caller prints its summary.
void run_command(const char* title_word, const CommandState& state, VariantTask task);

// Judges every sample of the variant with `judge(call)`, which may set
// call.first and/or call.second to "." and returns true when it changed the
// call. Stores the line (rewritten where calls changed), the change-log
// entries and the count of alleles made missing. Returns the task result of
// the pipeline. Most samples stay as read, so the line is copied only in the
// stretches between changed samples.
template <class Judge>
int rewrite_variant(batch::TaskRecord& record, const std::vector<std::string>& sample_names, Judge judge,
                    batch::ResultMap& results, batch::ChangeLog& change_log, int& missing_count) {
    const std::string_view line = record.line;
    // Skip to the FORMAT column.
    size_t begin = 0;
    for (int i = 0; i < record.format_index; ++i) {
        size_t tab = line.find('\t', begin);
        if (tab == std::string_view::npos) return batch::kTaskTooFewColumns;
        begin = tab + 1;
    }
    if (record.format_index < 0) return batch::kTaskTooFewColumns;
    size_t format_end = line.find('\t', begin);
    if (format_end == std::string_view::npos) format_end = line.size();

    FormatKeys keys;
    if (!find_keys(line.substr(begin, format_end - begin), keys)) return batch::kTaskDone;

    std::string out;
    size_t copied = 0;  // line[0, copied) is already in `out`
    batch::ChangeEntries changes;
    int missing = 0;
    thread_local std::vector<size_t> separators;
    find_separators(line, format_end + 1, separators);
    const size_t* stop = separators.data();
    size_t column_start = format_end + 1;
    for (size_t j = static_cast<size_t>(record.format_index) + 1; column_start <= line.size(); ++j) {
        Call call;
        size_t column_end = 0;
        const bool judged = read_call_from(line, column_start, stop, keys, call, column_end);
        const size_t this_start = column_start;
        column_start = column_end + 1;
        // A column beyond the header has no sample name to log it under: left as read.
        if (!judged || j >= sample_names.size() || !judge(call)) continue;

        missing += is_missing(call.first) + is_missing(call.second);
        std::string text;
        text.reserve(call.column.size() + call.first.size() + call.second.size() + 2);
        text.append(call.column.data(), call.column.size());
        text += '\t';
        text.append(call.first.data(), call.first.size());
        text += '/';
        text.append(call.second.data(), call.second.size());
        changes.emplace_back(sample_names[j], std::move(text));

        if (out.empty()) out.reserve(line.size() + 16);
        out.append(line.data() + copied, this_start - copied);
        append_rewritten(out, call);
        copied = column_end;
    }
    if (copied == 0) {
        out = std::move(record.line);
    } else {
        out.append(line.data() + copied, line.size() - copied);
    }
    batch::sort_changes(changes);

    std::lock_guard<std::mutex> lock(mtx);
    if (!changes.empty()) change_log[batch::result_key(record)] = std::move(changes);
    results[batch::result_key(record)] = std::move(out);
    missing_count += missing;
    return batch::kTaskDone;
}

}  // namespace genotype_rewrite
