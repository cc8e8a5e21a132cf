/*
 * Unit tests for line reading, field splitting, column lookup, region window verdicts and output
 * file error reporting. The reader tests write text to a per-process temporary file, read it back
 * through LineReader and compare the lines. The OutputFile tests use the global warnings list and
 * run_status, so they clear both before and after.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "output_file.h"
#include "settings.h"
#include "vcf_reader.h"

namespace {

// Per process: ctest runs the tests of this binary in parallel processes.
std::string temp_path(const std::string& name) {
    return ::testing::TempDir() + "alleq_" + std::to_string(::getpid()) + "_" + name;
}

std::vector<std::string> read_lines(const std::string& content) {
    std::string path = temp_path("lines.txt");
    // The temporary stream is destroyed at the end of this statement, so the content is flushed
    // and closed before LineReader opens the file.
    std::ofstream(path, std::ios::binary) << content;
    LineReader reader(path);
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
    // Only '\n' ends a line, so carriage returns stay in the text, and a final newline adds no
    // empty last line.
    EXPECT_EQ(read_lines("a\r\n\r\nb\n"), (Lines{"a\r", "\r", "b"}));
    EXPECT_EQ(read_lines("\n\n"), (Lines{"", ""}));
}

TEST(LineReader, LinesLongerThanABlockAndAcrossBlocks) {
    // 3 << 20 is a 3 MiB line, longer than one read block, so it must be joined across several
    // reads.
    std::string huge(3 << 20, 'x');
    std::string content;
    for (int i = 0; i < 200000; ++i) content += "line" + std::to_string(i) + "\n";
    content += huge + "\nend";
    auto lines = read_lines(content);
    // 200000 numbered lines, plus the huge line and "end", give 200002.
    ASSERT_EQ(lines.size(), 200002u);
    EXPECT_EQ(lines[199999], "line199999");
    EXPECT_EQ(lines[200000], huge);
    EXPECT_EQ(lines[200001], "end");
}

TEST(LineReader, DirectoryIsAReadFailure) {
    // A directory opens but cannot be read, and is reported as failed just like a missing file.
    LineReader reader("/");
    std::string_view line;
    EXPECT_FALSE(reader.next(line));
    EXPECT_TRUE(reader.failed());
    LineReader missing("/no/such/file");
    EXPECT_FALSE(missing.next(line));
    EXPECT_TRUE(missing.failed());
}

TEST(Lines, Classification) {
    EXPECT_EQ(classify_line("##fileformat=VCFv4.2"), LineKind::Meta);
    EXPECT_EQ(classify_line("#CHROM\tPOS"), LineKind::ColumnHeader);
    EXPECT_EQ(classify_line(""), LineKind::Empty);
    // Only the exact "#CHROM" prefix marks the column header, so lowercase, blank, lone "\r" and
    // lone "#" lines all count as data.
    EXPECT_EQ(classify_line("#chrom\tPOS"), LineKind::Data);
    EXPECT_EQ(classify_line("   "), LineKind::Data);
    EXPECT_EQ(classify_line("\r"), LineKind::Data);
    EXPECT_EQ(classify_line("#"), LineKind::Data);
}

TEST(Lines, SplitKeepsEmptyFields) {
    std::vector<std::string_view> fields;
    // A trailing tab yields a trailing empty field, and each call replaces the vector's contents.
    split_fields("a\t\tb\t", '\t', fields);
    EXPECT_EQ(fields, (std::vector<std::string_view>{"a", "", "b", ""}));
    split_fields("", '\t', fields);
    EXPECT_EQ(fields, (std::vector<std::string_view>{""}));
    // Splitting stops after the limit and returns the count found, which is fewer when the line
    // runs out.
    EXPECT_EQ(split_leading_fields("a\tb\tc\td", '\t', 2, fields), 2u);
    EXPECT_EQ(fields, (std::vector<std::string_view>{"a", "b"}));
    EXPECT_EQ(split_leading_fields("a", '\t', 3, fields), 1u);
}

TEST(Lines, ColumnIndexLastOccurrenceWins) {
    std::vector<std::string_view> columns{"#CHROM", "FILTER", "INFO", "FILTER", "filter"};
    // FILTER appears at 1 and 3, and 3 wins. The lowercase "filter" is not matched, and an absent
    // name returns the given default.
    EXPECT_EQ(find_column_index(columns, "FILTER", 0), 3);
    EXPECT_EQ(find_column_index(columns, "FORMAT", 7), 7);
}

WindowVerdict judge(const RegionWindow& window, std::string_view chrom, std::string_view pos) {
    return window.judge({chrom, pos});
}

TEST(RegionWindow, BoundsAndVerdicts) {
    // An empty chromosome matches every record. Bounds are inclusive, positions before them skip
    // and positions after them stop.
    RegionWindow window("", "100", "200");
    EXPECT_EQ(judge(window, "c", "99"), WindowVerdict::Skip);
    EXPECT_EQ(judge(window, "c", "100"), WindowVerdict::Use);
    EXPECT_EQ(judge(window, "c", "200"), WindowVerdict::Use);
    EXPECT_EQ(judge(window, "c", "201"), WindowVerdict::Stop);
    EXPECT_EQ(judge(window, "c", "abc"), WindowVerdict::BadPosition);
    EXPECT_EQ(judge(window, "c", "99999999999"), WindowVerdict::BadPosition);
    // A record with no position field is judged a bad position.
    EXPECT_EQ(window.judge({"c"}), WindowVerdict::BadPosition);

    RegionWindow chromosome("chr2", "0", "500");
    EXPECT_EQ(judge(chromosome, "chr1", "900"), WindowVerdict::Skip);
    // A different chromosome is skipped before its position is parsed, so "abc" is not reported.
    EXPECT_EQ(judge(chromosome, "chr1", "abc"), WindowVerdict::Skip);
    EXPECT_EQ(judge(chromosome, "chr2", "501"), WindowVerdict::Stop);
    EXPECT_EQ(judge(chromosome, "Chr2", "5"), WindowVerdict::Skip);

    RegionWindow open("", "0", "0");
    // With both bounds zero, an unparseable position is still used.
    EXPECT_EQ(judge(open, "c", "abc"), WindowVerdict::Use);
}

TEST(RegionWindow, BoundReadings) {
    const struct { const char* text; int bound; } cases[] = {
        {"0", 0}, {"00", 0}, {"-5", -5}, {"abc", 0}, {"200x", 200}, {"", 0}, {"99999999999", 0},
    };
    // Leading digits with an optional minus are read, "200x" gives 200, and unreadable or
    // overflowing text gives 0.
    for (const auto& c : cases) EXPECT_EQ(RegionWindow::bound_from_text(c.text), c.bound) << c.text;
    RegionWindow negative("", "-5", "0");
    // An end bound of 0 does not reject position 1.
    EXPECT_EQ(judge(negative, "c", "1"), WindowVerdict::Use);
}

TEST(OutputFile, ReportsFilesThatCannotBeWritten) {
    warnings.clear();
    run_status = 0;
    {
        OutputFile out("/no/such/dir/x.vcf");
        out.write_line("lost");
        EXPECT_FALSE(out.ok());
    }
    {
        OutputFile full("/dev/full");
        full.write_line("lost");
        // /dev/full opens but every write fails, and close reports it.
        EXPECT_FALSE(full.close());
    }
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], "The output file could not be created: /no/such/dir/x.vcf (No such file or directory)");
    EXPECT_EQ(warnings[1], "The output file could not be written: /dev/full (No space left on device)");
    EXPECT_EQ(run_status, 1);
    warnings.clear();
    // Reset so later tests in this process start without these warnings.
    run_status = 0;
}

TEST(OutputFile, WritesLargeAndSmallPieces) {
    std::string path = temp_path("out.txt");
    std::string big(3 << 20, 'y');
    {
        OutputFile out(path);
        out.write_line("a");
        out.write_line(big);
        // write adds no newline, so the file ends in "b".
        out.write("b");
    }
    std::ifstream in(path, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "a\n" + big + "\nb");
}

}  // namespace
