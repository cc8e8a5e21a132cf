// checkpl's per-variant task on one data line under a column header line
// (input: header line, "\n", data line).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "checkpl.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quiet_settings();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts = fuzz::cut(input, '\n', 2);
    fuzz::Header header = fuzz::read_header(parts[0]);
    batch::TaskRecord record;
    const std::string line(parts[1]);
    if (!fuzz::task_record(line, header, record)) return 0;
    // Thresholds vary with the input so both sides of each test are reached.
    v_gl = static_cast<float>(size % 11) * 0.1f;
    checkpl_task(record, header.columns);
    checkpl_data.clear();
    checkpl_change_log.clear();
    checkpl_missing_count = 0;
    return 0;
}
