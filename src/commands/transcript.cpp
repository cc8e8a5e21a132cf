// transcript: the haplotype sequences of every sample over the segments of a
// BED file, joined record by record into one FASTA file: each record holds
// its segments' sequences in the order of their starts.

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/commands.h"
#include "commands/haplotypes.h"
#include "io/line_reader.h"
#include "io/output_set.h"
#include "run/console.h"
#include "text/fields.h"
#include "text/numbers.h"

namespace {

// Whole text, optional sign and digits only, within 64 bits.
bool read_decimal(std::string_view text, int64_t& value) {
    const size_t digits = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (digits == text.size()) return false;
    for (size_t i = digits; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return read_int64(text, value);
}

struct Segment {
    std::string chromosome;
    std::string start;
    std::string end;
};

// Segments by their start; a later line with the same start replaces the
// earlier one. `unusable`: the BED gave no line at all, or lines none of
// which is a segment (an empty file is no such failure).
std::map<int64_t, Segment> read_segments(const Settings& settings, Console& console, bool& unusable) {
    std::map<int64_t, Segment> segments;
    long unusable_lines = 0;
    LineReader bed(settings.v_bed, settings.v_threads, nullptr, InputKind::Text);
    std::vector<std::string_view> columns;
    std::string_view line;
    while (bed.next(line)) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        int64_t start = 0;
        int64_t end = 0;
        // Positions as numbers, 0 for an open side: a word, a negative or
        // an overflowing one would silently open it.
        if (split_leading_fields(line, '\t', 3, columns) < 3 || !read_decimal(columns[1], start) ||
            !read_decimal(columns[2], end) || start < 0 || end < 0) {
            ++unusable_lines;
            continue;
        }
        segments[start] = {std::string(columns[0]), std::string(columns[1]), std::string(columns[2])};
    }
    report_unreadable_input(bed, settings.v_bed, console);
    unusable = bed.unusable() || (segments.empty() && unusable_lines > 0);
    if (unusable_lines > 0)
        console.warn(std::to_string(unusable_lines) + (unusable_lines == 1 ? " BED line was" : " BED lines were") +
                     " skipped (fewer than 3 columns, or a start or end that is no position)");
    return segments;
}

// The records in byte order of their names ("NAME_h1", "NAME_h2"), each
// with its haplotype of every usable segment in turn; a name that several
// sample columns share gathers all of theirs, in column order.
void write_joined(OutputFile& output, const haplo::VariantTable& table, const haplo::ReferenceCut& cut,
                  const std::vector<haplo::Window>& windows, const std::vector<bool>& usable,
                  std::vector<char>& not_applied) {
    if (std::find(usable.begin(), usable.end(), true) == usable.end()) return;
    std::map<std::string, std::vector<std::pair<size_t, int>>> records;
    for (size_t sample = 0; sample < table.samples.size(); ++sample)
        for (int h = 0; h < 2; ++h) records[table.samples[sample] + (h == 0 ? "_h1" : "_h2")].push_back({sample, h});
    std::string haplotype;
    for (const auto& [name, haplotypes] : records) {
        output.write(">");
        output.write_line(name);
        for (size_t s = 0; s < windows.size(); ++s) {
            if (!usable[s]) continue;
            for (const auto& [sample, h] : haplotypes) {
                haplo::build_haplotype(cut.texts[s], windows[s].start, table, table.kept[s], sample, h, haplotype,
                                       not_applied);
                output.write(haplotype);
            }
        }
        output.write("\n");
    }
}

std::vector<HelpOption> help_transcript(const Settings& settings) {
    return {
        {"input", "the input VCF file [mandatory]"},
        {"reference", "a reference sequence in fasta format [madatory]"},
        {"output", "the fasta file to be created"},
        {"bed", "a BED file with all the segments"},
        {"--quiet", "quiet mode"},
        haplo::unphased_help(settings),
    };
}

std::vector<std::string> transcript_outputs(const Settings& settings, const std::string&) { return {settings.v_output}; }

void check_transcript(const Settings& settings, Console& console, OutputSet& outputs) {
    console.title("transcript");
    console.say(2, "Loading BED file ...", Line::Open);
    bool unusable = false;
    const std::map<int64_t, Segment> segments = read_segments(settings, console, unusable);
    // An input that cannot be used leaves any older output as it was.
    if (unusable) {
        console.fail();
        return;
    }
    console.say(2, "Loading BED file ... done");

    // Every segment's window and line filter, so that the reference and the
    // VCF are each read once for all segments.
    std::vector<haplo::Window> windows;
    std::vector<haplo::LineFilter> filters;
    bool open_bound = false;
    for (const auto& [start, segment] : segments) {
        filters.push_back({segment.chromosome, haplo::window_bound(segment.start), haplo::window_bound(segment.end)});
        open_bound = open_bound || filters.back().start == 0 || filters.back().end == 0;
    }
    haplo::PositionScan scan;
    std::optional<ScratchFile> kept;
    std::string input = settings.v_input;
    if (open_bound) {
        input = haplo::readable_twice(settings.v_input, settings.v_output, kept, console);
        if (input.empty()) return;
        scan = haplo::scan_positions(input, settings.v_threads);
    }
    for (const haplo::LineFilter& filter : filters) windows.push_back(haplo::resolve_window(filter.start, filter.end, scan));

    haplo::ReferenceCut cut;
    haplo::VariantTable table;
    std::vector<char> not_applied;
    if (!segments.empty()) {
        cut = haplo::cut_reference(settings.v_reference, settings.v_threads, windows);
        haplo::warn_unreadable_reference(cut, settings.v_reference, console);
        if (cut.read_failed) return;
        MalformedLines malformed;
        LineReader reader(input, settings.v_threads);
        table = haplo::read_variants(reader, filters, malformed, settings.unphased == "homozygous");
        report_unreadable_input(reader, settings.v_input, console);
        if (reader.unusable() || reader.not_a_vcf()) return;
        malformed.report(console);
        not_applied.assign(table.variants.size(), 0);
    }
    auto loaded = [&]() -> const haplo::VariantTable& { return table; };

    // Each segment is checked as fasta checks its window; the sequences of
    // the usable ones are written when the records are joined.
    std::vector<bool> usable;
    size_t s = 0;
    for (const auto& [start, segment] : segments) {
        console.say(2, "Exporting segment " + segment.chromosome + ":" + segment.start + "-" + segment.end + " ...");
        console.say(2, "Loading reference ...", Line::Open);
        usable.push_back(haplo::check_haplotypes(console, cut.usable[s], loaded, s));
        if (usable.back()) {
            console.say(2, "Creating fasta file ...", Line::Open);
            console.say(2, "Creating fasta file ... done");
        }
        ++s;
    }

    // Segments none of which could be made: the older output stays (each
    // segment said why). An empty BED still gives its empty file.
    if (!segments.empty() && std::find(usable.begin(), usable.end(), true) == usable.end()) {
        console.fail();
        return;
    }
    console.say(2, "Joining file ... ", Line::Open);
    OutputFile& output = outputs.file(0);
    write_joined(output, table, cut, windows, usable, not_applied);
    if (std::find(usable.begin(), usable.end(), true) != usable.end()) haplo::warn_unphased(table, console);
    haplo::warn_not_applied(not_applied, console);
    if (!outputs.commit()) return;
    console.say(2, "Joining file ... done");
    console.say(2, "Output file: " + settings.v_output);
}

}  // namespace

const Command transcript_command = {
    "transcript",
    "craate complete sequences from phased VCF using a BED file",
    CommandFamily::Conversion,
    {ALLEQ_COMMON_OPTIONS, "reference=", "bed=", "unphased="},
    {{&Settings::v_input, kInputMissing},
     {&Settings::v_reference, haplo::kReferenceMissing},
     {&Settings::v_bed, "The BED file could not be found."}},
    ".fas",
    help_transcript,
    transcript_outputs,
    check_transcript,
};
