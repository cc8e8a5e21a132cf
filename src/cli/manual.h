// The manual page and the bash completion, made from the command table at
// build time, so that they say what the help screens say.
#pragma once

#include <string>
#include <string_view>

// One line of text made safe for roff: backslashes print as themselves,
// hyphens as hyphen-minus (so that option words can be copied), and a line
// that begins with a dot or a quote is not taken for a request.
std::string roff_text(std::string_view text);

// The manual page alleq.1 (man(7) macros): every command of the table with
// its help screen's option lines, default output name and example, then the
// exit statuses and the environment. Defaults that depend on the machine
// (threads=) are given in words, not with the building machine's figure.
std::string manual_page();

// A bash completion script defining _alleq for `alleq`: command words first,
// then the option words of the command given, and file names after an
// option word whose value names a file.
std::string bash_completion();
