// filter: keep the data lines whose FILTER column is one of the given tags.

#include <string>
#include <string_view>
#include <vector>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

#include "commands.h"
#include "functions.h"
#include "output_file.h"
#include "settings.h"
#include "vcf_input.h"
#include "vcf_reader.h"

// The input must exist, and an unset output becomes the input name without its last extension plus
// ".filter.vcf", so "calls.vcf" gives "calls.filter.vcf".
void main_filter() {
    if (enter_command({{&v_input, kInputMissing, false}}, help_filter, ".filter.vcf")) check_filter();
}

void help_filter() {
    show_command_help("filter", {
                                    {"input", "the input VCF file [mandatory]"},
                                    {"output", "the VCF file to be created"},
                                    {"tag", "PASS (default: PASS)"},
                                    {"chr", "the chromosome to be considered"},
                                    {"start", "start processing from this position"},
                                    {"end", "process variants to this position"},
                                    {"--quiet", "quiet mode"},
                                });
}

// The tags are the comma-separated text of `tag`, and each must equal the FILTER value exactly,
// case included, so "PASS,LowQual" keeps lines carrying either value.
void check_filter() {
    std::vector<std::string> tags;
    boost::split(tags, tag, boost::is_any_of(","));
    if (tags.empty()) {
        warnings.push_back("You must indicate at least one TAG to keep");
        return;
    }

    v_vcf = v_input;
    v_out = v_output;
    OutputFile output(v_out);

    print_title("filter");
    screen_message(screen_size, 2, "Loading and processing ...", 2, v_quiet);

    const RegionWindow window(v_chr, vstart, vend);
    MalformedLines malformed;
    int filter_index = 0;
    int kept = 0;
    std::vector<std::string_view> columns;
    std::string_view line;
    LineReader reader(v_vcf, &window);
    while (reader.next(line)) {
        LineKind kind = classify_line(line);
        // Empty lines are dropped, while every meta line and the column header is copied to the
        // output unchanged.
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
        size_t needed = std::max<size_t>(static_cast<size_t>(filter_index), 1) + 1;
        // With FILTER in column 6 this cuts seven fields; the floor of two keeps CHROM and POS
        // available to the window even when FILTER lies earlier.
        split_leading_fields(line, '\t', needed, columns);
        const WindowVerdict verdict = window.judge(columns, malformed);
        if (verdict == WindowVerdict::Skip) continue;
        // Skip drops this line only; Stop ends the reading loop at once, so no later line is read.
        if (verdict == WindowVerdict::Stop) break;
        // A line too short to reach FILTER is counted as malformed and written nowhere.
        if (columns.size() <= static_cast<size_t>(filter_index)) {
            malformed.too_few_columns();
            continue;
        }
        std::string_view filter_value = columns[filter_index];
        // The break writes a line once even when the tag list repeats a value, as in "PASS,PASS".
        for (const std::string& wanted : tags) {
            if (filter_value == wanted) {
                output.write_line(line);
                ++kept;
                break;
            }
        }
    }
    report_unreadable_input(reader, v_vcf);
    // Malformed lines are tallied during the loop and reported together here.
    malformed.report();

    screen_message(screen_size, 2, "Loading and processing ... done", 1, v_quiet);
    screen_message(screen_size, 2, "Number of kept variants: " + std::to_string(kept), 1, v_quiet);
    screen_message(screen_size, 2, "Output file: " + v_output, 1, v_quiet);
    output.close();
}
