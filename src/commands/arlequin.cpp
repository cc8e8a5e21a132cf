// arlequin: the genotypes of a VCF as an ARP project (genotypic STANDARD
// data), one sample block in all or one per population of a population file.

#include <algorithm>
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

std::vector<HelpOption> help_arlequin(const Settings&) {
    return help_lines({
        {
            {"input", "the input VCF file [mandatory]"},
            {"output", "the ARP file to be created"},
        },
        window_help(),
        {kPopulationHelp, kQuietHelp},
    });
}

std::vector<std::string> arlequin_outputs(const Settings& settings, const std::string&) { return {settings.v_output}; }

// One allele as ARP shows it: its number as written, "?" when missing (and,
// counted as unwritable, when it is empty or no number).
struct ArpGenotype {
    std::string first;   // " 0"
    std::string second;  // " ?"
    bool unwritable = false;
};

std::vector<ArpGenotype> arp_genotypes(const GenotypeDictionary& dictionary) {
    std::vector<ArpGenotype> result(dictionary.size() + 1);
    auto allele = [](std::string_view code, bool present, bool& unwritable) {
        if (code == "." && present) return std::string(" ?");
        if (!present || code.empty() ||
            std::find_if(code.begin(), code.end(), [](char c) { return c < '0' || c > '9'; }) != code.end()) {
            unwritable = true;
            return std::string(" ?");
        }
        return " " + std::string(code);
    };
    for (size_t code = 0; code < dictionary.size(); ++code) {
        AlleleCodes alleles = split_allele_codes(dictionary.text(static_cast<uint16_t>(code)));
        ArpGenotype& genotype = result[code];
        genotype.first = allele(alleles.first, true, genotype.unwritable);
        genotype.second = allele(alleles.second, alleles.has_second, genotype.unwritable);
    }
    // The last entry stands for genotypes the dictionary had no room for.
    result.back() = {" ?", " ?", true};
    return result;
}

// An allele pair laid out for fixed-size copies: nearly every file's codes
// (" 0", " ?") fit, so each locus costs two 16-byte copies into the slack at
// the line's end and two pointer moves, not two calls of variable length.
struct FixedGenotype {
    char first[16] = {};
    char second[16] = {};
    uint8_t first_size = 0;
    uint8_t second_size = 0;
    bool unwritable = false;
};
constexpr size_t kFixedRoom = sizeof(FixedGenotype::first);

// Writes each sample block: its opening lines (name and size), the two lines
// of each of its sample columns, made on the workers a few samples at a
// time, and its closing "}"; returns the count of genotypes shown as missing
// because they could not be written.
long write_sample_blocks(OutputFile& output, const GenotypeTable& table, const std::vector<std::string>& names,
                         const std::vector<std::vector<size_t>>& blocks, const std::vector<ArpGenotype>& shown,
                         int threads) {
    // The tally of unwritable genotypes is left out of the walk when none can be.
    const bool tallied = any_unwritable(shown);
    size_t widest = 0;
    for (const ArpGenotype& genotype : shown) widest = std::max({widest, genotype.first.size(), genotype.second.size()});
    const bool fixed = widest <= kFixedRoom;
    std::vector<FixedGenotype> fixed_shown(fixed ? shown.size() : 0);
    for (size_t i = 0; i < fixed_shown.size(); ++i) {
        std::memcpy(fixed_shown[i].first, shown[i].first.data(), shown[i].first.size());
        std::memcpy(fixed_shown[i].second, shown[i].second.data(), shown[i].second.size());
        fixed_shown[i].first_size = static_cast<uint8_t>(shown[i].first.size());
        fixed_shown[i].second_size = static_cast<uint8_t>(shown[i].second.size());
        fixed_shown[i].unwritable = shown[i].unwritable;
    }
    const size_t slack = fixed ? kFixedRoom : 0;
    const size_t indent = table.first_header_column.size() + 5;
    const size_t loci = table.genotypes.loci();
    const std::vector<SamplePiece> pieces = sample_pieces(blocks, samples_per_piece(2 * widest * loci + 64));
    // Each piece: the two lines of a few samples, made on a worker in one
    // walk over the table. Each line is made in room enough for the longest
    // line and its line end, and the lines are then moved up to close the
    // gaps.
    const size_t room = widest * loci + slack;
    auto make = [&](size_t index, engine::PieceText& text, long& unwritable) {
        const SamplePiece& piece = pieces[index];
        const size_t* columns = blocks[piece.group].data() + piece.first;
        const size_t count = piece.count;
        if (piece.opens) {
            text.append("SampleName = \"" + names[piece.group] + "\"\n");
            text.append("SampleSize = " + std::to_string(blocks[piece.group].size()) + "\n");
            text.append("SampleData = {\n");
        }
        struct Lines {
            size_t head_at, first_at, second_at;  // where each begins in the piece
            char* first;
            char* second;  // the ends made so far
            long unwritable;
        };
        std::vector<Lines> lines(count);
        size_t size = text.size() + 2;
        for (size_t j = 0; j < count; ++j) size += table.sample_names[columns[j]].size() + 4 + indent + 2 * (room + 1);
        text.reserve(size);
        for (size_t j = 0; j < count; ++j) {
            Lines& line = lines[j];
            line.head_at = text.size();
            text.append(table.sample_names[columns[j]]);
            text.append("  1 ");
            line.first_at = text.size();
            text.extend(room + 1);  // and its line end
            line.second_at = text.size();
            std::memset(text.extend(indent), ' ', indent);
            text.extend(room + 1);
        }
        for (Lines& line : lines) {
            line.first = text.data() + line.first_at;
            line.second = text.data() + line.second_at + indent;
            line.unwritable = 0;
        }
        const auto walk_fixed = [&](auto tally) {
            const FixedGenotype* const genotypes = fixed_shown.data();
            table.genotypes.for_each_locus_of(columns, count, lines.data(),
                                              [genotypes](Lines& line, size_t, uint16_t code) {
                                                  const FixedGenotype& genotype = genotypes[code];
                                                  std::memcpy(line.first, genotype.first, kFixedRoom);
                                                  line.first += genotype.first_size;
                                                  std::memcpy(line.second, genotype.second, kFixedRoom);
                                                  line.second += genotype.second_size;
                                                  if constexpr (decltype(tally)::value)
                                                      line.unwritable += genotype.unwritable;
                                              });
        };
        if (fixed && tallied) {
            walk_fixed(std::true_type{});
        } else if (fixed) {
            walk_fixed(std::false_type{});
        } else {
            const ArpGenotype* const genotypes = shown.data();
            table.genotypes.for_each_locus_of(columns, count, lines.data(),
                                              [genotypes](Lines& line, size_t, uint16_t code) {
                                                  const ArpGenotype& genotype = genotypes[code];
                                                  std::memcpy(line.first, genotype.first.data(), genotype.first.size());
                                                  line.first += genotype.first.size();
                                                  std::memcpy(line.second, genotype.second.data(), genotype.second.size());
                                                  line.second += genotype.second.size();
                                                  line.unwritable += genotype.unwritable;
                                              });
        }
        for (const Lines& line : lines) unwritable += line.unwritable;
        // Close the gaps, line after line: each part moves down (or stays).
        char* const base = text.data();
        char* end = base + (lines.empty() ? text.size() : lines.front().head_at);
        auto move_down = [&end](const char* from, const char* to) {
            const size_t size = static_cast<size_t>(to - from);
            std::memmove(end, from, size);
            end += size;
        };
        for (const Lines& line : lines) {
            move_down(base + line.head_at, line.first);
            *end++ = '\n';
            move_down(base + line.second_at, line.second);
            *end++ = '\n';
        }
        text.cut(static_cast<size_t>(end - base));
        if (piece.closes) text.append("}\n");
    };
    return engine::write_in_order<long>(pieces.size(), threads, make,
                                        [&output](std::string_view text) { output.write(text); });
}

