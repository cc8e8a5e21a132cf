// fasta and transcript: not built yet; the entries say so and fail the run.

#include "commands.h"
#include "functions.h"
#include "settings.h"

void main_fasta() {
    warnings.push_back("The fasta command is not available in this build.");
    help_fasta();
    mark_run_failed();
}

void help_fasta() { show_command_help("fasta", {{"--quiet", "quiet mode"}}); }

void check_fasta() {}

void main_transcript() {
    warnings.push_back("The transcript command is not available in this build.");
    help_transcript();
    mark_run_failed();
}

void help_transcript() { show_command_help("transcript", {{"--quiet", "quiet mode"}}); }

void check_transcript() {}
