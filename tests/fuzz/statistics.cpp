// statistics: the genotype classes of every GT-like text, and the whole
// command on the input as a VCF (header lines and data lines), its report
// included.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/commands.h"
#include "commands/statistics.h"
#include "fuzz_support.h"
#include "io/output_set.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> fields;
    split_fields(input, '\t', fields);
    for (std::string_view field : fields) {
        GenotypeTally tally = classify_genotype(field.substr(0, field.find(':')));
        if (tally.missing < 0 || tally.missing > 2 || tally.homozygous + tally.heterozygous > 1) abort();
    }
    Settings settings = fuzz::quiet_settings();
    settings.v_input = fuzz::write_file("input.vcf", input);
    settings.v_output = fuzz::scratch_dir() + "/input.stat.txt";
    settings.v_report = fuzz::scratch_dir() + "/input.html";
    Console console = fuzz::quiet_console();
    OutputSet outputs(statistics_command.outputs(settings, settings.v_output), settings.v_threads, console);
    outputs.create();
    statistics_command.work(settings, console, outputs);
    return 0;
}
