// The evidence judgement of one variant (input: header line, "\n", data
// line, "\n", the known-variant file).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "evidence.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quiet_settings();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts = fuzz::cut(input, '\n', 3);
    fuzz::Header header = fuzz::read_header(parts[0]);

    KnownVariants known;
    int skipped = 0;
    std::string error;
    load_known_variants(fuzz::write_file("known.vcf", parts[2]), known, skipped, error);

    EvidenceRecord record;
    if (!fuzz::read_position(parts[1], record.pos)) return 0;
    record.variant_number = 1;
    record.format_index = header.format_index;
    record.info_index = header.info_index;
    record.filter_index = header.filter_index;
    const size_t first_sample = static_cast<size_t>(header.format_index) + 1;
    if (header.columns.size() > first_sample)
        record.number_of_samples = static_cast<int>(header.columns.size() - first_sample);
    std::vector<std::string_view> columns;
    if (split_leading_fields(parts[1], '\t', 5, columns) == 5) {
        record.str_flag = str_flag(columns[3], columns[4]);
        compatibility_text(known, record.pos, columns[3], columns[4], record.compatibility);
    }
    const std::string line(parts[1]);  // NUL after the line, as in the pipeline's copy
    record.line = line;
    // Thresholds vary with the input so both sides of each test are reached.
    min_cov = static_cast<int>(size % 13);
    min_proportion = static_cast<float>(size % 5) * 0.2f;
    max_missing_per_variant = static_cast<float>(size % 3) * 0.3f;
    EvidenceVerdict verdict;
    judge_variant(record, verdict);
    warnings.clear();
    return 0;
}
