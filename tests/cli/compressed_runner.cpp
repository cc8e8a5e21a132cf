// Compressed and indexed input, run on the real binary: every case runs on
// the fixtures of fixtures/gz as they are, gzip-compressed, BGZF-compressed,
// and BGZF-compressed with a tabix or a CSI index beside each VCF (each file
// keeps its name, so outputs are named alike). Every variant must give the
// plain run's console, status and files byte for byte.

#include <gtest/gtest.h>

#include "run_alleq.h"
#include <htslib/bgzf.h>
#include <htslib/tbx.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using cli_test::read_file;

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
    std::map<std::string, std::string> files;  // created by the run
};

// Lists the folder's names first, so that only files whose names are new after the run go into
// `files`; a file the run rewrote in place under an existing name is not captured. Standard output
// and error go to files beside the folder, not inside it, so they never show up in this listing.
RunResult run_binary(const std::vector<std::string>& words, const fs::path& directory) {
    std::map<std::string, bool> before;
    for (auto& entry : fs::directory_iterator(directory)) before[entry.path().filename().string()] = true;
    // Runs compared with each other carry no provenance lines (their commands differ).
    std::vector<std::string> all = words;
    // Appended after the case's own words, so every variant's command line ends the same way.
    all.push_back("--no-version");
    const cli_test::Output output = cli_test::run_alleq(ALLEQ_BINARY, all, directory);
    RunResult run;
    run.status = output.status;
    // Only standard output has its elapsed time masked; standard error is compared as written.
    run.out = cli_test::mask_elapsed(output.out);
    run.err = output.err;
    for (auto& entry : fs::directory_iterator(directory)) {
        std::string name = entry.path().filename().string();
        if (!before.count(name)) run.files[name] = read_file(entry.path());
    }
    return run;
}

