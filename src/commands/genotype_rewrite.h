// What checkad and checkpl share: locating GT, AD, DP, GQ and PL, reading
// one sample column, rewriting a variant line whose calls lose alleles, and
// the run on the per-variant engine. A command supplies only its judgement
// of one call.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "commands/checking_step.h"
#include "io/line_reader.h"
#include "io/output_file.h"
#include "io/output_set.h"
#include "io/region_window.h"
#include "run/console.h"
#include "run/settings.h"
#include "text/fields.h"
#include "text/numbers.h"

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
// allele (not ".") or of more than two (polyploid), which is not judged
// either: the checks judge a pair of alleles.
enum class CallReading { Judged, Unusable, SingleAllele, ManyAlleles };

// Reads one sample column into `call`.
CallReading read_call(std::string_view column, const FormatKeys& keys, Call& call);

// read_call on the column of `line` that starts at `begin`; `column_end` is
// set to where the column ends (its closing tab, or the line's end).
CallReading read_call_from(std::string_view line, size_t begin, const FormatKeys& keys, Call& call,
                           size_t& column_end);

// 100 x missing / (2 x samples x variants) in single precision, "%f";
// 0.000000 when there is no sample or no variant.
std::string missing_proportion_text(long long missing, long long samples, long long variants);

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
// appended to `text`.
void change_log_text(int64_t pos, std::vector<Change>& changes, const std::string& scratch, std::string& text);

// What judging a variant needs of the column header line in force.
struct Header : engine::StepHeader {
    Header(SampleNames names, int format) : samples(std::move(names)), format_index(format) {}
    SampleNames samples;
    int format_index = 0;
};

// One variant's outcome.
struct Result {
    std::string_view line;   // the output line: the input's own, or `rewritten`
    std::string rewritten;
    std::string change_log;  // its change-log lines
    int missing = 0;         // alleles set to "."
    int changed = 0;         // calls that lost an allele
    bool written = false;    // false: too few columns
    bool too_few_columns = false;
    bool lacks_keys = false; // written as read: its FORMAT lacks a key the check needs
    int single_allele = 0;   // single-allele calls, left as they are
    int many_alleles = 0;    // calls of more than two alleles, left as they are
};

// Judges every sample of the variant with `judge_call(call)`, which may set
// call.first and/or call.second to "." and returns true when it changed the
// call (`judge_call.needs_dp()` tells whether a call without DP can be
// judged). Most samples stay as read, so the line is copied only when a call
// changed, and then only in the stretches between changed samples.
template <class JudgeCall>
void rewrite_variant(std::string_view line, int64_t pos, const Header& header, const JudgeCall& judge_call,
                     Result& result) {
    result.written = false;
    result.too_few_columns = false;
    result.lacks_keys = false;
    result.missing = 0;
    result.changed = 0;
    result.single_allele = 0;
    result.many_alleles = 0;
    result.change_log.clear();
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
    int many_alleles = 0;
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
            many_alleles += reading == CallReading::ManyAlleles;
            continue;
        }
        // A column beyond the header has no sample name to log it under: left as read.
        if (j >= named_columns || !judge_call(call)) continue;

        missing += is_dot(call.first) + is_dot(call.second);
        const size_t entry_begin = scratch.size();
        scratch += samples.names[j];
        scratch += '\t';
        // The last column of a Windows line end keeps its "\r" in the VCF,
        // not in the log's line.
        std::string_view column = call.column;
        if (!column.empty() && column.back() == '\r') column.remove_suffix(1);
        scratch.append(column.data(), column.size());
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
    if (!changes.empty()) change_log_text(pos, changes, scratch, result.change_log);
    result.missing = missing;
    result.changed = static_cast<int>(changes.size());
    result.single_allele = single_allele;
    result.many_alleles = many_alleles;
    result.written = true;
}

// checkad's or checkpl's step: the reading turn keeps the sample names of
// each column header line; each variant is rewritten by the thread that
// judges it, and its change-log lines go to `log` in input order.
struct RewritePart : engine::StepPart {
    Result result;
    std::string log;
    long long variants = 0;
    long long missing = 0;
    long long changed = 0;
    long long lacking_keys = 0;
    long long single_allele = 0;
    long long many_alleles = 0;
    MalformedLines malformed;
    std::vector<std::string_view> columns;
    void clear() override {
        log.clear();
        variants = missing = changed = lacking_keys = single_allele = many_alleles = 0;
        malformed = MalformedLines();
    }
};

// The labels of the summary lines that the two commands word differently.
struct SummaryLabels {
    const char* missing;
    const char* proportion;
};

// The summary lines of either command, but the output file.
void print_summary(const SummaryLabels& labels, long long missing, long long variants, int samples,
                   Console& console, int indent);


// The warnings for what either command left unjudged: variants whose FORMAT
// lacks a key the check needs (DP among them unless `dp_needed` is false),
// single-allele calls and calls of more than two alleles; none for counts of 0.
std::vector<std::string> unjudged_notes(long long lacking_keys, long long single_allele, long long many_alleles,
                                        bool dp_needed);

template <class JudgeCall>
class RewriteStep : public CheckingStep {
public:
    RewriteStep(const Settings& settings, JudgeCall judge_call, SummaryLabels labels, OutputFile& log)
        : window_(settings.v_chr, settings.vstart, settings.vend), judge_call_(judge_call), labels_(labels), log_(log) {
        headers_.push_back(std::make_unique<const Header>(SampleNames({}), 0));
    }

