// Helpers shared by the fuzz targets: a scratch file per process, the
// cutting of one input into parts, quiet settings and console, and one data
// line under a column header line as the engine hands it to a judgement.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "run/console.h"
#include "run/settings.h"
#include "text/fields.h"
#include "text/numbers.h"

namespace fuzz {

// A folder of this process's own under /dev/shm (or TMPDIR), so the readers
// see real files without touching a disk.
inline const std::string& scratch_dir() {
    static const std::string dir = [] {
        std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp");
        std::string pattern = base + "/alleq-fuzz-XXXXXX";
        std::vector<char> text(pattern.begin(), pattern.end());
        text.push_back('\0');
        const char* made = mkdtemp(text.data());
        if (!made) abort();
        std::string path = made;
        // Removed at exit: the files in it first.
        static std::string remove_me = path;
        atexit([] {
            std::string command = "rm -rf '" + remove_me + "'";
            if (system(command.c_str()) != 0) {
            }
        });
        return path;
    }();
    return dir;
}

// Writes `bytes` to the scratch file `name` and returns its path.
inline std::string write_file(const std::string& name, std::string_view bytes) {
    std::string path = scratch_dir() + "/" + name;
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) abort();
    if (!bytes.empty() && fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) abort();
    fclose(file);
    return path;
}

// Cuts the input at the first `parts - 1` occurrences of `separator`; the
// last part keeps the rest (missing parts are empty).
inline std::vector<std::string_view> cut(std::string_view input, char separator, size_t parts) {
    std::vector<std::string_view> out;
    while (out.size() + 1 < parts) {
        size_t at = input.find(separator);
        if (at == std::string_view::npos) break;
        out.push_back(input.substr(0, at));
        input.remove_prefix(at + 1);
    }
    out.push_back(input);
    while (out.size() < parts) out.push_back({});
    return out;
}

// Settings as a test would have them: the defaults, quiet, one worker.
inline Settings quiet_settings() {
    Settings settings;
    settings.v_quiet = 1;
    settings.v_threads = 1;
    return settings;
}

// A quiet console whose lines (the few that --quiet keeps) go nowhere; its
// warnings are gathered as usual and dropped with it.
inline Console quiet_console() {
    static const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    Console console;
    console.set_quiet(true);
    if (null_fd >= 0) console.write_to(null_fd);
    return console;
}

// What the main thread takes from a column header line.
struct Header {
    std::vector<std::string> columns;
    int format_index = 0;
    int info_index = 0;
    int filter_index = 0;
};

inline Header read_header(std::string_view line) {
    Header header;
    std::vector<std::string_view> columns;
    split_fields(line, '\t', columns);
    header.columns.assign(columns.begin(), columns.end());
    header.format_index = find_column_index(columns, "FORMAT", 0);
    header.info_index = find_column_index(columns, "INFO", 0);
    header.filter_index = find_column_index(columns, "FILTER", 0);
    return header;
}

// The POS of a data line as the main thread reads it; false when it would
// not queue the line.
inline bool read_position(std::string_view line, int& pos) {
    std::vector<std::string_view> columns;
    return split_leading_fields(line, '\t', 2, columns) >= 2 && read_int(columns[1], pos);
}

// One data line under a column header line (input: header line, "\n", data
// line) as a judgement gets it.
struct TaskInput {
    Header header;
    std::string line;  // a string, so that a NUL follows it as in the engine's own copy
    int pos = 0;
};

// False when the main thread would not queue the line.
inline bool read_task_input(const uint8_t* data, size_t size, TaskInput& input) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string_view> parts = cut(text, '\n', 2);
    input.header = read_header(parts[0]);
    input.line.assign(parts[1]);
    return read_position(input.line, input.pos);
}

}  // namespace fuzz
