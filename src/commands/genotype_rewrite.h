// What checkad and checkpl share: locating GT, AD, DP, GQ and PL, reading
// one sample column, rewriting a variant line whose calls lose alleles, and
// the run on the per-variant engine. A command supplies only its judgement
// of one call.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/variant_engine.h"
#include "engine/variant_lines.h"
#include "io/line_reader.h"
#include "io/output_set.h"
#include "run/console.h"
#include "run/settings.h"
#include "text/fields.h"

namespace genotype_rewrite {

// One sample's values, and its two alleles (as written, e.g. "0" and "1").
struct Call {
    std::string_view column;
    std::string_view ad, dp, pl;
    std::string_view first, second;
    size_t genotype_end = 0;  // where the first subfield of the column ends
};

// Positions of GT, AD, DP, GQ and PL in the FORMAT column (the last
// occurrence counts; -1 for a DP that is not needed and absent), and the
// largest of them.
struct FormatKeys {
    int position[5];
    int last;
    std::vector<signed char> key_at;  // subfield index -> key (0..4), or -1
    bool dp_needed = true;
};

// False when any of the five keys is absent, DP excepted when it is not
// needed (checkad's depth=ad reads the depth from AD).
bool find_keys(std::string_view format, FormatKeys& keys, bool dp_needed = true);

// What reading one sample column found: a call to judge, one that cannot be
// judged (missing or "." values, a single AD value), or a call of a single
// allele (not "."), which is not judged either.
enum class CallReading { Judged, Unusable, SingleAllele };

// Reads one sample column into `call`.
CallReading read_call(std::string_view column, const FormatKeys& keys, Call& call);

// read_call on the column of `line` that starts at `begin`; `column_end` is
// set to where the column ends (its closing tab, or the line's end).
CallReading read_call_from(std::string_view line, size_t begin, const FormatKeys& keys, Call& call,
                           size_t& column_end);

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

// One changed call of a variant: its change-log line without the leading
// POS, at [begin, end) of the variant's scratch text.
struct Change {
    int order;
    size_t begin, end;
};

// The variant's change-log lines, "POS<tab>sample<tab>text\n", in byte order
// of the sample names (of two entries under one name the later one stays),
// into `text`.
void change_log_text(int pos, std::vector<Change>& changes, const std::string& scratch, std::string& text);

// What judging a variant needs of the column header line in force.
struct Header {
    SampleNames samples;
    int format_index = 0;
};

// One variant's outcome.
struct Result {
    std::string_view line;   // the output line: the input's own, or `rewritten`
    std::string rewritten;
    std::string change_log;  // its change-log lines
    int missing = 0;         // alleles set to "."
    bool written = false;    // false: too few columns
    bool too_few_columns = false;
    bool lacks_keys = false; // written as read: its FORMAT lacks a key the check needs
    int single_allele = 0;   // single-allele calls, left as they are
};

// Judges every sample of the variant with `judge_call(call)`, which may set
// call.first and/or call.second to "." and returns true when it changed the
// call (`judge_call.needs_dp()` tells whether a call without DP can be
// judged). Most samples stay as read, so the line is copied only when a call
// changed, and then only in the stretches between changed samples.
template <class JudgeCall>
void rewrite_variant(const engine::Variant<Header>& variant, const JudgeCall& judge_call, Result& result) {
    result.written = false;
    result.too_few_columns = false;
    result.lacks_keys = false;
    result.missing = 0;
    result.single_allele = 0;
    result.change_log.clear();
    const Header& header = *variant.header;
    const std::string_view line = variant.line;
    // Skip to the FORMAT column.
    size_t begin = 0;
    for (int i = 0; i < header.format_index; ++i) {
        const size_t tab = line.find('\t', begin);
        if (tab == std::string_view::npos) {
            result.too_few_columns = true;
            return;
        }
        begin = tab + 1;
    }
    size_t format_end = line.find('\t', begin);
    if (format_end == std::string_view::npos) format_end = line.size();

    thread_local FormatKeys keys;
    if (!find_keys(line.substr(begin, format_end - begin), keys, judge_call.needs_dp())) {
        result.line = line;
        result.written = true;
        result.lacks_keys = true;
        return;
    }

    std::string& out = result.rewritten;
    out.clear();
    size_t copied = 0;  // line[0, copied) is already in `out`
    // The change-log entries, "sample<tab>column<tab>first/second\n" each,
    // gathered in one text per worker and put in name order at the end.
    thread_local std::string scratch;
    thread_local std::vector<Change> changes;
    scratch.clear();
    changes.clear();
    int missing = 0;
    int single_allele = 0;
    size_t column_start = format_end + 1;
    const SampleNames& samples = header.samples;
    const size_t named_columns = samples.names.size();
    Call call;  // set in full whenever a call is judged; not cleared per sample, which costs
    for (size_t j = static_cast<size_t>(header.format_index) + 1; column_start <= line.size(); ++j) {
        size_t column_end = 0;
        const CallReading reading = read_call_from(line, column_start, keys, call, column_end);
        const size_t this_start = column_start;
        column_start = column_end + 1;
        if (reading != CallReading::Judged) {
            single_allele += reading == CallReading::SingleAllele;
            continue;
        }
        // A column beyond the header has no sample name to log it under: left as read.
        if (j >= named_columns || !judge_call(call)) continue;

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

        out.append(line.data() + copied, this_start - copied);
        append_rewritten(out, call);
        copied = column_end;
    }
    if (copied == 0) {
        result.line = line;
    } else {
        out.append(line.data() + copied, line.size() - copied);
        result.line = out;
    }
    if (!changes.empty()) change_log_text(variant.pos, changes, scratch, result.change_log);
    result.missing = missing;
    result.single_allele = single_allele;
    result.written = true;
}

// checkad or checkpl on the engine: the main thread keeps the header lines
// and the sample names of each column header; the results go to the output
// VCF and the change log in input order.
template <class JudgeCall>
class RewriteCommand {
public:
    using Header = genotype_rewrite::Header;
    using Result = genotype_rewrite::Result;

