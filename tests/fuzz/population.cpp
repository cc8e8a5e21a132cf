// The population file reader of arlequin and genepop.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/genotype_table.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    Console console = fuzz::quiet_console();
    PopulationTable table;
    read_population_file(fuzz::write_file("pops.txt", input), 1, table, console);
    // Fixed column names, two sample names, a one-letter name and an empty name, so the population
    // names in the input may match any kind of column.
    static const std::vector<std::string> samples = {"CHROM", "POS", "FORMAT", "s1", "s2", "A", ""};
    std::vector<std::vector<size_t>> columns = population_columns(table, samples);
    warn_population_match(table, samples, "in.vcf", console);
    // One column list per population, and each index must point into `samples`.
    if (columns.size() != table.populations.size()) abort();
    for (const auto& population : columns)
        for (size_t column : population)
            if (column >= samples.size()) abort();
    return 0;
}
