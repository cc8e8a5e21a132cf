// Lines of a plain file: carriage returns, the last line, lines longer than a
// read block, and paths that cannot be read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/line_reader.h"
#include "run/console.h"
#include "test_support.h"

namespace {

// Writes the content into a scratch folder and reads it back with one thread; the folder lives
// until the reading ends.
std::vector<std::string> read_lines(const std::string& content) {
    test_support::ScratchDir dir;
    LineReader reader(dir.write("lines.txt", content), 1);
    std::vector<std::string> lines;
    std::string_view line;
    while (reader.next(line)) lines.emplace_back(line);
    EXPECT_FALSE(reader.failed());
    return lines;
}

TEST(LineReader, KeepsCarriageReturnsAndReadsTheLastLine) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(read_lines(""), Lines{});
    EXPECT_EQ(read_lines("a\nb"), (Lines{"a", "b"}));
    // A "\r" before "\n" stays part of its line. A final "\n" adds no empty line, an unterminated
    // last line is still returned, and "\n\n" gives two empty lines.
    EXPECT_EQ(read_lines("a\r\n\r\nb\n"), (Lines{"a\r", "\r", "b"}));
    EXPECT_EQ(read_lines("\n\n"), (Lines{"", ""}));
}

TEST(LineReader, LinesLongerThanABlockAndAcrossBlocks) {
    // 3 << 20 is 3 MiB. After 200000 short lines come this line and "end", 200002 lines in all;
    // the checks look at the lines on each side of the long one.
    std::string huge(3 << 20, 'x');
    std::string content;
    for (int i = 0; i < 200000; ++i) content += "line" + std::to_string(i) + "\n";
    content += huge + "\nend";
    auto lines = read_lines(content);
    ASSERT_EQ(lines.size(), 200002u);
    EXPECT_EQ(lines[199999], "line199999");
    EXPECT_EQ(lines[200000], huge);
    EXPECT_EQ(lines[200001], "end");
}

TEST(LineReader, DirectoryIsAReadFailure) {
    // A folder and a missing path both fail on the first next() call, without handing out a line.
    LineReader reader("/", 1);
    std::string_view line;
    EXPECT_FALSE(reader.next(line));
    EXPECT_TRUE(reader.failed());
    LineReader missing("/no/such/file", 1);
    EXPECT_FALSE(missing.next(line));
    EXPECT_TRUE(missing.failed());
}

TEST(LineReader, AFailedReadWarnsAndFailsTheRun) {
    Console console;
    // A default-constructed reader counts as readable: reporting it adds no warning and leaves
    // status 0.
    LineReader readable;
    report_unreadable_input(readable, "never.vcf", console);
    EXPECT_TRUE(console.warnings().empty());
    EXPECT_EQ(console.status(), 0);

    LineReader folder("/", 1);
    std::string_view line;
    // Reads to the end first, so the failure is recorded before it is reported. The warning quotes
    // error(), which must not be empty.
    while (folder.next(line)) {
    }
    report_unreadable_input(folder, "/", console);
    ASSERT_EQ(console.warnings().size(), 1u);
    EXPECT_EQ(console.warnings()[0], "The input file could not be read: / (" + folder.error() + ")");
    EXPECT_FALSE(folder.error().empty());
    EXPECT_EQ(console.status(), 1);
}

// Text without a column header line is not a VCF, whatever else it holds;
// a header without data lines is a valid empty VCF. Other text (BED, FASTA,
// population files) is not judged.
TEST(LineReader, AVcfWithoutColumnHeaderFailsTheRun) {
    // For InputKind::Vcf a header line starting "#CHROM" is required, and case matters ("#chrom"
    // fails). It may lack a final newline, and no data lines are needed. InputKind::Text content
    // is never judged.
    const struct {
        const char* content;
        InputKind kind;
        bool not_a_vcf;
    } cases[] = {
        {"", InputKind::Vcf, true},
        {"hello\nworld\n", InputKind::Vcf, true},
        {"##fileformat=VCFv4.2\nchr1\t1\t.\tA\tC\n", InputKind::Vcf, true},
        {"#chrom\tpos\n", InputKind::Vcf, true},
        {"##fileformat=VCFv4.2\n#CHROM\tPOS\n", InputKind::Vcf, false},
        {"#CHROM\tPOS", InputKind::Vcf, false},
        {"hello\n", InputKind::Text, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        test_support::ScratchDir dir;
        Console console;
        // nullptr gives no region window, so the reader only scans.
        LineReader reader(dir.write("in.vcf", c.content), 1, nullptr, c.kind);
        std::string_view line;
        while (reader.next(line)) {
        }
        report_unreadable_input(reader, "in.vcf", console);
        const std::vector<std::string> expected =
            c.not_a_vcf ? std::vector<std::string>{"No column header line in in.vcf: not a VCF"} : std::vector<std::string>{};
        EXPECT_EQ(console.warnings(), expected);
        EXPECT_EQ(console.status(), c.not_a_vcf ? 1 : 0);
    }
}

}  // namespace
