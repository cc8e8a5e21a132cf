// filter: keep the data lines whose FILTER column is one of the given tags.

#include <string>
#include <string_view>
#include <vector>

#include "commands/commands.h"
#include "io/line_reader.h"
#include "io/output_set.h"
#include "io/region_window.h"
#include "run/console.h"
#include "text/fields.h"

namespace {

std::vector<HelpOption> help_filter(const Settings&) {
    return help_lines({
        {
            {"input", "the input VCF file [mandatory]"},
            {"output", "the VCF file to be created"},
            {"tag", "PASS (default: PASS)"},
        },
        window_help(),
        {kQuietHelp},
    });
}

std::vector<std::string> filter_outputs(const Settings& settings, const std::string&) { return {settings.v_output}; }

void check_filter(const Settings& settings, Console& console, OutputSet& outputs) {
    std::vector<std::string_view> tags;
    split_fields(settings.tag, ',', tags);
    OutputFile& output = outputs.file(0);

    console.start_pass("filter");
    LinePass pass(settings.v_input, settings.v_threads, settings.v_chr, settings.vstart, settings.vend);
    int filter_index = 0;
    int kept = 0;
    std::vector<std::string_view> columns;
    std::string_view line;
    while (pass.reader.next(line)) {
        const LineKind kind = classify_line(line);
        if (kind == LineKind::Empty) continue;
        if (kind != LineKind::Data) {
            output.write_line(line);
            if (kind == LineKind::ColumnHeader) {
                split_fields(line, '\t', columns);
                filter_index = find_column_index(columns, "FILTER", filter_index);
            }
            continue;
        }
        // Only the leading columns matter here: CHROM, POS and FILTER.
        const size_t needed = std::max<size_t>(static_cast<size_t>(filter_index), 1) + 1;
        split_leading_fields(line, '\t', needed, columns);
        const WindowVerdict verdict = pass.window.judge(columns, pass.malformed);
        if (verdict == WindowVerdict::Skip) continue;
        if (verdict == WindowVerdict::Stop) break;
        if (columns.size() <= static_cast<size_t>(filter_index)) {
            pass.malformed.too_few_columns();
            continue;
        }
        const std::string_view filter_value = columns[static_cast<size_t>(filter_index)];
        for (std::string_view wanted : tags) {
            if (filter_value == wanted) {
                output.write_line(line);
                ++kept;
                break;
            }
        }
    }
    if (!pass.finish(console) || !outputs.commit()) return;
    console.say(2, "Loading and processing ... done");
    console.say(2, "Number of kept variants: " + std::to_string(kept));
    console.say(2, "Output file: " + settings.v_output);
}

}  // namespace

const Command filter_command = {
    "filter",
    "keep only variants annotated with specific filter tags",
    CommandFamily::Checking,
    {ALLEQ_COMMON_OPTIONS, ALLEQ_WINDOW_OPTIONS, "tag="},
    {{&Settings::v_input, kInputMissing}},
    ".filter.vcf",
    help_filter,
    filter_outputs,
    check_filter,
};
