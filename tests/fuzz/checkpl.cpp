// checkpl's per-variant task on one data line under a column header line
// (input: header line, "\n", data line).
#include <cstdint>

#include "checkpl.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TaskInput input;
    if (!fuzz::read_task_input(data, size, input)) return 0;
    // Thresholds vary with the input so both sides of each test are reached.
    v_gl = static_cast<float>(size % 11) * 0.1f;
    checkpl_task(input.record, input.header.columns);
    checkpl_data.clear();
    checkpl_change_log.clear();
    checkpl_missing_count = 0;
    return 0;
}
