// statistics: counts homozygous, heterozygous and missing genotypes per
// variant and per sample on the per-variant engine, and writes them as a
// plain-text report once every variant is counted. With report= the same
// walk over the sample columns feeds the cohort report (src/report).

#include "commands/statistics.h"

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/commands.h"
#include "commands/genotype_table.h"
#include "engine/variant_engine.h"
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

// A genotype falls in one of four classes; a variant's result keeps one
// byte per sample column, and the main thread counts the classes per column.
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
struct StatisticsHeader {
    std::vector<std::string> columns;
    int format_index = 0;
    std::shared_ptr<const report::Layout> layout;

    // The sample columns the header names. A later header without FORMAT
    // keeps the earlier FORMAT index, which may then lie past its last
    // column: no sample column is named.
    size_t samples_named() const {
        const size_t first = static_cast<size_t>(format_index) + 1;
        return columns.size() > first ? columns.size() - first : 0;
    }
};

struct VariantCount {
    bool counted = false;  // false: too few columns
    int pos = 0;
    GenotypeTally tally;
    std::vector<uint8_t> classes;  // per sample column named by the header
    const StatisticsHeader* header = nullptr;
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

class StatisticsCommand {
public:
    using Header = StatisticsHeader;
    using Result = VariantCount;

    // The per-variant rows go to `rows` as they come: they are written
    // after the totals, and kept out of memory.
    // With `cohort`, each counted variant is also added to the report.
    StatisticsCommand(const Settings& settings, ScratchFile& rows, report::Cohort* cohort)
        : window_(settings.v_chr, settings.vstart, settings.vend), rows_(rows), cohort_(cohort) {
        headers_.push_back(std::make_unique<const Header>());
    }

    engine::Admission<Header> admit(std::string_view line) {
        const LineKind kind = classify_line(line);
        if (kind == LineKind::Meta) return engine::Admission<Header>::skip();
        if (kind == LineKind::ColumnHeader) {
            split_fields(line, '\t', columns_);
            Header header;
            header.columns.assign(columns_.begin(), columns_.end());
            header.format_index = find_column_index(columns_, "FORMAT", headers_.back()->format_index);
            if (cohort_) {
                const std::vector<std::string> samples(header.columns.end() - static_cast<long>(header.samples_named()),
                                                       header.columns.end());
                header.layout = cohort_->layout(samples, static_cast<size_t>(find_column_index(columns_, "ALT", 4)),
                                                static_cast<size_t>(find_column_index(columns_, "INFO", 7)),
                                                static_cast<size_t>(header.format_index));
            }
            headers_.push_back(std::make_unique<const Header>(std::move(header)));
            have_header_ = true;
            names_pending_ = true;
            return engine::Admission<Header>::skip();
        }
        // The header's names are entered at the next other line.
        if (names_pending_) {
            const Header& header = *headers_.back();
            total_samples_ = static_cast<int>(header.columns.size()) - header.format_index - 1;
            for (size_t j = static_cast<size_t>(header.format_index) + 1; j < header.columns.size(); ++j)
                sample_list_[header.columns[j]] = 1;
            names_pending_ = false;
        }
        if (kind == LineKind::Empty) return engine::Admission<Header>::skip();
        if (!have_header_) {  // no sample names to count under
            malformed_.before_header();
            return engine::Admission<Header>::skip();
        }
        split_leading_fields(line, '\t', 2, columns_);
        const WindowVerdict verdict = window_.judge(columns_);
        if (verdict == WindowVerdict::Skip) return engine::Admission<Header>::skip();
        if (verdict == WindowVerdict::Stop) return engine::Admission<Header>::stop();
        int pos = 0;
        if (verdict == WindowVerdict::BadPosition || (columns_.size() >= 2 && !read_int(columns_[1], pos))) {
            malformed_.bad_position();
            return engine::Admission<Header>::skip();
        }
        if (columns_.size() < 2) {
            malformed_.too_few_columns();
            return engine::Admission<Header>::skip();
        }
        return engine::Admission<Header>::queue(pos, headers_.back().get());
    }

