/*
 * Tests the fasta command as a whole and several of its haplo helpers directly. The FastaTest
 * fixture gives each test a scratch directory and resets the global settings around it. Whole-run
 * tests fill the global inputs (v_input, v_reference, v_output, v_chr, vstart, vend), call
 * check_fasta with stdout captured, and compare the written .fas file, the warnings list and
 * run_status. The other tests call window_bound, resolve_window, cut_reference, read_variants and
 * build_haplotype on their own with hand-built inputs, so a failure points at one step.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands.h"
#include "fasta.h"
#include "functions.h"
#include "settings.h"

namespace fs = std::filesystem;

namespace {

// 20 bases over two lines: ACGTACGTAC GTACGTACGT (position 1 is A).
const char* const kReference = ">chr1\nACGTACGTAC\nGTACGTACGT\n";
// Two sample columns, so every expected .fas file below holds four records, S1_h1, S1_h2, S2_h1
// and S2_h2, in that order.
const char* const kHeader = "##fileformat=VCFv4.2\n#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tS1\tS2\n";

class FastaTest : public ::testing::Test {
protected:
    // reset_settings comes first so globals set by an earlier test cannot change this one;
    // remove_all clears anything left in a directory of the same name before it is made again.
    void SetUp() override {
        reset_settings();
        // The process id in the name keeps separate test processes from sharing one directory.
        dir_ = fs::temp_directory_path() / ("alleq-fasta-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    // Settings are reset again on the way out, so tests outside this fixture also start from the
    // defaults.
    void TearDown() override {
        fs::remove_all(dir_);
        reset_settings();
    }

    // Binary mode writes "\r\n" byte for byte, which the Windows line-end cases depend on; the
    // full path is returned so it can be put straight into a setting.
    std::string write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return (dir_ / name).string();
    }
    // Reads the whole file unchanged; a file that was never written yields an empty string, so a
    // missing output fails the comparison.
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path dir_;
};

// One row: the inputs of a fasta run and the whole file it must write.
struct HaplotypeCase {
    const char* name;
    std::string reference;
    std::string vcf;
    // chr, start and end are the raw texts put into v_chr, vstart and vend; "0" leaves that bound
    // open.
    const char* chr;
    const char* start;
    const char* end;
    std::string expected;  // the whole .fas file
    // Compared with the global warnings list after the run, in order.
    std::vector<std::string> warnings;
};

TEST_F(FastaTest, HaplotypesFromSmallCases) {
    const std::string ref = "ACGTACGTACGTACGTACGT";
    // The expected file when no haplotype changes in the full window 1 to 20.
    const std::string two_refs = ">S1_h1\n" + ref + "\n>S1_h2\n" + ref + "\n>S2_h1\n" + ref + "\n>S2_h2\n" + ref + "\n";
    const std::string h = kHeader;
    const std::string no_variants =
        "No variants within this segment and all samples will present the same reference sequence.";
    // Worked example, the insertion case: T to TGG at 4 on S1_h2 gives ACGTGG followed by the
    // rest, so position 10 (C) now sits at index 11 and becomes T, giving ACGTGGACGTATGTACGTACGT.
    // In the two-record case r1 holds positions 1 to 5 and r2 continues at 6, so window 4 to 8 is
    // TACCC and the C at 7 becomes A.
    const HaplotypeCase cases[] = {
        {"SNP on h1 of S1, on h2 of S2", kReference,
         h + "chr1\t5\t.\tA\tG\t.\t.\t.\tGT\t1|0\t0|1\n", "", "1", "20",
         ">S1_h1\nACGTGCGTACGTACGTACGT\n>S1_h2\n" + ref + "\n>S2_h1\n" + ref + "\n>S2_h2\nACGTGCGTACGTACGTACGT\n", {}},
        {"deletion, then a SNP 10 positions later on the same haplotype", kReference,
         h + "chr1\t2\t.\tCGT\tC\t.\t.\t.\tGT\t1|0\t0|0\nchr1\t12\t.\tT\tA\t.\t.\t.\tGT\t1|0\t0|0\n", "", "1", "20",
         ">S1_h1\nACACGTACGAACGTACGT\n>S1_h2\n" + ref + "\n>S2_h1\n" + ref + "\n>S2_h2\n" + ref + "\n", {}},
        {"insertion moves later variants right", kReference,
         h + "chr1\t4\t.\tT\tTGG\t.\t.\t.\tGT\t0|1\t0|0\nchr1\t10\t.\tC\tT\t.\t.\t.\tGT\t0|1\t0|0\n", "", "1", "20",
         ">S1_h1\n" + ref + "\n>S1_h2\nACGTGGACGTATGTACGTACGT\n>S2_h1\n" + ref + "\n>S2_h2\n" + ref + "\n", {}},
        {"allele * leaves the reference; the second ALT applies", kReference,
         h + "chr1\t6\t.\tC\t*,G\t.\t.\t.\tGT\t1|2\t2|1\n", "", "1", "20",
         ">S1_h1\n" + ref + "\n>S1_h2\nACGTAGGTACGTACGTACGT\n>S2_h1\nACGTAGGTACGTACGTACGT\n>S2_h2\n" + ref + "\n", {}},
        {"unphased, haploid and missing genotypes leave both haplotypes", kReference,
         h + "chr1\t5\t.\tA\tG\t.\t.\t.\tGT\t0/1\t1\nchr1\t7\t.\tG\tT\t.\t.\t.\tGT\t./.\t.\n", "", "1", "20",
         two_refs, {}},
        {"codes naming no allele (., beyond ALT, 01, ALT .) leave the reference", kReference,
         h + "chr1\t5\t.\tA\tG\t.\t.\t.\tGT:DP\t.|1:3\t2|01\nchr1\t7\t.\tG\t.\t.\t.\t.\tGT\t1|1\t1|1\n", "", "1",
         "20", ">S1_h1\n" + ref + "\n>S1_h2\nACGTGCGTACGTACGTACGT\n>S2_h1\n" + ref + "\n>S2_h2\n" + ref + "\n", {}},
        {"lower-case reference stays; alleles as written", ">chr1\nacgtacgtac\ngtacgtacgt\n",
         h + "chr1\t3\t.\tg\tcA\t.\t.\t.\tGT\t1|0\t0|0\n", "", "1", "10",
         ">S1_h1\naccAtacgtac\n>S1_h2\nacgtacgtac\n>S2_h1\nacgtacgtac\n>S2_h2\nacgtacgtac\n", {}},
        {"two-record reference: positions continue into the second", ">r1\nACGTA\n\n>r2\nCCCCC\n",
         h + "r2\t7\t.\tC\tA\t.\t.\t.\tGT\t1|1\t0|0\n", "", "4", "8",
         ">S1_h1\nTACAC\n>S1_h2\nTACAC\n>S2_h1\nTACCC\n>S2_h2\nTACCC\n", {}},
        {"only end=: the window starts at the file's first POS, any chromosome", kReference,
         h + "chr2\t3\t.\tG\tC\t.\t.\t.\tGT\t1|1\t1|1\nchr1\t5\t.\tA\tT\t.\t.\t.\tGT\t1|0\t0|0\n", "chr1", "0", "8",
         ">S1_h1\nGTTCGT\n>S1_h2\nGTACGT\n>S2_h1\nGTACGT\n>S2_h2\nGTACGT\n", {}},
        {"a line above end= does not stop the reading", kReference,
         h + "chr1\t15\t.\tG\tC\t.\t.\t.\tGT\t1|1\t1|1\nchr1\t5\t.\tA\tT\t.\t.\t.\tGT\t0|1\t0|0\n", "", "1", "10",
         ">S1_h1\nACGTACGTAC\n>S1_h2\nACGTTCGTAC\n>S2_h1\nACGTACGTAC\n>S2_h2\nACGTACGTAC\n", {}},
        {"no data line in the window", kReference, h + "chr1\t15\t.\tG\tC\t.\t.\t.\tGT\t1|1\t1|1\n", "", "2", "6",
         ">S1_h1\nCGTAC\n>S1_h2\nCGTAC\n>S2_h1\nCGTAC\n>S2_h2\nCGTAC\n", {no_variants}},
        {"two lines at one POS are both applied, in file order", kReference,
         h + "chr1\t5\t.\tA\tG\t.\t.\t.\tGT\t1|0\t1|0\nchr1\t5\t.\tA\tT\t.\t.\t.\tGT\t0|1\t1|0\n", "", "1", "10",
         ">S1_h1\nACGTGCGTAC\n>S1_h2\nACGTTCGTAC\n>S2_h1\nACGTTCGTAC\n>S2_h2\nACGTACGTAC\n", {}},
        {"no bounds: the window runs from the first POS to the largest; a line before it is not applied",
         kReference,
         h + "chr1\t6\t.\tC\tA\t.\t.\t.\tGT\t1|0\t0|0\nchr1\t9\t.\tA\tT\t.\t.\t.\tGT\t1|0\t0|0\n"
             "chr1\t3\t.\tG\tC\t.\t.\t.\tGT\t1|0\t0|0\n",
         "", "0", "0", ">S1_h1\nAGTT\n>S1_h2\nCGTA\n>S2_h1\nCGTA\n>S2_h2\nCGTA\n",
         {"1 variant outside its sequence was not applied"}},
        {"Windows line ends in the reference and the VCF", ">chr1\r\nACGTACGTAC\r\nGTACGTACGT\r\n",
         "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tS1\tS2\r\nchr1\t9\t.\tA\tG\t.\t.\t.\tGT\t0|0\t0|1\r\n"
         "chr1\t11\t.\tG\tC\t.\t.\t.\tGT\t1|0\t0|0\r\n",
         "", "8", "12", ">S1_h1\nTACCT\n>S1_h2\nTACGT\n>S2_h1\nTACGT\n>S2_h2\nTGCGT\n", {}},
        {"a malformed line is skipped and counted", kReference,
         h + "chr1\tx5\t.\tA\tG\t.\t.\t.\tGT\t1|1\t1|1\nchr1\t5\t.\n", "", "1", "6",
         ">S1_h1\nACGTAC\n>S1_h2\nACGTAC\n>S2_h1\nACGTAC\n>S2_h2\nACGTAC\n",
         {"1 data line skipped: too few columns", "1 data line skipped: POS missing or not a number", no_variants}},
    };
    // Each case resets the globals and removes the previous output, so a file left by an earlier
    // case cannot make this one pass.
    for (const HaplotypeCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_settings();
        v_input = write("in.vcf", c.vcf);
        v_reference = write("ref.fa", c.reference);
        v_output = (dir_ / "out.fas").string();
        fs::remove(v_output);
        v_chr = c.chr;
        vstart = c.start;
        vend = c.end;
        v_quiet = 1;
        ::testing::internal::CaptureStdout();
        // The console text is captured and thrown away here; only the file, the warnings and the
        // status are checked.
        check_fasta();
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(read(v_output), c.expected);
        EXPECT_EQ(warnings, c.warnings);
        // Warnings such as the skipped-line counts still leave the status at 0.
        EXPECT_EQ(run_status, 0);
    }
}

// Each case stops check_fasta before anything is written: no output file, status 1, and the
// warning printed to the console rather than kept in the list.
TEST_F(FastaTest, UnusableWindowOrNoFormatColumnWritesNothing) {
    const struct {
        const char* name;
        std::string vcf;
        const char* start;
        const char* end;
        const char* warning;
    } cases[] = {
        {"reference ends one position before end=", std::string(kHeader), "15", "21",
         "It was not possible to retrieve a proper reference sequence"},
        {"start past the reference", std::string(kHeader), "21", "21",
         "It was not possible to retrieve a proper reference sequence"},
        {"end below start", std::string(kHeader), "9", "8",
         "It was not possible to retrieve a proper reference sequence"},
        {"no data line to take an open bound from", std::string(kHeader), "0", "5",
         "It was not possible to retrieve a proper reference sequence"},
        {"no FORMAT column", "#CHROM\tPOS\tID\tREF\tALT\tS1\nchr1\t5\t.\tA\tG\t1|1\n", "1", "20",
         "It was not possible to detect the FORMAT field. Please check the VCF file."},
    };
    // The reference is always kReference (20 bases), so end 21 runs one past it, start 21 lies
    // beyond it, and start 0 has no data line to take a bound from.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset_settings();
        v_input = write("in.vcf", c.vcf);
        v_reference = write("ref.fa", kReference);
        v_output = (dir_ / "out.fas").string();
        fs::remove(v_output);
        vstart = c.start;
        vend = c.end;
        v_quiet = 1;
        // Quiet: the opening empty line, then the warning printed at once.
        ::testing::internal::CaptureStdout();
        // Builds the expected console text by calling the same printing routines the command uses,
        // so the check does not depend on their exact layout.
        screen_message(screen_size, 0, "", 1, 0);
        warnings = {c.warning};
        PrintWarnings();
        const std::string expected_console = ::testing::internal::GetCapturedStdout();
        ::testing::internal::CaptureStdout();
        check_fasta();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), expected_console);
        // The test expects check_fasta to leave warnings empty once it has printed them.
        EXPECT_TRUE(warnings.empty());
        EXPECT_FALSE(fs::exists(v_output));
        EXPECT_EQ(run_status, 1);
    }
}

// window_bound takes the leading number of the text; "0", negatives, non-numbers and "" give 0,
// which means open, and "100x" gives 100. resolve_window fills an open start from the scan's first
// POS and an open end from its largest, so (50, 0) over a scan of 40 to 90 gives 50 to 90; an
// empty scan leaves the start at 0.
TEST(FastaWindow, OpenBoundsFollowTheRegionWindow) {
    const struct { const char* text; int bound; } cases[] = {
        {"0", 0}, {"00", 0}, {"-5", 0}, {"abc", 0}, {"", 0}, {"100x", 100}, {"7", 7},
    };
    for (const auto& c : cases) EXPECT_EQ(haplo::window_bound(c.text), c.bound) << c.text;
    haplo::PositionScan scan{true, 40, 90};
    EXPECT_EQ(haplo::resolve_window(0, 0, scan).start, 40);
    EXPECT_EQ(haplo::resolve_window(0, 0, scan).end, 90);
    EXPECT_EQ(haplo::resolve_window(50, 0, scan).start, 50);
    EXPECT_EQ(haplo::resolve_window(50, 0, scan).end, 90);
    EXPECT_EQ(haplo::resolve_window(0, 60, scan).start, 40);
    EXPECT_EQ(haplo::resolve_window(0, 0, haplo::PositionScan{}).start, 0);
}

TEST_F(FastaTest, ReferenceCutAcrossReadBlocks) {
    // A header long enough that a "\r" of a Windows line end is the last
    // byte of the first 1 MiB read block, and sequence lines of 60 bases.
    std::string file = ">" + std::string(31, 'h') + "\n";
    std::string bases;
    for (int line = 0; line < 40000; ++line) {
        std::string text;
        for (int i = 0; i < 60; ++i) text += "ACGTacgtNn"[(line * 7 + i * 3) % 10];
        bases += text;
        file += text + "\r\n";
        if (line == 30000) file += "\n>second\r\n";
    }
    ASSERT_EQ(file[(1 << 20) - 1], '\r');
    const std::string path = write("big.fa", file);
    const long long total = static_cast<long long>(bases.size());
    const std::vector<haplo::Window> windows = {
        {1, total}, {1048000, 1049000}, {1048500, 1048600}, {total, total}, {total - 5, total + 1}, {0, 10}, {7, 6},
    };
    // The mixed-case bases and the N letters check that the cut keeps the letters as they are in
    // the file.
    haplo::ReferenceCut cut = haplo::cut_reference(path, windows);
    ASSERT_FALSE(cut.read_failed);
    const std::vector<bool> usable = {true, true, true, true, false, false, false};
    EXPECT_EQ(cut.usable, usable);
    for (size_t w = 0; w < 4; ++w)
        EXPECT_EQ(cut.texts[w], bases.substr(windows[w].start - 1, windows[w].length())) << w;
}

// Filters are {chromosome, start, end}: an empty chromosome matches any, and an end of 0 is open.
// So {"chr1", 150, 0} keeps the lines at 300 and 200, and {"", 0, 160} keeps chr1:100 and
// chr2:150.
TEST(FastaVariants, EachFilterKeepsItsLinesInFileOrder) {
    const std::string vcf = std::string(kHeader) +
                            "chr1\t100\t.\tA\tG\t.\t.\t.\tGT\t1|0\t0|1\n"
                            "chr2\t150\t.\tA\tG\t.\t.\t.\tGT\t1|0\t0|1\n"
                            "chr1\t300\t.\tA\tG\t.\t.\t.\tGT\t1|0\n"
                            "chr1\t200\t.\tA\tG\t.\t.\t.\tGT\t1|0\t0|1\t1|1\n";
    // The VCF goes to its own file under the temp directory and is removed right after reading.
    const std::string path = (fs::temp_directory_path() / ("alleq-fasta-variants-" + std::to_string(::getpid()))).string();
    std::ofstream(path) << vcf;
    const std::vector<haplo::LineFilter> filters = {
        {"chr1", 100, 200}, {"chr1", 150, 0}, {"", 0, 160}, {"chr2", 1, 99}, {"chr1", 200, 200}, {"chr3", 0, 0},
    };
    LineReader reader(path);
    MalformedLines malformed;
    haplo::VariantTable table = haplo::read_variants(reader, filters, malformed);
    std::remove(path.c_str());
    ASSERT_EQ(table.variants.size(), 4u);
    // Each list holds indexes into variants in file order, not sorted by position, as {2, 3}
    // (positions 300 then 200) shows.
    const std::vector<std::vector<uint32_t>> kept = {{0, 3}, {2, 3}, {0, 1}, {}, {3}, {}};
    EXPECT_EQ(table.kept, kept);
    EXPECT_EQ(table.samples, (std::vector<std::string>{"S1", "S2"}));
    // A line with fewer sample columns leaves the rest on the reference; one
    // with more has its extra column ignored.
    EXPECT_EQ(table.variants[2].codes, (std::vector<uint16_t>{1, 0}));
    // Codes are stored two per sample in the header's sample order, h1 then h2; the third sample
    // column's 1|1 has no slot.
    EXPECT_EQ(table.variants[3].codes, (std::vector<uint16_t>{1, 0, 0, 1}));
    EXPECT_EQ(malformed.total(), 0);
}

// Variants are applied in the order of the index list, each placed by its position plus the shift
// left by earlier edits, and not_applied stays 0 for each one used.
TEST(FastaBuilder, OverlappingVariantsReplaceInFileOrder) {
    // Window "ACGTACGTAC" from position 1; sample 0, haplotype 1.
    haplo::VariantTable table;
    table.samples = {"S"};
    // Codes {1, 0}: the single sample's first haplotype carries the allele and its second stays on
    // the reference.
    auto add = [&](int position, const char* ref, const char* allele) {
        haplo::Variant variant;
        variant.position = position;
        variant.ref_length = std::string(ref).size();
        variant.alleles = {allele};
        variant.codes = {1, 0};
        table.variants.push_back(variant);
    };
    add(3, "GTA", "G");   // ACGCGTAC, shift -2
    add(4, "T", "TTT");   // overlaps it: index 1 replaces "C": ATTTGCGTAC, shift 0
    add(10, "C", "G");    // index 9, the last base: ATTTGCGTAG
    add(1, "A", "");      // an empty allele removes the first base
    std::vector<char> not_applied(table.variants.size(), 0);
    std::string out;
    haplo::build_haplotype("ACGTACGTAC", 1, table, {0, 1, 2, 3}, 0, 0, out, not_applied);
    EXPECT_EQ(out, "TTTGCGTAG");
    EXPECT_EQ(not_applied, (std::vector<char>{0, 0, 0, 0}));

    // Past the end of the text after a deletion, or before the window.
    std::vector<char> flags(table.variants.size(), 0);
    table.variants[2].position = 12;
    // Worked trace: with the window starting at 2, position 3 is index 1, so "CGT" becomes "G" and
    // gives AGACGTAC (shift -2). Position 12 maps to index 8, past the 8 bases left, and position
    // 1 lies before the window; both are flagged 1, while variant 1, not in the list, stays 0.
    haplo::build_haplotype("ACGTACGTAC", 2, table, {0, 2, 3}, 0, 0, out, flags);
    EXPECT_EQ(out, "AGACGTAC");
    EXPECT_EQ(flags, (std::vector<char>{0, 0, 1, 1}));
}

}  // namespace