    void read_header(std::string_view line) override {
        if (classify_line(line) != LineKind::ColumnHeader) return;
        split_fields(line, '\t', columns_);
        format_index_ = find_column_index(columns_, "FORMAT", format_index_);
        // Variants already handed out keep the names they were read with.
        headers_.push_back(std::make_unique<const Header>(
            SampleNames(std::vector<std::string>(columns_.begin(), columns_.end())), format_index_));
    }
    const engine::StepHeader* header() const override { return headers_.back().get(); }

    std::unique_ptr<engine::StepPart> make_part() const override { return std::make_unique<RewritePart>(); }

    engine::Fate judge(std::string_view& line, const engine::StepHeader* header, engine::StepPart& part) const override {
        RewritePart& mine = static_cast<RewritePart&>(part);
        if (line.empty()) return engine::Fate::Skip;
        // Only CHROM and POS are cut for the window; the samples are walked in place.
        int64_t pos = 0;
        const engine::Fate place = place_in_window(line, window_, mine.columns, mine.malformed, pos);
        if (place != engine::Fate::Pass) return place;
        ++mine.variants;
        Result& result = mine.result;
        rewrite_variant(line, pos, *static_cast<const Header*>(header), judge_call_, result);
        if (result.too_few_columns) {
            mine.malformed.too_few_columns();
            return engine::Fate::Drop;
        }
        mine.log += result.change_log;
        mine.missing += result.missing;
        mine.changed += result.changed;
        mine.lacking_keys += result.lacks_keys;
        mine.single_allele += result.single_allele;
        mine.many_alleles += result.many_alleles;
        line = result.line;
        return engine::Fate::Pass;
    }

    void write_header(std::string_view line, engine::LineSink& next) override {
        if (classify_line(line) == LineKind::ColumnHeader) {
            split_fields(line, '\t', written_columns_);
            const int format = find_column_index(written_columns_, "FORMAT", written_format_index_);
            written_format_index_ = format;
            // A file without FORMAT (sites only) has no sample.
            samples_ = format < 0 ? 0 : static_cast<int>(written_columns_.size()) - format - 1;
        }
        next.line(line);
    }

    void take(engine::StepPart& part, engine::LineSink&) override {
        const RewritePart& mine = static_cast<const RewritePart&>(part);
        log_.write(mine.log);
        variants_ += mine.variants;
        missing_ += mine.missing;
        changed_ += mine.changed;
        lacking_keys_ += mine.lacking_keys;
        single_allele_ += mine.single_allele;
        many_alleles_ += mine.many_alleles;
        malformed_.add(mine.malformed);
    }

    void print_summary(Console& console, int indent) const override {
        genotype_rewrite::print_summary(labels_, missing_, variants_, samples_, console, indent);
    }
    const MalformedLines& malformed() const override { return malformed_; }
    StepFigures figures() const override {
        StepFigures figures;
        figures.masked_genotypes = changed_;
        return figures;
    }
    std::vector<std::string> notes() const override {
        return unjudged_notes(lacking_keys_, single_allele_, many_alleles_, judge_call_.needs_dp());
    }

private:
    RegionWindow window_;
    JudgeCall judge_call_;
    SummaryLabels labels_;
    OutputFile& log_;
    // As lines are read (the engine's reader) and as they are written (its
    // writer): the two run at the same time.
    std::vector<std::unique_ptr<const Header>> headers_;
    std::vector<std::string_view> columns_;
    int format_index_ = 0;
    std::vector<std::string_view> written_columns_;
    int written_format_index_ = -1;  // none yet
    int samples_ = 0;
    long long missing_ = 0;
    long long changed_ = 0;
    long long lacking_keys_ = 0;
    long long single_allele_ = 0;
    long long many_alleles_ = 0;
    long long variants_ = 0;
    MalformedLines malformed_;
};

// The outputs of either command: the output VCF and its change log.
std::vector<std::string> rewrite_outputs(const Settings& settings, const std::string& base);

// Runs the whole command: the pass over the input on the engine, then
// "done" and the summary.
template <class JudgeCall>
void run_command(const char* title_word, JudgeCall judge_call, const SummaryLabels& labels, const Settings& settings,
                 Console& console, OutputSet& outputs) {
    console.start_pass(title_word);
    RewriteStep<JudgeCall> step(settings, judge_call, labels, outputs.file(1));
    const RegionWindow window(settings.v_chr, settings.vstart, settings.vend);
    LineReader reader(settings.v_input, settings.v_threads, &window);
    const engine::Outcome outcome = run_steps({&step}, &outputs.file(0), settings.provenance, reader,
                                              engine_options(settings, engine::Progress::BeforeCounting), console);
    report_unreadable_input(reader, settings.v_input, console);
    report_absent_chromosome(reader, settings.v_chr, outcome.chromosomes, settings.v_input, console);
    report_step(step, console);
    // An input that gave no line at all leaves nothing behind.
    if (reader.unusable() || !outputs.commit()) return;
    console.say(2, "Loading and processing ... done");
    step.print_summary(console, 2);
    console.say(2, "Output file: " + settings.v_output);
}

}  // namespace genotype_rewrite
