// genepop: the genotypes of a VCF as a GenePop file, three digits per allele
// (allele number + 1, 000 for missing), one "pop" block in all or one per
// population of a population file. Reads its inputs as arlequin does.

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "commands/commands.h"
#include "commands/genotype_table.h"
#include "engine/ordered_pieces.h"
#include "io/output_set.h"
#include "run/console.h"

namespace {

std::vector<HelpOption> help_genepop(const Settings&) {
    return help_lines({
        {
            {"input", "the input VCF file [mandatory]"},
            {"output", "the output file to be created"},
        },
        window_help(),
        {kPopulationHelp, kQuietHelp},
    });
}

std::vector<std::string> genepop_outputs(const Settings& settings, const std::string&) { return {settings.v_output}; }

// " 001002" for each distinct genotype text.
struct GenepopGenotype {
    char text[7];
    bool unwritable = false;
};

std::vector<GenepopGenotype> genepop_genotypes(const GenotypeDictionary& dictionary) {
    std::vector<GenepopGenotype> result(dictionary.size() + 1);
    auto allele = [](std::string_view code, bool present, bool& unwritable) {
        if (present && code == ".") return 0L;
        long number = 0;
        // Three digits hold allele numbers 0 to 998 (codes 001 to 999).
        if (!present || !read_allele_number(code, number) || number >= 999) {
            unwritable = true;
            return 0L;
        }
        return number + 1;
    };
    for (size_t code = 0; code <= dictionary.size(); ++code) {
        GenepopGenotype& genotype = result[code];
        long first = 0;
        long second = 0;
        if (code == dictionary.size()) {
            genotype.unwritable = true;  // stands for texts the dictionary had no room for
        } else {
            AlleleCodes alleles = split_allele_codes(dictionary.text(static_cast<uint16_t>(code)));
            first = allele(alleles.first, true, genotype.unwritable);
            second = allele(alleles.second, alleles.has_second, genotype.unwritable);
        }
        const long digits[2] = {first, second};
        genotype.text[0] = ' ';
        for (int i = 0; i < 2; ++i) {
            genotype.text[1 + 3 * i] = static_cast<char>('0' + digits[i] / 100);
            genotype.text[2 + 3 * i] = static_cast<char>('0' + digits[i] / 10 % 10);
            genotype.text[3 + 3 * i] = static_cast<char>('0' + digits[i] % 10);
        }
    }
    return result;
}

// Writes each population's "pop" line and the line of each of its sample
// columns, made on the workers a few samples at a time (a stretch of one
// sample's line where a line is longer than a piece); returns the count of
// genotypes shown as missing because they could not be written.
long write_populations(OutputFile& output, const GenotypeTable& table,
                       const std::vector<std::vector<size_t>>& populations,
                       const std::vector<GenepopGenotype>& shown, int threads) {
    std::vector<uint64_t> eight_bytes(shown.size());
    for (size_t code = 0; code < shown.size(); ++code) std::memcpy(&eight_bytes[code], shown[code].text, 7);
    // The tally of unwritable genotypes is left out of the walk when none can be.
    const bool tallied = any_unwritable(shown);
    const std::vector<SamplePiece> pieces = line_pieces(populations, 7, table.genotypes);
    auto make = [&](size_t index, engine::PieceText& text, long& unwritable) {
        const SamplePiece& piece = pieces[index];
        const size_t* columns = populations[piece.group].data() + piece.first;
        const size_t count = piece.count;
        // Each line's place in the piece, then its alleles, locus by locus.
        if (piece.opens) text.append("pop\n");
        const std::vector<char*> starts = lay_out_lines(piece, 7, text, [&](size_t j) {
            text.append(table.sample_names[columns[j]]);
            text.append(", ");
        });
        struct Line {
            char* end;  // where the next genotype goes
            long unwritable;
        };
        std::vector<Line> lines(count);
        for (size_t j = 0; j < count; ++j) lines[j] = {starts[j], 0};
        // Each genotype is one 8-byte copy whose last byte the next one
        // overwrites; the byte after a line's last genotype is put back below.
        const uint64_t* const texts = eight_bytes.data();
        const GenepopGenotype* const genotypes = shown.data();
        const auto walk = [&](auto tally) {
            table.genotypes.for_each_locus_of(
                columns, count, lines.data(),
                [genotypes, texts](Line& line, size_t, uint16_t code) {
                    std::memcpy(line.end, &texts[code], 8);
                    line.end += 7;
                    if constexpr (decltype(tally)::value) line.unwritable += genotypes[code].unwritable;
                },
                piece.range);
        };
        if (tallied) walk(std::true_type{});
        else walk(std::false_type{});
        for (const Line& line : lines) {
            if (piece.line_closes) *line.end = '\n';
            unwritable += line.unwritable;
        }
    };
    return engine::write_in_order<long>(pieces.size(), threads, make,
                                        [&output](std::string_view text) { output.write(text); });
}

void check_genepop(const Settings& settings, Console& console, OutputSet& outputs) {
    // The title and the loci come first in the file: they are written while
    // the input is read (the file stays a temporary until the end).
    OutputFile& output = outputs.file(0);
    output.write_line("Title");
    GenotypeTable table;
    if (!load_genotypes_for_writing("genepop", settings, table, console, &output)) return;
    console.say(2, "Printing file ... ", Line::Open);

    std::vector<std::vector<size_t>> blocks;
    if (settings.v_pop.empty()) {
        blocks.emplace_back(table.sample_names.size());
        for (size_t i = 0; i < table.sample_names.size(); ++i) blocks[0][i] = i;
    } else {
        PopulationTable populations;
        read_population_file(settings.v_pop, settings.v_threads, populations, console);
        if (populations.unreadable) return;
        blocks = population_columns(populations, table.sample_names);
        warn_population_match(populations, table.sample_names, settings.v_input, console);
    }

    // A name ends at the line's comma: it keeps none of its own.
    table.sample_names = names_for_format(table.sample_names, ",", "a comma", blocks, console);
    const std::vector<GenepopGenotype> shown = genepop_genotypes(table.dictionary);
    const long unwritable = write_populations(output, table, blocks, shown, settings.v_threads);
    report_unwritable_genotypes(unwritable, "000", console);
    report_calls_beyond_two_alleles(table, blocks, console);
    if (!outputs.commit()) return;

    console.say(2, "Printing genepop file ... done");
    console.say(5, "");
}

}  // namespace

const Command genepop_command = {
    "genepop",
    "recode VCF to GenePop format",
    CommandFamily::Conversion,
    {ALLEQ_COMMON_OPTIONS, ALLEQ_WINDOW_OPTIONS, "pop="},
    {{&Settings::v_input, kInputMissing}, kPopulationInput},
    ".genepop.txt",
    help_genepop,
    genepop_outputs,
    check_genepop,
};
