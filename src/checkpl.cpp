// checkpl: not built yet; the entry says so and fails the run.

#include "commands.h"
#include "functions.h"
#include "settings.h"

void main_checkpl() {
    warnings.push_back("The checkpl command is not available in this build.");
    help_checkpl();
    mark_run_failed();
}

void help_checkpl() { show_command_help("checkpl", {{"--quiet", "quiet mode"}}); }

void check_checkpl() {}
