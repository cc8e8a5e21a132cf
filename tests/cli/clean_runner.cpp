// clean against the chain of commands it stands for, on the real binary:
// for each choice of steps, every file clean writes holds the bytes of the
// matching file of the chain (hfilter, filter tag=PASS, checkad, checkpl,
// evidence, filter, statistics) run with the same options on the
// multi-chromosome cohort fixture. Also: steps= that names no valid chain,
// and clean in a pipe.

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "run_alleq.h"

namespace fs = std::filesystem;

namespace {

using cli_test::console_line;
using cli_test::read_file;
using cli_test::warning_lines;
using cli_test::words_of;

struct WorkDir : cli_test::WorkDir {
    explicit WorkDir(const std::string& name) : cli_test::WorkDir("clean", name, fs::path(CLI_FIXTURES_DIR) / "real") {}
};

// clean's files are compared with the chain's without the provenance lines
// (one pair naming clean against one per command).
cli_test::Output run(const std::string& words, const fs::path& directory, const std::string& input = "") {
    return cli_test::run_alleq(ALLEQ_BINARY, words_of(words + " --no-version"), directory, input);
}

// The words each step's command takes, out of a case's options.
struct StepWords {
    const char* step;
    const char* command;  // the command and the words it adds
};
const StepWords kChain[] = {
    {"hfilter", "hfilter"}, {"pass", "filter tag=PASS"}, {"checkad", "checkad"}, {"checkpl", "checkpl"},
    {"evidence", "evidence"}, {"filter", "filter"}, {"statistics", "statistics"},
};

struct Case {
    const char* name;
    const char* steps;  // empty: the default chain
    const char* window;  // given to clean and to every command of the chain
    std::map<std::string, std::string> options;  // per step: given to clean and to that command
    const char* output;  // clean's output
};

const Case kCases[] = {
    {"default_chain", "", "", {}, "out.vcf"},
    {"without_hfilter", "checkad,checkpl,evidence,filter,statistics", "", {}, "out.vcf"},
    {"evidence_with_reference_and_info", "pass,evidence,filter,statistics", "",
     {{"evidence", "reference=known.vcf --info mincov=6 minprop=0.25"}, {"filter", "tag=PASS,WARN"}}, "out.vcf"},
    {"thresholds_of_every_step", "", "",
     {{"hfilter", "QD=5 FS=30"}, {"checkad", "alpha=12 delta=0.3"}, {"checkpl", "gl=0.9"}, {"evidence", "maxmiss=0.4"}},
     "out.vcf"},
    {"window", "", "region=chr2:1000000-1500000", {}, "out.vcf"},
    {"window_without_chromosome", "hfilter,checkad,statistics", "start=200000 end=1200000", {}, "out.vcf"},
    {"bgzf_output", "", "", {}, "out.vcf.gz"},
    {"options_for_gatk_data", "", "", {{"checkad", "depth=ad"}, {"evidence", "depth=ad haploid=count"}}, "out.vcf"},
    {"one_step", "checkpl", "", {}, "out.vcf"},
};

// The chain's files, by the names clean gives its own.
std::map<std::string, std::string> run_chain(const Case& c, const fs::path& dir) {
    std::vector<std::string> steps;
    {
        std::string list = *c.steps ? c.steps : "hfilter,pass,checkad,checkpl,evidence,filter,statistics";
        size_t start = 0;
        for (size_t comma; (comma = list.find(',', start)) != std::string::npos; start = comma + 1)
            steps.push_back(list.substr(start, comma - start));
        steps.push_back(list.substr(start));
    }
    std::map<std::string, std::string> files;
    std::string input = "cohort.vcf";
    int n = 0;
    for (const std::string& step : steps) {
        std::string command;
        for (const StepWords& words : kChain)
            if (step == words.step) command = words.command;
        const std::string out = "chain" + std::to_string(++n) + (step == "statistics" ? ".txt" : ".vcf");
        std::string words = command + " input=" + input + " output=" + out + " " + c.window + " --quiet";
        // The report's tables hold the same numbers; its page names each command.
        if (step == "statistics") words += " report=chain" + std::to_string(n) + ".report.html";
        const auto options = c.options.find(step);
        if (options != c.options.end()) words += " " + options->second;
        const cli_test::Output result = run(words, dir);
        EXPECT_EQ(result.status, 0) << words << "\n" << result.out;
        if (step == "hfilter") files["hfilter.log"] = out + ".log";
        if (step == "checkad") files["ad.log"] = out + ".log";
        if (step == "checkpl") files["pl.log"] = out + ".log";
        if (step == "evidence") {
            files["rejected.vcf"] = "chain" + std::to_string(n) + ".rejected.vcf";
            files["monomorphic.vcf"] = "chain" + std::to_string(n) + ".monomorphic.vcf";
        }
        if (step == "statistics") {
            files["stat.txt"] = out;
            files["report.samples.tsv"] = "chain" + std::to_string(n) + ".report.samples.tsv";
        } else {
            files["vcf"] = out;
            input = out;
        }
    }
    return files;
}

// The bytes of a file, decompressed when it is BGZF.
std::string contents(const fs::path& path) {
    if (path.extension() != ".gz") return read_file(path);
    const std::string plain = path.string() + ".plain";
    const std::string command = "bgzip -dc '" + path.string() + "' > '" + plain + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << path;
    return read_file(plain);
}

class Chains : public ::testing::TestWithParam<Case> {};

TEST_P(Chains, EveryFileIsTheChainsMatchingFile) {
    const Case& c = GetParam();
    WorkDir dir(c.name);
    // Known variants: every fifth site of the cohort, the second of them
    // with other alleles.
    {
        std::ifstream cohort(dir.path() / "cohort.vcf");
        std::ofstream known(dir.path() / "known.vcf");
        std::string line;
        int n = 0;
        while (std::getline(cohort, line)) {
            if (line[0] != '#' && ++n % 5 != 0) continue;
            if (n == 10) line = line.substr(0, line.find('\t', line.find('\t') + 1)) + "\t.\tA\tG";
            known << line << "\n";
        }
    }
    std::string words = std::string("clean input=cohort.vcf output=") + c.output + " " + c.window + " --quiet threads=2";
    if (*c.steps) words += std::string(" steps=") + c.steps;
    for (const auto& [step, options] : c.options) words += " " + options;
    const cli_test::Output clean = run(words, dir.path());
    ASSERT_EQ(clean.status, 0) << clean.out;

    const std::map<std::string, std::string> chain = run_chain(c, dir.path());
    const std::string stem = std::string(c.output).substr(0, std::string(c.output).find(".vcf"));
    const bool compressed = fs::path(c.output).extension() == ".gz";
    std::vector<std::string> written;
    for (const auto& [kind, chain_file] : chain) {
        std::string mine = kind == "vcf" ? c.output : stem + "." + kind;
        if (compressed && (kind == "rejected.vcf" || kind == "monomorphic.vcf")) mine += ".gz";
        written.push_back(mine);
        ASSERT_TRUE(fs::exists(dir.path() / mine)) << mine;
        EXPECT_EQ(contents(dir.path() / mine), read_file(dir.path() / chain_file)) << mine << " against " << chain_file;
    }
    if (chain.count("stat.txt")) written.push_back(stem + ".report.html");
    // No other file: a step not run writes none, and nothing is left in between.
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("chain", 0) == 0 || name == "cohort.vcf" || name == "shuffled.vcf" || name == "known.vcf" ||
            name.find(".plain") != std::string::npos)
            continue;
        EXPECT_NE(std::find(written.begin(), written.end(), name), written.end()) << "unexpected file " << name;
    }
    if (compressed) {
        const std::string check = "cd '" + dir.path().string() + "' && tabix -p vcf " + c.output;
        EXPECT_EQ(std::system(check.c_str()), 0) << "not BGZF: " << c.output;
    }
}

