// statistics: not built yet; the entry says so and fails the run.

#include "commands.h"
#include "functions.h"
#include "settings.h"

void main_statistics() {
    warnings.push_back("The statistics command is not available in this build.");
    help_statistics();
    mark_run_failed();
}

void help_statistics() { show_command_help("statistics", {{"--quiet", "quiet mode"}}); }

void check_statistics() {}
