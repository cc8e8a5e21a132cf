// statistics: counts homozygous, heterozygous and missing genotypes per
// variant and per sample on the per-variant engine, and writes them as a
// plain-text report once every variant is counted. With report= the same
// walk over the sample columns feeds the cohort report (src/report): each
// stretch of lines adds its sites to a Partial in its worker, and the
// Partials are merged in input order.

#include "commands/statistics.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "commands/commands.h"
#include "commands/checking_step.h"
#include "commands/genotype_table.h"
#include "io/line_reader.h"
#include "io/output_set.h"
#include "io/region_window.h"
#include "report/report.h"
#include "run/console.h"
#include "text/fields.h"
#include "text/genotype.h"
#include "text/numbers.h"
#include "text/sample_columns.h"

GenotypeTally classify_genotype(std::string_view gt) {
    GenotypeTally tally;
    if (gt.empty() || is_dot(gt)) {
        tally.missing = 2;
        tally.double_missing = 1;
        return tally;
    }
    const Alleles alleles = split_alleles(gt, call_separator(gt));
    const std::string_view a1 = alleles.first;
    const std::string_view a2 = alleles.count == 1 ? alleles.first : alleles.second;  // haploid: the one allele twice
    const bool missing1 = is_dot(a1);
    const bool missing2 = is_dot(a2);
    const bool same = same_text(a1, a2);
    if (same && !missing1) tally.homozygous = 1;
    if (!same && !missing1 && !missing2) tally.heterozygous = 1;
    if (missing1 && missing2) tally.double_missing = 1;
    tally.missing = static_cast<int>(missing1) + static_cast<int>(missing2);
    return tally;
}

