// The genotype-table reader of haploview, arlequin and genepop, and a walk
// over what it stored as the writers do it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/genotype_table.h"
#include "fuzz_support.h"

namespace {

// Visits each sample's stored loci as the writers do, aborting when a locus index reaches the
// table's locus count or when a code other than kFull lies outside the dictionary.
void walk(const GenotypeTable& table) {
    for (size_t sample = 0; sample < table.sample_names.size(); ++sample) {
        table.genotypes.for_each_locus(sample, [&](size_t locus, uint16_t code) {
            if (locus >= table.genotypes.loci()) abort();
            // kFull is passed over before the range check and the text lookup.
            if (code == GenotypeDictionary::kFull) return;
            if (code >= table.dictionary.size()) abort();
            AlleleCodes alleles = split_allele_codes(table.dictionary.text(code));
            long number = 0;
            // The number read is never used; the calls only exercise the parsing of each allele
            // text.
            read_allele_number(alleles.first, number);
            if (alleles.has_second) read_allele_number(alleles.second, number);
        });
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string path = fuzz::write_file("input.vcf", input);
    Console console = fuzz::quiet_console();

    // haploview's reading: five columns at least, single-base sites only.
    static const char* const windows[][3] = {{"", "", ""}, {"1", "", ""}, {"1", "2", "100"}, {"", "5", ""}};
    // `size % 4` picks one of four windows: none, a chromosome alone, a chromosome with start 2
    // and end 100, or a start of 5 with no chromosome.
    const auto& bounds = windows[size % 4];
    {
        GenotypeTable table;
        LocusHooks hooks;
        hooks.min_columns = 5;
        // Keeps a line only when columns 3 and 4 are each at most one character; the size check
        // aborts if the reader ever calls the hook with fewer than the five columns `min_columns`
        // asks for.
        hooks.wanted = [](const std::vector<std::string_view>& columns) {
            if (columns.size() < 5) abort();
            return columns[4].size() <= 1 && columns[3].size() <= 1;
        };
        // One letter is added per kept locus, so once sealed the letter count must equal the locus
        // count.
        hooks.keep = [](const std::vector<std::string_view>&, LocusText& out) { out.letters.push_back('k'); };
        read_genotype_table(path, 1, RegionWindow(bounds[0], bounds[1], bounds[2]), hooks, table, console);
        table.genotypes.seal();
        if (table.letters.size() != table.genotypes.loci()) abort();
        walk(table);
    }
    // arlequin's and genepop's reading.
    {
        Settings settings = fuzz::quiet_settings();
        settings.v_input = path;
        settings.v_chr = bounds[0];
        settings.vstart = bounds[1];
        settings.vend = bounds[2];
        GenotypeTable table;
        Console quiet = fuzz::quiet_console();
        OutputFile positions(quiet, 1, fuzz::scratch_dir() + "/positions.txt");
        // The same window as above, now passed through the settings.
        read_genotype_table_by_position(settings, table, console, &positions);
        table.genotypes.seal();
        walk(table);
    }
    return 0;
}
