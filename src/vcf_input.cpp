/*
 * Once a pass is over, a failed reader adds a warning naming the path and its cause, then fails
 * the run.
 */
#include "vcf_input.h"

#include "settings.h"
#include "vcf_reader.h"

void report_unreadable_input(const LineReader& reader, const std::string& path) {
    if (!reader.failed()) return;
    warnings.push_back("The input file could not be read: " + path + " (" + reader.error() + ")");
    mark_run_failed();
}
