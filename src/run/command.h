// The shape of a command: one unit that declares its name, help screen,
// inputs and every file it writes, and whose work is a function of the
// run's settings. The command table (cli/) lists the eleven units.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "run/settings.h"

class Console;
class OutputSet;

enum class CommandFamily { Checking, Conversion };

// One option line of a command help screen: the name padded to 11 characters.
struct HelpOption {
    std::string name;
    std::string description;
};

// A file the command reads. It must exist before the command runs, unless
// it has no warning (then a missing one is the command's own business).
struct InputCheck {
    std::string Settings::*path;
    const char* warning;        // added when it names no file
    bool only_when_set = false; // checked only when the setting is not empty
};

struct Command {
    const char* word;     // the command word, "alleq::<word>" its title
    const char* summary;  // the main help's description
    CommandFamily family;
    std::vector<const char*> options;  // the option words it reads
    std::vector<InputCheck> inputs;    // every file it reads, checked in this order
    const char* output_suffix;       // the default output name: input without its extension + suffix
    // The help screen's option lines, showing the settings' current values.
    std::vector<HelpOption> (*help)(const Settings&);
    // Every file the run writes, the main output (v_output) first; side files
    // are named after `base`: the main output's name, or when that is "-"
    // (standard output) the name it would have by default.
    std::vector<std::string> (*outputs)(const Settings&, const std::string& base);
    // The work, once the inputs exist and the outputs are planned.
    void (*work)(const Settings&, Console&, OutputSet&);
    // Checks of the settings that must pass before any file is planned
    // (a warning for each failure); none: nothing to check.
    bool (*check)(const Settings&, Console&) = nullptr;
};

extern const char* const kInputMissing;  // "The input file could not be found."

// The option words every command reads, and those of the region window.
#define ALLEQ_COMMON_OPTIONS "input=", "output=", "threads=", "--quiet", "--no-version"
#define ALLEQ_WINDOW_OPTIONS "chr=", "start=", "end=", "region="

// Option lines several help screens share, put together with a command's own.
std::vector<HelpOption> help_lines(std::initializer_list<std::vector<HelpOption>> parts);
std::vector<HelpOption> window_help();                  // chr, start, end, region
std::vector<HelpOption> batch_help(const Settings& settings);  // buffer, threads
inline const HelpOption kQuietHelp = {"--quiet", "quiet mode"};
inline const HelpOption kLogHelp = {"log", "the log file (default: output name + .log)"};
// Of the commands that write VCF (the name is longer than the column).
inline const HelpOption kNoVersionHelp = {"--no-version", " no header lines naming alleq and the command"};
HelpOption depth_help(const Settings& settings);        // depth (evidence, checkad)
