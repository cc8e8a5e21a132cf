// The pieces of fasta and transcript: the window and its open bounds, the
// reference cut, the variant table and the haplotype builder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/haplotypes.h"
#include "io/line_reader.h"
#include "io/region_window.h"
#include "test_support.h"

namespace {

const char* const kHeader = "##fileformat=VCFv4.2\n#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tS1\tS2\n";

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

TEST(FastaReference, CutAcrossReadBlocks) {
    test_support::ScratchDir dir;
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
    const std::string path = dir.write("big.fa", file);
    const long long total = static_cast<long long>(bases.size());
    const std::vector<haplo::Window> windows = {
        {1, total}, {1048000, 1049000}, {1048500, 1048600}, {total, total}, {total - 5, total + 1}, {0, 10}, {7, 6},
    };
    haplo::ReferenceCut cut = haplo::cut_reference(path, 1, windows);
    ASSERT_FALSE(cut.read_failed);
    const std::vector<bool> usable = {true, true, true, true, false, false, false};
    EXPECT_EQ(cut.usable, usable);
    for (size_t w = 0; w < 4; ++w)
        EXPECT_EQ(cut.texts[w], bases.substr(windows[w].start - 1, windows[w].length())) << w;
}

TEST(FastaVariants, EachFilterKeepsItsLinesInFileOrder) {
    const std::string vcf = std::string(kHeader) +
                            "chr1\t100\t.\tA\tG\t.\t.\t.\tGT\t1|0\t0|1\n"
                            "chr2\t150\t.\tA\tG\t.\t.\t.\tGT\t1|0\t0|1\n"
                            "chr1\t300\t.\tA\tG\t.\t.\t.\tGT\t1|0\n"
                            "chr1\t200\t.\tA\tG\t.\t.\t.\tGT\t1|0\t0|1\t1|1\n";
    test_support::ScratchDir dir;
    const std::string path = dir.write("variants.vcf", vcf);
    const std::vector<haplo::LineFilter> filters = {
        {"chr1", 100, 200}, {"chr1", 150, 0}, {"", 0, 160}, {"chr2", 1, 99}, {"chr1", 200, 200}, {"chr3", 0, 0},
    };
    LineReader reader(path, 1);
    MalformedLines malformed;
    haplo::VariantTable table = haplo::read_variants(reader, filters, malformed);
    ASSERT_EQ(table.variants.size(), 4u);
    const std::vector<std::vector<uint32_t>> kept = {{0, 3}, {2, 3}, {0, 1}, {}, {3}, {}};
    EXPECT_EQ(table.kept, kept);
    EXPECT_EQ(table.samples, (std::vector<std::string>{"S1", "S2"}));
    // A line with fewer sample columns leaves the rest on the reference; one
    // with more has its extra column ignored.
    EXPECT_EQ(table.variants[2].codes, (std::vector<uint16_t>{1, 0}));
    EXPECT_EQ(table.variants[3].codes, (std::vector<uint16_t>{1, 0, 0, 1}));
    EXPECT_EQ(malformed.total(), 0);
}

// Chromosomes past 2^31 bases: positions are read in 64 bits, and placed in
// windows as far out.
TEST(FastaVariants, PositionsPastTwoToThe31) {
    const std::string vcf = std::string(kHeader) +
                            "chrBig\t2147483648\t.\tA\tG\t.\t.\t.\tGT\t1|0\t0|1\n"
                            "chrBig\t4294967296\t.\tA\tG\t.\t.\t.\tGT\t1|0\t0|1\n"
                            "chrBig\t9223372036854775808\t.\tA\tG\t.\t.\t.\tGT\t1|0\t0|1\n";
    test_support::ScratchDir dir;
    LineReader reader(dir.write("big.vcf", vcf), 1);
    MalformedLines malformed;
    const haplo::VariantTable table = haplo::read_variants(
        reader, {{"chrBig", 2147483647, 4294967296}, {"chrBig", 4294967296, 0}}, malformed);
    ASSERT_EQ(table.variants.size(), 2u);
    EXPECT_EQ(table.variants[1].position, 4294967296);
    EXPECT_EQ(table.kept, (std::vector<std::vector<uint32_t>>{{0, 1}, {1}}));
    EXPECT_EQ(malformed.total(), 1);  // beyond 64 bits
    const haplo::Window window = haplo::resolve_window(haplo::window_bound("4294967296"), 0,
                                                       haplo::scan_positions(dir.path("big.vcf"), 1));
    EXPECT_EQ(window.start, 4294967296);
    EXPECT_EQ(window.end, 4294967296);
}

// A variant of one sample whose haplotype 1 carries `allele` over `ref`.
void add_variant(haplo::VariantTable& table, int position, const char* ref, const char* allele) {
    haplo::Variant variant;
    variant.position = position;
    variant.ref_length = std::string(ref).size();
    variant.alleles = {allele};
    variant.codes = {1, 0};
    table.variants.push_back(variant);
}

TEST(FastaBuilder, VariantsInsideOrBeforeAnEarlierOneAreLeftOut) {
    // Window "ACGTACGTAC" from position 1; sample 0, haplotype 1.
    haplo::VariantTable table;
    table.samples = {"S"};
    add_variant(table, 3, "GTA", "G");   // ACGCGTAC, shift -2
    add_variant(table, 4, "T", "TTT");   // starts inside its span: left out (it would land on the wrong bases)
    add_variant(table, 10, "C", "G");    // index 7, the last base: ACGCGTAG
    add_variant(table, 1, "A", "");      // before it, out of order: left out
    std::vector<char> not_applied(table.variants.size(), 0);
    std::string out;
    haplo::build_haplotype("ACGTACGTAC", 1, table, {0, 1, 2, 3}, 0, 0, out, not_applied);
    EXPECT_EQ(out, "ACGCGTAG");
    EXPECT_EQ(not_applied, (std::vector<char>{0, 2, 0, 2}));

    // Before the window (an unsorted file whose window starts at its first
    // POS), even where an insertion before it moved the text on.
    haplo::VariantTable later;
    later.samples = {"S"};
    add_variant(later, 5, "A", "AGGGG");
    add_variant(later, 3, "G", "C");
    std::vector<char> before(later.variants.size(), 0);
    haplo::build_haplotype("ACGTAC", 5, later, {0, 1}, 0, 0, out, before);
    EXPECT_EQ(out, "AGGGGCGTAC");
    EXPECT_EQ(before, (std::vector<char>{0, 1}));

    // Past the end of the text after a deletion, or before the window.
    std::vector<char> flags(table.variants.size(), 0);
    table.variants[2].position = 12;
    haplo::build_haplotype("ACGTACGTAC", 2, table, {0, 2, 3}, 0, 0, out, flags);
    EXPECT_EQ(out, "AGACGTAC");
    EXPECT_EQ(flags, (std::vector<char>{0, 0, 1, 1}));
}

}  // namespace
