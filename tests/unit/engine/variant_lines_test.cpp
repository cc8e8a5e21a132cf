// The main thread's side of checkad, checkpl and evidence: header lines kept
// as the command says, column indexes, the region window, and data lines
// without a usable POS.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/variant_lines.h"
#include "run/console.h"
#include "run/settings.h"

namespace {

using Kind = engine::VariantLines::Kind;

TEST(VariantLines, HeaderLinesAndColumnIndexesAreUpToTheCommand) {
    Settings settings;
    engine::VariantLines lines(settings);
    // The command keeps every "##" line but "##drop", and holds "#C" lines apart.
    const auto keep = [](std::string_view line, Kind kind) { return line != "##drop" && kind != Kind::ColumnHeader; };
    int pos = 0;
    EXPECT_EQ(lines.read("##keep", pos, keep), Kind::Meta);
    EXPECT_EQ(lines.read("##drop", pos, keep), Kind::Meta);
    EXPECT_EQ(lines.read("#CHROM\tPOS\tID\tFILTER\tINFO\tFORMAT\tS1", pos, keep), Kind::ColumnHeader);
    EXPECT_EQ(lines.columns(), (std::vector<std::string_view>{"#CHROM", "POS", "ID", "FILTER", "INFO", "FORMAT", "S1"}));
    EXPECT_EQ(lines.filter_index(), 3);
    EXPECT_EQ(lines.info_index(), 4);
    EXPECT_EQ(lines.format_index(), 5);
    EXPECT_EQ(lines.read("chr1\t5\ta", pos, keep), Kind::Variant);
    EXPECT_EQ(pos, 5);
    EXPECT_EQ(lines.read("##late", pos, keep), Kind::Meta);
    EXPECT_EQ(lines.read("", pos, keep), Kind::Skip);
    lines.close_batch();
    // A later header without one of the columns keeps its earlier index.
    EXPECT_EQ(lines.read("#CHROM\tPOS\tFORMAT\tINFO", pos, keep), Kind::ColumnHeader);
    EXPECT_EQ(lines.format_index(), 2);
    EXPECT_EQ(lines.info_index(), 3);
    EXPECT_EQ(lines.filter_index(), 3);
    lines.read("##after", pos, keep);
    lines.close_batch();
    // Each batch written takes the lines kept before it was closed, in order.
    EXPECT_EQ(lines.written_batch_header(), (std::vector<std::string>{"##keep", "##late"}));
    EXPECT_EQ(lines.written_batch_header(), (std::vector<std::string>{"##after"}));

    // Without a choice every header line is kept, "#C" lines too.
    engine::VariantLines all(settings);
    all.read("##a", pos);
    all.read("#CHROM\tPOS", pos);
    all.close_batch();
    EXPECT_EQ(all.written_batch_header(), (std::vector<std::string>{"##a", "#CHROM\tPOS"}));
}

TEST(VariantLines, LinesWithoutAUsablePositionAreCountedInOneWarning) {
    Settings settings;
    engine::VariantLines lines(settings);
    int pos = 0;
    EXPECT_EQ(lines.read("chr1\tabc\tx", pos), Kind::Skip);  // POS places the variant: no number, no place
    EXPECT_EQ(lines.read("chr1", pos), Kind::Skip);          // no POS at all
    EXPECT_EQ(lines.read("chr1\t7", pos), Kind::Variant);     // too few columns is for the judgement to tell
    EXPECT_EQ(pos, 7);
    EXPECT_EQ(lines.read("chr1\t8\tok", pos), Kind::Variant);
    EXPECT_EQ(pos, 8);
    Console console;
    lines.malformed().report(console);
    EXPECT_EQ(console.warnings(), std::vector<std::string>{"2 data lines skipped: POS missing or not a number"});
}

TEST(VariantLines, TheRegionWindowSkipsAndStops) {
    Settings settings;
    settings.v_chr = "chr2";
    settings.vstart = "10";
    settings.vend = "20";
    engine::VariantLines lines(settings);
    int pos = 0;
    EXPECT_EQ(lines.read("chr1\t15\tx", pos), Kind::Skip);
    EXPECT_EQ(lines.read("chr2\t9\tx", pos), Kind::Skip);
    EXPECT_EQ(lines.read("chr2\tabc\tx", pos), Kind::Skip);
    EXPECT_EQ(lines.read("chr2\t10\tx", pos), Kind::Variant);
    EXPECT_EQ(lines.read("chr2\t20\tx", pos), Kind::Variant);
    EXPECT_EQ(pos, 20);
    EXPECT_EQ(lines.read("chr2\t21\tx", pos), Kind::Stop);
    EXPECT_EQ(lines.malformed().total(), 1);
    EXPECT_EQ(lines.window().chromosome(), "chr2");
}

}  // namespace
