// hfilter: tests six INFO annotations against thresholds. A passing site
// keeps an earlier verdict (".", PASS becomes PASS); a failing one gets the
// codes of its failed tests in FILTER and is listed with them in a log next
// to the output.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/commands.h"
#include "commands/hfilter.h"
#include "io/line_reader.h"
#include "io/output_set.h"
#include "io/region_window.h"
#include "run/console.h"
#include "text/fields.h"
#include "text/numbers.h"

namespace {

// Appends the code of a failed test (",QD") when `value` fails the test of `key`.
void test_entry(std::string_view key, float value, const Settings& settings, std::string& failed) {
    // Strict comparisons: a value equal to a threshold passes, NaN passes all.
    if (key == "QD") {
        if (value < settings.v_qd) failed += ",QD";
    } else if (key == "FS") {
        if (value > settings.v_fs) failed += ",FS";
    } else if (key == "SOR") {
        if (value > settings.v_sor) failed += ",SOR";
    } else if (key == "MQ") {
        if (value < settings.v_mq) failed += ",MQ";
    } else if (key == "MQRankSum") {
        if (value < settings.v_mqr_min || value > settings.v_mqr_max) failed += ",MQRankSum";
    } else if (key == "ReadPosRankSum") {
        if (value < settings.v_rprs_min || value > settings.v_rprs_max) failed += ",ReadPosRankSum";
    }
}

bool is_tested_key(std::string_view key) {
    return key == "QD" || key == "FS" || key == "SOR" || key == "MQ" || key == "MQRankSum" ||
           key == "ReadPosRankSum";
}

}  // namespace

void hard_filter_info(std::string_view info, const Settings& settings, std::string& failed) {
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
            value = value.substr(0, value.find('='));
            if (std::optional<float> number = read_float(value)) test_entry(key, *number, settings, failed);
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
}

namespace {

std::vector<HelpOption> help_hard_filter(const Settings& settings) {
    return help_lines({
        {
            {"input", "the input VCF file [mandatory]"},
            {"output", "the VCF file to be created"},
        },
        window_help(),
        {
            {"QD", "QualByDepth threshold [default: " + format_float(settings.v_qd) + "]"},
            {"FS", "FisherStrand [default: " + format_float(settings.v_fs) + "]"},
            {"SOR", "StrandOddsRatio [default: " + format_float(settings.v_sor) + "]"},
            {"MQ", "RMSMappingQuality [default: " + format_float(settings.v_mq) + "]"},
            {"MQR_min", "MQRankSum/MappingQualityRankSumTest [default: " + format_float(settings.v_mqr_min) + "]"},
            {"MQR_max", "MQRankSum/MappingQualityRankSumTest [default: " + format_float(settings.v_mqr_max) + "]"},
            {"RPRS_min", "ReadPosRankSumTest [default: " + format_float(settings.v_rprs_min) + "]"},
            {"RPRS_max", "ReadPosRankSumTest [default: " + format_float(settings.v_rprs_max) + "]"},
        },
        {kQuietHelp},
    });
}

// The FILTER codes the tests can set, each with the rule it stands for.
std::vector<std::pair<std::string, std::string>> test_declarations(const Settings& settings) {
    const auto below = [](float threshold) { return "below " + format_float(threshold); };
    const auto above = [](float threshold) { return "above " + format_float(threshold); };
    return {
        {"QD", "QD " + below(settings.v_qd)},
        {"FS", "FS " + above(settings.v_fs)},
        {"SOR", "SOR " + above(settings.v_sor)},
        {"MQ", "MQ " + below(settings.v_mq)},
        {"MQRankSum", "MQRankSum " + below(settings.v_mqr_min) + " or " + above(settings.v_mqr_max)},
        {"ReadPosRankSum", "ReadPosRankSum " + below(settings.v_rprs_min) + " or " + above(settings.v_rprs_max)},
    };
}

}  // namespace

void filter_after_tests(std::string_view filter, std::string_view failed, std::string& value) {
    value.clear();
    const bool unfiltered = filter == "." || filter == "PASS";
    if (failed.empty()) {
        value = unfiltered ? std::string_view("PASS") : filter;
        return;
    }
    if (!unfiltered) value = filter;
    auto holds = [&value](std::string_view code) {
        for (size_t start = 0; start <= value.size();) {
            const size_t end = std::min(value.find(';', start), value.size());
            if (std::string_view(value).substr(start, end - start) == code) return true;
            start = end + 1;
        }
        return false;
    };
    for (size_t start = 1; start <= failed.size();) {  // failed: ",FS,QD"
        const size_t end = std::min(failed.find(',', start), failed.size());
        const std::string_view code = failed.substr(start, end - start);
        if (!holds(code)) {
            if (!value.empty()) value += ';';
            value += code;
        }
        start = end + 1;
    }
}

