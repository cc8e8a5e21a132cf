// hfilter: tests six INFO annotations against thresholds; passing lines get
// PASS in their FILTER column, failing lines are copied as they are and
// listed with their failed tests in a log next to the output.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "commands.h"
#include "functions.h"
#include "hard_filter.h"
#include "output_file.h"
#include "settings.h"
#include "vcf_input.h"
#include "vcf_reader.h"

namespace {

// Reads `text` as the command line reads a threshold. Values are short, so
// the copy stays in the string's own storage.
std::optional<float> read_info_value(std::string_view text) { return read_float(std::string(text)); }

// Appends the code of a failed test (",QD") when `value` fails the test of `key`.
void test_entry(std::string_view key, float value, std::string& failed) {
    // Strict comparisons: a value equal to a threshold passes, NaN passes all.
    if (key == "QD") {
        // With v_qd at 2, QD=1.9 fails and QD=2 passes; each failure appends its code with a
        // leading comma, which is removed when the log line is written.
        if (value < v_qd) failed += ",QD";
    } else if (key == "FS") {
        if (value > v_fs) failed += ",FS";
    } else if (key == "SOR") {
        if (value > v_sor) failed += ",SOR";
    } else if (key == "MQ") {
        if (value < v_mq) failed += ",MQ";
    } else if (key == "MQRankSum") {
        // The two rank sums fail only outside [min, max], so a value at either end passes.
        if (value < v_mqr_min || value > v_mqr_max) failed += ",MQRankSum";
    } else if (key == "ReadPosRankSum") {
        if (value < v_rprs_min || value > v_rprs_max) failed += ",ReadPosRankSum";
    }
}

// This must name the same six keys as test_entry, and other keys are skipped before any number is
// parsed.
bool is_tested_key(std::string_view key) {
    return key == "QD" || key == "FS" || key == "SOR" || key == "MQ" || key == "MQRankSum" ||
           key == "ReadPosRankSum";
}

}  // namespace

