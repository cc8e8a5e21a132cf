// checkpl's judgement of one call (also used by tests and the fuzz target).
#pragma once

#include <memory>
#include <vector>

#include "commands/genotype_rewrite.h"

// The likelihood test on the two smallest PL values: p = R / (1 + R) with
// R = 10^(-m0/10) / 10^(-m1/10) in double precision is at least `gl`, or R
// is infinite.
bool likelihood_accepted(int m0, int m1, float gl);

// A call failing the likelihood test loses alleles: a heterozygous call keeps
// only the allele with the most reads, a homozygous one its first allele.
// True when it changed.
struct LikelihoodCheck {
    float gl;
    bool operator()(genotype_rewrite::Call& call) const;
    bool needs_dp() const { return true; }  // judged under checkad's conditions
};

// checkpl's step, also a step of clean; the change log goes to `log`.
std::unique_ptr<CheckingStep> make_checkpl_step(const Settings& settings, OutputFile& log);

// The help line of checkpl's threshold, with its current value.
std::vector<HelpOption> checkpl_option_help(const Settings& settings);