    void judge(const engine::Variant<Header>& variant, Result& result) const {
        count_variant(variant.line, *variant.header, result);
        result.pos = variant.pos;
        result.header = variant.header;
    }

    void close_batch() {}
    void before_results() {}

    void take(Result& result) {
        if (!result.counted) {
            malformed_.too_few_columns();
            return;
        }
        // Counts so far belong to the names of the header they were made under.
        if (result.header != counting_header_) fold_columns(result.header);
        const size_t first = static_cast<size_t>(result.header->format_index) + 1;
        for (size_t i = 0; i < result.classes.size(); ++i) ++column_counts_[first + i][result.classes[i]];
        total_missing_ += result.tally.missing;
        ++variants_;
        if (cohort_) {
            // Today's engine hands results back one variant at a time: the
            // main thread adds each site to the Partial of its layout.
            if (!partial_ || partial_->layout() != result.header->layout) {
                if (partial_) cohort_->merge(*partial_);
                partial_.emplace(result.header->layout);
            }
            partial_->add_site(result.site);
        }
        row_.clear();
        append_int(row_, result.pos);
        append_tally(row_, result.tally);
        row_ += '\n';
        rows_.write(row_);
    }

    // The report's sites not yet merged go to the cohort.
    void finish_report() {
        if (cohort_ && partial_) cohort_->merge(*partial_);
        partial_.reset();
    }

    // Moves the per-column counts to the sample names of their header.
    void fold_columns(const Header* next = nullptr) {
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

    const RegionWindow& window() const { return window_; }
    MalformedLines& malformed() { return malformed_; }

private:
    static void append_tally(std::string& row, const GenotypeTally& tally) {
        for (int count : {tally.homozygous, tally.heterozygous, tally.missing, tally.double_missing}) {
            row += '\t';
            append_int(row, count);
        }
    }

    RegionWindow window_;
    MalformedLines malformed_;
    std::vector<std::string_view> columns_;
    std::vector<std::unique_ptr<const Header>> headers_;
    bool have_header_ = false;
    bool names_pending_ = true;
    int total_samples_ = 0;
    std::map<std::string, int> sample_list_;  // sample names, in byte order
    const Header* counting_header_ = nullptr;
    std::vector<std::array<int, kClasses>> column_counts_;  // per header column
    std::map<std::string, GenotypeTally> sample_tallies_;    // per sample name
    long long total_missing_ = 0;
    long long variants_ = 0;
    ScratchFile& rows_;  // one row per counted variant, in input order
    std::string row_;
    report::Cohort* cohort_;                 // with a report
    std::optional<report::Partial> partial_; // the sites of the current layout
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
    PopulationTable populations;
    if (with_report && !settings.v_pop.empty()) {
        read_population_file(settings.v_pop, settings.v_threads, populations, console);
        if (populations.unreadable) return;
    }
    std::optional<report::Cohort> cohort;
    if (with_report) cohort.emplace(populations.populations);

    ScratchFile rows(settings.v_output, console);
    if (!rows.ok()) return;
    StatisticsCommand command(settings, rows, cohort ? &*cohort : nullptr);
    // With chr= an indexed BGZF input is entered at the chromosome.
    LineReader reader(settings.v_input, settings.v_threads, &command.window());
    if (!reader.is_open()) {
        report_error(reader, settings, console);
        return;
    }
    engine::Options options;
    options.threads = settings.v_threads;
    options.flush_point = engine::FlushPoint::Never;
    engine::run_variants(command, reader, options, console);
    if (reader.failed()) {
        report_error(reader, settings, console);
        command.malformed().report(console);
        return;
    }
    command.malformed().report(console);
    command.fold_columns();
    command.finish_report();

    console.say(2, "Loading and processing ... done");
    OutputFile& report = outputs.file(0);
    command.write_report(settings, report);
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