enum class Variant { Plain, Gzip, Bgzf, Tabix, Csi };
// Plain must stay first: the test fills `plain` from it before any other variant is compared
// against it.
const Variant kVariants[] = {Variant::Plain, Variant::Gzip, Variant::Bgzf, Variant::Tabix, Variant::Csi};
const char* name_of(Variant variant) {
    switch (variant) {
        case Variant::Plain: return "plain";
        case Variant::Gzip: return "gzip";
        case Variant::Bgzf: return "bgzf";
        case Variant::Tabix: return "tabix";
        case Variant::Csi: return "csi";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

// Reads the whole fixture into memory and writes it in one call; with htslib, mode "wg" writes
// plain gzip and "w" writes BGZF. A failed ASSERT returns only from this helper, so `prepare` goes
// on to the next fixture.
void compress(const fs::path& from, const fs::path& to, const char* mode) {
    const std::string content = read_file(from);
    BGZF* file = bgzf_open(to.c_str(), mode);
    ASSERT_NE(file, nullptr) << to;
    ASSERT_EQ(bgzf_write(file, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    ASSERT_EQ(bgzf_close(file), 0);
}

// Holds the process id, so separate test processes never share a folder.
fs::path work_root() { return fs::temp_directory_path() / ("alleq-gz-" + std::to_string(getpid())); }

// The fixtures as the variant has them, each under its own name.
void prepare(Variant variant, const fs::path& directory) {
    fs::create_directories(directory);
    for (auto& entry : fs::directory_iterator(fs::path(CLI_FIXTURES_DIR) / "gz")) {
        const fs::path target = directory / entry.path().filename();
        if (variant == Variant::Plain) {
            fs::copy_file(entry.path(), target);
            continue;
        }
        // Every fixture is compressed under its unchanged name, not just the VCFs, so the case's
        // words fit every variant.
        compress(entry.path(), target, variant == Variant::Gzip ? "wg" : "w");
        if (entry.path().extension() != ".vcf") continue;
        if (variant == Variant::Tabix || variant == Variant::Csi) {
            // With htslib, a min_shift of 0 builds a .tbi index and 14 builds a .csi index beside
            // the file.
            int min_shift = variant == Variant::Csi ? 14 : 0;
            ASSERT_EQ(tbx_index_build(target.c_str(), min_shift, &tbx_conf_vcf), 0);
        }
    }
}

// Each variant is prepared once per process and copied for every run.
void lay_out(Variant variant, const fs::path& directory) {
    const fs::path prepared = work_root() / "prepared" / name_of(variant);
    // The "done" marker is written only after preparation finishes, so a half-built folder is
    // wiped and built again.
    if (!fs::exists(prepared / "done")) {
        fs::remove_all(prepared);
        prepare(variant, prepared);
        std::ofstream(prepared / "done").close();
    }
    fs::create_directories(directory);
    // Copies everything except the marker; directory_iterator order is unspecified, so an index
    // may be copied before its VCF.
    for (auto& entry : fs::directory_iterator(prepared))
        if (entry.path().filename() != "done") fs::copy_file(entry.path(), directory / entry.path().filename());
    // A copy gets a new time: an index older than its file would not be used.
    for (auto& entry : fs::directory_iterator(directory)) {
        const fs::path extension = entry.path().extension();
        // Only index files are touched, and only after every copy has been made.
        if (extension == ".tbi" || extension == ".csi") fs::last_write_time(entry.path(), fs::file_time_type::clock::now());
    }
}

struct Case {
    const char* name;
    std::vector<std::string> words;
};

// Window edges: chr2 of calls.vcf runs from POS 1072 to 40992, chr3 from 1099.
const Case kCases[] = {
    {"filter_whole_file", {"filter", "input=calls.vcf"}},
    {"filter_chromosome", {"filter", "input=calls.vcf", "chr=chr2", "tag=PASS,LowQual"}},
    {"filter_window_edges", {"filter", "input=calls.vcf", "chr=chr2", "start=1072", "end=40992"}},
    {"filter_window_inside", {"filter", "input=calls.vcf", "chr=chr3", "start=20001", "end=30000", "tag=PASS"}},
    {"filter_window_one_line", {"filter", "input=calls.vcf", "chr=chr3", "start=1099", "end=1099"}},
    {"filter_past_the_end", {"filter", "input=calls.vcf", "chr=chr1", "start=40911"}},
    {"filter_absent_chromosome", {"filter", "input=calls.vcf", "chr=chrX", "output=none.vcf"}},
    {"filter_end_only", {"filter", "input=calls.vcf", "end=5000", "--quiet"}},
    {"filter_two_threads", {"filter", "input=calls.vcf", "chr=chr3", "threads=2"}},
    {"hfilter_window", {"hfilter", "input=calls.vcf", "chr=chr2", "start=1072", "end=20000"}},
    {"checkad_chromosome", {"checkad", "input=calls.vcf", "chr=chr3", "threads=2", "buffer=50"}},
    {"checkpl_window", {"checkpl", "input=calls.vcf", "chr=chr1", "end=20000", "threads=2"}},
    {"evidence_known_variants", {"evidence", "input=calls.vcf", "reference=known.vcf", "chr=chr2", "start=5000"}},
    {"statistics_chromosome", {"statistics", "input=calls.vcf", "chr=chr2"}},
    {"statistics_whole_file", {"statistics", "input=calls.vcf", "threads=2"}},
    {"fasta_window", {"fasta", "input=phased.vcf", "reference=reference.fa", "chr=chr1", "start=1000", "end=5000"}},
    {"transcript_segments", {"transcript", "input=phased.vcf", "reference=reference.fa", "bed=segments.bed"}},
    {"haploview_chromosome", {"haploview", "input=phased.vcf", "chr=chr2"}},
    {"arlequin_populations", {"arlequin", "input=calls.vcf", "pop=populations.txt", "chr=chr1"}},
    {"genepop_window", {"genepop", "input=calls.vcf", "pop=populations.txt", "chr=chr3", "start=20000"}},
};

// Makes gtest print a case by its name rather than by its raw bytes.
void PrintTo(const Case& c, std::ostream* stream) { *stream << c.name; }

class CompressedInput : public ::testing::TestWithParam<Case> {};

TEST_P(CompressedInput, EveryVariantGivesThePlainRun) {
    const Case& c = GetParam();
    // Each variant gets its own subfolder under the case's folder, cleared first so leftovers from
    // an earlier run cannot count as new files.
    const fs::path root = work_root() / c.name;
    fs::remove_all(root);
    RunResult plain;
    for (Variant variant : kVariants) {
        const fs::path directory = root / name_of(variant);
        lay_out(variant, directory);
        RunResult run = run_binary(c.words, directory);
        if (variant == Variant::Plain) {
            // The plain run is the reference, so it must succeed and create at least one file;
            // otherwise equal failures would pass.
            plain = run;
            EXPECT_EQ(run.status, 0) << run.out;
            EXPECT_FALSE(run.files.empty());
            continue;
        }
        // Each message names the variant so that a failure can be traced to it.
        EXPECT_EQ(run.status, plain.status) << name_of(variant);
        EXPECT_EQ(run.out, plain.out) << name_of(variant);
        EXPECT_EQ(run.err, plain.err) << name_of(variant);
        EXPECT_EQ(run.files, plain.files) << name_of(variant);
    }
    // A failed case's folders are kept for inspection.
    if (!HasFailure()) fs::remove_all(root);
}

// The case name becomes the test name, so names in kCases must be unique and usable as
// identifiers.
std::string case_name(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Commands, CompressedInput, ::testing::ValuesIn(kCases), case_name);

// output=out.vcf.gz writes BGZF: bgzip -d gives what output=out.vcf gives
// (files named after the output, like a change log, keep their plain form),
// and tabix can index it.
TEST(CompressedOutput, GzNameGivesBgzfOfThePlainOutput) {
    const std::vector<std::vector<std::string>> commands = {
        {"filter", "input=calls.vcf"},
        {"checkad", "input=calls.vcf", "chr=chr2"},
    };
    for (const auto& words : commands) {
        const fs::path directory = work_root() / ("output_" + words[0]);
        fs::remove_all(directory);
        lay_out(Variant::Plain, directory);
        std::vector<std::string> plain_words = words, gz_words = words;
        plain_words.push_back("output=out.vcf");
        gz_words.push_back("output=out.vcf.gz");
        // Both runs share one folder. The plain run goes first, and because the compressed names
        // differ by ".gz", the second run's new files do not include the plain run's files.
        RunResult plain = run_binary(plain_words, directory);
        RunResult compressed = run_binary(gz_words, directory);
        ASSERT_EQ(plain.status, 0) << words[0];
        ASSERT_EQ(compressed.status, 0) << words[0];
        // The two runs must create the same number of files, so an extra or missing side file
        // fails here.
        ASSERT_EQ(compressed.files.size(), plain.files.size()) << words[0];
        for (const auto& [name, content] : plain.files) {
            // Maps a plain name to its compressed counterpart by swapping the "out.vcf" prefix,
            // e.g. "out.vcf.log" becomes "out.vcf.gz" + ".log" = "out.vcf.gz.log".
            const std::string gz_name = "out.vcf.gz" + name.substr(std::string("out.vcf").size());
            ASSERT_TRUE(compressed.files.count(gz_name)) << gz_name;
            // Side files are expected in plain form, byte for byte.
            if (gz_name != "out.vcf.gz") {
                EXPECT_EQ(compressed.files[gz_name], content) << gz_name;
                continue;
            }
            // Runs bgzip and tabix from PATH: the first must decompress the main output to the
            // plain bytes, and tabix must be able to index it as a VCF; either failing makes the
            // status nonzero.
            const std::string command = "cd '" + directory.string() +
                                        "' && bgzip -d -c out.vcf.gz > unpacked.vcf && tabix -p vcf out.vcf.gz";
            ASSERT_EQ(std::system(command.c_str()), 0) << words[0];
            EXPECT_EQ(read_file(directory / "unpacked.vcf"), content) << words[0];
        }
        if (!HasFailure()) fs::remove_all(directory);
    }
}

// The prepared fixtures go at the end; a failed case's folder stays.
class RemovePrepared : public ::testing::Environment {
public:
    // Runs once after every test; the error_code overloads keep a cleanup failure from throwing.
    void TearDown() override {
        std::error_code error;
        fs::remove_all(work_root() / "prepared", error);
        // Removing a folder that still holds something fails quietly, so the root remains while
        // any failed case's folder is kept.
        fs::remove(work_root(), error);  // only when empty
    }
};
// Registered during static initialisation; gtest takes ownership of the environment.
const auto* const kRemovePrepared = ::testing::AddGlobalTestEnvironment(new RemovePrepared);

}  // namespace
