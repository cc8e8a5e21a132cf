// Reading the words of the command line into the run's settings.
#pragma once

#include <string>
#include <vector>

#include "run/settings.h"

class Console;

// Reads every word after the command word into a fresh Settings value. A
// word is an option when it contains an option word; the first one of the
// fixed order that it contains decides, and its value is what follows that
// many characters. Notes (a lowered delta, an unreadable threshold) go to
// the console's warnings.
Settings read_command_line(const std::vector<std::string>& words, Console& console);
