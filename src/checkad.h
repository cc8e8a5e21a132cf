// checkad: process-wide state and the per-variant task (also used by tests).
#pragma once

#include <string>
#include <vector>

#include "genotype_rewrite.h"
#include "pipeline.h"

extern batch::ResultMap checkad_data;
extern batch::ChangeLog checkad_change_log;
extern std::vector<std::string> checkad_sample_list;
extern int checkad_missing_count;
extern int checkad_number_of_variants;
extern int checkad_number_of_samples;

// Judges every sample of one variant and stores the rewritten line and the
// change-log lines; `samples` are the header columns.
int checkad_task(batch::TaskRecord record, const genotype_rewrite::SampleNames& samples);
