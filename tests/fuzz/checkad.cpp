// checkad's per-variant task on one data line under a column header line
// (input: header line, "\n", data line).
#include <cstdint>

#include "checkad.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TaskInput input;
    if (!fuzz::read_task_input(data, size, input)) return 0;
    // Thresholds vary with the input so both sides of each test are reached.
    alpha = static_cast<int>(size % 23);
    delta = static_cast<float>(size % 7) * 0.1f;
    checkad_task(input.record, input.header.columns);
    checkad_data.clear();
    checkad_change_log.clear();
    checkad_missing_count = 0;
    return 0;
}
