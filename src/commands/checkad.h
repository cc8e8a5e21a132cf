// checkad's judgement of one call (also used by tests and the fuzz target).
#pragma once

#include <memory>
#include <vector>

#include "commands/genotype_rewrite.h"

// A heterozygous call whose first allele carries less than `delta` or more
// than 1 - `delta` of DP loses its first or second allele; a homozygous call
// whose DP is below `alpha` loses its second allele. True when it changed.
// With `depth_from_ad` (depth=ad) the sum of the AD values is the depth, and
// DP is neither needed nor read.
struct DepthCheck {
    int alpha;
    float delta;
    bool depth_from_ad = false;
    bool operator()(genotype_rewrite::Call& call) const;
    bool needs_dp() const { return !depth_from_ad; }
};

// checkad's step, also a step of clean; the change log goes to `log`.
std::unique_ptr<CheckingStep> make_checkad_step(const Settings& settings, OutputFile& log);

// The help lines of checkad's thresholds, with their current values.
std::vector<HelpOption> checkad_option_help(const Settings& settings);