    RewriteCommand(const Settings& settings, JudgeCall judge_call, OutputFile& vcf, OutputFile& log)
        : lines_(settings), judge_call_(judge_call), vcf_(vcf), log_(log) {
        headers_.push_back(std::make_unique<const Header>(Header{SampleNames({}), 0}));
    }

    engine::Admission<Header> admit(std::string_view line) {
        int pos = 0;
        switch (lines_.read(line, pos)) {
            case engine::VariantLines::Kind::ColumnHeader: {
                const std::vector<std::string_view>& columns = lines_.columns();
                samples_ = static_cast<int>(columns.size()) - lines_.format_index() - 1;
                // Variants already queued keep the names they were queued with.
                headers_.push_back(std::make_unique<const Header>(
                    Header{SampleNames(std::vector<std::string>(columns.begin(), columns.end())),
                           lines_.format_index()}));
                return engine::Admission<Header>::skip();
            }
            case engine::VariantLines::Kind::Stop:
                return engine::Admission<Header>::stop();
            case engine::VariantLines::Kind::Variant:
                return engine::Admission<Header>::queue(pos, headers_.back().get());
            default:
                return engine::Admission<Header>::skip();
        }
    }

    void judge(const engine::Variant<Header>& variant, Result& result) const {
        rewrite_variant(variant, judge_call_, result);
    }

    void close_batch() { lines_.close_batch(); }

    void before_results() {
        for (const std::string& line : lines_.written_batch_header()) vcf_.write_line(line);
    }

    void take(Result& result) {
        if (result.too_few_columns) lines_.malformed().too_few_columns();
        if (!result.written) return;
        vcf_.write_line(result.line);
        log_.write(result.change_log);
        missing_ += result.missing;
        lacking_keys_ += result.lacks_keys;
        single_allele_ += result.single_allele;
    }

    int missing() const { return missing_; }
    int lacking_keys() const { return lacking_keys_; }
    long single_allele() const { return single_allele_; }
    int samples() const { return samples_; }
    MalformedLines& malformed() { return lines_.malformed(); }
    const RegionWindow& window() const { return lines_.window(); }

private:
    engine::VariantLines lines_;
    JudgeCall judge_call_;
    OutputFile& vcf_;
    OutputFile& log_;
    std::vector<std::unique_ptr<const Header>> headers_;
    int missing_ = 0;
    int samples_ = 0;
    int lacking_keys_ = 0;
    long single_allele_ = 0;
};

// The labels of the summary lines that the two commands word differently.
struct SummaryLabels {
    const char* missing;
    const char* proportion;
};

// The outputs of either command: the output VCF and its change log.
std::vector<std::string> rewrite_outputs(const Settings& settings, const std::string& base);

// The warnings for what either command left unjudged: variants whose FORMAT
// lacks a key the check needs (DP among them unless `dp_needed` is false),
// and single-allele calls; nothing for counts of 0.
void warn_unjudged(int lacking_keys, long single_allele, bool dp_needed, Console& console);

// The summary lines of either command.
void print_summary(const SummaryLabels& labels, int missing, int variants, int samples, const Settings& settings,
                   Console& console);

// Runs the whole command: the pass over the input on the engine, then
// "done" and the summary.
template <class JudgeCall>
void run_command(const char* title_word, JudgeCall judge_call, const SummaryLabels& labels,
                 const Settings& settings, Console& console, OutputSet& outputs) {
    OutputFile& vcf = outputs.file(0);
    OutputFile& log = outputs.file(1);
    console.start_pass(title_word);

    RewriteCommand<JudgeCall> command(settings, judge_call, vcf, log);
    engine::Options options;
    options.buffer = settings.buffer;
    options.threads = settings.v_threads;
    LineReader reader(settings.v_input, settings.v_threads, &command.window());
    const engine::Outcome outcome = engine::run_variants(command, reader, options, console);
    report_unreadable_input(reader, settings.v_input, console);
    command.malformed().report(console);
    warn_unjudged(command.lacking_keys(), command.single_allele(), judge_call.needs_dp(), console);
    // An input that gave no line at all leaves nothing behind.
    if (reader.unusable() || !outputs.commit()) return;
    console.say(2, "Loading and processing ... done");
    print_summary(labels, command.missing(), outcome.variants, command.samples(), settings, console);
}

}  // namespace genotype_rewrite
