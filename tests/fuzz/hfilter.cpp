// hfilter's six INFO tests on one INFO text.
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/hfilter.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Settings settings = fuzz::quiet_settings();
    std::string_view info(reinterpret_cast<const char*>(data), size);
    // Thresholds vary with the input so both sides of each test are reached.
    const float shift = static_cast<float>(size % 9) - 4.0f;
    settings.v_qd += shift;
    settings.v_fs += shift;
    settings.v_sor += shift;
    settings.v_mq += shift;
    settings.v_rprs_min += shift;
    settings.v_mqr_min += shift;
    settings.v_mqr_max += shift;
    settings.v_rprs_max += shift;
    std::string failed;
    hard_filter_info(info, settings, failed);
    if (!failed.empty() && failed[0] != ',') abort();
    return 0;
}
