// hfilter: not built yet; the entry says so and fails the run.

#include "commands.h"
#include "functions.h"
#include "settings.h"

void main_hard_filter() {
    warnings.push_back("The hfilter command is not available in this build.");
    help_hard_filter();
    mark_run_failed();
}

void help_hard_filter() { show_command_help("hfilter", {{"--quiet", "quiet mode"}}); }

void check_hard_filter() {}
