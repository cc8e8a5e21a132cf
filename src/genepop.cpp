// genepop: not built yet; the entry says so and fails the run.

#include "commands.h"
#include "functions.h"
#include "settings.h"

void main_genepop() {
    warnings.push_back("The genepop command is not available in this build.");
    help_genepop();
    mark_run_failed();
}

void help_genepop() { show_command_help("genepop", {{"--quiet", "quiet mode"}}); }

void check_genepop() {}
