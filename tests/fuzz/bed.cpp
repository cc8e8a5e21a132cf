// The BED reading of transcript: the whole command on the input as the BED
// file, with a small phased VCF and reference from the test fixtures.
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/commands.h"
#include "fuzz_support.h"
#include "io/output_set.h"

#ifndef ALLEQ_FUZZ_FIXTURES
#error "ALLEQ_FUZZ_FIXTURES must name the folder of the fasta fixtures"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Each segment writes a record: keep the number of lines modest.
    if (size > 2048) return 0;
    Settings settings = fuzz::quiet_settings();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    settings.v_bed = fuzz::write_file("segments.bed", input);
    settings.v_input = ALLEQ_FUZZ_FIXTURES "/phased.vcf";
    settings.v_reference = ALLEQ_FUZZ_FIXTURES "/reference.fa";
    settings.v_output = fuzz::scratch_dir() + "/segments.fas";
    Console console = fuzz::quiet_console();
    OutputSet outputs(transcript_command.outputs(settings, settings.v_output), settings.v_threads, console);
    outputs.create();
    transcript_command.work(settings, console, outputs);
    return 0;
}
