// alleq: one program, eleven commands chosen by the first word.

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/command_table.h"
#include "io/process_guard.h"
#include "run/console.h"

namespace {

// A help screen or the version is the whole job: when it could not be
// written (a full disk), the run failed. A reader that has gone (`| head`)
// took what it wanted.
int shown(const Console& console) {
    if (console.write_error() == 0 || console.write_error() == EPIPE) return 0;
    Console error;
    error.write_to(2);
    error.raw(std::string(Program_name) + ": the text could not be written to standard output (" +
              std::strerror(console.write_error()) + ")\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    guard_process();
    Console console;
    if (argc < 2) {
        main_help(console);
        return shown(console);
    }

    const std::string command_word = argv[1];
    if (command_word == "--help" || command_word == "-h" || command_word == "help") {
        main_help(console);
        return shown(console);
    }
    if (command_word == "--version" || command_word == "-V" || command_word == "version") {
        console.raw(std::string(Program_name) + " " + Program_version + "\n");
        return shown(console);
    }

    std::vector<std::string> words(argv + 2, argv + argc);
    const Command* command = find_command(command_word);
    bool help = false;
    if (command) {
        for (auto word = words.begin(); word != words.end();) {
            if (*word != "--help" && *word != "-h") {
                ++word;
                continue;
            }
            help = true;
            word = words.erase(word);
        }
    }
    Settings settings = read_command_line(words, command, console);
    if (command && settings.no_version == 0) settings.provenance = provenance_lines(command_word, words, std::time(nullptr));
    console.set_quiet(settings.v_quiet == 1);
    // When standard output carries an output, the console is on standard
    // error from the first byte, whatever ends the run (a mistyped command
    // word among them).
    if (!help && writes_to_standard_output(settings)) console.write_to(2);
    if (help) {
        show_command_help(*command, settings, console);
        return shown(console);
    }

    if (command) {
        enter_command(*command, settings, console);
    } else {
        console.raw(std::string("\n   >>> WARNING: Command ") + Program_name + " [" + command_word + "] unknown!\n");
        main_help(console);
        console.fail();
    }

    console.print_warnings();
    console.print_elapsed();
    return console.status();
}
