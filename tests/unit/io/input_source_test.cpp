// gzip and BGZF input, and the jump through a tabix or CSI index to the
// window's chromosome: the lines and verdicts must be the plain scan's.
#include <gtest/gtest.h>
#include <htslib/bgzf.h>
#include <htslib/tbx.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "io/line_reader.h"
#include "io/region_window.h"
#include "run/settings.h"
#include "text/fields.h"

// htslib's decompression threads leak a small block each when a corrupt
// block ends a multi-threaded read (allocated inside its worker threads, no
// frame of ours). Our own use of htslib is leak-checked through the binary
// in the command-line tests, which carry no suppression.
extern "C" const char* __lsan_default_suppressions() { return "leak:libhts.so"; }

namespace {

namespace fs = std::filesystem;

// Per test: ctest runs the tests of this file side by side.
std::string temp_path(const std::string& name) {
    return ::testing::TempDir() + "alleq_gz_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
           "_" + name;
}

std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_bytes(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// mode "w": BGZF; "wg": plain gzip.
void write_compressed(const std::string& path, const std::string& content, const char* mode) {
    BGZF* file = bgzf_open(path.c_str(), mode);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(bgzf_write(file, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    ASSERT_EQ(bgzf_close(file), 0);
}

struct ReadResult {
    std::vector<std::string> lines;
    bool failed = false;
    std::string error;
};

// `threads`: threads= of the run, which decompresses BGZF.
ReadResult read_all(const std::string& path, int threads = default_threads()) {
    ReadResult result;
    LineReader reader(path, threads);
    std::string_view line;
    while (reader.next(line)) result.lines.emplace_back(line);
    result.failed = reader.failed();
    result.error = reader.error();
    return result;
}

std::vector<std::string> lines_of(const std::string& content) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        lines.push_back(content.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Many BGZF blocks of numbered lines.
std::string numbered_lines(int count) {
    std::string content;
    for (int i = 0; i < count; ++i) content += "chr1\t" + std::to_string(i + 1) + "\tline " + std::to_string(i) + "\n";
    return content;
}

class CompressedInput : public ::testing::Test {};

TEST_F(CompressedInput, GzipAndBgzfGiveTheLinesOfThePlainFile) {
    const std::string long_line(200000, 'x');
    const std::string contents[] = {
        "", "a\nb", "a\r\n\r\nb\r\n", "\n\n", numbered_lines(30000), "head\n" + long_line + "\ntail",
    };
    for (const std::string& content : contents) {
        write_bytes(temp_path("plain.vcf"), content);
        write_compressed(temp_path("gzip.vcf"), content, "wg");
        write_compressed(temp_path("bgzf.vcf.gz"), content, "w");
        ReadResult plain = read_all(temp_path("plain.vcf"));
        EXPECT_FALSE(plain.failed);
        EXPECT_EQ(plain.lines, lines_of(content));
        for (const char* name : {"gzip.vcf", "bgzf.vcf.gz"}) {
            ReadResult compressed = read_all(temp_path(name));
            EXPECT_FALSE(compressed.failed) << name << ": " << compressed.error;
            EXPECT_EQ(compressed.lines, plain.lines) << name;
        }
    }
}

TEST_F(CompressedInput, ConcatenatedGzipMembersAreOneStream) {
    write_compressed(temp_path("one.gz"), "a\nb", "wg");
    write_compressed(temp_path("two.gz"), "c\nd\n", "wg");
    write_bytes(temp_path("both.gz"), read_bytes(temp_path("one.gz")) + read_bytes(temp_path("two.gz")));
    EXPECT_EQ(read_all(temp_path("both.gz")).lines, (std::vector<std::string>{"a", "bc", "d"}));
}

// A fault ends the lines where it is, the same with any number of threads:
// every complete line before it, never the line it cuts.
TEST_F(CompressedInput, FaultsStopTheReadingWhereTheyAre) {
    const std::string content = numbered_lines(30000);  // about ten BGZF blocks
    write_compressed(temp_path("whole.vcf.gz"), content, "w");
    write_compressed(temp_path("whole.gz"), content, "wg");
    const std::string bgzf = read_bytes(temp_path("whole.vcf.gz"));
    const std::string gzip = read_bytes(temp_path("whole.gz"));

    std::string corrupt = bgzf;
    for (size_t i = bgzf.size() / 2; i < bgzf.size() / 2 + 8; ++i) corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5a);

    const struct {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"cut_in_block.vcf.gz", bgzf.substr(0, bgzf.size() / 2), "truncated"},
        {"cut_at_end_block.vcf.gz", bgzf.substr(0, bgzf.size() - 28), "truncated"},
        {"corrupt.vcf.gz", corrupt, "bad checksum"},
        {"cut.gz", gzip.substr(0, gzip.size() / 2), "truncated"},
    };
    for (const auto& c : cases) {
        write_bytes(temp_path(c.name), c.bytes);
        std::vector<std::string> first;
        for (int threads : {1, 2, 4}) {
            ReadResult result = read_all(temp_path(c.name), threads);
            EXPECT_TRUE(result.failed) << c.name;
            EXPECT_EQ(result.error, c.error) << c.name;
            // Every line handed out is whole and in order.
            std::vector<std::string> expected = lines_of(content);
            ASSERT_LE(result.lines.size(), expected.size()) << c.name;
            expected.resize(result.lines.size());
            EXPECT_EQ(result.lines, expected) << c.name;
            if (threads == 1) first = result.lines;
            EXPECT_EQ(result.lines.size(), first.size()) << c.name << " threads=" << threads;
        }
        if (std::string(c.name) == "cut_at_end_block.vcf.gz") EXPECT_EQ(first.size(), 30000u);
        else EXPECT_LT(first.size(), 30000u) << c.name;
    }
}

// Whatever the name, text is read and anything else that is not gzip or BCF
// is refused before a line is handed out.
TEST_F(CompressedInput, ContentThatIsNotTextIsNotAVcf) {
    write_bytes(temp_path("text.vcf.gz"), "##x\nchr1\t5\n");
    ReadResult text = read_all(temp_path("text.vcf.gz"));
    EXPECT_FALSE(text.failed);
    EXPECT_EQ(text.lines, (std::vector<std::string>{"##x", "chr1\t5"}));

    for (const char* name : {"binary.vcf.gz", "binary.vcf"}) {
        write_bytes(temp_path(name), std::string("BZh91AY&SY\x01\x02\0\x03", 14));
        ReadResult binary = read_all(temp_path(name));
        EXPECT_TRUE(binary.failed) << name;
        EXPECT_EQ(binary.error, "not a VCF") << name;
        EXPECT_TRUE(binary.lines.empty()) << name;
    }
    // Compressed content is looked at once decompressed.
    write_compressed(temp_path("zipped_binary.vcf.gz"), std::string("ab\0c\nd", 6), "wg");
    EXPECT_EQ(read_all(temp_path("zipped_binary.vcf.gz")).error, "not a VCF");
    // A stray control byte (an escape in a header line, a DEL in a sample
    // name) leaves a VCF a VCF.
    const std::string stray = "##fileformat=VCFv4.2\n##note=\x1b[1mbold\n#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO"
                              "\tFORMAT\tS\x7f" "1\nchr1\t5\t.\tA\tG\t.\t.\t.\tGT\t0/1\n";
    write_bytes(temp_path("stray.vcf"), stray);
    const ReadResult read = read_all(temp_path("stray.vcf"));
    EXPECT_FALSE(read.failed) << read.error;
    EXPECT_EQ(read.lines.size(), 4u);
}

// ---- Index jumps -------------------------------------------------------

struct WindowRun {
    std::vector<std::string> out;  // header lines and used lines, as a command writes them
    int malformed = 0;
    bool jumped = false;

    bool operator==(const WindowRun& other) const { return out == other.out && malformed == other.malformed; }
};

std::ostream& operator<<(std::ostream& stream, const WindowRun& run) {
    stream << run.out.size() << " lines, " << run.malformed << " malformed";
    if (!run.out.empty()) stream << ", last: " << run.out.back();
    return stream;
}

// The loop every command runs over its input.
WindowRun run_window(const std::string& path, const RegionWindow& window) {
    WindowRun run;
    LineReader reader(path, default_threads(), &window);
    std::string_view line;
    std::vector<std::string_view> columns;
    while (reader.next(line)) {
        LineKind kind = classify_line(line);
        if (kind == LineKind::Empty) continue;
        if (kind != LineKind::Data) {
            run.out.emplace_back(line);
            continue;
        }
        split_leading_fields(line, '\t', 3, columns);
        WindowVerdict verdict = window.judge(columns);
        if (verdict == WindowVerdict::Stop) break;
        if (verdict == WindowVerdict::BadPosition) ++run.malformed;
        if (verdict == WindowVerdict::Use) run.out.emplace_back(line);
    }
    EXPECT_FALSE(reader.failed()) << reader.error();
    run.jumped = reader.jumped();
    return run;
}

// Three chromosomes over many blocks, with lines an index leaves out in the
// header and among the records: empty lines, "\r" lines, a "#" data line,
// and a line without a usable POS after chr1's records.
std::string indexed_fixture() {
    std::string content = "##fileformat=VCFv4.2\n\r\n##after a blank line\n#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\n";
    for (const char* chromosome : {"chr1", "chr2", "chr3"}) {
        for (int i = 1; i <= 6000; ++i) {
            int position = i * 10;
            // A deletion that starts before the positions it covers.
            std::string ref = i % 50 == 0 ? "ACGTACGTACGTACGTACGTACGT" : "A";
            content += std::string(chromosome) + "\t" + std::to_string(position) + "\tid" + std::to_string(i) + "\t" +
                       ref + "\tC\t.\tPASS\t.\n";
            if (i == 3000) content += "\n\r\n#lower\n";
            if (i == 4000) content += std::string(chromosome) + "\t" + std::to_string(position) + "\tdup\tA\tG\t.\t.\t.\n";
        }
        if (std::string(chromosome) == "chr1") content += "chr1\ttrailing\t.\tA\tC\t.\tPASS\t.\n\n";
    }
    return content;
}

class IndexedInput : public CompressedInput {
protected:
    void SetUp() override {
        CompressedInput::SetUp();
        content_ = indexed_fixture();
        write_bytes(plain_, content_);
        write_compressed(tbi_, content_, "w");
        write_compressed(csi_, content_, "w");
        ASSERT_EQ(tbx_index_build(tbi_.c_str(), 0, &tbx_conf_vcf), 0);
        ASSERT_EQ(tbx_index_build(csi_.c_str(), 14, &tbx_conf_vcf), 0);
        ASSERT_TRUE(fs::exists(tbi_ + ".tbi"));
        ASSERT_TRUE(fs::exists(csi_ + ".csi"));
    }
    std::string content_;
    const std::string plain_ = temp_path("indexed.vcf");
    const std::string tbi_ = temp_path("tbi.vcf.gz");
    const std::string csi_ = temp_path("csi.vcf.gz");
};

TEST_F(IndexedInput, JumpsGiveTheScansLinesAndVerdicts) {
    const struct {
        const char* chromosome;
        const char* start;
        const char* end;
        bool jumps;  // false: the reader scans (the jump would land on chr1's last line,
                     // or the index knows no record of the chromosome from the start on)
    } windows[] = {
        {"chr1", "0", "0", true},          {"chr1", "5", "0", true},         {"chr1", "0", "10", true},
        {"chr1", "59990", "0", true},      {"chr1", "60000", "0", true},     {"chr1", "60001", "0", true},
        {"chr2", "0", "0", false},         {"chr2", "10", "10", false},      {"chr2", "-5", "abc", false},
        {"chr2", "29991", "0", true},      {"chr2", "30000", "30010", true}, {"chr2", "39995", "40000", true},
        {"chr2", "59990", "0", true},      {"chr2", "59991", "0", true},     {"chr2", "2147483647", "0", false},
        {"chr3", "0", "0", true},          {"chr3", "11", "20", true},       {"chr3", "0", "29999", true},
        {"chr3", "59991", "60000", true},  {"chr4", "0", "0", false},        {"chr4", "5", "100", false},
        {"Chr2", "0", "0", false},
    };
    for (const auto& w : windows) {
        RegionWindow window(w.chromosome, w.start, w.end);
        WindowRun scan = run_window(plain_, window);
        EXPECT_FALSE(scan.jumped);
        for (const std::string& path : {tbi_, csi_}) {
            WindowRun jump = run_window(path, window);
            std::string where = path + " chr=" + w.chromosome + " start=" + w.start + " end=" + w.end;
            EXPECT_EQ(jump.jumped, w.jumps) << where;
            EXPECT_EQ(jump, scan) << where;
        }
    }
}

TEST_F(IndexedInput, JumpsOnlyWithAChromosomeAndAFittingIndex) {
    RegionWindow no_chromosome("", "100", "200");
    EXPECT_FALSE(run_window(tbi_, no_chromosome).jumped);

    RegionWindow window("chr2", "30000", "30100");
    const WindowRun scan = run_window(plain_, window);
    EXPECT_FALSE(LineReader(tbi_, default_threads()).jumped());  // a reader that did not ask for it

    // An index older than its file may point anywhere: the file is scanned.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (tbi_ + ".tbi").c_str(), times, 0), 0);
    WindowRun stale = run_window(tbi_, window);
    EXPECT_FALSE(stale.jumped);
    EXPECT_EQ(stale, scan);

    // An index of another file that is newer: the jump lands on a line of
    // another kind and the reader scans after all.
    const std::string other = temp_path("other.vcf.gz");
    write_compressed(other, "#CHROM\tPOS\n" + numbered_lines(20000), "w");
    ASSERT_EQ(tbx_index_build(other.c_str(), 0, &tbx_conf_vcf), 0);
    const std::string shifted = temp_path("shifted.vcf.gz");
    write_compressed(shifted, "##extra\n" + content_, "w");
    fs::copy_file(tbi_ + ".tbi", shifted + ".tbi", fs::copy_options::overwrite_existing);
    WindowRun mismatched = run_window(shifted, window);
    EXPECT_EQ(mismatched.out.size(), scan.out.size() + 1);
    EXPECT_EQ(std::vector<std::string>(mismatched.out.begin() + 1, mismatched.out.end()), scan.out);

    // An index that does not read column 2 as a 1-based position is not used.
    const std::string bed_like = temp_path("bed_like.vcf.gz");
    write_compressed(bed_like, content_, "w");
    tbx_conf_t zero_based = tbx_conf_vcf;
    zero_based.preset = TBX_GENERIC | TBX_UCSC;
    zero_based.ec = 2;
    ASSERT_EQ(tbx_index_build(bed_like.c_str(), 0, &zero_based), 0);
    WindowRun unfit = run_window(bed_like, window);
    EXPECT_FALSE(unfit.jumped);
    EXPECT_EQ(unfit, scan);
}

// What an index cannot tell: lines it does not hold that lie outside the
// part of the file a jump reads. A "##" line among the data lines (not valid
// VCF) is copied by the scan wherever it is, by a jump only within the
// chromosome's part (which begins after the last record before it); a line
// of the chromosome without a usable POS is counted as malformed by a jump
// only when it lies after the record where start= led it.
TEST_F(CompressedInput, LinesAnIndexCannotPlaceAreSeenOnlyWhereTheJumpReads) {
    const std::string header = "#CHROM\tPOS\tID\tREF\tALT";
    std::string content = header + "\n";
    for (int i = 1; i <= 30000; ++i) {
        content += "chr1\t" + std::to_string(i) + "\t.\tA\tC\n";
        if (i == 100) content += "##note in chr1\n";
    }
    content += "##note after chr1\nchr2\tabc\t.\tA\tC\n";
    for (int i = 1; i <= 60000; ++i) content += "chr2\t" + std::to_string(i) + "\t.\tA\tC\n";
    const std::string plain = temp_path("notes.vcf");
    const std::string indexed = temp_path("notes.vcf.gz");
    write_bytes(plain, content);
    write_compressed(indexed, content, "w");
    ASSERT_EQ(tbx_index_build(indexed.c_str(), 0, &tbx_conf_vcf), 0);

    RegionWindow window("chr2", "50000", "50001");
    WindowRun scan = run_window(plain, window);
    WindowRun jump = run_window(indexed, window);
    ASSERT_TRUE(jump.jumped);
    const std::vector<std::string> used{"chr2\t50000\t.\tA\tC", "chr2\t50001\t.\tA\tC"};
    EXPECT_EQ(scan.out, (std::vector<std::string>{header, "##note in chr1", "##note after chr1", used[0], used[1]}));
    EXPECT_EQ(scan.malformed, 1);
    EXPECT_EQ(jump.out, (std::vector<std::string>{header, used[0], used[1]}));
    EXPECT_EQ(jump.malformed, 0);

    RegionWindow whole("chr2", "0", "2");
    WindowRun whole_jump = run_window(indexed, whole);
    ASSERT_TRUE(whole_jump.jumped);
    EXPECT_EQ(whole_jump.malformed, 1);
    EXPECT_EQ(whole_jump.out,
              (std::vector<std::string>{header, "##note after chr1", "chr2\t1\t.\tA\tC", "chr2\t2\t.\tA\tC"}));
}

}  // namespace
