// The habits of the field, run on the real binary: words that name no
// option or hold no whole number are reported, help and version answer,
// standard input and output carry VCF through pipes with the console on
// standard error, and BCF is read as the VCF text it stands for.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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
    return cli_test::run_alleq(ALLEQ_BINARY, words, directory, input);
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
    {"word_for_a_number", "evidence input=calls.vcf mincov=ten", {"mincov=ten: read as 0"}},
    {"exponent_position", "filter input=calls.vcf start=1e6", {"start=1e6: read as 1"}},
    {"grouped_position", "filter input=calls.vcf end=1,500,000", {"end=1,500,000: read as 1"}},
    {"threshold_with_unit", "hfilter input=calls.vcf QD=2.5x", {"QD=2.5x: read as 2.5"}},
    {"whole_numbers", "checkad input=calls.vcf delta=0.25 alpha=10 start=100 end=-5 buffer=7 threads=1", {}},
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
    {"genepop", "genepop input=- output=- pop=populations.txt", "genepop input=calls.vcf output=file.txt pop=populations.txt",
     "calls.vcf", {"-", "file.txt"}},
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

}  // namespace
