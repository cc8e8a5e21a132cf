// The BED reading of transcript: the whole command on the input as the BED
// file, with a small phased VCF and reference from the test fixtures.
#include <cstdint>
#include <string>
#include <string_view>

#include "commands.h"
#include "fuzz_support.h"

#ifndef ALLEQ_FUZZ_FIXTURES
#error "ALLEQ_FUZZ_FIXTURES must name the folder of the fasta fixtures"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Each segment writes a file: keep the number of lines modest.
    if (size > 2048) return 0;
    fuzz::quiet_settings();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    v_bed = fuzz::write_file("segments.bed", input);
    v_input = ALLEQ_FUZZ_FIXTURES "/phased.vcf";
    v_reference = ALLEQ_FUZZ_FIXTURES "/reference.fa";
    v_output = fuzz::scratch_dir() + "/segments.fas";
    check_transcript();
    reset_settings();
    warnings.clear();
    return 0;
}
