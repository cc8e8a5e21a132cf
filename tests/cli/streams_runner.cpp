// The habits of the field, run on the real binary: words that name no
// option or hold no whole number are reported, help and version answer,
// standard input and output carry VCF through pipes with the console on
// standard error, BCF is read as the VCF text it stands for, and population
// files written in the field's other ways are read as they are, with a word.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "run_alleq.h"

namespace fs = std::filesystem;

namespace {

using cli_test::read_file;

using cli_test::console_line;
using cli_test::warning_lines;
using cli_test::words_of;

struct WorkDir : cli_test::WorkDir {
    explicit WorkDir(const std::string& name)
        : cli_test::WorkDir("streams", name, fs::path(CLI_FIXTURES_DIR) / "gz") {}
};

// Runs alleq in `directory` with standard input read from `input` (a file
// name there, or none).
cli_test::Output run(const std::vector<std::string>& words, const fs::path& directory, const std::string& input = "") {
    // Runs compared with each other carry no provenance lines (their commands differ).
    std::vector<std::string> all = words;
    if (!all.empty()) all.push_back("--no-version");
    return cli_test::run_alleq(ALLEQ_BINARY, all, directory, input);
}

// ------------------------------------------------------------ words

struct WordCase {
    const char* name;
    const char* words;
    std::vector<std::string> warnings;
};

// Each runs filter (or checkad) on the fixtures; the warnings come in the
// order of the words.
const WordCase kWords[] = {
    {"typo_word", "checkad input=calls.vcf ouptut=x.vcf", {"ouptut=x.vcf is not an option of checkad; ignored"}},
    {"option_of_another_command", "checkad input=calls.vcf mincov=5", {"mincov=5 is not an option of checkad; ignored"}},
    {"decimal_comma", "checkad input=calls.vcf delta=0,25", {"delta=0,25: read as 0"}},
    {"letter_o_for_zero", "checkpl input=calls.vcf gl=O.95", {"gl=O.95: read as 0"}},
    {"word_for_a_number", "evidence input=calls.vcf mincov=ten",
     {"mincov=ten: read as 0",
      "64 heterozygous calls gave no evidence because their AD values do not add up to DP (depth=ad reads the depth "
      "from AD)"}},
    {"exponent_position", "filter input=calls.vcf start=1e6", {"start=1e6: read as 1"}},
    {"grouped_position", "filter input=calls.vcf end=1,500,000", {"end=1,500,000: read as 1"}},
    {"threshold_with_unit", "hfilter input=calls.vcf QD=2.5x", {"QD=2.5x: read as 2.5"}},
    {"whole_numbers", "checkad input=calls.vcf delta=0.25 alpha=10 start=100 end=-5 buffer=7 threads=1", {}},
    {"number_too_large", "checkad input=calls.vcf alpha=2147483648 start=9223372036854775808",
     {"alpha=2147483648: read as 8", "start=9223372036854775808: read as 0"}},
    {"threshold_not_a_plain_number", "hfilter input=calls.vcf QD=0x10 FS=nan", {"QD=0x10: read as 16", "FS=nan: read as nan"}},
    {"value_not_among_the_words", "checkad input=calls.vcf depth=reads",
     {"depth=reads is not a value of depth (dp or ad); depth stays dp"}},
    {"value_in_capitals", "evidence input=calls.vcf mincov=0 depth=AD haploid=Count", {}},
    {"value_word_of_another_command", "fasta input=phased.vcf reference=reference.fa chr=chr1 haploid=count unphased=hom",
     {"haploid=count is not an option of fasta; ignored",
      "unphased=hom is not a value of unphased (reference or homozygous); unphased stays reference"}},
};

class Words : public ::testing::TestWithParam<WordCase> {};

TEST_P(Words, AreReportedAndTheRunGoesOn) {
    const WordCase& c = GetParam();
    WorkDir dir(c.name);
    std::vector<std::string> words = words_of(c.words);
    words.push_back("--quiet");
    words.push_back("output=out");
    const cli_test::Output result = run(words, dir.path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(cli_test::mask_elapsed(result.out), console_line("") + warning_lines(c.warnings));
    EXPECT_EQ(result.err, "");
}

INSTANTIATE_TEST_SUITE_P(CommandLine, Words, ::testing::ValuesIn(kWords),
                         [](const ::testing::TestParamInfo<WordCase>& info) { return std::string(info.param.name); });

TEST(Words, ThreadsInWordsFallBackToTheDefault) {
    WorkDir dir("threads_default");
    const cli_test::Output result = run(words_of("filter input=calls.vcf threads=two output=out --quiet"), dir.path());
    const unsigned hardware = std::thread::hardware_concurrency();
    EXPECT_EQ(cli_test::mask_elapsed(result.out),
              console_line("") + warning_lines({"threads=two: read as " + std::to_string(hardware / 2)}));
}

TEST(Words, AnOptionWordInsideTakesWhatFollowsIt) {
    WorkDir dir("dashed");
    const cli_test::Output dashed = run(words_of("filter --input=calls.vcf --output=dashed.vcf --quiet"), dir.path());
    EXPECT_EQ(dashed.status, 0);
    const cli_test::Output plain = run(words_of("filter input=calls.vcf output=plain.vcf --quiet"), dir.path());
    EXPECT_EQ(read_file(dir.path() / "dashed.vcf"), read_file(dir.path() / "plain.vcf"));
    // A path holding another option word is that path.
    fs::create_directories(dir.path() / "refs" / "legend=1");
    fs::copy_file(dir.path() / "reference.fa", dir.path() / "refs" / "legend=1" / "ref.fa");
    const cli_test::Output legend = run(
        words_of("fasta input=phased.vcf reference=refs/legend=1/ref.fa output=legend.fas --quiet"), dir.path());
    EXPECT_EQ(legend.status, 0) << legend.out;
}

TEST(Words, RegionSetsTheWindow) {
    WorkDir dir("region");
    for (const char* words : {"region=chr1:1,000-40000 output=a.vcf", "chr=chr1 start=1000 end=40000 output=b.vcf"})
        ASSERT_EQ(run(words_of(std::string("filter input=calls.vcf tag=PASS,. --quiet ") + words), dir.path()).status, 0);
    EXPECT_EQ(read_file(dir.path() / "a.vcf"), read_file(dir.path() / "b.vcf"));
    for (const char* words : {"region=chr1:1000- output=c.vcf", "chr=chr1 start=1000 output=d.vcf",
                              "region=chr1 output=e.vcf", "chr=chr1 output=f.vcf"})
        ASSERT_EQ(run(words_of(std::string("filter input=calls.vcf tag=PASS,. --quiet ") + words), dir.path()).status, 0);
    EXPECT_EQ(read_file(dir.path() / "c.vcf"), read_file(dir.path() / "d.vcf"));
    EXPECT_EQ(read_file(dir.path() / "e.vcf"), read_file(dir.path() / "f.vcf"));
}

// ------------------------------------------------------------ help and version

TEST(HelpAndVersion, EverySpellingAnswersWithStatusZero) {
    WorkDir dir("help");
    const cli_test::Output list = run({}, dir.path());
    for (const char* word : {"--help", "-h", "help"}) {
        const cli_test::Output help = run({word}, dir.path());
        EXPECT_EQ(help.status, 0) << word;
        EXPECT_EQ(help.out, list.out) << word;
    }
    for (const char* word : {"--version", "-V", "version"}) {
        const cli_test::Output version = run({word}, dir.path());
        EXPECT_EQ(version.status, 0) << word;
        EXPECT_EQ(version.out, "alleq " ALLEQ_VERSION "\n") << word;
    }
    // A command's help screen, without input=, and with the current values.
    const cli_test::Output missing = run(words_of("checkad alpha=10"), dir.path());
    for (const char* word : {"--help", "-h"}) {
        const cli_test::Output help = run({"checkad", "alpha=10", word}, dir.path());
        EXPECT_EQ(help.status, 0) << word;
        const std::string warning = console_line("  Warnings: The input file could not be found.");
        const std::string screen = missing.out.substr(0, missing.out.find(warning));
        EXPECT_EQ(help.out, screen) << word;
        EXPECT_NE(help.out.find("(default: 10)"), std::string::npos);
    }
}

// ------------------------------------------------------------ pipes

struct Pipe {
    const char* name;
    const char* piped;      // reads standard input (input=-)
    const char* from_file;  // the same run on the file
    const char* input;      // the file fed to standard input
    std::vector<std::string> compared;  // files of both runs (piped first), or "-" for standard output
};

// One per family of outputs.
const Pipe kPipes[] = {
    {"filter", "filter input=- output=- tag=PASS", "filter input=calls.vcf output=file.vcf tag=PASS", "calls.vcf",
     {"-", "file.vcf"}},
    {"statistics", "statistics input=- output=-", "statistics input=calls.vcf output=file.txt", "calls.vcf",
     {"-", "file.txt"}},
    // The report's files are named by report=, not after the input.
    {"statistics_report", "statistics input=- output=- report=piped.html",
     "statistics input=calls.vcf output=file.txt report=file.html", "calls.vcf",
     {"-", "file.txt", "piped.samples.tsv", "file.samples.tsv"}},
    {"checkad", "checkad input=- output=piped.vcf", "checkad input=calls.vcf output=file.vcf", "calls.vcf",
     {"piped.vcf", "file.vcf", "piped.vcf.log", "file.vcf.log"}},
    {"evidence", "evidence input=- output=piped.vcf.gz", "evidence input=calls.vcf output=file.vcf.gz", "calls.vcf",
     {"piped.rejected.vcf.gz", "file.rejected.vcf.gz"}},
    {"hfilter_to_standard_output", "hfilter input=calls.vcf output=-", "hfilter input=calls.vcf output=file.vcf", "",
     {"-", "file.vcf", "calls.hfilter.vcf.log", "file.vcf.log"}},
    // A device is no place for side files: they take the input's name.
    {"checkad_to_a_device", "checkad input=calls.vcf output=/dev/null", "checkad input=calls.vcf output=file.vcf", "",
     {"calls.ad.vcf.log", "file.vcf.log"}},
    {"evidence_to_a_device", "evidence input=calls.vcf output=/dev/null", "evidence input=calls.vcf output=file.vcf",
     "", {"calls.evid.rejected.vcf", "file.rejected.vcf", "calls.evid.monomorphic.vcf", "file.monomorphic.vcf"}},
    {"haploview", "haploview input=- output=piped.ped", "haploview input=calls.vcf output=file.ped", "calls.vcf",
     {"piped.ped", "file.ped", "piped.map", "calls.map"}},
    // Side files named by their options: any command can sit inside a pipe.
    {"checkad_log_named", "checkad input=- output=- log=piped.log", "checkad input=calls.vcf output=file.vcf",
     "calls.vcf", {"-", "file.vcf", "piped.log", "file.vcf.log"}},
    {"evidence_side_files_named", "evidence input=- output=- rejected=piped.rej.vcf monomorphic=piped.mono.vcf",
     "evidence input=calls.vcf output=file.vcf", "calls.vcf",
     {"-", "file.vcf", "piped.rej.vcf", "file.rejected.vcf", "piped.mono.vcf", "file.monomorphic.vcf"}},
    {"haploview_markers_named", "haploview input=- output=- markers=piped.map",
     "haploview input=calls.vcf output=file.ped", "calls.vcf", {"-", "file.ped", "piped.map", "calls.map"}},
    {"clean", "clean input=- output=piped.vcf", "clean input=calls.vcf output=file.vcf", "calls.vcf",
     {"piped.vcf", "file.vcf", "piped.stat.txt", "file.stat.txt", "piped.ad.log", "file.ad.log"}},
    {"genepop", "genepop input=- output=- pop=populations.txt", "genepop input=calls.vcf output=file.txt pop=populations.txt",
     "calls.vcf", {"-", "file.txt"}},
    // A window open on a side is found in a first pass: the stream is kept for the second.
    {"fasta_open_window", "fasta input=- reference=reference.fa output=-",
     "fasta input=phased.vcf reference=reference.fa output=file.fas", "phased.vcf", {"-", "file.fas"}},
    {"transcript", "transcript input=- reference=reference.fa bed=segments.bed output=-",
     "transcript input=phased.vcf reference=reference.fa bed=segments.bed output=file.fas", "phased.vcf",
     {"-", "file.fas"}},
};

class Pipes : public ::testing::TestWithParam<Pipe> {};

TEST_P(Pipes, GiveWhatTheFileGives) {
    const Pipe& pipe = GetParam();
    WorkDir dir(std::string("pipe_") + pipe.name);
    const cli_test::Output piped = run(words_of(pipe.piped), dir.path(), pipe.input);
    const cli_test::Output from_file = run(words_of(pipe.from_file), dir.path());
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(from_file.status, 0);
    for (size_t i = 0; i < pipe.compared.size(); i += 2) {
        const std::string mine = pipe.compared[i] == "-" ? piped.out : read_file(dir.path() / pipe.compared[i]);
        EXPECT_EQ(mine, read_file(dir.path() / pipe.compared[i + 1])) << pipe.compared[i];
    }
    // The console went to standard error when standard output carried the
    // output, and says the same as the file's run but for the names.
    if (pipe.compared[0] == "-") {
        EXPECT_EQ(piped.err.find("alleq::"), from_file.out.find("alleq::"));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, Pipes, ::testing::ValuesIn(kPipes),
                         [](const ::testing::TestParamInfo<Pipe>& info) { return std::string(info.param.name); });

// The report's page on standard output: the stream holds the page alone,
// the page a file would hold but for the word that named it.
TEST(Pipes, TheReportPageOnStandardOutput) {
    WorkDir dir("report_page");
    const cli_test::Output piped = run(words_of("statistics input=calls.vcf output=piped.txt report=-"), dir.path());
    const cli_test::Output from_file =
        run(words_of("statistics input=calls.vcf output=file.txt report=page.html"), dir.path());
    EXPECT_EQ(piped.status, 0) << piped.err;
    std::string page = piped.out;
    const size_t word = page.find("report=-");
    ASSERT_NE(word, std::string::npos);
    page.replace(word, 8, "report=page.html");
    page.replace(page.find("output=piped.txt"), 16, "output=file.txt");
    EXPECT_EQ(page, read_file(dir.path() / "page.html"));
    EXPECT_EQ(piped.err.find("alleq::statistics"), from_file.out.find("alleq::statistics"));
}

TEST(Pipes, FilesNamedAfterAStreamNeedOutput) {
    WorkDir dir("unnamed");
    const std::string message = "The outputs cannot be named after the input - (a stream): output= must name a file";
    for (const char* words : {"filter input=-", "checkad input=- output=-", "haploview input=- output=-"}) {
        const cli_test::Output result = run(words_of(words), dir.path(), "calls.vcf");
        EXPECT_EQ(result.status, 1) << words;
        EXPECT_EQ(cli_test::mask_elapsed(result.out + result.err),
                  warning_lines({message}) + console_line("  Elapsed time: 0.000000 s") + console_line(""))
            << words;
    }
}

// ------------------------------------------------------------ faults said, not hidden

// A run that cannot do its job says why and ends with status 1; whenever
// standard output carries an output, every console byte goes to standard
// error, from the first, however the run ends.
struct Fault {
    const char* name;
    const char* words;
    const char* input;  // fed to standard input
    int status;
    std::vector<std::string> warnings;  // shown after the opening empty line, or alone for a refusal
    bool refused;                       // stopped before its title
    bool console_on_stderr;
};

const char* const kStreamRefusal = "The outputs cannot be named after the input - (a stream): output= must name a file";

const Fault kFaults[] = {
    {"refusal_with_output_on_stdout", "hfilter input=- output=-", "calls.vcf", 1, {kStreamRefusal}, true, true},
    {"bad_word_with_output_on_stdout", "filter input=calls.vcf output=- tag=PASS ouptut=x", "", 0,
     {"ouptut=x is not an option of filter; ignored"}, false, true},
    {"text_is_not_a_vcf", "filter input=hello.txt output=y.vcf", "", 1, {"No column header line in hello.txt: not a VCF"},
     false, false},
    {"empty_file_is_not_a_vcf", "checkad input=empty.vcf output=y.vcf", "", 1,
     {"No column header line in empty.vcf: not a VCF"}, false, false},
    {"empty_stream_is_not_a_vcf", "statistics input=- output=-", "empty.vcf", 1,
     {"No column header line in -: not a VCF"}, false, true},
    {"header_only_is_an_empty_vcf", "statistics input=header.vcf output=s.txt", "", 0, {}, false, false},
    {"chromosome_not_in_the_file", "checkad input=calls.vcf output=y.vcf chr=22", "", 0,
     {"chromosome 22 is not in calls.vcf, which has chr1, chr2, chr3"}, false, false},
    {"chromosome_not_in_a_headerless_stream", "filter input=- output=- chr=chr9", "nocontig.vcf", 0,
     {"chromosome chr9 is not in -, which has chr1, chr2, chr3"}, false, true},
    {"window_that_ends_before_it_starts", "filter input=calls.vcf output=y.vcf start=500 end=100", "", 0,
     {"start=500 is above end=100: the window holds no position"}, false, false},
    {"region_that_cannot_be_read_whole", "hfilter input=calls.vcf output=y.vcf region=chr1:1-4Mb", "", 0,
     {"region=chr1:1-4Mb: read as the chromosome chr1:1-4Mb (chr:start-end takes positions in digits, grouped by "
      "commas or not)",
      "chromosome chr1:1-4Mb is not in calls.vcf, which has chr1, chr2, chr3"},
     false, false},
};

class Faults : public ::testing::TestWithParam<Fault> {};

TEST_P(Faults, AreSaidWithStatusOneAndKeepTheStreamClean) {
    const Fault& fault = GetParam();
    WorkDir dir(std::string("fault_") + fault.name);
    std::ofstream(dir.path() / "hello.txt") << "hello\nworld\n";
    std::ofstream(dir.path() / "empty.vcf");
    std::ofstream(dir.path() / "header.vcf") << "##fileformat=VCFv4.2\n#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\n";
    {
        // The calls without their ##contig lines: the chromosomes named are those of the lines read.
        std::ifstream calls(dir.path() / "calls.vcf");
        std::ofstream nocontig(dir.path() / "nocontig.vcf");
        for (std::string line; std::getline(calls, line);)
            if (line.rfind("##contig", 0) != 0) nocontig << line << "\n";
    }
    std::vector<std::string> words = words_of(fault.words);
    words.push_back("--quiet");
    const cli_test::Output result = run(words, dir.path(), fault.input);
    EXPECT_EQ(result.status, fault.status);
    const std::string console = (fault.refused ? "" : console_line("")) + warning_lines(fault.warnings);
    EXPECT_EQ(fault.console_on_stderr ? result.err : result.out, console);
    if (fault.refused) {
        EXPECT_EQ(result.out, "");
    }
    if (!fault.console_on_stderr) {
        EXPECT_EQ(result.err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(EveryEnding, Faults, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

// Through an index that does not know the chromosome, the index names the
// ones there are.
TEST(Faults, AChromosomeAnIndexDoesNotKnowIsNamedWithTheIndexsOnes) {
    WorkDir dir("fault_indexed_chromosome");
    const std::string make = "cd '" + dir.path().string() + "' && grep -v '^##contig' calls.vcf | bgzip > c.vcf.gz && tabix -p vcf c.vcf.gz";
    ASSERT_EQ(std::system(make.c_str()), 0);
    for (const char* command : {"checkad", "arlequin"}) {
        const cli_test::Output result =
            run(words_of(std::string(command) + " input=c.vcf.gz output=out chr=22 --quiet"), dir.path());
        const std::string warning = "chromosome 22 is not in c.vcf.gz, which has chr1, chr2, chr3";
        const std::string expected = std::string(command) == "checkad"
                                         ? warning_lines({warning})
                                         : warning_lines({warning, "No data following these parameters"});
        EXPECT_EQ(result.out, console_line("") + expected) << command;
    }
}

// A missing input or a mistyped command word: the help goes where the
// console goes, to standard error when standard output carries the output.
TEST(Faults, AMissingInputShowsItsHelpOnStandardErrorWhenOutputIsStandardOutput) {
    WorkDir dir("fault_missing_input");
    for (const char* words : {"checkad input=nowhere.vcf", "chekad input=calls.vcf"}) {
        SCOPED_TRACE(words);
        const cli_test::Output to_file = run(words_of(std::string(words) + " output=x.vcf"), dir.path());
        const cli_test::Output to_stdout = run(words_of(std::string(words) + " output=-"), dir.path());
        EXPECT_EQ(to_stdout.status, 1);
        EXPECT_EQ(to_stdout.out, "");
        EXPECT_EQ(cli_test::mask_elapsed(to_stdout.err), cli_test::mask_elapsed(to_file.out));
    }
}

// A pipe whose first command is refused: the next ones read nothing, say so,
// and fail, instead of writing an empty file with status 0.
TEST(Faults, APipeWhoseHeadFailsFailsDownstream) {
    WorkDir dir("fault_pipe");
    const cli_test::Output head = run(words_of("hfilter input=- output=- --quiet"), dir.path(), "calls.vcf");
    std::ofstream(dir.path() / "head.out") << head.out;
    const cli_test::Output middle = run(words_of("filter input=- output=- tag=PASS --quiet"), dir.path(), "head.out");
    std::ofstream(dir.path() / "middle.out") << middle.out;
    const cli_test::Output tail = run(words_of("checkad input=- output=x.vcf --quiet"), dir.path(), "middle.out");
    EXPECT_EQ(head.status, 1);
    EXPECT_EQ(head.out, "");
    EXPECT_EQ(middle.status, 1);
    EXPECT_EQ(middle.out, "");
    EXPECT_EQ(middle.err, console_line("") + warning_lines({"No column header line in -: not a VCF"}));
    EXPECT_EQ(tail.status, 1);
    EXPECT_EQ(tail.out, console_line("") + warning_lines({"No column header line in -: not a VCF"}));
}

// ------------------------------------------------------------ provenance

// Every VCF written names alleq and the command just before its column
// header line, one pair per step through a chain; --no-version leaves them
// out; bcftools reads them without a word.
TEST(Provenance, OnePairPerStepBeforeTheColumnHeaderLine) {
    WorkDir dir("provenance");
    auto raw = [&](const std::string& words) { return cli_test::run_alleq(ALLEQ_BINARY, words_of(words), dir.path()); };
    ASSERT_EQ(raw("hfilter input=calls.vcf output=step1.vcf QD=3 --quiet").status, 0);
    ASSERT_EQ(raw("checkad input=step1.vcf output=step2.vcf --quiet").status, 0);
    ASSERT_EQ(raw("checkad input=step1.vcf output=bare.vcf --quiet --no-version").status, 0);
    auto provenance_and_next = [&](const std::string& name) {
        std::ifstream in(dir.path() / name);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("##alleq_", 0) == 0) lines.push_back(line.substr(0, line.find("; Date=")));
            if (line.rfind("#C", 0) == 0) {
                lines.push_back(line.substr(0, 6));
                break;
            }
        }
        return lines;
    };
    EXPECT_EQ(provenance_and_next("step2.vcf"),
              (std::vector<std::string>{"##alleq_hfilterVersion=" ALLEQ_VERSION,
                                        "##alleq_hfilterCommand=hfilter input=calls.vcf output=step1.vcf QD=3 --quiet",
                                        "##alleq_checkadVersion=" ALLEQ_VERSION,
                                        "##alleq_checkadCommand=checkad input=step1.vcf output=step2.vcf --quiet",
                                        "#CHROM"}));
    EXPECT_EQ(provenance_and_next("bare.vcf"),
              (std::vector<std::string>{"##alleq_hfilterVersion=" ALLEQ_VERSION,
                                        "##alleq_hfilterCommand=hfilter input=calls.vcf output=step1.vcf QD=3 --quiet",
                                        "#CHROM"}));
    // The date as date prints it.
    std::ifstream in(dir.path() / "step2.vcf");
    std::string line;
    while (std::getline(in, line) && line.rfind("##alleq_checkadCommand=", 0) != 0) {
    }
    EXPECT_TRUE(std::regex_search(line, std::regex("; Date=[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] "
                                                   "[0-9]{2}:[0-9]{2}:[0-9]{2} [A-Z]+ [0-9]{4}$")))
        << line;
    const std::string check = "cd '" + dir.path().string() + "' && bcftools view step2.vcf 2>&1 >/dev/null";
    FILE* bcftools = popen(check.c_str(), "r");
    ASSERT_NE(bcftools, nullptr);
    std::string said;
    for (int c; (c = fgetc(bcftools)) != EOF;) said += static_cast<char>(c);
    EXPECT_EQ(pclose(bcftools), 0);
    EXPECT_EQ(said, "");
}

// ------------------------------------------------------------ progress on a terminal

// Under a pseudo-terminal the progress line shows the share of the input
// read; with the console in a file, the lines are those of every buffer.
TEST(Progress, ATerminalSeesTheShareReadAFileTheBufferLines) {
    WorkDir dir("progress");
    {
        std::ifstream calls(dir.path() / "calls.vcf");
        std::ofstream big(dir.path() / "big.vcf");
        std::string header, data;
        for (std::string line; std::getline(calls, line);) (line[0] == '#' ? header : data) += line + "\n";
        big << header;
        for (int copy = 0; copy < 40; ++copy) big << data;  // 48,000 lines, several blocks
    }
    const std::string command = std::string(ALLEQ_BINARY) + " checkad input=big.vcf output=out.vcf buffer=20000";
    const std::string under_terminal = "cd '" + dir.path().string() + "' && script -q -c '" + command +
                                       "' /dev/null > terminal.txt && " + command + " > file.txt";
    ASSERT_EQ(std::system(under_terminal.c_str()), 0);
    const std::string terminal = read_file(dir.path() / "terminal.txt");
    const std::string file = read_file(dir.path() / "file.txt");
    EXPECT_TRUE(std::regex_search(terminal, std::regex("Loading and processing \\.\\.\\. [0-9]+ variants, [0-9]+%")))
        << terminal;
    EXPECT_EQ(file.find("variants, "), std::string::npos);
    for (const char* done : {"20000 variants done ...", "40000 variants done ..."})
        EXPECT_NE(file.find(std::string("Loading and processing ... ") + done), std::string::npos) << done;
}

// ------------------------------------------------------------ positions past 2^31

// Chromosomes longer than 2^31 bases: POS is a 64-bit number everywhere, and
// only one that is no number, or beyond 64 bits, is a malformed line.
TEST(Positions, PastTwoToThe31AreKeptByEveryCommand) {
    WorkDir dir("positions");
    const std::vector<std::string> positions = {"2147483646", "2147483647", "2147483648", "4294967295",
                                                "4294967296", "4294967297", "9223372036854775807"};
    {
        std::ofstream vcf(dir.path() / "big.vcf");
        vcf << "##fileformat=VCFv4.2\n#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tS1\tS2\tS3\n";
        for (const std::string& pos : positions)
            vcf << "chrBig\t" << pos << "\t.\tA\tG\t50\tPASS\tQD=20\tGT:AD:DP:GQ:PL"
                << "\t0/1:3,17:20:99:300,0,200\t1/1:0,30:30:90:900,90,0\t0/0:20,0:20:60:0,60,600\n";
        vcf << "chrBig\t9223372036854775808\t.\tA\tG\t50\tPASS\tQD=20\tGT:AD:DP:GQ:PL"
            << "\t0/1:3,17:20:99:300,0,200\t1/1:0,30:30:90:900,90,0\t0/0:20,0:20:60:0,60,600\n";
    }
    // The POS of each record of a file: column 2 of a VCF or a marker file's
    // column 4, column 1 of a change log, the statistics rows, genepop's loci.
    auto records = [&](const std::string& name, int column, const std::string& after = "") {
        std::ifstream in(dir.path() / name);
        std::vector<std::string> found;
        bool started = after.empty();
        for (std::string line; std::getline(in, line);) {
            if (!started) {
                started = line == after;
                continue;
            }
            if (!line.empty() && line[0] == '#') continue;
            if (line.empty() || line == "pop") break;
            size_t start = 0;
            for (int i = 0; i < column; ++i) start = line.find('\t', start) + 1;
            found.push_back(line.substr(start, line.find('\t', start) - start));
        }
        return found;
    };
    const std::string beyond = "9223372036854775808";
    std::vector<std::string> all = positions;
    all.push_back(beyond);
    const std::vector<std::string> window = {"2147483647", "2147483648", "4294967295", "4294967296"};
    const std::string bad_line = "1 data line skipped: POS missing or not a number";
    const struct {
        const char* words;
        const char* file;
        int column;
        const char* after;
        bool reads_every_pos;  // a POS beyond 64 bits is malformed for it, window or not
    } cases[] = {
        {"filter tag=PASS", "out.vcf", 1, "", false},
        {"hfilter", "out.vcf", 1, "", false},
        {"checkad", "out.vcf", 1, "", true},
        {"checkad", "out.vcf.log", 0, "", true},
        {"checkpl", "out.vcf", 1, "", true},
        {"evidence", "out.vcf", 1, "", true},
        {"statistics", "out.vcf", 0, "Variant\tHomozygous\tHeterozygous\tmissings\tdouble-missings", true},
        {"clean steps=hfilter,checkad,statistics", "out.stat.txt", 0,
         "Variant\tHomozygous\tHeterozygous\tmissings\tdouble-missings", true},
        {"haploview markers=out.map", "out.map", 3, "", false},
        {"genepop", "out.vcf", 0, "Title", false},
    };
    for (const auto& c : cases) {
        for (const bool windowed : {false, true}) {
            SCOPED_TRACE(std::string(c.words) + (windowed ? " in the window" : ""));
            std::string words = std::string(c.words) + " input=big.vcf output=out.vcf --quiet";
            if (windowed) words += " region=chrBig:2,147,483,647-4294967296";
            const cli_test::Output result = run(words_of(words), dir.path());
            EXPECT_EQ(result.status, 0) << result.out;
            std::vector<std::string> expected = windowed ? window : c.reads_every_pos ? positions : all;
            std::vector<std::string> found = records(c.file, c.column, c.after);
            if (std::string(c.file) == "out.vcf.log") found.erase(std::unique(found.begin(), found.end()), found.end());
            // A change log has a line for each changed call only: one of three samples here.
            EXPECT_EQ(found, expected);
            // In the window, the first line past its end ends the reading first.
            const bool bad = c.reads_every_pos && !windowed;
            EXPECT_EQ(result.out, console_line("") + (bad ? warning_lines({bad_line}) : "")) << words;
        }
    }
}

// ------------------------------------------------------------ BCF

TEST(Bcf, GivesWhatItsVcfTextGives) {
    WorkDir dir("bcf");
    // The BCF, and the VCF text htslib prints for it (as the reader sees it).
    const std::string make = "cd '" + dir.path().string() +
                             "' && bcftools view --no-version -Ob -o calls.bcf calls.vcf && bcftools index calls.bcf"
                             " && bcftools view --no-version calls.bcf > text.vcf"
                             " && bcftools view --no-version -Ou calls.vcf > plain.bcf";
    ASSERT_EQ(std::system(make.c_str()), 0);
    // Each run in a folder of its own, on a file of one name: the names the
    // outputs show are the same.
    for (const char* folder : {"text", "bgzf", "plain"}) fs::create_directories(dir.path() / folder);
    fs::copy_file(dir.path() / "text.vcf", dir.path() / "text" / "calls");
    fs::copy_file(dir.path() / "calls.bcf", dir.path() / "bgzf" / "calls");
    fs::copy_file(dir.path() / "plain.bcf", dir.path() / "plain" / "calls");
    for (const char* folder : {"text", "bgzf", "plain"})
        fs::copy_file(dir.path() / "populations.txt", dir.path() / folder / "populations.txt");
    const char* commands[] = {"filter tag=PASS,.", "hfilter", "checkad", "checkpl", "evidence", "statistics",
                              "haploview", "arlequin", "genepop pop=populations.txt"};
    for (const char* command : commands) {
        const std::vector<std::string> words = words_of(std::string(command) + " --quiet input=calls output=out");
        const cli_test::Output text = run(words, dir.path() / "text");
        for (const char* folder : {"bgzf", "plain"}) {
            const cli_test::Output bcf = run(words, dir.path() / folder);
            EXPECT_EQ(bcf.status, text.status) << command << " " << folder;
            EXPECT_EQ(read_file(dir.path() / folder / "out"), read_file(dir.path() / "text" / "out"))
                << command << " " << folder;
        }
    }
    // Through the index: one chromosome from a position on.
    for (const char* input : {"text.vcf", "calls.bcf"})
        ASSERT_EQ(run(words_of(std::string("filter tag=PASS,. chr=chr1 start=20000 output=") + input + ".chr1 input=" +
                               input),
                      dir.path())
                      .status,
                  0);
    EXPECT_EQ(read_file(dir.path() / "calls.bcf.chr1"), read_file(dir.path() / "text.vcf.chr1"));
    // A start past the chromosome's last record: an empty window, not a
    // chromosome missing from the file.
    std::string consoles[2];
    for (int i = 0; i < 2; ++i) {
        const std::string input = i == 0 ? "text.vcf" : "calls.bcf";
        consoles[i] = cli_test::mask_elapsed(
            run(words_of("filter chr=chr1 start=999999999 output=past.vcf input=" + input), dir.path()).out);
    }
    EXPECT_EQ(consoles[1], consoles[0]);
    EXPECT_EQ(consoles[1].find("is not in"), std::string::npos);
    // A chromosome the file lacks: the same report as without the index
    // (the samples are counted from a header that data lines follow).
    fs::copy_file(dir.path() / "calls.bcf.csi", dir.path() / "bgzf" / "calls.csi");
    for (int i = 0; i < 2; ++i)
        consoles[i] = cli_test::mask_elapsed(
            run(words_of("statistics chr=chrZ input=calls output=absent"), dir.path() / (i == 0 ? "text" : "bgzf")).out);
    EXPECT_NE(consoles[0].find("chromosome chrZ is not in calls"), std::string::npos);
    EXPECT_EQ(consoles[1], consoles[0]);
    EXPECT_EQ(read_file(dir.path() / "bgzf" / "absent"), read_file(dir.path() / "text" / "absent"));

    // A record at POS 0 (a telomere; BCF stores it before position 1, where
    // no index query reaches) is kept through the index of its chromosome.
    std::ofstream(dir.path() / "zero.vcf")
        << "##fileformat=VCFv4.2\n##contig=<ID=1,length=1000>\n##contig=<ID=2,length=1000>\n"
           "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"GT\">\n"
           "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tS1\n"
           "1\t0\t.\tA\tG\t.\tPASS\t.\tGT\t0/1\n1\t5\t.\tA\tG\t.\tPASS\t.\tGT\t0/1\n"
           "2\t0\t.\tA\tG\t.\tPASS\t.\tGT\t0/1\n2\t5\t.\tA\tG\t.\tPASS\t.\tGT\t1/1\n";
    const std::string index = "cd '" + dir.path().string() +
                              "' && bcftools view --no-version -Ob -o zero.bcf zero.vcf && bcftools index zero.bcf"
                              " && bcftools view --no-version zero.bcf > zero.text.vcf"
                              " && bgzip -c zero.text.vcf > zero.vcf.gz && tabix -p vcf zero.vcf.gz";
    ASSERT_EQ(std::system(index.c_str()), 0);
    for (const char* window : {"chr=2", "chr=2 start=0 end=5", "chr=1"}) {
        for (const char* input : {"zero.text.vcf", "zero.bcf"})
            ASSERT_EQ(run(words_of(std::string("filter ") + window + " output=" + input + ".out input=" + input),
                          dir.path()).status, 0) << window;
        EXPECT_EQ(read_file(dir.path() / "zero.bcf.out"), read_file(dir.path() / "zero.text.vcf.out")) << window;
        EXPECT_NE(read_file(dir.path() / "zero.bcf.out").find("\t0\t.\tA\tG"), std::string::npos) << window;
    }
    // A start past an index's reach (2^29 for tabix) is no query: htslib
    // spins or crashes on one. No record lies there.
    for (const char* window : {"chr=2 start=35184372088833", "chr=2 start=1152921504606846977"}) {
        for (const char* input : {"zero.text.vcf", "zero.bcf", "zero.vcf.gz"})
            ASSERT_EQ(run(words_of(std::string("filter ") + window + " output=" + input + ".out input=" + input),
                          dir.path()).status, 0) << window << " " << input;
        EXPECT_EQ(read_file(dir.path() / "zero.bcf.out"), read_file(dir.path() / "zero.text.vcf.out")) << window;
        EXPECT_EQ(read_file(dir.path() / "zero.vcf.gz.out"), read_file(dir.path() / "zero.text.vcf.out")) << window;
    }
    // A CSI index whose header was damaged (bins of 2^0 bp, no level; htslib
    // loops forever over such bins) is set aside, as one that does not fit:
    // the file is read whole.
    const std::string damage = "cd '" + dir.path().string() +
                               "' && tabix -C -p vcf zero.vcf.gz && rm zero.vcf.gz.tbi"
                               " && for index in zero.bcf.csi zero.vcf.gz.csi; do zcat $index > raw"
                               " && printf '\\0\\0\\0\\0\\0\\0\\0\\0' | dd of=raw bs=1 seek=4 conv=notrunc 2>/dev/null"
                               " && bgzip -c raw > $index; done";
    ASSERT_EQ(std::system(damage.c_str()), 0);
    for (const char* input : {"zero.text.vcf", "zero.bcf", "zero.vcf.gz"}) {
        const cli_test::Output read =
            run(words_of(std::string("filter chr=2 output=") + input + ".out input=" + input), dir.path());
        ASSERT_EQ(read.status, 0) << input;
        const bool indexed = std::string(input) != "zero.text.vcf";
        EXPECT_EQ(read.out.find(std::string("The index ") + input + ".csi does not fit " + input +
                                "; the file was read whole") != std::string::npos,
                  indexed)
            << input;
    }
    EXPECT_EQ(read_file(dir.path() / "zero.bcf.out"), read_file(dir.path() / "zero.text.vcf.out"));
    EXPECT_EQ(read_file(dir.path() / "zero.vcf.gz.out"), read_file(dir.path() / "zero.text.vcf.out"));
}

// A BCF that breaks off is read up to the break, the same records on every
// run and with any number of threads (as the same bytes through a pipe are).
TEST(Bcf, ABrokenFileGivesTheSameRecordsEveryRun) {
    WorkDir dir("bcf_broken");
    {
        std::ofstream vcf(dir.path() / "many.vcf");
        vcf << "##fileformat=VCFv4.2\n##contig=<ID=chr1>\n"
               "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
               "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";
        for (int s = 0; s < 20; ++s) vcf << "\tS" << s;
        vcf << "\n";
        const char* const calls[] = {"0/0", "0/1", "1/1", "./."};
        for (int i = 0; i < 6000; ++i) {
            vcf << "chr1\t" << 100 + i << "\t.\tA\tG\t50\tPASS\t.\tGT";
            for (int s = 0; s < 20; ++s) vcf << "\t" << calls[(i * 7 + s) % 4];
            vcf << "\n";
        }
    }
    const std::string make = "cd '" + dir.path().string() +
                             "' && bcftools view --no-version -Ob -o many.bcf many.vcf"
                             " && head -c $(( $(stat -c %s many.bcf) / 2 )) many.bcf > broken.bcf";
    ASSERT_EQ(std::system(make.c_str()), 0);
    const cli_test::Output piped =
        run(words_of("filter input=- output=piped.vcf --quiet"), dir.path(), (dir.path() / "broken.bcf").string());
    EXPECT_EQ(piped.status, 1);
    const std::string expected = read_file(dir.path() / "piped.vcf");
    EXPECT_NE(expected.find("chr1\t100\t"), std::string::npos);
    for (const char* threads : {"threads=1", "threads=2", "threads=1", "threads=2"}) {
        const cli_test::Output from_file =
            run(words_of(std::string("filter input=broken.bcf output=out.vcf --quiet ") + threads), dir.path());
        EXPECT_EQ(from_file.status, 1) << threads;
        EXPECT_EQ(read_file(dir.path() / "out.vcf"), expected) << threads;
    }
    // Every command writes what was read, with the warning and status 1.
    long records = 0;
    {
        std::istringstream lines(expected);
        for (std::string line; std::getline(lines, line);) records += !line.empty() && line[0] != '#';
    }
    for (const char* command : {"statistics", "haploview", "arlequin", "genepop"}) {
        const cli_test::Output result =
            run(words_of(std::string(command) + " input=broken.bcf output=" + command + ".out --quiet"), dir.path());
        EXPECT_EQ(result.status, 1) << command;
        EXPECT_FALSE(read_file(dir.path() / (std::string(command) + ".out")).empty()) << command;
    }
    EXPECT_NE(read_file(dir.path() / "statistics.out").find("Number of variants: " + std::to_string(records) + "\n"),
              std::string::npos);
}

TEST(Bcf, AnythingElseIsNotAVcf) {
    WorkDir dir("garbage");
    {
        std::ofstream garbage(dir.path() / "garbage.vcf", std::ios::binary);
        for (int i = 0; i < 256; ++i) garbage.put(static_cast<char>(i));
    }
    const cli_test::Output result = run(words_of("filter input=garbage.vcf output=out.vcf --quiet"), dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(cli_test::mask_elapsed(result.out),
              console_line("") + warning_lines({"The input file could not be read: garbage.vcf (not a VCF)"}));
    EXPECT_FALSE(fs::exists(dir.path() / "out.vcf"));
}

// ------------------------------------------------------------ population files

struct PopulationCase {
    const char* name;
    const char* file;  // pops.txt, against the samples S1 to S4 of calls.vcf
    std::vector<std::string> warnings;
};

const char* const kAllFour = "S1,POP2\nS2,POP1\nS3,POP1\nS4,POP2\n";

const PopulationCase kPopulationFiles[] = {
    {"every_sample_once", kAllFour, {}},
    {"header_line", "sample,population\nS1,POP2\nS2,POP1\nS3,POP1\nS4,POP2\n",
     {"Line 1 of the population file pops.txt looks like a header (sample,population): it was read as a sample of "
      "population \"population\""}},
    {"commented_header_after_an_empty_line", "\n#ID,Super_Pop\nS1,POP2\nS2,POP1\nS3,POP1\nS4,POP2\n",
     {"1 population file line was skipped (empty or without a comma)",
      "Line 2 of the population file pops.txt looks like a header (#ID,Super_Pop): it was read as a sample of "
      "population \"Super_Pop\""}},
    // A header word beside a sample of the VCF is a population's name.
    {"first_sample_in_the_vcf", "S1,pop\nS2,POP1\nS3,POP1\nS4,POP2\n", {}},
    {"spaces_around_names", "S1, POP2\nS2 ,POP1\nS3,POP1\nS4,POP2\n",
     {"2 population file lines have spaces around a name, which are part of it: \" POP2\" (line 1), \"S2 \" (line 2)",
      "1 sample of calls.vcf is in no population and was left out: S2",
      "1 sample of the population file pops.txt is not in calls.vcf and was left out: S2 "}},
    {"tabs", "S1\tPOP2\nS2\tPOP1\nS3\tPOP1\nS4\tPOP2\n",
     {"4 population file lines were skipped (empty or without a comma)",
      "4 population file lines hold tabs: the separator is a comma (sample,population)",
      "4 samples of calls.vcf are in no population and were left out: S1, S2, S3, S4"}},
    // A sample or a population without a name is no line to read ("S2," once made a population "").
    {"names_left_empty", "S1,POP2\nS2,\n,POP1\nS3,POP1\nS4,POP2\n",
     {"2 population file lines name no sample or no population and were skipped",
      "1 sample of calls.vcf is in no population and was left out: S2"}},
    {"vcf_samples_in_no_population", "S2,POP1\n",
     {"3 samples of calls.vcf are in no population and were left out: S1, S3, S4"}},
    // Named once each, in file order, the first five.
    {"listed_samples_not_in_the_vcf",
     "S1,POP2\nNA1,POP1\nS2,POP1\nNA2,POP3\nNA1,POP2\nS3,POP1\nNA3,POP1\nS4,POP2\nNA4,POP1\nNA5,POP1\nNA6,POP1\n",
     {"6 samples of the population file pops.txt are not in calls.vcf and were left out: NA1, NA2, NA3, NA4, NA5, "
      "..."}},
};

class PopulationFiles : public ::testing::TestWithParam<PopulationCase> {};

// The files written stay those of the run without the warnings: the
// warnings only say what the reading did.
TEST_P(PopulationFiles, AreReadAsTheyAreWithAWarning) {
    const PopulationCase& c = GetParam();
    WorkDir dir(c.name);
    {
        std::ofstream pops(dir.path() / "pops.txt", std::ios::binary);
        pops << c.file;
    }
    for (const char* command : {"arlequin", "genepop"}) {
        const cli_test::Output result =
            run(words_of(std::string(command) + " input=calls.vcf pop=pops.txt output=out --quiet"), dir.path());
        EXPECT_EQ(result.status, 0) << command;
        EXPECT_EQ(cli_test::mask_elapsed(result.out), console_line("") + warning_lines(c.warnings)) << command;
        EXPECT_TRUE(fs::exists(dir.path() / "out")) << command;
    }
}

INSTANTIATE_TEST_SUITE_P(Warnings, PopulationFiles, ::testing::ValuesIn(kPopulationFiles),
                         [](const ::testing::TestParamInfo<PopulationCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
