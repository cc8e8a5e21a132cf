// hfilter's six INFO tests on one INFO text.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "hard_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quiet_settings();
    std::string_view info(reinterpret_cast<const char*>(data), size);
    // Thresholds vary with the input so both sides of each test are reached.
    const float shift = static_cast<float>(size % 9) - 4.0f;
    v_qd += shift;
    v_fs += shift;
    v_sor += shift;
    v_mq += shift;
    v_rprs_min += shift;
    v_mqr_min += shift;
    v_mqr_max += shift;
    v_rprs_max += shift;
    std::string failed;
    hard_filter_info(info, failed);
    if (!failed.empty() && failed[0] != ',') abort();
    return 0;
}
