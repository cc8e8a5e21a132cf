// hfilter: tests six INFO annotations against thresholds. A passing site
// keeps an earlier verdict (".", PASS becomes PASS); a failing one gets the
// codes of its failed tests in FILTER and is listed with them in a log next
// to the output.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/commands.h"
#include "commands/hfilter.h"
#include "io/output_file.h"
#include "io/line_reader.h"
#include "io/output_set.h"
#include "io/region_window.h"
#include "run/console.h"
#include "text/fields.h"
#include "text/numbers.h"

namespace {

// Appends the code of a failed test (",QD") when `value` fails the test of `key`.
void test_entry(std::string_view key, float value, const Settings& settings, std::string& failed) {
    // Strict comparisons: a value equal to a threshold passes, NaN passes all.
    if (key == "QD") {
        // QD and MQ fail only below their threshold: with v_qd at 2, a QD of 1.9 appends ",QD",
        // while a QD of exactly 2 passes.
        if (value < settings.v_qd) failed += ",QD";
    } else if (key == "FS") {
        if (value > settings.v_fs) failed += ",FS";
    } else if (key == "SOR") {
        if (value > settings.v_sor) failed += ",SOR";
    } else if (key == "MQ") {
        if (value < settings.v_mq) failed += ",MQ";
    } else if (key == "MQRankSum") {
        // The two rank-sum tests are ranges: a value fails outside [min, max], and both ends of
        // the range pass.
        if (value < settings.v_mqr_min || value > settings.v_mqr_max) failed += ",MQRankSum";
    } else if (key == "ReadPosRankSum") {
        if (value < settings.v_rprs_min || value > settings.v_rprs_max) failed += ",ReadPosRankSum";
    }
}

// Must name the same keys as test_entry, so that only those keys ever have their values parsed.
bool is_tested_key(std::string_view key) {
    return key == "QD" || key == "FS" || key == "SOR" || key == "MQ" || key == "MQRankSum" ||
           key == "ReadPosRankSum";
}

}  // namespace

