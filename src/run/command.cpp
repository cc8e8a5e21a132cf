/*
 * Builds the option lines that several command help screens share, with defaults taken from the
 * current Settings.
 */
#include "run/command.h"

// Concatenates the parts in the order given, so a screen's shared and own lines appear where the
// caller places them.
std::vector<HelpOption> help_lines(std::initializer_list<std::vector<HelpOption>> parts) {
    std::vector<HelpOption> lines;
    for (const std::vector<HelpOption>& part : parts) lines.insert(lines.end(), part.begin(), part.end());
    return lines;
}

std::vector<HelpOption> window_help() {
    return {
        {"chr", "the chromosome to be considered"},
        {"start", "start processing from this position"},
        {"end", "process variants to this position"},
        {"region", "chr:start-end, the three above at once"},
    };
}

// The defaults are read from the settings passed in, so the help shows the values currently in
// effect.
std::vector<HelpOption> batch_help(const Settings& settings) {
    return {
        {"buffer", "buffer size (default: " + std::to_string(settings.buffer) + " variants)"},
        {"threads", "number of additional threads (default: " + std::to_string(settings.v_threads) + ")"},
    };
}

HelpOption depth_help(const Settings& settings) {
    return {"depth", "read depth: dp, or ad for the sum of AD (default: " + settings.depth + ")"};
}
