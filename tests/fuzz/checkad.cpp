// checkad's per-variant task on one data line under a column header line
// (input: header line, "\n", data line).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "checkad.h"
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
    alpha = static_cast<int>(size % 23);
    delta = static_cast<float>(size % 7) * 0.1f;
    checkad_task(record, header.columns);
    checkad_data.clear();
    checkad_change_log.clear();
    checkad_missing_count = 0;
    return 0;
}
