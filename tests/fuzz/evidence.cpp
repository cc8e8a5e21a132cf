// The evidence judgement of one variant (input: header line, "\n", data
// line, "\n", the known-variant file).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/evidence.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts = fuzz::cut(input, '\n', 3);
    fuzz::Header columns = fuzz::read_header(parts[0]);

    KnownVariants known;
    int skipped = 0;
    std::string error;
    load_known_variants(fuzz::write_file("known.vcf", parts[2]), 1, known, skipped, error);

    int pos = 0;
    if (!fuzz::read_position(parts[1], pos)) return 0;
    EvidenceHeader header;
    header.format_index = columns.format_index;
    header.info_index = columns.info_index;
    header.filter_index = columns.filter_index;
    const size_t first_sample = static_cast<size_t>(header.format_index) + 1;
    if (columns.columns.size() > first_sample)
        header.number_of_samples = static_cast<int>(columns.columns.size() - first_sample);
    const std::string line(parts[1]);  // NUL after the line, as in the engine's copy
    // Thresholds vary with the input so both sides of each test are reached.
    EvidenceRules rules;
    rules.min_cov = static_cast<int>(size % 13);
    rules.min_proportion = static_cast<float>(size % 5) * 0.2f;
    rules.max_missing_per_variant = static_cast<float>(size % 3) * 0.3f;
    rules.keep_info = size % 2 == 0;
    rules.known = &known;
    rules.depth_from_ad = size % 4 < 2;
    rules.count_haploid = size % 2 == 1;
    EvidenceVerdict verdict;
    judge_variant(line, pos, header, rules, verdict);
    return 0;
}
