// What alleq promises about the user's files, run on the real binary: an
// output that would overwrite an input is refused before anything is
// written; an interrupted or failed run leaves no partial file under a
// final name and keeps older outputs; closed standard streams change
// nothing in the outputs; an index that does not fit its file is not used.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "run_alleq.h"

namespace fs = std::filesystem;

namespace {

using cli_test::read_file;

using cli_test::console_line;
using cli_test::words_of;

std::string warnings_and_end(const std::vector<std::string>& warnings) {
    return cli_test::warning_lines(warnings) + console_line("  Elapsed time: 0.000000 s") + console_line("");
}

struct WorkDir : cli_test::WorkDir {
    explicit WorkDir(const std::string& name)
        : cli_test::WorkDir("safety", name, fs::path(CLI_FIXTURES_DIR) / "gz") {}
};

// ------------------------------------------------------------ clashes

struct Clash {
    const char* name;
    const char* setup;  // "link A B" (symbolic), "hard A B", "copy A B", or empty
    const char* words;
    std::vector<std::string> warnings;
};

void set_up(const WorkDir& dir, const std::string& setup) {
    const std::vector<std::string> parts = words_of(setup);
    if (parts.empty()) return;
    const fs::path from = dir.path() / parts[1];
    const fs::path to = dir.path() / parts[2];
    if (parts[0] == "link") fs::create_symlink(parts[1], to);
    else if (parts[0] == "hard") fs::create_hard_link(from, to);
    else fs::copy_file(from, to);
}

// Every command, and every way one of its outputs can be one of its inputs
// or another of its outputs.
const Clash kClashes[] = {
    {"filter_main_is_input", "", "filter input=calls.vcf output=calls.vcf",
     {"The output file calls.vcf is one of the input files (calls.vcf)"}},
    {"filter_dot_slash", "", "filter input=calls.vcf output=./calls.vcf",
     {"The output file ./calls.vcf is one of the input files (calls.vcf)"}},
    {"filter_symbolic_link", "link calls.vcf alias.vcf", "filter input=calls.vcf output=alias.vcf",
     {"The output file alias.vcf is one of the input files (calls.vcf)"}},
    {"filter_hard_link", "hard calls.vcf twin.vcf", "filter input=calls.vcf output=twin.vcf",
     {"The output file twin.vcf is one of the input files (calls.vcf)"}},
    {"filter_index", "copy calls.vcf calls.vcf.tbi", "filter input=calls.vcf output=calls.vcf.tbi",
     {"The output file calls.vcf.tbi is one of the input files (calls.vcf.tbi)"}},
    {"hfilter_log_is_input", "copy calls.vcf in.vcf.log", "hfilter input=in.vcf.log output=in.vcf",
     {"The output file in.vcf.log is one of the input files (in.vcf.log)"}},
    {"checkad_log_is_input", "copy calls.vcf in.vcf.log", "checkad input=in.vcf.log output=in.vcf",
     {"The output file in.vcf.log is one of the input files (in.vcf.log)"}},
    {"checkpl_log_is_input", "copy calls.vcf in.vcf.log", "checkpl input=in.vcf.log output=in.vcf",
     {"The output file in.vcf.log is one of the input files (in.vcf.log)"}},
    {"evidence_rejected_is_input", "copy calls.vcf x.rejected.vcf", "evidence input=x.rejected.vcf output=x.vcf",
     {"The output file x.rejected.vcf is one of the input files (x.rejected.vcf)"}},
    {"evidence_monomorphic_is_reference", "copy known.vcf k.monomorphic.vcf",
     "evidence input=calls.vcf reference=k.monomorphic.vcf output=k.vcf",
     {"The output file k.monomorphic.vcf is one of the input files (k.monomorphic.vcf)"}},
    {"statistics_main_is_input", "", "statistics input=calls.vcf output=calls.vcf",
     {"The output file calls.vcf is one of the input files (calls.vcf)"}},
    {"statistics_report_table_is_population_file", "copy populations.txt qc.samples.tsv",
     "statistics input=calls.vcf pop=qc.samples.tsv report=qc.html",
     {"The output file qc.samples.tsv is one of the input files (qc.samples.tsv)"}},
    {"statistics_report_is_main", "", "statistics input=calls.vcf output=qc.html report=qc.html",
     {"Two output files would be one file: qc.html and qc.html"}},
    {"haploview_markers_are_input", "copy calls.vcf v.map", "haploview input=v.map",
     {"The output file v.map is one of the input files (v.map)"}},
    {"haploview_ped_is_markers", "copy calls.vcf v.vcf", "haploview input=v.vcf output=v.map",
     {"Two output files would be one file: v.map and v.map"}},
    {"checkad_log_named_as_input", "", "checkad input=calls.vcf output=out.vcf log=calls.vcf",
     {"The output file calls.vcf is one of the input files (calls.vcf)"}},
    {"hfilter_log_named_as_output", "", "hfilter input=calls.vcf output=out.vcf log=./out.vcf",
     {"Two output files would be one file: out.vcf and ./out.vcf"}},
    {"evidence_rejected_named_as_monomorphic", "", "evidence input=calls.vcf rejected=side.vcf monomorphic=side.vcf",
     {"Two output files would be one file: side.vcf and side.vcf"}},
    {"evidence_monomorphic_named_as_reference", "",
     "evidence input=calls.vcf reference=known.vcf monomorphic=known.vcf",
     {"The output file known.vcf is one of the input files (known.vcf)"}},
    {"haploview_markers_named_as_input", "", "haploview input=calls.vcf markers=calls.vcf",
     {"The output file calls.vcf is one of the input files (calls.vcf)"}},
    {"clean_stat_is_input", "copy calls.vcf c.stat.txt", "clean input=c.stat.txt output=c.vcf",
     {"The output file c.stat.txt is one of the input files (c.stat.txt)"}},
    {"clean_log_is_reference", "copy known.vcf c.ad.log", "clean input=calls.vcf reference=c.ad.log output=c.vcf",
     {"The output file c.ad.log is one of the input files (c.ad.log)"}},
    {"arlequin_main_is_population_file", "", "arlequin input=calls.vcf pop=populations.txt output=populations.txt",
     {"The output file populations.txt is one of the input files (populations.txt)"}},
    {"genepop_main_is_population_file", "", "genepop input=calls.vcf pop=populations.txt output=./populations.txt",
     {"The output file ./populations.txt is one of the input files (populations.txt)"}},
    {"fasta_main_is_reference", "", "fasta input=phased.vcf reference=reference.fa output=reference.fa",
     {"The output file reference.fa is one of the input files (reference.fa)"}},
    {"transcript_main_is_bed", "",
     "transcript input=phased.vcf reference=reference.fa bed=segments.bed output=segments.bed",
     {"The output file segments.bed is one of the input files (segments.bed)"}},
};

class OutputClash : public ::testing::TestWithParam<Clash> {};

TEST_P(OutputClash, IsRefusedAndEveryInputStaysAsItWas) {
    const Clash& clash = GetParam();
    WorkDir dir(clash.name);
    set_up(dir, clash.setup);
    const auto before = dir.snapshot();
    const cli_test::Output run = cli_test::run_alleq(ALLEQ_BINARY, words_of(clash.words), dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(cli_test::mask_elapsed(run.out), warnings_and_end(clash.warnings));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(dir.snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, OutputClash, ::testing::ValuesIn(kClashes),
                         [](const ::testing::TestParamInfo<Clash>& info) { return std::string(info.param.name); });

// Standard output carries one output, however it is named: two sent there
// are refused before anything is written (the console then speaks on
// standard error).
TEST(OutputClash, TwoOutputsOnStandardOutputAreRefused) {
    const std::pair<const char*, const char*> cases[] = {
        {"statistics input=calls.vcf output=- report=-", "- and -"},
        {"statistics input=calls.vcf output=- report=/dev/stdout", "- and /dev/stdout"},
        {"haploview input=calls.vcf output=- markers=/dev/stdout", "- and /dev/stdout"},
    };
    for (const auto& [words, names] : cases) {
        SCOPED_TRACE(words);
        WorkDir dir("two_on_standard_output");
        const auto before = dir.snapshot();
        const cli_test::Output run = cli_test::run_alleq(ALLEQ_BINARY, words_of(words), dir.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(cli_test::mask_elapsed(run.err),
                  warnings_and_end({std::string("Two output files would be one file: ") + names}));
        EXPECT_EQ(dir.snapshot(), before);
    }
}

// Standard output sent into a file the run reads (`>> calls.vcf`, or the
// file behind standard input) would grow it while it is read: refused
// before anything is read, the file as it was.
TEST(OutputClash, StandardOutputIntoAnInputIsRefused) {
    const std::pair<const char*, const char*> cases[] = {
        {"filter input=calls.vcf output=-", "calls.vcf"},
        {"checkad input=calls.vcf output=out.vcf log=-", "calls.vcf"},
        {"filter input=- output=-", "-"},
    };
    for (const auto& [words, input] : cases) {
        SCOPED_TRACE(words);
        WorkDir dir("standard_output_into_input");
        const fs::path calls = dir.path() / "calls.vcf";
        const std::string before = read_file(calls);
        const cli_test::Output run = cli_test::run_alleq(ALLEQ_BINARY, words_of(words), dir.path(), "", [&calls] {
            const int in = open(calls.c_str(), O_RDONLY);
            const int out = open(calls.c_str(), O_WRONLY | O_APPEND);
            if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0) _exit(125);
        });
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(cli_test::mask_elapsed(run.err),
                  warnings_and_end({std::string("The output file - is one of the input files (") + input + ")"}));
        EXPECT_EQ(read_file(calls), before);
    }
}

// Standard input is read once: two inputs that would both read it are
// refused before anything is read or written.
TEST(OutputClash, TwoInputsOnStandardInputAreRefused) {
    const std::pair<const char*, const char*> cases[] = {
        {"evidence input=- reference=- output=out.vcf", "- and -"},
        {"transcript input=/dev/stdin reference=reference.fa bed=- output=out.fas", "/dev/stdin and -"},
        {"genepop input=- pop=/dev/stdin output=out.txt", "- and /dev/stdin"},
    };
    for (const auto& [words, names] : cases) {
        SCOPED_TRACE(words);
        WorkDir dir("two_on_standard_input");
        const auto before = dir.snapshot();
        const cli_test::Output run = cli_test::run_alleq(ALLEQ_BINARY, words_of(words), dir.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(cli_test::mask_elapsed(run.out),
                  warnings_and_end({std::string("Two input files would both read standard input: ") + names}));
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(dir.snapshot(), before);
    }
}

// transcript no longer writes a file per segment beside its output: a file
// that such a name would have taken stays.
TEST(OutputClash, TranscriptLeavesFilesNamedLikeSegmentsAlone) {
    WorkDir dir("transcript_segment_names");
    std::ofstream(dir.path() / "o.fas.101") << "mine\n";
    const cli_test::Output run = cli_test::run_alleq(
        ALLEQ_BINARY, {"transcript", "input=phased.vcf", "reference=reference.fa", "bed=segments.bed", "output=o.fas"},
        dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(read_file(dir.path() / "o.fas.101"), "mine\n");
    EXPECT_TRUE(dir.hidden().empty());
}

// ------------------------------------------------------------ failed and interrupted runs

// Runs alleq with `prepare` applied in the child before exec.
cli_test::Output run_with(const std::vector<std::string>& words, const fs::path& directory,
                          const std::function<void()>& prepare) {
    return cli_test::run_alleq(ALLEQ_BINARY, words, directory, "", prepare);
}

// A generated VCF large enough that a run takes a while.
void write_large_vcf(const fs::path& path, int variants) {
    std::ofstream out(path);
    out << "##fileformat=VCFv4.2\n#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";
    for (int s = 0; s < 100; ++s) out << "\tS" << s;
    out << "\n";
    std::string samples;
    for (int s = 0; s < 100; ++s) samples += s % 3 == 0 ? "\t0/1:3,17:20:99:300,0,200" : "\t0/0:20,0:20:60:0,60,600";
    for (int i = 1; i <= variants; ++i)
        out << "chr1\t" << i << "\t.\tA\tG\t50\tPASS\tDP=100\tGT:AD:DP:GQ:PL" << samples << "\n";
}

// A full disk met by a regular output file (a file size limit stands in for
// it), plain or compressed: no summary, the whole warning with its reason,
// the older output kept, no temporary left.
TEST(FailedWrite, KeepsTheOlderOutputAndPrintsNoSummary) {
    for (const std::string output : {"kept.vcf", "kept.vcf.gz"}) {
        SCOPED_TRACE(output);
        WorkDir dir("full_disk");
        write_large_vcf(dir.path() / "large.vcf", 2000);
        std::ofstream(dir.path() / output) << "older\n";
        const bool compressed = output.size() > 3 && output.compare(output.size() - 3, 3, ".gz") == 0;
        const cli_test::Output run = run_with({"filter", "input=large.vcf", "output=" + output}, dir.path(), [compressed] {
            struct rlimit limit {1 << 12, 1 << 12};
            setrlimit(RLIMIT_FSIZE, &limit);
            // htslib's compression threads lose a job of a write that failed
            // (a few bytes, at the end of the run): not a leak of alleq's to
            // report in the sanitizer build.
            if (compressed) {
                const char* options = std::getenv("ASAN_OPTIONS");
                setenv("ASAN_OPTIONS", (std::string(options ? options : "") + ":detect_leaks=0").c_str(), 1);
            }
        });
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(cli_test::mask_elapsed(run.out),
                  console_line("") + console_line("alleq::filter") + "\r  Loading and processing ..." +
                      std::string(52, ' ') +
                      warnings_and_end({"The output file could not be written: " + output + " (File too large)"}));
        EXPECT_EQ(read_file(dir.path() / output), "older\n");
        EXPECT_TRUE(dir.hidden().empty());
    }
}

// transcript with an input it cannot use (a folder, a text that is no VCF,
// segments none of which can be cut from the reference): status 1 and the
// older output as it was.
TEST(FailedWrite, TranscriptKeepsTheOlderOutputWhenAnInputCannotBeUsed) {
    const char* const cases[] = {
        "bed=folder",
        "bed=segments.bed reference=folder",
        "bed=segments.bed input=folder",
        "bed=segments.bed input=hello.txt",
        "bed=far.bed",
        "bed=words.bed",
    };
    for (const char* words : cases) {
        SCOPED_TRACE(words);
        WorkDir dir("transcript_unusable_input");
        fs::create_directory(dir.path() / "folder");
        std::ofstream(dir.path() / "hello.txt") << "hello\n";
        std::ofstream(dir.path() / "far.bed") << "chr1\t900000\t900100\n";
        std::ofstream(dir.path() / "words.bed") << "track name=genes\nchr1 1 20\n";
        std::ofstream(dir.path() / "kept.fas") << "older\n";
        const cli_test::Output run = cli_test::run_alleq(
            ALLEQ_BINARY, words_of(std::string("transcript input=phased.vcf reference=reference.fa output=kept.fas ") + words),
            dir.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(read_file(dir.path() / "kept.fas"), "older\n");
        EXPECT_TRUE(dir.hidden().empty());
    }
}

TEST(FailedWrite, AMissingFolderIsFoundBeforeTheInputIsRead) {
    WorkDir dir("missing_folder");
    const cli_test::Output run =
        cli_test::run_alleq(ALLEQ_BINARY, {"checkad", "input=calls.vcf", "output=no/such/out.vcf"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(cli_test::mask_elapsed(run.out),
              warnings_and_end({"The output file could not be created: no/such/out.vcf (No such file or directory)"}));
}

struct Interruption {
    const char* name;
    const char* words;
    std::vector<std::string> outputs;
};

// One command per family of outputs. The input is a named pipe that the
// test keeps open, so the run is still waiting for records when the signal
// comes, however fast the machine.
const Interruption kInterruptions[] = {
    {"checkad", "checkad input=pipe.vcf output=out.vcf", {"out.vcf", "out.vcf.log"}},
    {"evidence", "evidence input=pipe.vcf output=out.vcf",
     {"out.vcf", "out.rejected.vcf", "out.monomorphic.vcf"}},
    {"filter", "filter input=pipe.vcf output=out.vcf.gz", {"out.vcf.gz"}},
    {"haploview", "haploview input=pipe.vcf output=out.ped", {"out.ped", "out.map"}},
    {"clean", "clean input=pipe.vcf output=out.vcf",
     {"out.vcf", "out.hfilter.log", "out.ad.log", "out.pl.log", "out.rejected.vcf", "out.monomorphic.vcf",
      "out.stat.txt", "out.report.html", "out.samples.tsv"}},
};

class Interrupted : public ::testing::TestWithParam<Interruption> {};

TEST_P(Interrupted, LeavesOlderOutputsAndNoTemporary) {
    const Interruption& interruption = GetParam();
    WorkDir dir(std::string("interrupted_") + interruption.name);
    write_large_vcf(dir.path() / "large.vcf", 400);
    const std::string records = read_file(dir.path() / "large.vcf");
    for (const std::string& output : interruption.outputs) std::ofstream(dir.path() / output) << "older\n";
    const fs::path pipe_path = dir.path() / "pipe.vcf";
    ASSERT_EQ(mkfifo(pipe_path.c_str(), 0644), 0);

    const pid_t child = cli_test::start_alleq(ALLEQ_BINARY, words_of(interruption.words), dir.path());
    // Opening without a reader fails at once; retry until the run opens it.
    int writer = -1;
    for (int i = 0; i < 5000 && writer < 0; ++i) {
        writer = open(pipe_path.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GE(writer, 0);
    fcntl(writer, F_SETFL, 0);
    ASSERT_EQ(write(writer, records.data(), records.size()), static_cast<ssize_t>(records.size()));
    // Once its temporaries exist the run is under way (statistics keeps one
    // more, for its rows).
    for (int i = 0; i < 5000 && dir.hidden().size() < interruption.outputs.size(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(dir.hidden().size(), interruption.outputs.size());
    kill(child, SIGTERM);
    const cli_test::Output run = cli_test::finish_alleq(child, dir.path());
    close(writer);
    EXPECT_FALSE(run.signalled);
    EXPECT_EQ(run.status, 143);
    for (const std::string& output : interruption.outputs) EXPECT_EQ(read_file(dir.path() / output), "older\n");
    EXPECT_EQ(dir.hidden(), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, Interrupted, ::testing::ValuesIn(kInterruptions),
                         [](const ::testing::TestParamInfo<Interruption>& info) {
                             return std::string(info.param.name);
                         });

// A genotype table larger than the memory it may take moves to a hidden
// file beside the output and is read back from there: the same files, and
// nothing left behind.
TEST(TableSpill, ConversionsGiveTheSameFilesFromTheSpillFile) {
    WorkDir dir("spill");
    for (const char* command : {"haploview", "arlequin", "genepop"}) {
        const std::vector<std::string> in_memory = {command, "input=calls.vcf", "output=memory.out", "--quiet"};
        const std::vector<std::string> spilled = {command, "input=calls.vcf", "output=spilled.out", "--quiet"};
        ASSERT_EQ(cli_test::run_alleq(ALLEQ_BINARY, in_memory, dir.path()).status, 0);
        const cli_test::Output result = run_with(spilled, dir.path(), [] { setenv("ALLEQ_TABLE_MEMORY", "0", 1); });
        EXPECT_EQ(result.status, 0) << command;
        EXPECT_EQ(read_file(dir.path() / "spilled.out"), read_file(dir.path() / "memory.out")) << command;
        EXPECT_TRUE(dir.hidden().empty()) << command;
    }
}

// A sample line longer than a piece of output is made in stretches of its
// loci (haploview, genepop). A file whose loci are one block of loci three
// times over must give each sample line as the head of the block's own line
// and its genotypes three times over, with the same population blocks
// around the lines.
TEST(LongLines, MadeInStretchesComeOutWhole) {
    WorkDir dir("long_lines");
    const size_t block = 100000;  // three blocks make every format's lines longer than a piece
    auto write_vcf = [&](const std::string& name, size_t copies) {
        std::ofstream out(dir.path() / name);
        out << "##fileformat=VCFv4.2\n##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
               "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tS1\tS2\tS3\n";
        const char* const sites[] = {"A\tC", "G\tT", "T\tA,G", "C\tG", "A\tT"};
        const char* const calls[] = {"0/0\t0/1\t1|1", "0/1\t./.\t1/1", "1/1\t0|2\t1", "./.\t1/0\t0/0", "0/1\t0/1\t./1"};
        for (size_t copy = 0; copy < copies; ++copy)
            for (size_t i = 0; i < block; ++i)
                out << "chr1\t" << copy * block + i + 1 << "\t.\t" << sites[i % 5] << "\t.\tPASS\t.\tGT\t"
                    << calls[i % 5] << '\n';
    };
    write_vcf("whole.vcf", 3);
    write_vcf("part.vcf", 1);
    std::ofstream(dir.path() / "pops.txt") << "S1,east\nS3,east\nS2,west\nS9,north\n";
    // From the first sample block on, line by line.
    auto lines_from = [](const std::string& text, const std::string& marker) {
        std::vector<std::string> lines;
        size_t at = marker.empty() ? 0 : text.find(marker);
        if (at == std::string::npos) return lines;
        at += marker.empty() ? 0 : 1;
        while (at < text.size()) {
            const size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at));
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    };
    struct Conversion {
        const char* words;
        const char* marker;  // what the sample blocks follow ("": the whole file)
        size_t long_lines;
    };
    for (const Conversion& c : {Conversion{"haploview markers=OUT.map", "", 3},
                                Conversion{"arlequin pop=pops.txt", "\nSampleName", 6},
                                Conversion{"genepop pop=pops.txt", "\npop\n", 3}}) {
        SCOPED_TRACE(c.words);
        std::vector<std::string> texts;
        for (const char* name : {"whole", "part"}) {
            std::string words = std::string(c.words) + " input=" + name + ".vcf output=" + name + ".out --quiet";
            if (words.find("OUT") != std::string::npos) words.replace(words.find("OUT"), 3, name);
            ASSERT_EQ(cli_test::run_alleq(ALLEQ_BINARY, words_of(words), dir.path()).status, 0);
            texts.push_back(read_file(dir.path() / (std::string(name) + ".out")));
        }
        const std::vector<std::string> whole = lines_from(texts[0], c.marker);
        const std::vector<std::string> part = lines_from(texts[1], c.marker);
        ASSERT_EQ(whole.size(), part.size());
        size_t long_lines = 0;
        for (size_t i = 0; i < part.size(); ++i) {
            if (part[i].size() < block) {
                EXPECT_EQ(whole[i], part[i]) << "line " << i;
                continue;
            }
            ++long_lines;
            ASSERT_GT(whole[i].size(), part[i].size()) << "line " << i;
            const size_t genotypes = (whole[i].size() - part[i].size()) / 2;
            ASSERT_LE(genotypes, part[i].size()) << "line " << i;
            const std::string head = part[i].substr(0, part[i].size() - genotypes);
            const std::string body = part[i].substr(head.size());
            EXPECT_TRUE(whole[i] == head + body + body + body) << "line " << i;
        }
        EXPECT_EQ(long_lines, c.long_lines);
    }
}

// More distinct genotype texts than the dictionary numbers (65,535): those
// past it are written as missing and counted in the warning, the others as
// their alleles. Allele codes with leading zeros ("007/01") give 260 x 260
// texts, all of them writable.
TEST(FullDictionary, TextsPastItAreWrittenAsMissingAndCounted) {
    WorkDir dir("full_dictionary");
    const size_t kCodes = 65535;
    std::vector<std::string> alleles;  // "0" x zeros, then a digit
    for (size_t zeros = 0; zeros < 26; ++zeros)
        for (char digit = '0'; digit <= '9'; ++digit) alleles.push_back(std::string(zeros, '0') + digit);
    std::string vcf = "##fileformat=VCFv4.2\n#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tS1\n";
    std::string positions, genepop_line, first_line, second_line;
    size_t locus = 0;
    for (const std::string& first : alleles)
        for (const std::string& second : alleles) {
            const std::string pos = std::to_string(locus + 1);
            vcf += "1\t" + pos + "\t.\tA\tC\t.\tPASS\t.\tGT\t" + first + "/" + second + "\n";
            positions += pos + "\n";
            const bool coded = locus++ < kCodes;
            char text[16];
            std::snprintf(text, sizeof text, " %03d%03d", coded ? first.back() - '0' + 1 : 0,
                          coded ? second.back() - '0' + 1 : 0);
            genepop_line += text;
            first_line += coded ? " " + first : " ?";
            second_line += coded ? " " + second : " ?";
        }
    std::ofstream(dir.path() / "full.vcf") << vcf;
    const std::string warning = std::to_string(locus - kCodes) + " genotypes held unwritable allele codes, written as ";
    for (const char* threads : {"threads=1", "threads=2"}) {
        SCOPED_TRACE(threads);
        const cli_test::Output genepop = cli_test::run_alleq(
            ALLEQ_BINARY, {"genepop", "input=full.vcf", "output=full.txt", threads}, dir.path());
        EXPECT_EQ(genepop.status, 0);
        EXPECT_NE(genepop.out.find(warning + "000"), std::string::npos);
        EXPECT_TRUE(read_file(dir.path() / "full.txt") == "Title\n" + positions + "pop\nS1, " + genepop_line + "\n");
        const cli_test::Output arlequin = cli_test::run_alleq(
            ALLEQ_BINARY, {"arlequin", "input=full.vcf", "output=full.arp", threads}, dir.path());
        EXPECT_EQ(arlequin.status, 0);
        EXPECT_NE(arlequin.out.find(warning + "?"), std::string::npos);
        EXPECT_TRUE(read_file(dir.path() / "full.arp") ==
                    "[Profile]\nTitle = \"full.vcf\"\nNbSamples = 1\nDataType = STANDARD\nGenotypicData = 1\n"
                    "LocusSeparator = WHITESPACE\nMissingData = \"?\"\nGameticPhase = 0\nRecessiveData = 0\n\n"
                    "[Data]\n[[Samples]]\nSampleName = \"full.vcf\"\nSampleSize = 1\nSampleData = {\nS1  1 " +
                        first_line + "\n" + std::string(11, ' ') + second_line + "\n}\n");
    }
}

// ------------------------------------------------------------ standard streams

TEST(StandardStreams, ClosedOrBrokenConsoleChangesNoOutput) {
    WorkDir dir("streams");
    // Without the provenance lines, whose command names each run's output.
    const std::vector<std::string> words = {"checkad", "input=calls.vcf", "output=normal.vcf", "--no-version"};
    ASSERT_EQ(cli_test::run_alleq(ALLEQ_BINARY, words, dir.path()).status, 0);

    // Standard output and error closed.
    const cli_test::Output closed = run_with({"checkad", "input=calls.vcf", "output=closed.vcf", "--no-version"}, dir.path(), [] {
        close(1);
        close(2);
    });
    EXPECT_EQ(closed.status, 0);
    // Standard output a pipe whose reader has gone.
    const cli_test::Output broken = run_with({"checkad", "input=calls.vcf", "output=broken.vcf", "--no-version"}, dir.path(), [] {
        int ends[2];
        if (pipe(ends) != 0) _exit(125);
        close(ends[0]);
        dup2(ends[1], 1);
    });
    EXPECT_EQ(broken.status, 0);
    for (const char* name : {"closed.vcf", "broken.vcf"}) {
        EXPECT_EQ(read_file(dir.path() / name), read_file(dir.path() / "normal.vcf")) << name;
        EXPECT_EQ(read_file(dir.path() / (std::string(name) + ".log")), read_file(dir.path() / "normal.vcf.log"))
            << name;
    }
}

// /dev/stdout, /dev/fd/1 and /proc/self/fd/1 stand for standard output
// whatever it is open on: sent to a file that holds other text, the output
// is written after that text (not renamed over it), and side files are
// named after the input, as for output=-, not beside /dev.
TEST(StandardStreams, DescriptorNamesAreWrittenAsStandardOutput) {
    WorkDir dir("descriptor_names");
    const cli_test::Output piped =
        cli_test::run_alleq(ALLEQ_BINARY, {"checkad", "input=calls.vcf", "output=-", "--no-version"}, dir.path());
    ASSERT_EQ(piped.status, 0);
    const std::string log = read_file(dir.path() / "calls.ad.vcf.log");
    for (const std::string name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        SCOPED_TRACE(name);
        fs::remove(dir.path() / "calls.ad.vcf.log");
        std::ofstream(dir.path() / "shared.txt") << "older\n";
        const fs::path shared = dir.path() / "shared.txt";
        const cli_test::Output run =
            run_with({"checkad", "input=calls.vcf", "output=" + name, "--no-version"}, dir.path(), [&shared] {
                const int fd = open(shared.c_str(), O_WRONLY | O_APPEND);
                if (fd < 0 || dup2(fd, 1) < 0) _exit(125);
            });
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(read_file(shared), "older\n" + piped.out);
        EXPECT_EQ(read_file(dir.path() / "calls.ad.vcf.log"), log);
        EXPECT_TRUE(dir.hidden().empty());
    }
}

// A help screen or the version is the whole job: a full disk behind
// standard output fails it with a word on standard error; a reader that has
// gone took what it wanted.
TEST(StandardStreams, AHelpScreenThatCannotBeWrittenFails) {
    WorkDir dir("help_full");
    for (const std::vector<std::string>& words :
         std::vector<std::vector<std::string>>{{}, {"--help"}, {"--version"}, {"checkad", "--help"}}) {
        SCOPED_TRACE(words.empty() ? "(no word)" : words[0]);
        const cli_test::Output full = run_with(words, dir.path(), [] {
            const int fd = open("/dev/full", O_WRONLY);
            if (fd < 0 || dup2(fd, 1) < 0) _exit(125);
        });
        EXPECT_EQ(full.status, 1);
        EXPECT_EQ(full.err, "alleq: the text could not be written to standard output (No space left on device)\n");
        const cli_test::Output gone = run_with(words, dir.path(), [] {
            int ends[2];
            if (pipe(ends) != 0) _exit(125);
            close(ends[0]);
            dup2(ends[1], 1);
        });
        EXPECT_EQ(gone.status, 0);
        EXPECT_EQ(gone.err, "");
    }
}

// ------------------------------------------------------------ an index from another file

TEST(IndexFit, AnIndexOfAnotherFileIsNotUsed) {
    WorkDir dir("foreign_index");
    // Two files with the same chromosomes, the second one's lines longer, so
    // that the offsets of its index point elsewhere in the first.
    auto write = [&](const char* name, int variants, const std::string& info) {
        std::ofstream out(dir.path() / name);
        out << "##fileformat=VCFv4.2\n#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\n";
        for (const char* chromosome : {"chr1", "chr2", "chr3"})
            for (int i = 1; i <= variants; ++i)
                out << chromosome << "\t" << i * 10 << "\t.\tA\tG\t50\tPASS\t" << info << i << "\n";
    };
    write("mine.vcf", 3000, "DP=");
    write("other.vcf", 2000, "DP=1234567890;X=");
    for (const char* name : {"mine.vcf", "other.vcf"}) {
        const std::string command = "cd '" + dir.path().string() + "' && bgzip -f " + name + " && tabix -f -p vcf " +
                                    name + ".gz";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    const cli_test::Output scan_chr1 =
        cli_test::run_alleq(ALLEQ_BINARY, {"filter", "input=mine.vcf.gz", "output=scan1.vcf", "chr=chr1", "--no-version"}, dir.path());
    const cli_test::Output scan_chr2 = cli_test::run_alleq(
        ALLEQ_BINARY, {"filter", "input=mine.vcf.gz", "output=out2.vcf", "chr=chr2", "start=5000", "--no-version"}, dir.path());
    ASSERT_EQ(scan_chr1.status, 0);
    fs::rename(dir.path() / "out2.vcf", dir.path() / "scan2.vcf");
    // The other file's index, newer than the file.
    fs::copy_file(dir.path() / "other.vcf.gz.tbi", dir.path() / "mine.vcf.gz.tbi", fs::copy_options::overwrite_existing);
    fs::last_write_time(dir.path() / "mine.vcf.gz.tbi", fs::file_time_type::clock::now() + std::chrono::hours(1));

    const cli_test::Output jump_chr1 =
        cli_test::run_alleq(ALLEQ_BINARY, {"filter", "input=mine.vcf.gz", "output=jump1.vcf", "chr=chr1", "--no-version"}, dir.path());
    EXPECT_EQ(jump_chr1.status, 0);
    EXPECT_EQ(read_file(dir.path() / "jump1.vcf"), read_file(dir.path() / "scan1.vcf"));

    const cli_test::Output jump_chr2 = cli_test::run_alleq(
        ALLEQ_BINARY, {"filter", "input=mine.vcf.gz", "output=out2.vcf", "chr=chr2", "start=5000", "--no-version"}, dir.path());
    EXPECT_EQ(jump_chr2.status, 0);
    EXPECT_EQ(read_file(dir.path() / "out2.vcf"), read_file(dir.path() / "scan2.vcf"));
    const std::string warning =
        console_line("  Warnings: The index mine.vcf.gz.tbi does not fit mine.vcf.gz; the file was read whole");
    const std::string chr2_out = cli_test::mask_elapsed(jump_chr2.out);
    const std::string expected_chr2 = cli_test::mask_elapsed(scan_chr2.out);
    const size_t end_lines = expected_chr2.rfind("\r  Elapsed");
    EXPECT_EQ(chr2_out, expected_chr2.substr(0, end_lines) + warning + expected_chr2.substr(end_lines));
}

}  // namespace
