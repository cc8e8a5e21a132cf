// filter: keep the data lines whose FILTER column is one of the given tags.

#include "commands/filter.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "commands/commands.h"
#include "io/line_reader.h"
#include "io/output_set.h"
#include "io/region_window.h"
#include "run/console.h"
#include "text/fields.h"

namespace {

// The column index of FILTER under one column header line; the first header, made before any line
// is read, holds 0.
struct FilterHeader : engine::StepHeader {
    int filter_index = 0;
};

// A worker's share of the counts; columns is scratch space reused from line to line, so clear
// resets only the counts.
struct FilterPart : engine::StepPart {
    long long kept = 0;
    MalformedLines malformed;
    std::vector<std::string_view> columns;
    void clear() override {
        kept = 0;
        malformed = MalformedLines();
    }
};

class FilterStep : public CheckingStep {
public:
    // tags_ are views into tags_text_, the step's own copy of the tags, so they stay valid for as
    // long as the step does.
    FilterStep(const Settings& settings, const std::string& tags)
        : window_(settings.v_chr, settings.vstart, settings.vend), tags_text_(tags) {
        split_fields(tags_text_, ',', tags_);
        headers_.push_back(std::make_unique<FilterHeader>());
    }

    // Each column header line adds a new header and keeps the older ones, because lines already
    // judged under an earlier header still point at it; the previous FILTER index is handed to
    // find_column_index together with the new columns.
    void read_header(std::string_view line) override {
        if (classify_line(line) != LineKind::ColumnHeader) return;
        split_fields(line, '\t', columns_);
        auto next = std::make_unique<FilterHeader>();
        next->filter_index = find_column_index(columns_, "FILTER", headers_.back()->filter_index);
        headers_.push_back(std::move(next));
    }
    const engine::StepHeader* header() const override { return headers_.back().get(); }

    std::unique_ptr<engine::StepPart> make_part() const override { return std::make_unique<FilterPart>(); }

    engine::Fate judge(std::string_view& line, const engine::StepHeader* header, engine::StepPart& part) const override {
        FilterPart& mine = static_cast<FilterPart&>(part);
        if (line.empty()) return engine::Fate::Skip;
        const size_t filter_index = static_cast<size_t>(static_cast<const FilterHeader*>(header)->filter_index);
        // Only the leading columns matter here: CHROM, POS and FILTER.
        split_leading_fields(line, '\t', std::max<size_t>(filter_index, 1) + 1, mine.columns);
        const WindowVerdict verdict = window_.judge(mine.columns, mine.malformed);
        if (verdict == WindowVerdict::Skip) return engine::Fate::Skip;
        if (verdict == WindowVerdict::Stop) return engine::Fate::Stop;
        // A line that ends before FILTER counts as malformed and is skipped rather than dropped.
        if (mine.columns.size() <= filter_index) {
            mine.malformed.too_few_columns();
            return engine::Fate::Skip;
        }
        const std::string_view filter_value = mine.columns[filter_index];
        // Only whole values match: with tags PASS,LowQual a FILTER of PASS passes, but pass or
        // PASS;LowQual is dropped.
        for (std::string_view wanted : tags_) {
            if (filter_value == wanted) {
                ++mine.kept;
                return engine::Fate::Pass;
            }
        }
        return engine::Fate::Drop;
    }

    // Folds a worker's counts into the step's totals; this step hands nothing to the sink.
    void take(engine::StepPart& part, engine::LineSink&) override {
        const FilterPart& mine = static_cast<const FilterPart&>(part);
        kept_ += mine.kept;
        malformed_.add(mine.malformed);
    }

    void print_summary(Console& console, int indent) const override {
        console.say(indent, "Number of kept variants: " + std::to_string(kept_));
    }
    const MalformedLines& malformed() const override { return malformed_; }

private:
    RegionWindow window_;
    std::string tags_text_;
    std::vector<std::string_view> tags_;  // in tags_text_
    std::vector<std::unique_ptr<const FilterHeader>> headers_;
    std::vector<std::string_view> columns_;
    long long kept_ = 0;
    MalformedLines malformed_;
};

std::vector<HelpOption> help_filter(const Settings&) {
    return help_lines({
        {
            {"input", "the input VCF file [mandatory]"},
            {"output", "the VCF file to be created"},
            {"tag", "PASS (default: PASS)"},
        },
        window_help(),
        {kQuietHelp, kNoVersionHelp},
    });
}

std::vector<std::string> filter_outputs(const Settings& settings, const std::string&) { return {settings.v_output}; }

void check_filter(const Settings& settings, Console& console, OutputSet& outputs) {
    console.start_pass("filter");
    // The tags come from tag=; clean builds the same step with other tags through
    // make_filter_step.
    const std::unique_ptr<CheckingStep> step = make_filter_step(settings, settings.tag);
    const RegionWindow window(settings.v_chr, settings.vstart, settings.vend);
    // The reader gets the window as well, apart from the step's own copy that judges each line.
    LineReader reader(settings.v_input, settings.v_threads, &window);
    // The filter step is the only step, and it writes the kept lines to the first output file; no
    // progress is shown.
    const engine::Outcome outcome = run_steps({step.get()}, &outputs.file(0), settings.provenance, reader,
                                              engine_options(settings, engine::Progress::None), console);
    report_unreadable_input(reader, settings.v_input, console);
    report_absent_chromosome(reader, settings.v_chr, outcome.chromosomes, settings.v_input, console);
    report_step(*step, console);
    // An input that gave no line at all leaves nothing behind.
    if (reader.unusable() || !outputs.commit()) return;
    // The summary is shown only once the output has been committed.
    console.say(2, "Loading and processing ... done");
    step->print_summary(console, 2);
    console.say(2, "Output file: " + settings.v_output);
}

}  // namespace

std::unique_ptr<CheckingStep> make_filter_step(const Settings& settings, const std::string& tags) {
    return std::make_unique<FilterStep>(settings, tags);
}

const Command filter_command = {
    "filter",
    "keep only variants annotated with specific filter tags",
    CommandFamily::Checking,
    {ALLEQ_COMMON_OPTIONS, ALLEQ_WINDOW_OPTIONS, "tag="},
    {{&Settings::v_input, kInputMissing}},
    ".filter.vcf",
    help_filter,
    filter_outputs,
    check_filter,
};
