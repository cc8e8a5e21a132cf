// The line reader (plain, gzip or BGZF bytes) and the region window: every
// line is read, classified, cut into columns and judged.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "io/line_reader.h"
#include "io/region_window.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // The first line sets the window: "chr start end" (tab-separated); the
    // whole input is the file, so compressed inputs still start at byte 0
    // when the first byte is not a tab.
    std::vector<std::string_view> parts = fuzz::cut(input.substr(0, input.find('\n')), '\t', 3);
    RegionWindow window(std::string(parts[0].substr(0, 64)), std::string(parts[1].substr(0, 64)),
                        std::string(parts[2].substr(0, 64)));
    RegionWindow::bound_from_text(std::string(parts[1].substr(0, 64)));

    std::string path = fuzz::write_file("input.vcf", input);
    LineReader reader(path, 1, window.chromosome().empty() ? nullptr : &window);
    std::vector<std::string_view> columns;
    std::vector<std::string_view> leading;
    MalformedLines malformed;
    int format_index = 0;
    std::string_view line;
    while (reader.next(line)) {
        switch (classify_line(line)) {
        case LineKind::Meta:
        case LineKind::Empty:
            break;
        case LineKind::ColumnHeader:
            split_fields(line, '\t', columns);
            format_index = find_column_index(columns, "FORMAT", format_index);
            break;
        case LineKind::Data: {
            split_fields(line, '\t', columns);
            size_t n = split_leading_fields(line, '\t', 2, leading);
            if (n > columns.size()) abort();
            for (size_t i = 0; i < n; ++i)
                if (leading[i] != columns[i]) abort();
            WindowVerdict verdict = window.judge(leading);
            if (verdict == WindowVerdict::BadPosition) malformed.bad_position();
            if (verdict == WindowVerdict::Stop) return 0;
            break;
        }
        }
    }
    Console console = fuzz::quiet_console();
    malformed.report(console);
    report_unreadable_input(reader, path, console);
    return 0;
}
