// Reading the words of the command line into the run's settings.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "run/command.h"
#include "run/settings.h"

class Console;

// Reads every word after the command word into a fresh Settings value. A
// word is an option when it begins with an option word (past leading
// dashes), or else contains one (the first of the fixed order decides); its
// value is what follows the option word. With a command, a word that names
// no option it reads is ignored with a warning. Notes (a value not wholly a
// number, a lowered delta, an unreadable threshold) go to the warnings.
Settings read_command_line(const std::vector<std::string>& words, const Command* command, Console& console);

// The two lines a VCF written by `command_word` carries before its column
// header line: "##alleq_<command>Version=..." and
// "##alleq_<command>Command=<the words as given>; Date=<local time, as date
// prints it>".
std::vector<std::string> provenance_lines(const std::string& command_word, const std::vector<std::string>& words,
                                          std::time_t now);