namespace {

// A line without the "\r" of a Windows line end; the line passed on keeps it.
std::string_view without_carriage_return(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// A genotype falls in one of four classes; a variant's result keeps one
// byte per sample column, and the writing turn counts the classes per column.
enum GenotypeClass : uint8_t { kHomozygous, kHeterozygous, kOneMissing, kBothMissing, kClasses };

GenotypeClass class_of(const GenotypeTally& tally) {
    if (tally.homozygous) return kHomozygous;
    if (tally.heterozygous) return kHeterozygous;
    return tally.double_missing ? kBothMissing : kOneMissing;
}

GenotypeTally tally_of(const std::array<int, kClasses>& counts) {
    GenotypeTally tally;
    tally.homozygous = counts[kHomozygous];
    tally.heterozygous = counts[kHeterozygous];
    tally.missing = counts[kOneMissing] + 2 * counts[kBothMissing];
    tally.double_missing = counts[kBothMissing];
    return tally;
}

// The header columns in force and where FORMAT is among them; with a
// report, the report's layout of them.
struct StatisticsHeader : engine::StepHeader {
    bool read = false;  // a column header line has been read
    std::vector<std::string> columns;
    int format_index = -1;  // none: a file without FORMAT has no sample column
    std::shared_ptr<const report::Layout> layout;

    // The sample columns the header names. A later header without FORMAT
    // keeps the earlier FORMAT index, which may then lie past its last
    // column: no sample column is named.
    size_t samples_named() const {
        if (format_index < 0) return 0;
        const size_t first = static_cast<size_t>(format_index) + 1;
        return columns.size() > first ? columns.size() - first : 0;
    }
};

struct VariantCount {
    bool counted = false;  // false: too few columns
    GenotypeTally tally;
    std::vector<uint8_t> classes;  // per sample column named by the header
    report::Site site;             // with a report
};

// Counts one data line into `result`. Sample columns beyond the header's have
// no name and are not counted. With a report, the same walk reads each
// column's DP for it.
void count_variant(std::string_view line, const StatisticsHeader& header, VariantCount& result) {
    thread_local std::vector<std::string_view> fields;
    const size_t format_index = static_cast<size_t>(header.format_index);
    result.tally = GenotypeTally{};
    result.classes.clear();
    // The fixed columns up to FORMAT; the sample columns are walked below.
    split_leading_fields(line, '\t', format_index + 1, fields);
    result.counted = fields.size() > format_index;
    if (!result.counted) return;
    const std::string_view format = fields[format_index];
    // A line that ends at FORMAT has no sample column: skipped as one with
    // too few columns, not counted as a variant every sample left uncalled.
    if (header.samples_named() > 0 && format.data() + format.size() == line.data() + line.size()) {
        result.counted = false;
        return;
    }

    static constexpr std::string_view kKeys[2] = {"GT", "DP"};
    int key_at[2];
    find_format_keys(format, kKeys, key_at);
    const bool has_gt = key_at[0] >= 0;
    report::Site* const site = header.layout ? &result.site : nullptr;
    if (!has_gt && !site) return;  // no GT: a row of zeros

    const char* const end = line.data() + line.size();
    const char* const cursor = format.data() + format.size();
    const size_t gt_at = has_gt ? static_cast<size_t>(key_at[0]) : kNoSubfield;
    const size_t dp_at = site && key_at[1] >= 0 ? static_cast<size_t>(key_at[1]) : kNoSubfield;
    if (site) site->begin(*header.layout, fields);
    walk_sample_columns(cursor, end, header.samples_named(), gt_at, dp_at,
                        [&](size_t, std::string_view gt, std::string_view dp) {
                            // The usual call is read once for both counts: two
                            // digits, homozygous when they are the same.
                            if (report::Site::is_digit_call(gt)) {
                                const bool same = gt[0] == gt[2];
                                result.classes.push_back(same ? kHomozygous : kHeterozygous);
                                ++(same ? result.tally.homozygous : result.tally.heterozygous);
                                if (site)
                                    site->add_digit_call(static_cast<unsigned>(gt[0] - '0'),
                                                         static_cast<unsigned>(gt[2] - '0'), dp);
                                return;
                            }
                            // A column without a GT subfield gives an empty GT.
                            if (has_gt) {
                                const GenotypeTally genotype = classify_genotype(gt);
                                result.classes.push_back(class_of(genotype));
                                result.tally.add(genotype);
                            }
                            // Without a GT key every call is missing for the report.
                            if (site) site->add_call(gt, dp);
                        });
    if (site) site->finish();
}

void append_tally(std::string& row, const GenotypeTally& tally) {
    for (int count : {tally.homozygous, tally.heterozygous, tally.missing, tally.double_missing}) {
        row += '\t';
        append_int(row, count);
    }
}

// What one stretch of lines adds: the rows of its variants, and the classes
// counted per column of the header it was read under.
struct StatisticsPart : engine::StepPart {
    bool any_line = false;
    const StatisticsHeader* header = nullptr;
    std::vector<std::array<int, kClasses>> column_counts;
    std::string rows;
    long long variants = 0;
    long long missing = 0;
    MalformedLines malformed;
    VariantCount count;
    std::vector<std::string_view> columns;
    std::optional<report::Partial> report;  // the report's sums of the stretch, with a report
    bool any_site = false;
    void clear() override {
        any_line = false;
        header = nullptr;
        column_counts.clear();
        rows.clear();
        variants = missing = 0;
        malformed = MalformedLines();
        any_site = false;
    }
};

// Counts every variant's genotypes, per variant and per sample; the rows go
// to `rows` as they come (they are written after the totals, and kept out of
// memory). It passes every line on as it is.
class StatisticsStep : public CheckingStep {
public:
    // With `cohort`, each counted variant is also added to the report.
    StatisticsStep(const Settings& settings, ScratchFile& rows, report::Cohort* cohort)
        : window_(settings.v_chr, settings.vstart, settings.vend), rows_(rows), cohort_(cohort) {
        headers_.push_back(std::make_unique<const StatisticsHeader>());
    }

    void read_header(std::string_view line) override {
        if (classify_line(line) != LineKind::ColumnHeader) return;
        split_fields(line, '\t', columns_);
        auto header = std::make_unique<StatisticsHeader>();
        header->read = true;
        header->columns.assign(columns_.begin(), columns_.end());
        header->format_index = find_column_index(columns_, "FORMAT", headers_.back()->format_index);
        // Counts go by sample name: columns that share one are one sample.
        std::set<std::string_view> named;
        for (size_t i = header->columns.size() - header->samples_named(); i < header->columns.size(); ++i)
            if (!named.insert(header->columns[i]).second &&
                std::find(repeated_names_.begin(), repeated_names_.end(), header->columns[i]) == repeated_names_.end())
                repeated_names_.push_back(header->columns[i]);
        if (cohort_ && header->format_index >= 0) {
            const std::vector<std::string> samples(
                header->columns.end() - static_cast<long>(header->samples_named()), header->columns.end());
            header->layout = cohort_->layout(samples, static_cast<size_t>(find_column_index(columns_, "ALT", 4)),
                                             static_cast<size_t>(find_column_index(columns_, "INFO", 7)),
                                             static_cast<size_t>(header->format_index));
        }
        headers_.push_back(std::move(header));
    }
    const engine::StepHeader* header() const override { return headers_.back().get(); }

    std::unique_ptr<engine::StepPart> make_part() const override { return std::make_unique<StatisticsPart>(); }

    engine::Fate judge(std::string_view& line, const engine::StepHeader* step_header,
                       engine::StepPart& part) const override {
        StatisticsPart& mine = static_cast<StatisticsPart&>(part);
        mine.any_line = true;
        if (line.empty()) return engine::Fate::Pass;
        const StatisticsHeader& header = *static_cast<const StatisticsHeader*>(step_header);
        if (!header.read) {  // no sample names to count under
            mine.malformed.before_header();
            return engine::Fate::Pass;
        }
        split_leading_fields(line, '\t', 2, mine.columns);
        const WindowVerdict verdict = window_.judge(mine.columns);
        if (verdict == WindowVerdict::Skip) return engine::Fate::Pass;
        if (verdict == WindowVerdict::Stop) return engine::Fate::Stop;
        int64_t pos = 0;
        if (verdict == WindowVerdict::BadPosition || (mine.columns.size() >= 2 && !read_int64(mine.columns[1], pos))) {
            mine.malformed.bad_position();
            return engine::Fate::Pass;
        }
        // Without FORMAT in the header, no line has sample columns.
        if (mine.columns.size() < 2 || header.format_index < 0) {
            mine.malformed.too_few_columns();
            return engine::Fate::Pass;
        }
        VariantCount& count = mine.count;
        // A Windows line end is no part of the last sample's call.
        count_variant(without_carriage_return(line), header, count);
        if (!count.counted) {
            mine.malformed.too_few_columns();
            return engine::Fate::Pass;
        }
        if (mine.header != &header) {
            mine.header = &header;
            mine.column_counts.assign(header.columns.size(), {});
        }
        const size_t first = static_cast<size_t>(header.format_index) + 1;
        for (size_t i = 0; i < count.classes.size(); ++i) ++mine.column_counts[first + i][count.classes[i]];
        if (header.layout) {
            // A stretch lies under one header: its sites share one Partial.
            if (!mine.any_site) {
                if (mine.report && mine.report->layout() == header.layout) mine.report->clear();
                else mine.report.emplace(header.layout);
                mine.any_site = true;
            }
            mine.report->add_site(count.site);
        }
        mine.missing += count.tally.missing;
        ++mine.variants;
        append_int(mine.rows, pos);
        append_tally(mine.rows, count.tally);
        mine.rows += '\n';
        return engine::Fate::Pass;
    }

    // The names of a column header line are entered when a line follows it.
    void write_header(std::string_view line, engine::LineSink& next) override {
        if (classify_line(line) == LineKind::ColumnHeader) {
            split_fields(without_carriage_return(line), '\t', written_columns_);
            pending_names_.assign(written_columns_.begin(), written_columns_.end());
            pending_format_index_ = find_column_index(written_columns_, "FORMAT", pending_format_index_);
            names_pending_ = true;
        }
        next.line(line);
    }

    void take(engine::StepPart& part, engine::LineSink&) override {
        StatisticsPart& mine = static_cast<StatisticsPart&>(part);
        if (mine.any_line && names_pending_ && pending_format_index_ >= 0) {
            total_samples_ = static_cast<int>(pending_names_.size()) - pending_format_index_ - 1;
            for (size_t j = static_cast<size_t>(pending_format_index_) + 1; j < pending_names_.size(); ++j)
                sample_list_[pending_names_[j]] = 1;
            names_pending_ = false;
        }
        rows_.write(mine.rows);
        total_missing_ += mine.missing;
        variants_ += mine.variants;
        malformed_.add(mine.malformed);
        if (cohort_ && mine.any_site) cohort_->merge(*mine.report);
        if (!mine.header) return;
        // Counts so far belong to the names of the header they were made under.
        if (mine.header != counting_header_) fold_columns(mine.header);
        for (size_t j = 0; j < mine.column_counts.size(); ++j)
            for (int c = 0; c < kClasses; ++c) column_counts_[j][c] += mine.column_counts[j][c];
    }

    // Moves the per-column counts to the sample names of their header.
    void fold_columns(const StatisticsHeader* next = nullptr) {
        if (counting_header_) {
            const std::vector<std::string>& names = counting_header_->columns;
            for (size_t j = static_cast<size_t>(counting_header_->format_index) + 1;
                 j < column_counts_.size() && j < names.size(); ++j)
                sample_tallies_[names[j]].add(tally_of(column_counts_[j]));
        }
        counting_header_ = next;
        column_counts_.assign(next ? next->columns.size() : 0, {});
    }

    void write_report(const Settings& settings, OutputFile& report) {
        fold_columns();
        report.write_line(std::string(Program_name) + "::statistics");
        report.write_line("General info");
        if (!settings.vstart.empty()) report.write_line("Starting point: " + settings.vstart);
        if (!settings.vend.empty()) report.write_line("Ending point: " + settings.vend);
        report.write_line("Number of samples: " + std::to_string(total_samples_));
        report.write_line("Number of variants: " + std::to_string(variants_));
        report.write_line("Number of missing alleles: " + std::to_string(total_missing_));
        report.write_line("");
        report.write_line("Statistics per variant");
        report.write_line("Variant\tHomozygous\tHeterozygous\tmissings\tdouble-missings");
        rows_.copy_to(report);
        report.write_line("");
        std::string row;
        report.write_line("Statistics per sample");
        report.write_line("Sample\tHomozygous\tHeterozygous\tmissings\tdouble-missings");
        for (const auto& entry : sample_list_) {
            const auto found = sample_tallies_.find(entry.first);
            const GenotypeTally tally = found == sample_tallies_.end() ? GenotypeTally{} : found->second;
            row = entry.first;
            append_tally(row, tally);
            if (tally.heterozygous == 0) row += "\twarning:monomorphic";
            report.write_line(row);
        }
    }

    // The figures the report opens with (statistics itself shows none: its
    // report is the summary).
    void print_summary(Console& console, int indent) const override {
        console.say(indent, "Number of samples: " + std::to_string(total_samples_));
        console.say(indent, "Number of variants: " + std::to_string(variants_));
        console.say(indent, "Number of missing alleles: " + std::to_string(total_missing_));
    }
    const MalformedLines& malformed() const override { return malformed_; }
    std::vector<std::string> notes() const override {
        if (repeated_names_.empty()) return {};
        std::string names;
        for (size_t i = 0; i < repeated_names_.size() && i < 5; ++i) names += (i ? ", " : "") + repeated_names_[i];
        if (repeated_names_.size() > 5) names += ", ...";
        return {std::to_string(repeated_names_.size()) +
                (repeated_names_.size() == 1 ? " sample name is given to more than one column"
                                             : " sample names are given to more than one column") +
                ", whose calls are counted as one sample's: " + names};
    }

private:
    RegionWindow window_;
    // As lines are read (the engine's reader); below, as they are written
    // (its writer): the two run at the same time.
    std::vector<std::unique_ptr<const StatisticsHeader>> headers_;
    std::vector<std::string_view> columns_;
    std::vector<std::string_view> written_columns_;
    std::vector<std::string> pending_names_;  // of the last column header line written
    int pending_format_index_ = -1;
    bool names_pending_ = false;
    int total_samples_ = 0;
    std::map<std::string, int> sample_list_;  // sample names, in byte order
    const StatisticsHeader* counting_header_ = nullptr;
    std::vector<std::array<int, kClasses>> column_counts_;  // per header column
    std::map<std::string, GenotypeTally> sample_tallies_;    // per sample name
    long long total_missing_ = 0;
    long long variants_ = 0;
    ScratchFile& rows_;  // one row per counted variant, in input order
    MalformedLines malformed_;
    report::Cohort* cohort_;  // with a report
    std::vector<std::string> repeated_names_;  // the reading turn's, read after the run
};

std::vector<HelpOption> help_statistics(const Settings& settings) {
    return {
        {"input", "the input VCF file [mandatory]"},
        {"output", "the statistics file to be created"},
        {"threads", "number of additional threads (default: " + std::to_string(settings.v_threads) + ")"},
        kPopulationHelp,
        {"report", "HTML report of the cohort, with TSV tables beside it"},
        {"--quiet", "quiet mode"},
    };
}

// The text report, then with report= the page and its TSV files.
std::vector<std::string> statistics_outputs(const Settings& settings, const std::string&) {
    std::vector<std::string> files = {settings.v_output};
    if (report::wanted(settings.v_report))
        for (std::string& file : report::report_files(settings.v_report, !settings.v_pop.empty()))
            files.push_back(std::move(file));
    return files;
}

// The input could not be read: "error", the reason among the warnings, no report.
void report_error(const LineReader& reader, const Settings& settings, Console& console) {
    console.raw("error");
    report_unreadable_input(reader, settings.v_input, console);
}

void check_statistics(const Settings& settings, Console& console, OutputSet& outputs) {
    console.start_pass("statistics");

    const bool with_report = report::wanted(settings.v_report);
    // The population file feeds the report alone.
    if (!with_report && !settings.v_pop.empty())
        console.warn("pop=" + settings.v_pop + " is read only for a report (report=); ignored");
    PopulationTable populations;
    if (with_report && !settings.v_pop.empty()) {
        read_population_file(settings.v_pop, settings.v_threads, populations, console);
        if (populations.unreadable) return;
    }
    std::optional<report::Cohort> cohort;
    if (with_report) cohort.emplace(populations.populations);

    ScratchFile rows(settings.v_output, console);
    if (!rows.ok()) return;
    StatisticsStep step(settings, rows, cohort ? &*cohort : nullptr);
    // With chr= an indexed BGZF input is entered at the chromosome.
    const RegionWindow window(settings.v_chr, settings.vstart, settings.vend);
    LineReader reader(settings.v_input, settings.v_threads, &window);
    if (!reader.is_open()) {
        report_error(reader, settings, console);
        return;
    }
    engine::Options options = engine_options(settings, engine::Progress::None);
    // A stretch's report sums are merged once per sample column: stretches
    // of many lines keep that small beside the lines' own work.
    if (cohort) options.min_lines = 64;
    const engine::Outcome outcome = run_steps({&step}, nullptr, settings.provenance, reader, options, console);
    // An input that gave nothing writes nothing; one that broke off gives
    // the report of what was read, with its warning and a failed run.
    if (reader.unusable()) {
        report_error(reader, settings, console);
        report_step(step, console);
        return;
    }
    report_unreadable_input(reader, settings.v_input, console);
    report_absent_chromosome(reader, settings.v_chr, outcome.chromosomes, settings.v_input, console);
    report_step(step, console);
    // The population file against the samples met, as arlequin and genepop check it.
    if (cohort && !settings.v_pop.empty() && reader.column_header_seen())
        warn_population_match(populations, cohort->sample_names(), settings.v_input, console, true);
    if (const std::string left_out = cohort ? report::pairs_warning(*cohort) : ""; !left_out.empty())
        console.warn(left_out);

    console.say(2, "Loading and processing ... done");
    step.write_report(settings, outputs.file(0));
    if (cohort) {
        report::Summary summary;
        summary.input = settings.v_input;
        summary.command_line = {Program_name, "statistics"};
        summary.command_line.insert(summary.command_line.end(), settings.command_line.begin(),
                                    settings.command_line.end());
        std::vector<OutputFile*> files;
        for (size_t i = 1; i < outputs.size(); ++i) files.push_back(&outputs.file(i));
        report::write_report(*cohort, summary, files);
    }
    outputs.commit();
}

}  // namespace

std::unique_ptr<CheckingStep> make_statistics_step(const Settings& settings, ScratchFile& rows,
                                                   report::Cohort* cohort) {
    return std::make_unique<StatisticsStep>(settings, rows, cohort);
}

void write_statistics_report(CheckingStep& step, const Settings& settings, OutputFile& report) {
    static_cast<StatisticsStep&>(step).write_report(settings, report);
}

const Command statistics_command = {
    "statistics",
    "print some VCF statistics",
    CommandFamily::Checking,
    {ALLEQ_COMMON_OPTIONS, ALLEQ_WINDOW_OPTIONS, "pop=", "report="},
    {{&Settings::v_input, kInputMissing}, kPopulationInput},
    ".stat.txt",
    help_statistics,
    statistics_outputs,
    check_statistics,
};
