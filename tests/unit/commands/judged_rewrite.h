// checkad's and checkpl's judgement of one variant, as the tests read it.
#pragma once

#include <string>
#include <vector>

#include "commands/genotype_rewrite.h"

// A result with the written line copied out (the result's view may point
// into the input line).
struct Judged {
    bool written;
    bool too_few_columns;
    std::string line;
    std::string change_log;
    int missing;
    bool lacks_keys;
    int single_allele;
};

// Judges `line` at position `pos` under the header columns `names` (FORMAT
// the ninth).
template <class Check>
Judged judge_rewrite(const std::string& line, const std::vector<std::string>& names, int pos, const Check& check) {
    const genotype_rewrite::Header header{genotype_rewrite::SampleNames(names), 8};
    genotype_rewrite::Result result;
    genotype_rewrite::rewrite_variant(line, pos, header, check, result);
    return {result.written, result.too_few_columns, result.written ? std::string(result.line) : std::string(),
            result.change_log, result.missing, result.lacks_keys, result.single_allele};
}
