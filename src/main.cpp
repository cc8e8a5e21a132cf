// alleq: one program, eleven commands chosen by the first word.

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/command_table.h"
#include "io/process_guard.h"
#include "run/console.h"

int main(int argc, char** argv) {
    guard_process();
    Console console;
    if (argc < 2) {
        main_help(console);
        return 0;
    }

    const std::string command_word = argv[1];
    const Settings settings = read_command_line(std::vector<std::string>(argv + 2, argv + argc), console);
    console.set_quiet(settings.v_quiet == 1);

    if (const Command* command = find_command(command_word)) {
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
