// Console and file helpers shared by every command.
#pragma once

#include <string>
#include <vector>

// Writes "\r", `indent` spaces, `text` and padding so that the line is
// exactly `width` characters wide; a closed line (line_mode 1) then ends with
// "\n". A text too long for the width is cut to width - indent - 1 bytes.
// quiet == 1 prints nothing at all.
void screen_message(int width, int indent, std::string text, int line_mode, int quiet);

// A command's opening lines: an empty line (printed even with --quiet), then
// "alleq::<command_word>".
void print_title(const std::string& command_word);

// True when the path names anything the file system knows (a directory too).
bool fileExists(const std::string& path);

// True when both paths name one existing file (links and "./" included).
bool same_file(const std::string& first, const std::string& second);

// The path without its last extension: the last "." at position 1 or later
// ends the result; no such dot gives the empty text.
std::string GetFileNameWithoutExtension(const std::string& path);

// Prints the gathered warnings (even in quiet mode) and empties the list.
void PrintWarnings();

// A float as "%f" prints it: six digits after the point.
std::string format_float(double value);

// One option line of a command help screen: the name padded to 11 characters.
struct HelpOption {
    std::string name;
    std::string description;
};

// The common frame of every command help screen, followed by the warnings.
void show_command_help(const std::string& command_word, const std::vector<HelpOption>& options);

// The entry shape every command shares: each input path in turn must exist
// (else its warning, the help screen, a failed run and false); then an empty
// v_output becomes the input name without its extension plus `suffix`. An
// output that is one of the input files is refused with a warning.
struct InputCheck {
    const std::string* path;
    const char* warning;
    bool only_when_set;  // checked only when the path is not empty
};
bool enter_command(const std::vector<InputCheck>& checks, void (*help)(), const char* suffix);

extern const char* const kInputMissing;  // "The input file could not be found."

// True when the lengths, once sorted ascending (in place), form an arithmetic
// progression (a step of 0 included). A single length, or none, answers true.
bool checkIsSTR(int* lengths, int count);
