// Helpers shared by the fuzz targets: a scratch file per process and the
// cutting of one input into parts.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "settings.h"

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

// Settings as a test would have them, quiet, one worker; warnings dropped.
inline void quiet_settings() {
    reset_settings();
    v_quiet = 1;
    v_threads = 1;
    warnings.clear();
}

}  // namespace fuzz

#include "pipeline.h"
#include "text_numbers.h"
#include "vcf_reader.h"

namespace fuzz {

// What the main thread of the pipeline takes from a column header line.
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

// The POS of a data line as the pipeline reads it; false when it would skip the line.
inline bool read_position(std::string_view line, int& pos) {
    std::vector<std::string_view> columns;
    return split_leading_fields(line, '\t', 2, columns) >= 2 && parse_int_prefix(columns[1], pos);
}

// One data line under a column header line (input: header line, "\n", data
// line) as a per-variant task gets it.
struct TaskInput {
    Header header;
    std::string line;  // a string, so that a NUL follows it as in the pipeline's own copy
    batch::TaskRecord record;
};

// False when the pipeline would skip the line.
inline bool read_task_input(const uint8_t* data, size_t size, TaskInput& input) {
    quiet_settings();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string_view> parts = cut(text, '\n', 2);
    input.header = read_header(parts[0]);
    input.line.assign(parts[1]);
    batch::TaskRecord& record = input.record;
    if (!read_position(input.line, record.pos)) return false;
    record.variant_number = 1;
    record.line = input.line;
    record.format_index = input.header.format_index;
    record.info_index = input.header.info_index;
    record.filter_index = input.header.filter_index;
    record.column_count = static_cast<int>(input.header.columns.size());
    return true;
}

}  // namespace fuzz