void check_arlequin(const Settings& settings, Console& console, OutputSet& outputs) {
    GenotypeTable table;
    if (!load_genotypes_for_writing("arlequin", settings, table, console)) return;
    console.say(2, "Printing ARP file ... ", Line::Open);

    PopulationTable populations;
    const bool grouped = !settings.v_pop.empty();
    if (grouped) {
        read_population_file(settings.v_pop, settings.v_threads, populations, console);
        if (populations.unreadable) return;
    }

    const std::vector<ArpGenotype> shown = arp_genotypes(table.dictionary);
    OutputFile& output = outputs.file(0);
    output.write_line("[Profile]");
    output.write_line("Title = \"" + settings.v_input + "\"");
    output.write_line("NbSamples = " + std::to_string(grouped ? populations.populations.size() : 1));
    output.write_line("DataType = STANDARD");
    output.write_line("GenotypicData = 1");
    output.write_line("LocusSeparator = WHITESPACE");
    output.write_line("MissingData = \"?\"");
    output.write_line("GameticPhase = 0");
    output.write_line("RecessiveData = 0");
    output.write_line("");
    output.write_line("[Data]");
    output.write_line("[[Samples]]");
    std::vector<std::string> names;
    std::vector<std::vector<size_t>> blocks;
    if (!grouped) {
        names.push_back(settings.v_input);
        blocks.emplace_back(table.sample_names.size());
        for (size_t i = 0; i < blocks[0].size(); ++i) blocks[0][i] = i;
    } else {
        blocks = population_columns(populations, table.sample_names);
        warn_population_match(populations, table.sample_names, settings.v_input, console);
        for (const auto& population : populations.populations) names.push_back(population.first);
    }
    // A sample line is cut at white space: a name keeps none.
    table.sample_names = names_for_format(table.sample_names, " \t", "a space or tab", blocks, console);
    const long unwritable = write_sample_blocks(output, table, names, blocks, shown, settings.v_threads);
    report_unwritable_genotypes(unwritable, "?", console);
    report_calls_beyond_two_alleles(table, blocks, console);
    if (!outputs.commit()) return;

    console.say(2, "Printing ARP file ... done");
    console.say(5, "");
    console.say(5, "If you are dealing with a phased VCF using '|' to indicate the phase");
    console.say(5, "you may change 'GameticPhase = 0' to 'GameticPhase = 1'");
    console.say(5, "");
}

}  // namespace

const Command arlequin_command = {
    "arlequin",
    "recode VCF to ARP for Arlequin",
    CommandFamily::Conversion,
    {ALLEQ_COMMON_OPTIONS, ALLEQ_WINDOW_OPTIONS, "pop="},
    {{&Settings::v_input, kInputMissing}, kPopulationInput},
    ".arp",
    help_arlequin,
    arlequin_outputs,
    check_arlequin,
};
