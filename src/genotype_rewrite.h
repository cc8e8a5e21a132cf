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
};

// Positions of the five keys in the FORMAT column (the last occurrence
// counts); false when any is absent.
bool find_keys(std::string_view format, int positions[5]);

// Reads one sample column: false when the call cannot be judged (missing or
// "." values, a single allele, a single AD value).
bool read_call(std::string_view column, const int positions[5], std::vector<std::string_view>& scratch, Call& call);

// Leading-part number readings that never throw; false when unreadable.
bool read_int(std::string_view text, int& value);
bool read_float(std::string_view text, float& value);

inline bool is_missing(std::string_view allele) { return allele == "."; }

// 100 x missing / (2 x samples x variants) in single precision, "%f";
// 0.000000 when there is no sample or no variant.
std::string missing_proportion_text(int missing, int samples, int variants);

// The sample column with its genotype replaced by first/second.
void append_rewritten(std::string& out, const Call& call);

// Judges every sample of the variant with `judge(call)`, which may set
// call.first and/or call.second to "." and returns true when it changed the
// call. Stores the rewritten line, the change-log entries and the count of
// alleles made missing. Returns the task result of the pipeline.
template <class Judge>
int rewrite_variant(const batch::TaskRecord& record, const std::vector<std::string>& sample_names, Judge judge,
                    batch::ResultMap& results, batch::ChangeLog& change_log, int& missing_count) {
    thread_local std::vector<std::string_view> columns;
    thread_local std::vector<std::string_view> scratch;
    split_fields(record.line, '\t', columns);
    const size_t format_index = static_cast<size_t>(record.format_index);
    if (record.format_index < 0 || columns.size() <= format_index) return batch::kTaskTooFewColumns;

    int positions[5];
    if (!find_keys(columns[format_index], positions)) return batch::kTaskDone;

    std::string out;
    out.reserve(record.line.size() + 8);
    std::vector<std::pair<std::string, std::string>> changes;  // sample name, change text
    int missing = 0;
    for (size_t j = 0; j < columns.size(); ++j) {
        if (j > 0) out += '\t';
        Call call;
        // A column beyond the header has no sample name to log it under: left as read.
        if (j <= format_index || j >= sample_names.size() || !read_call(columns[j], positions, scratch, call) ||
            !judge(call)) {
            out.append(columns[j].data(), columns[j].size());
            continue;
        }
        missing += is_missing(call.first) + is_missing(call.second);
        std::string text;
        text.reserve(call.column.size() + 8);
        text.append(call.column.data(), call.column.size());
        text += '\t';
        text.append(call.first.data(), call.first.size());
        text += '/';
        text.append(call.second.data(), call.second.size());
        changes.emplace_back(sample_names[j], std::move(text));
        append_rewritten(out, call);
    }

    std::lock_guard<std::mutex> lock(mtx);
    for (auto& change : changes)
        change_log[batch::change_key(record, std::move(change.first))] = std::move(change.second);
    results[batch::result_key(record)] = std::move(out);
    missing_count += missing;
    return batch::kTaskDone;
}

}  // namespace genotype_rewrite
