// evidence: not built yet; the entry says so and fails the run.

#include "commands.h"
#include "functions.h"
#include "settings.h"

void main_evidence() {
    warnings.push_back("The evidence command is not available in this build.");
    help_evidence();
    mark_run_failed();
}

void help_evidence() { show_command_help("evidence", {{"--quiet", "quiet mode"}}); }

void check_variants() {}
