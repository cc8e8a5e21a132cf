// checkpl: process-wide state and the per-variant task (also used by tests).
#pragma once

#include <string>
#include <vector>

#include "genotype_rewrite.h"
#include "pipeline.h"

extern batch::ResultMap checkpl_data;
extern batch::ChangeLog checkpl_change_log;
extern std::vector<std::string> checkpl_sample_list;
extern int checkpl_missing_count;
extern int checkpl_number_of_variants;
extern int checkpl_number_of_samples;

// The likelihood test on the two smallest PL values: p = R / (1 + R) with
// R = 10^(-m0/10) / 10^(-m1/10) in double precision is at least `gl`, or R
// is infinite.
bool likelihood_accepted(int m0, int m1, float gl);

// Judges every sample of one variant and stores the rewritten line and the
// change-log lines; `samples` are the header columns.
int checkpl_task(batch::TaskRecord record, const genotype_rewrite::SampleNames& samples);
