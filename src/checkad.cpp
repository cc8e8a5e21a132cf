// checkad: not built yet; the entry says so and fails the run.

#include "commands.h"
#include "functions.h"
#include "settings.h"

void main_checkad() {
    warnings.push_back("The checkad command is not available in this build.");
    help_checkad();
    mark_run_failed();
}

void help_checkad() { show_command_help("checkad", {{"--quiet", "quiet mode"}}); }

void check_checkad() {}
