// haploview: the biallelic single-base sites of a VCF as a PED file (two
// allele letters per site and sample, phase ignored) and a marker file named
// after the input.

#include <string>
#include <vector>

#include "commands/commands.h"
#include "commands/genotype_table.h"
#include "engine/ordered_pieces.h"
#include "io/output_set.h"
#include "io/paths.h"
#include "run/console.h"

namespace {

std::vector<HelpOption> help_haploview(const Settings&) {
    return help_lines({
        {
            {"input", "the input VCF file [mandatory]"},
            {"output", "the PED file to be created"},
            {"markers", "the marker file (default: input name + .map)"},
        },
        window_help(),
        {kQuietHelp},
    });
}

enum HaploviewOutput { kPed, kMarkers };

// The PED file, and the marker file named after the input whatever output=
// says; after the PED file when the input has no name of its own (a stream).
std::vector<std::string> haploview_outputs(const Settings& settings, const std::string& base) {
    if (!settings.markers_file.empty()) return {settings.v_output, settings.markers_file};
    const std::string& named_after = is_stream(settings.v_input) ? base : settings.v_input;
    return {settings.v_output, file_name_without_extension(named_after) + ".map"};
}

// Which letter each allele of a genotype takes: 0 REF, 1 ALT, 2 N.
struct PedGenotype {
    unsigned char first = 2;
    unsigned char second = 2;
    bool unwritable = false;
};

std::vector<PedGenotype> ped_genotypes(const GenotypeDictionary& dictionary) {
    std::vector<PedGenotype> result(dictionary.size() + 1);
    auto allele = [](std::string_view code, bool& unwritable) -> unsigned char {
        if (code == ".") return 2;
        long number = 0;
        if (!read_allele_number(code, number) || number > 1) {
            unwritable = true;
            return 2;
        }
        return static_cast<unsigned char>(number);
    };
    for (size_t code = 0; code < dictionary.size(); ++code) {
        AlleleCodes alleles = split_allele_codes(dictionary.text(static_cast<uint16_t>(code)));
        PedGenotype& genotype = result[code];
        genotype.first = allele(alleles.first, genotype.unwritable);
        // A haploid call (chrX of a male) is written as a homozygous pair,
        // as PED readers expect.
        genotype.second = alleles.has_second ? allele(alleles.second, genotype.unwritable) : genotype.first;
    }
    result.back().unwritable = true;  // texts the dictionary had no room for
    return result;
}

// A one-base allele column as its PED letter. A missing ALT ("."), an empty
// column and a deletion that spans the site ("*", no base a PED reader
// knows) are all the missing letter N.
char allele_letter(std::string_view column) {
    if (column.empty() || column[0] == '.' || column[0] == '*') return 'N';
    return column[0];
}

void check_haploview(const Settings& settings, Console& console, OutputSet& outputs) {
    console.title("haploview");
    console.say(2, "Loading data ...", Line::Open);

    GenotypeTable table;
    if (!settings.table_memory_warning.empty()) console.warn(settings.table_memory_warning);
    table.genotypes.spill_beside(settings.v_output, console, settings.table_memory);
    // The marker file, one line per kept site, is written while the input is read.
    LocusHooks hooks;
    hooks.min_columns = 5;
    // Biallelic single-base sites only: multi-allelic sites and indels are left out.
    hooks.wanted = [](const std::vector<std::string_view>& columns) {
        return columns[4].size() <= 1 && columns[3].size() <= 1;
    };
    // CHROM, ID, 0, POS; and the site's letters: REF, ALT, 'N'.
    hooks.keep = [](const std::vector<std::string_view>& columns, LocusText& out) {
        out.text.append(columns[0].data(), columns[0].size()).append("\t");
        out.text.append(columns[2].data(), columns[2].size()).append("\t0\t");
        out.text.append(columns[1].data(), columns[1].size()).append("\n");
        out.letters.push_back(allele_letter(columns[3]));
        out.letters.push_back(allele_letter(columns[4]));
        out.letters.push_back('N');
    };
    hooks.text_file = &outputs.file(kMarkers);
    read_genotype_table(settings.v_input, settings.v_threads, RegionWindow(settings.v_chr, settings.vstart, settings.vend),
                        hooks, table, console);
    table.malformed.report(console);
    if (table.unreadable) return;
    if (!table.has_format) {
        console.warn("This VCF file does not have a FORMAT field. Please check the VCF file");
        console.fail();
        return;
    }

    console.say(2, "Loading ... done");
    console.say(2, "Printing PED/INFO file ... ", Line::Open);

    // A PED line is cut at white space: a name keeps none.
    table.sample_names = names_for_format(table.sample_names, " \t", "a space or tab", {}, console);
    const std::vector<PedGenotype> shown = ped_genotypes(table.dictionary);
    const size_t full = shown.size() - 1;
    OutputFile& ped = outputs.file(kPed);
    // The sample lines are made on the workers, a few samples at a time (a
    // stretch of one sample's line where a line is longer than a piece), and
    // written in order.
    const size_t samples = table.sample_names.size();
    std::vector<std::vector<size_t>> everyone(1, std::vector<size_t>(samples));
    for (size_t sample = 0; sample < samples; ++sample) everyone[0][sample] = sample;
    const std::vector<SamplePiece> pieces = line_pieces(everyone, 4, table.genotypes);
    auto make = [&](size_t index, engine::PieceText& text, long& unwritable) {
        const SamplePiece& piece = pieces[index];
        const size_t first = piece.first;
        const size_t count = piece.count;
        // Each line's place in the piece, then its letters, locus by locus.
        const std::vector<char*> starts = lay_out_lines(piece, 4, text, [&](size_t j) {
            const std::string& name = table.sample_names[first + j];
            text.append(name);
            text.push_back(' ');
            text.append(name);
            text.append(" 0 0 0 0");
        });
        struct Line {
            char* end;  // where the next letters go
            long unwritable;
        };
        std::vector<Line> lines(count);
        for (size_t j = 0; j < count; ++j) lines[j] = {starts[j], 0};
        const PedGenotype* const genotypes = shown.data();
        const char* const letters = table.letters.data();
        table.genotypes.for_each_locus_of(
            &everyone[0][first], count, lines.data(),
            [genotypes, letters, full](Line& line, size_t locus, uint16_t code) {
                const PedGenotype& genotype = genotypes[code == GenotypeDictionary::kFull ? full : code];
                const char* site = letters + 3 * locus;
                line.end[0] = ' ';
                line.end[1] = site[genotype.first];
                line.end[2] = ' ';
                line.end[3] = site[genotype.second];
                line.end += 4;
                line.unwritable += genotype.unwritable;
            },
            piece.range);
        for (const Line& line : lines) unwritable += line.unwritable;
    };
    const long unwritable = engine::write_in_order<long>(pieces.size(), settings.v_threads, make,
                                                         [&ped](std::string_view text) { ped.write(text); });
    report_unwritable_genotypes(unwritable, "N", console);
    report_calls_beyond_two_alleles(table, everyone, console);
    if (!outputs.commit()) return;

    console.say(2, "Printing PED/INFO file ... done");
    console.say(2, "Output file: " + settings.v_output);
}

}  // namespace

const Command haploview_command = {
    "haploview",
    "recode VCF to PED for haploview (unphased)",
    CommandFamily::Conversion,
    {ALLEQ_COMMON_OPTIONS, ALLEQ_WINDOW_OPTIONS, "markers="},
    {{&Settings::v_input, kInputMissing}},
    ".ped",
    help_haploview,
    haploview_outputs,
    check_haploview,
};