INSTANTIATE_TEST_SUITE_P(StepSubsets, Chains, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The funnel of clean's report holds the figures the steps' summaries show:
// variants in and out of each step, genotypes masked (the change logs'
// lines), evidence's classes.
TEST(Report, TheFunnelHoldsTheStepSummariesFigures) {
    WorkDir dir("report_funnel");
    const cli_test::Output result = run("clean input=cohort.vcf output=out.vcf", dir.path());
    ASSERT_EQ(result.status, 0) << result.out;
    // "  Label: 12" and "  Label            : 12" lines of the console, in order.
    std::vector<std::pair<std::string, long long>> said;
    {
        std::string console = result.out;
        for (char& c : console)
            if (c == '\r') c = '\n';
        std::istringstream lines(console);
        for (std::string line; std::getline(lines, line);) {
            static const std::regex figure("^ +([A-Za-z][A-Za-z ()-]*[A-Za-z)]) *: ([0-9]+)( .*)?$");
            std::smatch match;
            if (std::regex_match(line, match, figure)) said.emplace_back(match[1], std::stoll(match[2]));
        }
    }
    auto figure = [&](const std::string& label, int occurrence = 0) {
        for (const auto& [name, value] : said)
            if (name == label && occurrence-- == 0) return value;
        ADD_FAILURE() << "no figure " << label;
        return -1LL;
    };
    // The page's tables, row by row: "<td>name</td><td>n</td>...".
    const std::string page = read_file(dir.path() / "out.report.html");
    auto row = [&](const std::string& name) {
        const std::regex cells("<tr><td>" + name + "</td><td>([0-9,]+)</td>(?:<td>([0-9,]+)</td>)?");
        std::smatch match;
        EXPECT_TRUE(std::regex_search(page, match, cells)) << name;
        auto number = [](std::string text) {
            text.erase(std::remove(text.begin(), text.end(), ','), text.end());
            return text.empty() ? -1LL : std::stoll(text);
        };
        return std::make_pair(number(match[1]), number(match[2]));
    };
    auto lines_of = [&](const char* name) {
        std::ifstream in(dir.path() / name);
        long long count = 0;
        for (std::string line; std::getline(in, line);) ++count;
        return count;
    };
    const long long kept_by_pass = figure("Number of kept variants", 0);
    EXPECT_EQ(row("pass").second, kept_by_pass);
    EXPECT_EQ(row("checkad").first, kept_by_pass);
    EXPECT_EQ(row("checkad").first, figure("Number of variants", 0));
    EXPECT_EQ(row("checkpl").first, figure("Number of variants", 1));
    EXPECT_EQ(row("evidence").first, figure("Number of variants", 2));
    EXPECT_EQ(row("filter").second, figure("Number of kept variants", 1));
    EXPECT_EQ(row("statistics").first, figure("Number of variants", 3));
    EXPECT_EQ(row("by checkad").first, lines_of("out.ad.log"));
    EXPECT_EQ(row("by checkpl").first, lines_of("out.pl.log"));
    EXPECT_EQ(row("PASS").first, figure("Variants annotated with PASS"));
    EXPECT_EQ(row("WARN").first, figure("Variants annotated with WARN"));
    EXPECT_EQ(row("MISS").first, figure("Variants annotated with MISS"));
    EXPECT_EQ(row("Monomorphic \\(removed\\)").first, figure("Monomorphic for reference (removed)"));
    EXPECT_EQ(row("Rejected \\(removed\\)").first, figure("Rejected variants (removed)"));
    EXPECT_EQ(row("Singletons").first, figure("Number of Singletons"));
    // A step that did not run has no figures on the page, not zeros.
    ASSERT_EQ(run("clean input=cohort.vcf output=part.vcf steps=checkpl,statistics --quiet", dir.path()).status, 0);
    const std::string part = read_file(dir.path() / "part.report.html");
    EXPECT_NE(part.find("<tr><td>by checkpl</td>"), std::string::npos);
    EXPECT_EQ(part.find("<tr><td>by checkad</td>"), std::string::npos);
    EXPECT_EQ(part.find("Evidence class"), std::string::npos);
    // report=none writes none.
    ASSERT_EQ(run("clean input=cohort.vcf output=bare.vcf report=none --quiet", dir.path()).status, 0);
    EXPECT_FALSE(fs::exists(dir.path() / "bare.report.html"));
    EXPECT_FALSE(fs::exists(dir.path() / "bare.report.samples.tsv"));
}

// steps= that names no chain stops before reading, with the steps in order.
TEST(Steps, ThatNameNoChainStopBeforeReading) {
    const std::string in_order = "; the steps, in chain order: hfilter,pass,checkad,checkpl,evidence,filter,statistics";
    const struct {
        const char* steps;
        const char* why;
    } cases[] = {
        {"checkad,bogus", "bogus is not a step"},
        {"checkpl,checkad", "checkad comes before checkpl"},
        {"statistics,hfilter", "hfilter comes before statistics"},
        {"checkad,checkad", "checkad is named twice"},
        {"", "no step named"},
        {"checkad,,evidence", "an empty name is not a step"},
    };
    for (const auto& c : cases) {
        WorkDir dir(std::string("steps_") + c.steps);
        const cli_test::Output result = run(std::string("clean input=cohort.vcf --quiet steps=") + c.steps, dir.path());
        EXPECT_EQ(result.status, 1) << c.steps;
        EXPECT_EQ(result.out, warning_lines({std::string("steps=") + c.steps + ": " + c.why + in_order})) << c.steps;
        EXPECT_EQ(dir.hidden(), std::vector<std::string>{}) << c.steps;
        EXPECT_FALSE(fs::exists(dir.path() / "cohort.clean.vcf")) << c.steps;
    }
}

// In a pipe, clean gives what it gives on the file; its side files are named
// after output=.
TEST(Pipes, CleanReadsStandardInput) {
    WorkDir dir("pipe");
    const cli_test::Output piped = run("clean input=- output=piped.vcf --quiet", dir.path(), "cohort.vcf");
    const cli_test::Output from_file = run("clean input=cohort.vcf output=file.vcf --quiet", dir.path());
    EXPECT_EQ(piped.status, 0) << piped.out;
    EXPECT_EQ(from_file.status, 0);
    for (const char* kind : {".vcf", ".rejected.vcf", ".monomorphic.vcf", ".stat.txt", ".hfilter.log", ".ad.log", ".pl.log"})
        EXPECT_EQ(read_file(dir.path() / (std::string("piped") + kind)), read_file(dir.path() / (std::string("file") + kind)))
            << kind;
    // Standard output carries the cleaned VCF when there is no side file.
    const cli_test::Output streamed = run("clean input=- output=- steps=checkad,checkpl --quiet", dir.path(), "cohort.vcf");
    EXPECT_EQ(streamed.status, 1);  // checkad's log needs a name
    const cli_test::Output filtered = run("clean input=- output=- steps=pass,filter --quiet", dir.path(), "cohort.vcf");
    EXPECT_EQ(filtered.status, 0) << filtered.err;
    EXPECT_EQ(filtered.err, console_line(""));
    const cli_test::Output chain_pass = run("filter input=cohort.vcf output=- tag=PASS --quiet", dir.path());
    std::ofstream(dir.path() / "passed.vcf") << chain_pass.out;
    const cli_test::Output chain_filter = run("filter input=passed.vcf output=- --quiet", dir.path());
    EXPECT_EQ(filtered.out, chain_filter.out);
}

}  // namespace