namespace {

// The output VCF and the log of failed tests beside it.
std::vector<std::string> hfilter_outputs(const Settings& settings, const std::string& base) {
    return {settings.v_output, base + ".log"};
}

void check_hard_filter(const Settings& settings, Console& console, OutputSet& outputs) {
    OutputFile& output = outputs.file(0);
    OutputFile& log = outputs.file(1);

    console.start_pass("hfilter");
    LinePass pass(settings.v_input, settings.v_threads, settings.v_chr, settings.vstart, settings.vend);
    int filter_index = 0;
    int info_index = 0;
    int passing = 0;
    int failing = 0;
    std::string failed;
    std::string value;
    std::vector<std::string> declared;  // FILTER IDs of the input's header
    std::vector<std::string_view> columns;
    std::string_view line;
    while (pass.reader.next(line)) {
        const LineKind kind = classify_line(line);
        if (kind == LineKind::Empty) continue;
        if (kind == LineKind::Meta) {
            output.write_line(line);
            if (const std::string_view id = declared_id(line, "FILTER"); !id.empty()) declared.emplace_back(id);
            continue;
        }
        if (kind == LineKind::ColumnHeader) {
            // Every FILTER value the output can hold is declared once.
            auto undeclared = [&declared](const std::string& id) {
                return std::find(declared.begin(), declared.end(), id) == declared.end();
            };
            if (undeclared("PASS")) {
                output.write_line("##FILTER=<ID=PASS,Description=\"Passing filter\">");
                declared.emplace_back("PASS");
            }
            for (const auto& [id, rule] : test_declarations(settings)) {
                if (!undeclared(id)) continue;
                output.write_line("##FILTER=<ID=" + id + ",Description=\"" + rule + "\">");
                declared.push_back(id);
            }
            output.write_line(line);
            split_fields(line, '\t', columns);
            filter_index = find_column_index(columns, "FILTER", filter_index);
            info_index = find_column_index(columns, "INFO", info_index);
            continue;
        }
        // Sample columns are never looked at: cut only up to the site, FILTER and INFO.
        const size_t needed =
            std::max({size_t{5}, static_cast<size_t>(filter_index) + 1, static_cast<size_t>(info_index) + 1});
        split_leading_fields(line, '\t', needed, columns);
        const WindowVerdict verdict = pass.window.judge(columns, pass.malformed);
        if (verdict == WindowVerdict::Skip) continue;
        if (verdict == WindowVerdict::Stop) break;
        if (columns.size() < needed) {
            pass.malformed.too_few_columns();
            continue;
        }

        hard_filter_info(columns[static_cast<size_t>(info_index)], settings, failed);
        const std::string_view filter = columns[static_cast<size_t>(filter_index)];
        filter_after_tests(filter, failed, value);
        const size_t filter_begin = static_cast<size_t>(filter.data() - line.data());
        output.write(line.substr(0, filter_begin));
        output.write(value);
        output.write(line.substr(filter_begin + filter.size()));
        output.write("\n");
        if (failed.empty()) {
            ++passing;
        } else {
            const std::string_view alt = columns[4];
            log.write(line.substr(0, static_cast<size_t>(alt.data() - line.data()) + alt.size()));
            log.write("\t");
            log.write_line(std::string_view(failed).substr(1));
            ++failing;
        }
    }
    if (!pass.finish(console) || !outputs.commit()) return;
    // 0 of 0 lines passing reads as 0 %, not as nan.
    const int tested = passing + failing;
    const float percentage = tested == 0 ? 0.0f : static_cast<float>(passing) / static_cast<float>(tested) * 100.0f;
    console.say(2, "Loading and processing ... done");
    console.say(2, "Number of variants passing hard-filtering: " + std::to_string(passing) + " (" +
                       format_float(percentage) + " %)");
    console.say(2, "Output file: " + settings.v_output);
}

}  // namespace

const Command hfilter_command = {
    "hfilter",
    "hard-filtering variants",
    CommandFamily::Checking,
    {ALLEQ_COMMON_OPTIONS, ALLEQ_WINDOW_OPTIONS, "QD=", "FS=", "SOR=", "MQ=", "RPRS_min=", "MQR_min=", "MQR_max=", "RPRS_max="},
    {{&Settings::v_input, kInputMissing}},
    ".hfilter.vcf",
    help_hard_filter,
    hfilter_outputs,
    check_hard_filter,
};
