// clean: the cleaning chain in one pass. The input is read once; each line
// goes through the chosen steps (hfilter, filter for PASS, checkad, checkpl,
// evidence, filter, statistics) in chain order inside the worker that holds
// it, and every file holds what the chain of commands writes in its
// matching file.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/checkad.h"
#include "commands/checking_step.h"
#include "commands/checkpl.h"
#include "commands/commands.h"
#include "commands/evidence.h"
#include "commands/filter.h"
#include "commands/hfilter.h"
#include "commands/genotype_table.h"
#include "commands/statistics.h"
#include "io/output_set.h"
#include "io/region_window.h"
#include "report/report.h"
#include "run/console.h"
#include "text/fields.h"

namespace {

enum ChainStep { kHfilter, kPass, kCheckad, kCheckpl, kEvidence, kFilter, kStatistics, kStepCount };

// The step words, in chain order.
const char* const kStepWords[kStepCount] = {"hfilter", "pass", "checkad", "checkpl", "evidence", "filter", "statistics"};

// The steps named by steps=, in chain order; a warning and nothing when the
// list names an unknown step, names them out of order, or names none.
std::vector<ChainStep> chosen_steps(const std::string& list, Console* console) {
    const std::string in_order = std::string("; the steps, in chain order: ") + kChainSteps;
    auto refuse = [&](const std::string& why) {
        if (console) console->warn("steps=" + list + ": " + why + in_order);
        return std::vector<ChainStep>();
    };
    std::vector<std::string_view> words;
    split_fields(list, ',', words);
    std::vector<ChainStep> steps;
    for (std::string_view word : words) {
        int found = -1;
        for (int step = 0; step < kStepCount; ++step)
            if (word == kStepWords[step]) found = step;
        if (word.empty() && words.size() == 1) return refuse("no step named");
        if (found < 0) return refuse((word.empty() ? std::string("an empty name") : std::string(word)) + " is not a step");
        if (!steps.empty() && found <= steps.back())
            return refuse(std::string(word) + (found == steps.back() ? " is named twice" : " comes before " +
                                                                                          std::string(kStepWords[steps.back()])));
        steps.push_back(static_cast<ChainStep>(found));
    }
    return steps;
}

bool has(const std::vector<ChainStep>& steps, ChainStep step) {
    for (ChainStep chosen : steps)
        if (chosen == step) return true;
    return false;
}

bool check_clean(const Settings& settings, Console& console) { return !chosen_steps(settings.steps, &console).empty(); }

// What each file of the run is, in the order of the outputs list.
enum class FileRole { Vcf, Rejected, Monomorphic, Statistics, HfilterLog, CheckadLog, CheckplLog, Report };

struct PlannedFile {
    FileRole role;
    std::string path;
};

// The files are named after the output's stem: out.vcf (or out.vcf.gz,
// whose VCFs are all BGZF) gives out.rejected.vcf, out.stat.txt,
// out.hfilter.log, ...; any other name is a stem as a whole. A step that is
// not run writes no file; without a step that writes VCF there is none.
std::vector<PlannedFile> planned_files(const Settings& settings, const std::string& base) {
    const std::vector<ChainStep> steps = chosen_steps(settings.steps, nullptr);
    std::string stem = base;
    for (const char* ending : {".vcf", ".vcf.gz", ".vcf.bgz"}) {
        if (ends_with(base, ending)) {
            stem = base.substr(0, base.size() - std::char_traits<char>::length(ending));
            break;
        }
    }
    std::vector<PlannedFile> files;
    const bool writes_vcf = !steps.empty() && !(steps.size() == 1 && steps[0] == kStatistics);
    if (writes_vcf) files.push_back({FileRole::Vcf, settings.v_output});
    if (has(steps, kEvidence)) {
        files.push_back({FileRole::Rejected, evidence_side_file(base, "rejected")});
        files.push_back({FileRole::Monomorphic, evidence_side_file(base, "monomorphic")});
    }
    if (has(steps, kStatistics)) files.push_back({FileRole::Statistics, stem + ".stat.txt"});
    if (has(steps, kHfilter)) files.push_back({FileRole::HfilterLog, stem + ".hfilter.log"});
    if (has(steps, kCheckad)) files.push_back({FileRole::CheckadLog, stem + ".ad.log"});
    if (has(steps, kCheckpl)) files.push_back({FileRole::CheckplLog, stem + ".pl.log"});
    // The cohort report of the statistics step: <stem>.report.html unless
    // report= names another page, or none.
    const std::string page = settings.v_report.empty() ? stem + ".report.html" : settings.v_report;
    if (has(steps, kStatistics) && report::wanted(page))
        for (std::string& file : report::report_files(page, !settings.v_pop.empty()))
            files.push_back({FileRole::Report, std::move(file)});
    return files;
}

std::vector<std::string> clean_outputs(const Settings& settings, const std::string& base) {
    std::vector<std::string> paths;
    for (const PlannedFile& file : planned_files(settings, base)) paths.push_back(file.path);
    return paths;
}

// The tags a help line shows, cut at commas into lines that fit the console.
std::vector<HelpOption> tag_help(const Settings& settings) {
    std::vector<HelpOption> lines = {{"tag", "FILTER values to keep:"}};
    std::vector<std::string_view> tags;
    split_fields(settings.tag, ',', tags);
    std::string line;
    for (size_t i = 0; i < tags.size(); ++i) {
        const std::string piece = std::string(tags[i]) + (i + 1 < tags.size() ? "," : "");
        if (!line.empty() && line.size() + piece.size() > 60) {
            lines.push_back({"", line});
            line.clear();
        }
        line += piece;
    }
    lines.push_back({"", line});
    return lines;
}

// Every option, grouped by the step that reads it.
std::vector<HelpOption> help_clean(const Settings& settings) {
    auto step = [](const char* word, const char* what) { return HelpOption{"step", std::string(word) + ": " + what}; };
    const HelpOption gap = {"", ""};
    return help_lines({
        {
            {"input", "the input VCF file [mandatory]"},
            {"output", "the VCF file to be created; the other files are named after it"},
            {"steps", "the steps to run, in chain order (default: all of them):"},
            {"", kChainSteps},
        },
        window_help(),
        batch_help(settings),
        {kQuietHelp, kNoVersionHelp, gap, step("hfilter", "hard-filtering variants")},
        hfilter_option_help(settings),
        {step("pass", "keep what passed hfilter (filter tag=PASS)"),
         step("checkad", "missing alleles on unbalanced genotypes")},
        checkad_option_help(settings),
        {step("checkpl", "missing alleles on genotypes with low likelihood")},
        checkpl_option_help(settings),
        {step("evidence", "annotate variants with quality control parameters")},
        evidence_option_help(settings),
        {kInfoHelp},
        evidence_rule_help(settings),
        {step("filter", "keep the variants annotated with these tags")},
        tag_help(settings),
        {step("statistics", "print some VCF statistics"),
         {"report", "HTML report of the cohort, with TSV tables beside it"},
         {"", "(default: output stem + .report.html; none: no report)"},
         kPopulationHelp},
    });
}

// The files of the run, by role.
struct CleanFiles {
    std::string statistics_path;
    std::vector<OutputFile*> report;  // the page, then its TSV files
    OutputFile* vcf = nullptr;
    OutputFile* rejected = nullptr;
    OutputFile* monomorphic = nullptr;
    OutputFile* statistics = nullptr;
    OutputFile* hfilter_log = nullptr;
    OutputFile* checkad_log = nullptr;
    OutputFile* checkpl_log = nullptr;
};

CleanFiles files_of(const Settings& settings, OutputSet& outputs) {
    CleanFiles files;
    // The roles in the order of the outputs list (its names may have been
    // made from the default name, when the output is a stream).
    const std::vector<PlannedFile> planned = planned_files(settings, settings.v_output);
    for (size_t i = 0; i < planned.size(); ++i) {
        OutputFile* file = &outputs.file(i);
        switch (planned[i].role) {
            case FileRole::Vcf: files.vcf = file; break;
            case FileRole::Rejected: files.rejected = file; break;
            case FileRole::Monomorphic: files.monomorphic = file; break;
            case FileRole::Statistics:
                files.statistics = file;
                files.statistics_path = outputs.path(i);
                break;
            case FileRole::HfilterLog: files.hfilter_log = file; break;
            case FileRole::CheckadLog: files.checkad_log = file; break;
            case FileRole::CheckplLog: files.checkpl_log = file; break;
            case FileRole::Report: files.report.push_back(file); break;
        }
    }
    return files;
}

// What the report shows of the steps: the variants in and out of each, the
// genotypes checkad and checkpl masked, evidence's classes.
report::Funnel funnel_of(const std::vector<ChainStep>& chosen, const std::vector<CheckingStep*>& steps,
                         const std::vector<engine::StepChain::Flow>& flow) {
    report::Funnel funnel;
    for (size_t i = 0; i < steps.size(); ++i) {
        funnel.steps.push_back({kStepWords[chosen[i]], static_cast<uint64_t>(flow[i].in),
                                static_cast<uint64_t>(flow[i].out)});
        const StepFigures figures = steps[i]->figures();
        funnel.checkad_ran = funnel.checkad_ran || chosen[i] == kCheckad;
        funnel.checkpl_ran = funnel.checkpl_ran || chosen[i] == kCheckpl;
        funnel.evidence_ran = funnel.evidence_ran || chosen[i] == kEvidence;
        if (chosen[i] == kCheckad) funnel.masked_by_checkad = static_cast<uint64_t>(figures.masked_genotypes);
        if (chosen[i] == kCheckpl) funnel.masked_by_checkpl = static_cast<uint64_t>(figures.masked_genotypes);
        if (chosen[i] == kEvidence)
            funnel.evidence = {static_cast<uint64_t>(figures.pass),        static_cast<uint64_t>(figures.warn),
                               static_cast<uint64_t>(figures.miss),        static_cast<uint64_t>(figures.monomorphic),
                               static_cast<uint64_t>(figures.rejected),    static_cast<uint64_t>(figures.singletons)};
    }
    return funnel;
}

void check_clean_run(const Settings& settings, Console& console, OutputSet& outputs) {
    const std::vector<ChainStep> chosen = chosen_steps(settings.steps, nullptr);
    const CleanFiles files = files_of(settings, outputs);
    console.title("clean");
    KnownVariants known;
    const bool with_reference = has(chosen, kEvidence) && !settings.v_reference.empty();
    if (with_reference && !load_reference(settings, known, console, false)) return;
    console.say(2, "Loading and processing ...", Line::Open);

    std::unique_ptr<ScratchFile> rows;
    if (files.statistics) {
        rows = std::make_unique<ScratchFile>(files.statistics_path, console);
        if (!rows->ok()) return;
    }
    // Files for steps that steps= leaves out are named for nothing.
    if (!has(chosen, kStatistics) && report::wanted(settings.v_report))
        console.warn("report=" + settings.v_report + " is written by the statistics step, which steps= leaves out; ignored");
    if (!has(chosen, kEvidence) && !settings.v_reference.empty())
        console.warn("reference=" + settings.v_reference + " is read by the evidence step, which steps= leaves out; ignored");
    // The population file feeds the report alone.
    if (files.report.empty() && !settings.v_pop.empty())
        console.warn("pop=" + settings.v_pop + " is read only for a report (report=); ignored");
    PopulationTable populations;
    if (!files.report.empty() && !settings.v_pop.empty()) {
        read_population_file(settings.v_pop, settings.v_threads, populations, console);
        if (populations.unreadable) return;
    }
    std::optional<report::Cohort> cohort;
    if (!files.report.empty()) cohort.emplace(populations.populations);
    std::vector<std::unique_ptr<CheckingStep>> steps;
    for (ChainStep step : chosen) {
        switch (step) {
            case kHfilter: steps.push_back(make_hfilter_step(settings, *files.hfilter_log)); break;
            case kPass: steps.push_back(make_filter_step(settings, "PASS")); break;
            case kCheckad: steps.push_back(make_checkad_step(settings, *files.checkad_log)); break;
            case kCheckpl: steps.push_back(make_checkpl_step(settings, *files.checkpl_log)); break;
            case kEvidence:
                steps.push_back(make_evidence_step(settings, with_reference ? &known : nullptr, *files.rejected,
                                                   *files.monomorphic));
                break;
            case kFilter: steps.push_back(make_filter_step(settings, settings.tag)); break;
            case kStatistics: steps.push_back(make_statistics_step(settings, *rows, cohort ? &*cohort : nullptr)); break;
            case kStepCount: break;
        }
    }
    std::vector<CheckingStep*> list;
    for (const std::unique_ptr<CheckingStep>& step : steps) list.push_back(step.get());

    const RegionWindow window(settings.v_chr, settings.vstart, settings.vend);
    LineReader reader(settings.v_input, settings.v_threads, &window);
    std::vector<engine::StepChain::Flow> flow;
    engine::Options options = engine_options(settings, engine::Progress::BeforeCounting);
    // The report's sums are merged once per stretch and sample column (statistics does the same).
    if (cohort) options.min_lines = 64;
    const engine::Outcome outcome = run_steps(list, files.vcf, settings.provenance, reader, options, console, &flow);
    report_unreadable_input(reader, settings.v_input, console);
    report_absent_chromosome(reader, settings.v_chr, outcome.chromosomes, settings.v_input, console);
    // A line one step could not use goes no further: each is counted once.
    MalformedLines malformed;
    for (const CheckingStep* step : list) malformed.add(step->malformed());
    malformed.report(console);
    for (size_t i = 0; i < list.size(); ++i)
        for (const std::string& note : list[i]->notes()) console.warn(std::string(kStepWords[chosen[i]]) + ": " + note);
    if (cohort && !settings.v_pop.empty() && reader.column_header_seen())
        warn_population_match(populations, cohort->sample_names(), settings.v_input, console, true);
    if (const std::string left_out = cohort ? report::pairs_warning(*cohort) : ""; !left_out.empty())
        console.warn(left_out);
    // An input that gave no line at all leaves nothing behind.
    if (reader.unusable()) return;
    if (files.statistics) write_statistics_report(*list.back(), settings, *files.statistics);
    if (cohort) {
        const report::Funnel funnel = funnel_of(chosen, list, flow);
        report::Summary summary;
        summary.input = settings.v_input;
        summary.command_line = {Program_name, "clean"};
        summary.command_line.insert(summary.command_line.end(), settings.command_line.begin(),
                                    settings.command_line.end());
        summary.funnel = &funnel;
        report::write_report(*cohort, summary, files.report);
    }
    if (!outputs.commit()) return;

    console.say(2, "Loading and processing ... done");
    for (size_t i = 0; i < list.size(); ++i) {
        console.say(2, kStepWords[chosen[i]]);
        list[i]->print_summary(console, 4);
    }
    // steps=statistics alone writes no VCF.
    if (files.vcf) console.say(2, "Output file: " + settings.v_output);
}

}  // namespace

const Command clean_command = {
    "clean",
    "hard-filter, check, annotate and count variants in one pass",
    CommandFamily::Checking,
    {ALLEQ_COMMON_OPTIONS, ALLEQ_WINDOW_OPTIONS, "steps=", "buffer=", "QD=", "FS=", "SOR=", "MQ=", "RPRS_min=",
     "MQR_min=", "MQR_max=", "RPRS_max=", "alpha=", "delta=", "gl=", "reference=", "mincov=", "minprop=", "maxmiss=",
     "--info", "tag=", "depth=", "haploid=", "report=", "pop="},
    {{&Settings::v_input, kInputMissing}, {&Settings::v_reference, nullptr}, kPopulationInput},
    ".clean.vcf",
    help_clean,
    clean_outputs,
    check_clean_run,
    check_clean,
};
