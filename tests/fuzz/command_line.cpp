// The command-line reader: the input is a list of words cut at NUL or line feed.
#include <cstdint>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/command_table.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words(1);
    for (size_t i = 0; i < size; ++i) {
        char c = static_cast<char>(data[i]);
        if (c == '\0' || c == '\n') words.emplace_back();
        else words.back() += c;
    }
    Console console = fuzz::quiet_console();
    // The first word picks a command (or none), as the front end does.
    const Command* command = words.size() > 1 ? find_command(words.front()) : nullptr;
    const Settings settings = read_command_line(words, command, console);
    if (settings.delta > 0.4f) abort();
    for (const std::string& word : words) {
        is_whole_number(word, NumberKind::Integer);
        is_whole_number(word, NumberKind::Decimal);
        is_whole_number(word, NumberKind::Float);
        read_lenient_int(word);
        read_lenient_float(word);
        read_strict_int(word);
        read_float(word);
    }
    return 0;
}
