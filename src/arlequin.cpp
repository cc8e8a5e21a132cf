// arlequin: not built yet; the entry says so and fails the run.

#include "commands.h"
#include "functions.h"
#include "settings.h"

void main_arlequin() {
    warnings.push_back("The arlequin command is not available in this build.");
    help_arlequin();
    mark_run_failed();
}

void help_arlequin() { show_command_help("arlequin", {{"--quiet", "quiet mode"}}); }

void check_arlequin() {}
