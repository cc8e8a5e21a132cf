// The command units, in the order of the main help.
#pragma once

#include "run/command.h"

extern const Command checkpl_command;
extern const Command checkad_command;
extern const Command statistics_command;
extern const Command hfilter_command;
extern const Command evidence_command;
extern const Command filter_command;
extern const Command fasta_command;
extern const Command transcript_command;
extern const Command haploview_command;
extern const Command arlequin_command;
extern const Command genepop_command;
extern const Command clean_command;
