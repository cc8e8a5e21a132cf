// statistics: the genotype classes of every GT-like text, and the whole
// command on the input as a VCF (header lines and data lines).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "fuzz_support.h"
#include "statistics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quiet_settings();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> fields;
    split_fields(input, '\t', fields);
    for (std::string_view field : fields) {
        GenotypeTally tally = classify_genotype(field.substr(0, field.find(':')));
        if (tally.missing < 0 || tally.missing > 2 || tally.homozygous + tally.heterozygous > 1) abort();
    }
    v_input = fuzz::write_file("input.vcf", input);
    v_output = fuzz::scratch_dir() + "/input.stat.txt";
    check_statistics();
    reset_settings();
    warnings.clear();
    return 0;
}