// Codes follow the INFO order and repeat with a repeated key: with v_qd 2 and v_fs 60,
// "QD=1.2;FS=70;DP=30" gives ",QD,FS". A line carrying none of the six keys passes.
void hard_filter_info(std::string_view info, std::string& failed) {
    // The string is cleared first because the caller reuses one string for every line.
    failed.clear();
    size_t start = 0;
    for (;;) {
        size_t end = info.find(';', start);
        std::string_view entry = info.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        size_t equals = entry.find('=');
        std::string_view key = entry.substr(0, equals);
        // A key without "=" or with a value that is no number cannot be tested.
        if (equals != std::string_view::npos && is_tested_key(key)) {
            std::string_view value = entry.substr(equals + 1);
            // A second "=" ends the value.
            value = value.substr(0, value.find('='));
            // A value that is not a number leaves the line passing this test.
            if (std::optional<float> number = read_info_value(value)) test_entry(key, *number, failed);
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
}

// The input must exist, and an unset output becomes the input stem plus ".hfilter.vcf".
void main_hard_filter() {
    if (enter_command({{&v_input, kInputMissing, false}}, help_hard_filter, ".hfilter.vcf")) check_hard_filter();
}

void help_hard_filter() {
    // The defaults shown are the thresholds' values at the time help is printed, in "%f" form.
    show_command_help("hfilter", {
                                     {"input", "the input VCF file [mandatory]"},
                                     {"output", "the VCF file to be created"},
                                     {"chr", "the chromosome to be considered"},
                                     {"start", "start processing from this position"},
                                     {"end", "process variants to this position"},
                                     {"QD", "QualByDepth threshold [default: " + format_float(v_qd) + "]"},
                                     {"FS", "FisherStrand [default: " + format_float(v_fs) + "]"},
                                     {"SOR", "StrandOddsRatio [default: " + format_float(v_sor) + "]"},
                                     {"MQ", "RMSMappingQuality [default: " + format_float(v_mq) + "]"},
                                     {"MQR_min", "MQRankSum/MappingQualityRankSumTest [default: " +
                                                     format_float(v_mqr_min) + "]"},
                                     {"MQR_max", "MQRankSum/MappingQualityRankSumTest [default: " +
                                                     format_float(v_mqr_max) + "]"},
                                     {"RPRS_min", "ReadPosRankSumTest [default: " + format_float(v_rprs_min) + "]"},
                                     {"RPRS_max", "ReadPosRankSumTest [default: " + format_float(v_rprs_max) + "]"},
                                     {"--quiet", "quiet mode"},
                                 });
}

void check_hard_filter() {
    v_vcf = v_input;
    v_out = v_output;
    OutputFile output(v_out);
    // Failing lines are listed in a second file named after the output plus ".log".
    OutputFile log(v_out + ".log");

    print_title("hfilter");
    screen_message(screen_size, 2, "Loading and processing ...", 2, v_quiet);

    // This window, built from chr, start and end, decides for each data line through judge below.
    const RegionWindow window(v_chr, vstart, vend);
    MalformedLines malformed;
    // Both indices stay 0 until the column header is read.
    int filter_index = 0;
    int info_index = 0;
    int passing = 0;
    int failing = 0;
    std::string failed;
    std::vector<std::string_view> columns;
    std::string_view line;
    // With chr= an indexed BGZF input is entered at the chromosome.
    LineReader reader(v_vcf, &window);
    while (reader.next(line)) {
        LineKind kind = classify_line(line);
        // Empty lines are dropped, and meta lines are copied unchanged.
        if (kind == LineKind::Empty) continue;
        if (kind == LineKind::Meta) {
            output.write_line(line);
            continue;
        }
        if (kind == LineKind::ColumnHeader) {
            // The PASS definition goes just before the column header, after all copied meta lines,
            // since passing lines are given that value.
            output.write_line("##FILTER=<ID=PASS,Description=\"Passing filter\">");
            output.write_line(line);
            split_fields(line, '\t', columns);
            filter_index = find_column_index(columns, "FILTER", filter_index);
            info_index = find_column_index(columns, "INFO", info_index);
            continue;
        }
        // Sample columns are never looked at: cut only up to the site, FILTER and INFO.
        const size_t needed = std::max({size_t{5}, static_cast<size_t>(filter_index) + 1,
                                        static_cast<size_t>(info_index) + 1});
        // At least five fields are cut so that ALT (column 4) exists for the log; with FILTER at 6
        // and INFO at 7, eight fields are needed.
        split_leading_fields(line, '\t', needed, columns);
        const WindowVerdict verdict = window.judge(columns, malformed);
        if (verdict == WindowVerdict::Skip) continue;
        if (verdict == WindowVerdict::Stop) break;
        // A short line goes to neither the output nor the log.
        if (columns.size() < needed) {
            malformed.too_few_columns();
            continue;
        }

        hard_filter_info(columns[info_index], failed);
        if (failed.empty()) {
            std::string_view filter = columns[filter_index];
            // Columns are views into the line, so the pointer difference gives FILTER's offset,
            // and only that span is replaced whatever it held; "LowQual" becomes "PASS".
            size_t filter_begin = static_cast<size_t>(filter.data() - line.data());
            output.write(line.substr(0, filter_begin));
            output.write("PASS");
            output.write(line.substr(filter_begin + filter.size()));
            output.write("\n");
            ++passing;
        } else {
            std::string_view alt = columns[4];
            // The log line is CHROM through ALT, then a tab and the codes without their leading
            // comma, e.g. "1\t100\t.\tA\tG\tQD,FS".
            log.write(line.substr(0, static_cast<size_t>(alt.data() - line.data()) + alt.size()));
            log.write("\t");
            log.write_line(std::string_view(failed).substr(1));
            // A failing line is kept in the output with its FILTER value unchanged.
            output.write_line(line);
            ++failing;
        }
    }
    // Unreadable-input and malformed-line problems are reported once, after all lines are read.
    report_unreadable_input(reader, v_vcf);
    malformed.report();

    // 0 of 0 lines passing reads as 0 %, not as nan.
    const int tested = passing + failing;
    // Three passing lines out of four tested print as 75.000000 %.
    const float percentage =
        tested == 0 ? 0.0f : static_cast<float>(passing) / static_cast<float>(tested) * 100.0f;
    screen_message(screen_size, 2, "Loading and processing ... done", 1, v_quiet);
    screen_message(screen_size, 2,
                   "Number of variants passing hard-filtering: " + std::to_string(passing) + " (" +
                       format_float(percentage) + " %)",
                   1, v_quiet);
    screen_message(screen_size, 2, "Output file: " + v_output, 1, v_quiet);
    output.close();
    log.close();
}
