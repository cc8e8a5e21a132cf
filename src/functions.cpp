/*
 * Console and path helpers shared by the commands. Every message is a fixed-width line opened by a
 * carriage return, so a line left open (line_mode not 1) is overwritten by the next message.
 * Warnings gather in the global list and are printed and cleared at the end of each help screen.
 * enter_command runs before a command's work: it checks the inputs, derives the default output
 * name and refuses an output that is also an input.
 */
#include "functions.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "settings.h"

const char* const kInputMissing = "The input file could not be found.";

void screen_message(int width, int indent, std::string text, int line_mode, int quiet) {
    if (quiet == 1) return;
    if (indent < 0) indent = 0;
    // The sizes are compared as long so that a width smaller than the indent cannot wrap around;
    // with width 20, indent 2 and a 25-byte text, 17 bytes are kept and the last column stays
    // blank.
    if (static_cast<long>(text.size()) + indent > width) {
        long keep = static_cast<long>(width) - indent - 1;
        text.resize(keep > 0 ? static_cast<size_t>(keep) : 0);
    }
    std::string line;
    line.reserve(static_cast<size_t>(width) + 2);
    line += '\r';
    line.append(static_cast<size_t>(indent), ' ');
    line += text;
    // This is negative when the indent alone exceeds the width, and then no padding is added.
    long pad = static_cast<long>(width) - indent - static_cast<long>(text.size());
    if (pad > 0) line.append(static_cast<size_t>(pad), ' ');
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    if (line_mode == 1) {
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
}

void print_title(const std::string& command_word) {
    screen_message(screen_size, 0, "", 1, 0);
    screen_message(screen_size, 0, Program_name + "::" + command_word, 1, v_quiet);
}

// Comparing device and inode matches two spellings of one file, while a path that does not exist
// yet, such as a new output, never matches.
bool same_file(const std::string& first, const std::string& second) {
    struct stat a, b;
    return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

bool fileExists(const std::string& path) {
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

std::string GetFileNameWithoutExtension(const std::string& path) {
    // The loop stops before position 0, so a leading dot as in ".hidden" is not taken as an
    // extension, and "x.vcf.gz" gives "x.vcf".
    for (size_t i = path.size(); i-- > 1;) {
        if (path[i] == '.') return path.substr(0, i);
    }
    return std::string();
}

void PrintWarnings() {
    for (size_t i = 0; i < warnings.size(); ++i) {
        std::string prefix = i == 0 ? "Warnings: " : "          ";
        screen_message(screen_size, 2, prefix + warnings[i], 1, 0);
    }
    warnings.clear();
}

std::string format_float(double value) {
    char text[512];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

void show_command_help(const std::string& command_word, const std::vector<HelpOption>& options) {
    screen_message(screen_size, 0, "", 1, 0);
    screen_message(screen_size, 0, Program_name + "::" + command_word, 1, 0);
    screen_message(screen_size, 0, "", 1, 0);
    screen_message(screen_size, 2, "* Author  : " + Program_author, 1, 0);
    screen_message(screen_size, 2, "* Contact : " + Program_contact, 1, 0);
    screen_message(screen_size, 2, "* Version : " + Program_version, 1, 0);
    screen_message(screen_size, 0, "", 1, 0);
    screen_message(screen_size, 2, "Options", 1, 0);
    for (const HelpOption& option : options) {
        std::string name = option.name;
        if (name.size() < 11) name.append(11 - name.size(), ' ');
        screen_message(screen_size, 5, name + option.description, 1, 0);
    }
    screen_message(screen_size, 0, "", 1, 0);
    PrintWarnings();
}

bool enter_command(const std::vector<InputCheck>& checks, void (*help)(), const char* suffix) {
    for (const InputCheck& check : checks) {
        if (check.only_when_set && check.path->empty()) continue;
        // The warning is pushed before help() runs because the help screen prints and then clears
        // the warning list.
        if (!fileExists(*check.path)) {
            warnings.push_back(check.warning);
            help();
            mark_run_failed();
            return false;
        }
    }
    if (v_output.empty()) v_output = GetFileNameWithoutExtension(v_input) + suffix;
    // Outputs are emptied before the inputs are read: never let one be an input.
    for (const std::string* input : {&v_input, &v_reference, &v_bed, &v_pop}) {
        if (!input->empty() && same_file(*input, v_output)) {
            warnings.push_back("The output file is one of the input files: " + v_output);
            mark_run_failed();
            return false;
        }
    }
    return true;
}

bool checkIsSTR(int* lengths, int count) {
    if (count <= 1) return true;
    // This sorts the caller's array, and differences are taken as long so extreme ints cannot
    // overflow; {7,3,5} becomes {3,5,7} with step 2 and answers true.
    std::sort(lengths, lengths + count);
    const long step = static_cast<long>(lengths[1]) - lengths[0];
    for (int i = 2; i < count; ++i)
        if (static_cast<long>(lengths[i]) - lengths[i - 1] != step) return false;
    return true;
}
