// haploview: not built yet; the entry says so and fails the run.

#include "commands.h"
#include "functions.h"
#include "settings.h"

void main_haploview() {
    warnings.push_back("The haploview command is not available in this build.");
    help_haploview();
    mark_run_failed();
}

void help_haploview() { show_command_help("haploview", {{"--quiet", "quiet mode"}}); }

void check_haploview() {}
