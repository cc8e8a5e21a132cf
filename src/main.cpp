#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "commands.h"
#include "functions.h"
#include "settings.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        main_help();
        return 0;
    }

    const std::string command_word = argv[1];
    read_command_line(std::vector<std::string>(argv + 2, argv + argc));

    if (const Command* command = find_command(command_word)) {
        command->entry();
    } else {
        std::printf("\n   >>> WARNING: Command %s [%s] unknown!\n", Program_name.c_str(), command_word.c_str());
        std::fflush(stdout);
        main_help();
        mark_run_failed();
    }

    PrintWarnings();
    std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - clock_start;
    screen_message(screen_size, 2, "Elapsed time: " + format_float(elapsed.count() / 1000.0) + " s", 1, v_quiet);
    screen_message(screen_size, 0, "", 1, v_quiet);
    return run_status;
}
