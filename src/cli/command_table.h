// The command table: it drives dispatch, the main help, and the common
// entry of every command.
#pragma once

#include <string>
#include <vector>

#include "run/command.h"

class Console;

// The eleven commands, in the order of the main help.
const std::vector<const Command*>& command_table();

// The command whose word equals `word` exactly, or nullptr.
const Command* find_command(const std::string& word);

// The list of commands, grouped by family.
void main_help(Console& console);

// A command's help screen: the common frame, its option lines with the
// settings' current values, then the warnings.
void show_command_help(const Command& command, const Settings& settings, Console& console);

// True when an output the settings name is standard output ("-", or the
// file standard output writes into): the console must then stay off it.
bool writes_to_standard_output(const Settings& settings);

// The entry every command shares: each input in turn must exist (else its
// warning, the help screen and a failed run); an empty output= becomes the
// input name without its extension plus the command's suffix; then the
// command's work runs with every file it writes planned.
void enter_command(const Command& command, Settings settings, Console& console);
