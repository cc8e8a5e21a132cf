// checkpl's judgement of one data line under a column header line (input:
// header line, "\n", data line).
#include <cstdint>

#include "commands/checkpl.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TaskInput input;
    if (!fuzz::read_task_input(data, size, input)) return 0;
    const genotype_rewrite::Header header{genotype_rewrite::SampleNames(input.header.columns),
                                          input.header.format_index};
    // Thresholds vary with the input so both sides of each test are reached.
    const LikelihoodCheck check{static_cast<float>(size % 11) * 0.1f};
    genotype_rewrite::Result result;
    genotype_rewrite::rewrite_variant(input.line, input.pos, header, check, result);
    if (result.written && result.too_few_columns) abort();
    return 0;
}
