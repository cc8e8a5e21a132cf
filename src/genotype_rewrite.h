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

// read_call on the column of `line` that starts at `begin`; `column_end` is
// set to where the column ends (its closing tab, or the line's end).
bool read_call_from(std::string_view line, size_t begin, const FormatKeys& keys, Call& call, size_t& column_end);

// Leading-part number readings that never throw; false when unreadable.
bool read_int(std::string_view text, int& value);
bool read_float(std::string_view text, float& value);


// 100 x missing / (2 x samples x variants) in single precision, "%f";
// 0.000000 when there is no sample or no variant.
std::string missing_proportion_text(int missing, int samples, int variants);

// Appends the sample column with its genotype replaced by first/second.
void append_rewritten(std::string& out, const Call& call);

// The header's column names, and for each its place in byte order of the
// names (equal names share one): a task puts its change-log entries in name
// order by sorting small integers instead of names.
struct SampleNames {
    std::vector<std::string> names;
    std::vector<int> order;
    SampleNames(const std::vector<std::string>& header_columns);  // implicit: tests pass the column list
};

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
using VariantTask = int (*)(batch::TaskRecord record, const SampleNames& samples);

// Runs the batch pipeline: the output VCF v_output, its change log
// v_output + ".log", one task per variant. The caller prints its summary.
void run_command(const char* title_word, const CommandState& state, VariantTask task);

// The summary of either command; they word its first and fourth lines
// differently.
void print_summary(const std::string& missing_label, const std::string& proportion_label, int missing, int variants,
                   int samples);

// One changed call of a variant: its change-log line without the leading
// POS, at [begin, end) of the variant's scratch text.
struct Change {
    int order;
    size_t begin, end;
};

// The variant's change-log lines, "POS<tab>sample<tab>text\n", in byte order
// of the sample names; of two entries under one name the later one stays.
std::string change_log_text(int pos, std::vector<Change>& changes, const std::string& scratch);

// Judges every sample of the variant with `judge(call)`, which may set
// call.first and/or call.second to "." and returns true when it changed the
// call. Stores the line (rewritten where calls changed), the change-log
// lines and the count of alleles made missing. Returns the task result of
// the pipeline. Most samples stay as read, so the line is copied only in the
// stretches between changed samples.
template <class Judge>
int rewrite_variant(batch::TaskRecord& record, const SampleNames& samples, Judge judge, batch::ResultMap& results,
                    batch::ChangeLog& change_log, int& missing_count) {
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
    // The change-log entries, "sample<tab>column<tab>first/second\n" each,
    // gathered in one text per worker and put in name order at the end.
    thread_local std::string scratch;
    thread_local std::vector<Change> changes;
    scratch.clear();
    changes.clear();
    int missing = 0;
    size_t column_start = format_end + 1;
    const size_t named_columns = samples.names.size();
    Call call;  // set in full whenever a call is judged; not cleared per sample, which costs
    for (size_t j = static_cast<size_t>(record.format_index) + 1; column_start <= line.size(); ++j) {
        size_t column_end = 0;
        const bool judged = read_call_from(line, column_start, keys, call, column_end);
        const size_t this_start = column_start;
        column_start = column_end + 1;
        // A column beyond the header has no sample name to log it under: left as read.
        if (!judged || j >= named_columns || !judge(call)) continue;

        missing += is_dot(call.first) + is_dot(call.second);
        const size_t entry_begin = scratch.size();
        scratch += samples.names[j];
        scratch += '\t';
        scratch.append(call.column.data(), call.column.size());
        scratch += '\t';
        scratch.append(call.first.data(), call.first.size());
        scratch += '/';
        scratch.append(call.second.data(), call.second.size());
        scratch += '\n';
        changes.push_back({samples.order[j], entry_begin, scratch.size()});

        if (out.empty()) out.reserve(line.size() + 16);
        out.append(line.data() + copied, this_start - copied);
        append_rewritten(out, call);
        copied = column_end;
    }
    if (copied == 0) {
        out.assign(line.data(), line.size());
    } else {
        out.append(line.data() + copied, line.size() - copied);
    }
    batch::ResultMap::node_type log;
    const batch::ResultKey key = batch::result_key(record);
    if (!changes.empty()) log = batch::result_entry(key, change_log_text(record.pos, changes, scratch));
    batch::ResultMap::node_type line_entry = batch::result_entry(key, std::move(out));

    const auto lock = batch::lock_results();
    if (log) batch::store_entry(change_log, std::move(log));
    batch::store_entry(results, std::move(line_entry));
    missing_count += missing;
    return batch::kTaskDone;
}

}  // namespace genotype_rewrite
