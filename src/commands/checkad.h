// checkad's judgement of one call (also used by tests and the fuzz target).
#pragma once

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
