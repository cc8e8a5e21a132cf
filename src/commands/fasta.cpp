// fasta: complete haplotype sequences of every sample from a phased VCF and
// a reference sequence, for one window.

#include <string>
#include <vector>

#include "commands/commands.h"
#include "commands/haplotypes.h"
#include "io/line_reader.h"
#include "io/output_set.h"
#include "run/console.h"

namespace {

// The help groups the file options, then the window options, then quiet and the unphased option,
// whose line is built from the current settings.
std::vector<HelpOption> help_fasta(const Settings& settings) {
    return help_lines({
        {
            {"input", "the input VCF file [mandatory]"},
            {"reference", "a reference sequence in fasta format [madatory]"},
            {"output", "the fasta file to be created"},
        },
        window_help(),
        {kQuietHelp, haplo::unphased_help(settings)},
    });
}

// There is one output, the fasta file named by output=; the second argument is not used.
std::vector<std::string> fasta_outputs(const Settings& settings, const std::string&) { return {settings.v_output}; }

void check_fasta(const Settings& settings, Console& console, OutputSet& outputs) {
    console.title("fasta");
    const int64_t start_bound = haplo::window_bound(settings.vstart);
    const int64_t end_bound = haplo::window_bound(settings.vend);
    haplo::PositionScan scan;
    std::optional<ScratchFile> kept;
    std::string input = settings.v_input;
    // A bound of 0 leaves that side of the window open, and only the positions in the input can
    // close it, so the input is scanned here and read again by load; `kept` is handed to
    // readable_twice and lives until the end of the function, and an empty path from it ends the
    // run.
    if (start_bound == 0 || end_bound == 0) {
        input = haplo::readable_twice(settings.v_input, settings.v_output, kept, console);
        if (input.empty()) return;
        scan = haplo::scan_positions(input, settings.v_threads);
    }
    const haplo::Window window = haplo::resolve_window(start_bound, end_bound, scan);

    haplo::VariantTable table;
    std::vector<char> not_applied;
    // The variants are read only when check_haplotypes calls this; it also resets not_applied to
    // one 0 per variant, which write_haplotypes receives and warn_not_applied reports.
    auto load = [&]() -> const haplo::VariantTable& {
        MalformedLines malformed;
        LineReader reader(input, settings.v_threads);
        table = haplo::read_variants(reader, {haplo::LineFilter{settings.v_chr, start_bound, end_bound}}, malformed,
                                     settings.unphased == "homozygous");
        report_unreadable_input(reader, settings.v_input, console);
        malformed.report(console);
        not_applied.assign(table.variants.size(), 0);
        return table;
    };
    // An open window comes from the input: when that cannot be read, the
    // input is the fault, not the reference.
    if (scan.unusable) {
        // Loading here serves only its reports of an unreadable input and of malformed lines.
        load();
        return;
    }
    console.say(2, "Loading reference ...", Line::Open);
    // The reference is cut for this single window, so index 0 of usable and texts belongs to that
    // window.
    const haplo::ReferenceCut cut = haplo::cut_reference(settings.v_reference, settings.v_threads, {window});
    haplo::warn_unreadable_reference(cut, settings.v_reference, console);
    if (haplo::check_haplotypes(console, cut.usable[0], load, 0)) {
        console.say(2, "Creating fasta file ...", Line::Open);
        OutputFile& output = outputs.file(0);
        haplo::write_haplotypes(output, cut.texts[0], window.start, table, 0, not_applied);
        haplo::warn_unphased(table, console);
        if (outputs.commit()) console.say(2, "Creating fasta file ... done");
    }
    // This runs even when nothing was written; not_applied stays empty if load never ran.
    haplo::warn_not_applied(not_applied, console);
}

}  // namespace

const Command fasta_command = {
    "fasta",
    "create complete sequences from phased VCF",
    CommandFamily::Conversion,
    {ALLEQ_COMMON_OPTIONS, ALLEQ_WINDOW_OPTIONS, "reference=", "unphased="},
    {{&Settings::v_input, kInputMissing}, {&Settings::v_reference, haplo::kReferenceMissing}},
    ".fas",
    help_fasta,
    fasta_outputs,
    check_fasta,
};