// Walks the INFO column entry by entry at ';' and collects the failed tests in INFO order, each
// with a leading comma. For example, "QD=1.5;DP=9;FS=70" with v_qd at 2 and v_fs at 60 gives
// ",QD,FS". A key that appears twice is tested twice; filter_after_tests drops the repeated code.
void hard_filter_info(std::string_view info, const Settings& settings, std::string& failed) {
    // `failed` is a buffer reused across lines, so codes from the previous line must go.
    failed.clear();
    size_t start = 0;
    for (;;) {
        size_t end = info.find(';', start);
        // With no further ';', the entry runs to the end of the column.
        std::string_view entry = info.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        size_t equals = entry.find('=');
        // With no '=', the key is the whole entry, and the check below skips it; an empty entry
        // (empty INFO, ";;") is skipped the same way.
        std::string_view key = entry.substr(0, equals);
        // A key without "=" or with a value that is no number cannot be tested.
        if (equals != std::string_view::npos && is_tested_key(key)) {
            std::string_view value = entry.substr(equals + 1);
            // Only the text up to a second '=' is read: "QD=3=4" tests 3.
            value = value.substr(0, value.find('='));
            // A value read_float cannot read leaves the entry untested, so that site passes this
            // test.
            if (std::optional<float> number = read_float(value)) test_entry(key, *number, settings, failed);
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
}

// Each default shown is the threshold currently in the settings, so help reflects any value
// already given.
std::vector<HelpOption> hfilter_option_help(const Settings& settings) {
    return {
        {"QD", "QualByDepth threshold [default: " + format_float(settings.v_qd) + "]"},
        {"FS", "FisherStrand [default: " + format_float(settings.v_fs) + "]"},
        {"SOR", "StrandOddsRatio [default: " + format_float(settings.v_sor) + "]"},
        {"MQ", "RMSMappingQuality [default: " + format_float(settings.v_mq) + "]"},
        {"MQR_min", "MQRankSum/MappingQualityRankSumTest [default: " + format_float(settings.v_mqr_min) + "]"},
        {"MQR_max", "MQRankSum/MappingQualityRankSumTest [default: " + format_float(settings.v_mqr_max) + "]"},
        {"RPRS_min", "ReadPosRankSumTest [default: " + format_float(settings.v_rprs_min) + "]"},
        {"RPRS_max", "ReadPosRankSumTest [default: " + format_float(settings.v_rprs_max) + "]"},
    };
}

namespace {

std::vector<HelpOption> help_hard_filter(const Settings& settings) {
    return help_lines({
        {
            {"input", "the input VCF file [mandatory]"},
            {"output", "the VCF file to be created"},
            kLogHelp,
        },
        window_help(),
        hfilter_option_help(settings),
        {kQuietHelp, kNoVersionHelp},
    });
}

// The FILTER codes the tests can set, each with the rule it stands for.
std::vector<std::pair<std::string, std::string>> test_declarations(const Settings& settings) {
    // The wording follows the strict comparisons of test_entry: "below 2" means a value under 2,
    // and 2 itself passes.
    const auto below = [](float threshold) { return "below " + format_float(threshold); };
    const auto above = [](float threshold) { return "above " + format_float(threshold); };
    return {
        {"QD", "QD " + below(settings.v_qd)},
        {"FS", "FS " + above(settings.v_fs)},
        {"SOR", "SOR " + above(settings.v_sor)},
        {"MQ", "MQ " + below(settings.v_mq)},
        {"MQRankSum", "MQRankSum " + below(settings.v_mqr_min) + " or " + above(settings.v_mqr_max)},
        {"ReadPosRankSum", "ReadPosRankSum " + below(settings.v_rprs_min) + " or " + above(settings.v_rprs_max)},
    };
}

}  // namespace

// Builds the FILTER value a site gets. With no failed test, "." and PASS become PASS and any other
// value is kept: "LowQual" stays "LowQual". With failed tests, the codes are joined with ';' after
// the kept value: PASS with ",FS,QD" gives "FS;QD", and "LowQual;FS" with ",FS" stays
// "LowQual;FS".
void filter_after_tests(std::string_view filter, std::string_view failed, std::string& value) {
    value.clear();
    const bool unfiltered = filter == "." || filter == "PASS";
    if (failed.empty()) {
        value = unfiltered ? std::string_view("PASS") : filter;
        return;
    }
    // "." and PASS are not kept beside failure codes; they are replaced by the codes.
    if (!unfiltered) value = filter;
    auto holds = [&value](std::string_view code) {
        // The bound `<=` lets the last segment (after the final ';') be compared too.
        for (size_t start = 0; start <= value.size();) {
            const size_t end = std::min(value.find(';', start), value.size());
            if (std::string_view(value).substr(start, end - start) == code) return true;
            start = end + 1;
        }
        return false;
    };
    // Starting at 1 skips the leading comma; each code is then the text up to the next comma or
    // the end.
    for (size_t start = 1; start <= failed.size();) {  // failed: ",FS,QD"
        const size_t end = std::min(failed.find(',', start), failed.size());
        const std::string_view code = failed.substr(start, end - start);
        // A code already in the value, from the old FILTER or an earlier repeat in `failed`, is
        // not added again.
        if (!holds(code)) {
            if (!value.empty()) value += ';';
            value += code;
        }
        start = end + 1;
    }
}

namespace {

// Column positions of FILTER and INFO in effect after one column header line. The step keeps every
// one it made, and the unique_ptr objects do not move when the vector grows, so a line judged
// under an earlier header still sees its indexes.
struct HfilterHeader : engine::StepHeader {
    int filter_index = 0;
    int info_index = 0;
};

// Per-worker state. The counters, log and malformed count are merged by take and reset by clear.
// The other members are scratch buffers that the code filling them resets for each line.
struct HfilterPart : engine::StepPart {
    long long passing = 0;
    long long failing = 0;
    std::string log;  // the failing lines' log entries
    MalformedLines malformed;
    std::vector<std::string_view> columns;
    std::string failed;
    std::string value;
    std::string rewritten;
    void clear() override {
        passing = failing = 0;
        log.clear();
        malformed = MalformedLines();
    }
};

class HfilterStep : public CheckingStep {
public:
    HfilterStep(const Settings& settings, OutputFile& log)
        : settings_(settings), window_(settings.v_chr, settings.vstart, settings.vend), log_(log) {
        // The first header, with both indexes 0, is used for data lines seen before any column
        // header line.
        headers_.push_back(std::make_unique<HfilterHeader>());
    }

    void read_header(std::string_view line) override {
        if (classify_line(line) != LineKind::ColumnHeader) return;
        split_fields(line, '\t', columns_);
        auto next = std::make_unique<HfilterHeader>();
        // The previous header's index is passed to find_column_index along with the column name.
        next->filter_index = find_column_index(columns_, "FILTER", headers_.back()->filter_index);
        next->info_index = find_column_index(columns_, "INFO", headers_.back()->info_index);
        headers_.push_back(std::move(next));
    }
    const engine::StepHeader* header() const override { return headers_.back().get(); }

    std::unique_ptr<engine::StepPart> make_part() const override { return std::make_unique<HfilterPart>(); }

    // Judges one data line. It may point `line` at the part's `rewritten` buffer, so the text the
    // line then views belongs to the part.
    engine::Fate judge(std::string_view& line, const engine::StepHeader* header, engine::StepPart& part) const override {
        HfilterPart& mine = static_cast<HfilterPart&>(part);
        if (line.empty()) return engine::Fate::Skip;
        const HfilterHeader& columns = *static_cast<const HfilterHeader*>(header);
        // Sample columns are never looked at: cut only up to the site, FILTER and INFO.
        const size_t needed = std::max({size_t{5}, static_cast<size_t>(columns.filter_index) + 1,
                                        static_cast<size_t>(columns.info_index) + 1});
        split_leading_fields(line, '\t', needed, mine.columns);
        // The window is judged before the column count, so a short line outside the window is
        // skipped without being counted as malformed.
        const WindowVerdict verdict = window_.judge(mine.columns, mine.malformed);
        if (verdict == WindowVerdict::Skip) return engine::Fate::Skip;
        if (verdict == WindowVerdict::Stop) return engine::Fate::Stop;
        if (mine.columns.size() < needed) {
            mine.malformed.too_few_columns();
            return engine::Fate::Skip;
        }

        hard_filter_info(mine.columns[static_cast<size_t>(columns.info_index)], settings_, mine.failed);
        const std::string_view filter = mine.columns[static_cast<size_t>(columns.filter_index)];
        filter_after_tests(filter, mine.failed, mine.value);
        if (mine.failed.empty()) {
            ++mine.passing;
        } else {
            const std::string_view alt = mine.columns[4];
            // The log entry is the line through ALT, a tab, then the codes without the leading
            // comma, for example "chr1\t100\trs1\tA\tG\tQD,FS".
            mine.log.append(line.data(), static_cast<size_t>(alt.data() - line.data()) + alt.size());
            mine.log += '\t';
            mine.log.append(mine.failed, 1);
            mine.log += '\n';
            ++mine.failing;
        }
        // The line is spliced only when FILTER changes, so a kept value costs no copy.
        if (mine.value != filter) {
            const size_t filter_begin = static_cast<size_t>(filter.data() - line.data());
            mine.rewritten.assign(line.data(), filter_begin);
            mine.rewritten += mine.value;
            mine.rewritten.append(line.substr(filter_begin + filter.size()));
            line = mine.rewritten;
        }
        return engine::Fate::Pass;
    }

    // Every FILTER value the output can hold is declared once, before the
    // column header line.
    void write_header(std::string_view line, engine::LineSink& next) override {
        // Meta lines only record the FILTER IDs they declare; the first other line (the column
        // header) has the missing declarations written before it.
        if (classify_line(line) == LineKind::Meta) {
            if (const std::string_view id = declared_id(line, "FILTER"); !id.empty()) declared_.emplace_back(id);
        } else {
            auto undeclared = [this](const std::string& id) {
                return std::find(declared_.begin(), declared_.end(), id) == declared_.end();
            };
            // PASS is declared too, since passing sites can have their FILTER set to it.
            if (undeclared("PASS")) {
                next.line("##FILTER=<ID=PASS,Description=\"Passing filter\">");
                declared_.emplace_back("PASS");
            }
            for (const auto& [id, rule] : test_declarations(settings_)) {
                if (!undeclared(id)) continue;
                next.line("##FILTER=<ID=" + id + ",Description=\"" + rule + "\">");
                declared_.push_back(id);
            }
        }
        next.line(line);
    }

    // Parts are taken in order, so the log keeps input order, matching the output VCF.
    void take(engine::StepPart& part, engine::LineSink&) override {
        const HfilterPart& mine = static_cast<const HfilterPart&>(part);
        passing_ += mine.passing;
        failing_ += mine.failing;
        log_.write(mine.log);
        malformed_.add(mine.malformed);
    }

    // The passing lines and their share of the tested lines; 0 of 0 lines
    // passing reads as 0 %, not as nan.
    void print_summary(Console& console, int indent) const override {
        // The share uses only the lines that were tested, which excludes skipped and malformed
        // ones: 3 passing of 4 gives 75 %.
        const long long tested = passing_ + failing_;
        const float percentage =
            tested == 0 ? 0.0f : static_cast<float>(passing_) / static_cast<float>(tested) * 100.0f;
        console.say(indent, "Number of variants passing hard-filtering: " + std::to_string(passing_) + " (" +
                           format_float(percentage) + " %)");
    }
    const MalformedLines& malformed() const override { return malformed_; }

private:
    const Settings& settings_;
    RegionWindow window_;
    OutputFile& log_;
    std::vector<std::unique_ptr<const HfilterHeader>> headers_;
    std::vector<std::string_view> columns_;
    std::vector<std::string> declared_;  // FILTER IDs declared so far
    long long passing_ = 0;
    long long failing_ = 0;
    MalformedLines malformed_;
};

// The output VCF and the log of failed tests beside it.
std::vector<std::string> hfilter_outputs(const Settings& settings, const std::string& base) {
    // Order matters: file 0 is the VCF and file 1 the log, as check_hard_filter uses them. The
    // default log name is the base name + ".log".
    return {settings.v_output, settings.log_file.empty() ? base + ".log" : settings.log_file};
}

void check_hard_filter(const Settings& settings, Console& console, OutputSet& outputs) {
    console.start_pass("hfilter");
    // The step writes its log to output 1 while the engine writes the filtered lines to output 0.
    const std::unique_ptr<CheckingStep> step = make_hfilter_step(settings, outputs.file(1));
    const RegionWindow window(settings.v_chr, settings.vstart, settings.vend);
    LineReader reader(settings.v_input, settings.v_threads, &window);
    const engine::Outcome outcome = run_steps({step.get()}, &outputs.file(0), settings.provenance, reader,
                                              engine_options(settings, engine::Progress::None), console);
    report_unreadable_input(reader, settings.v_input, console);
    report_absent_chromosome(reader, settings.v_chr, outcome.chromosomes, settings.v_input, console);
    report_step(*step, console);
    // An input that gave no line at all leaves nothing behind.
    if (reader.unusable() || !outputs.commit()) return;
    console.say(2, "Loading and processing ... done");
    step->print_summary(console, 2);
    console.say(2, "Output file: " + settings.v_output);
}

}  // namespace

// Builds the step for callers outside this file, with the log file they pass.
std::unique_ptr<CheckingStep> make_hfilter_step(const Settings& settings, OutputFile& log) {
    return std::make_unique<HfilterStep>(settings, log);
}

// The default output name ends in ".hfilter.vcf"; QD= and the other thresholds are the options
// that fill the settings read by test_entry.
const Command hfilter_command = {
    "hfilter",
    "hard-filtering variants",
    CommandFamily::Checking,
    {ALLEQ_COMMON_OPTIONS, ALLEQ_WINDOW_OPTIONS, "log=", "QD=", "FS=", "SOR=", "MQ=", "RPRS_min=", "MQR_min=", "MQR_max=", "RPRS_max="},
    {{&Settings::v_input, kInputMissing}},
    ".hfilter.vcf",
    help_hard_filter,
    hfilter_outputs,
    check_hard_filter,
};
