// Output files: checked writes, large and small pieces, BGZF for ".gz" names.
#include <gtest/gtest.h>
#include <htslib/bgzf.h>
#include <htslib/hts.h>

#include <filesystem>
#include <string>
#include <vector>

#include "io/line_reader.h"
#include "io/output_file.h"
#include "run/console.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

using test_support::read_file;

// Reads back through LineReader with one thread, the same reader the inputs use, so ".gz" outputs
// are decompressed.
std::vector<std::string> read_lines(const std::string& path) {
    LineReader reader(path, 1);
    std::vector<std::string> lines;
    std::string_view line;
    while (reader.next(line)) lines.emplace_back(line);
    EXPECT_FALSE(reader.failed()) << reader.error();
    return lines;
}

TEST(OutputFile, ReportsFilesThatCannotBeWritten) {
    Console console;
    {
        // The failed creation is reported once, and ok() stays false after the later write_line.
        OutputFile out(console, 1, "/no/such/dir/x.vcf");
        out.write_line("lost");
        EXPECT_FALSE(out.ok());
    }
    {
        OutputFile full(console, 1, "/dev/full");
        full.write_line("lost");
        // /dev/full opens without error; the "No space left on device" failure shows up when
        // close() returns false. Both failures share one Console, in order, and set status 1.
        EXPECT_FALSE(full.close());
    }
    ASSERT_EQ(console.warnings().size(), 2u);
    EXPECT_EQ(console.warnings()[0],
              "The output file could not be created: /no/such/dir/x.vcf (No such file or directory)");
    EXPECT_EQ(console.warnings()[1], "The output file could not be written: /dev/full (No space left on device)");
    EXPECT_EQ(console.status(), 1);
}

TEST(OutputFile, WritesLargeAndSmallPieces) {
    test_support::ScratchDir dir;
    Console console;
    std::string path = dir.path("out.txt");
    std::string big(3 << 20, 'y');
    {
        OutputFile out(console, 1, path);
        out.write_line("a");
        out.write_line(big);
        out.write("b");
    }
    EXPECT_EQ(read_file(path), "a\n" + big + "\nb");
    EXPECT_EQ(console.status(), 0);
}

TEST(OutputFile, GzOutputIsBgzfAndReadsBackWhole) {
    test_support::ScratchDir dir;
    Console console;
    const std::string path = dir.path("out.vcf.gz");
    const std::string big(3 << 20, 'y');
    {
        // With two threads, the ".gz" name gives BGZF: bgzf_compression reports bgzf, and
        // bgzf_check_EOF returns 1, meaning the end-of-file block is present.
        OutputFile out(console, 2, path);
        out.write_line("a");
        out.write_line(big);
        out.write("b");
        EXPECT_TRUE(out.close());
    }
    BGZF* file = bgzf_open(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(bgzf_compression(file), bgzf);
    EXPECT_EQ(bgzf_check_EOF(file), 1);
    bgzf_close(file);
    EXPECT_EQ(read_lines(path), (std::vector<std::string>{"a", big, "b"}));

    // Other names are written as they are.
    OutputFile plain(console, 2, dir.path("out.vcf"));
    plain.write_line("a");
    plain.close();
    EXPECT_EQ(read_file(dir.path("out.vcf")), "a\n");
    EXPECT_TRUE(console.warnings().empty());
}

TEST(OutputFile, GzOutputThatCannotBeWrittenFailsTheRun) {
    test_support::ScratchDir dir;
    Console console;
    const std::string path = dir.path("full.vcf.gz");
    // A ".gz" link to /dev/full sends compressed output into a full device. The warning names the
    // link, not /dev/full.
    fs::create_symlink("/dev/full", path);
    {
        OutputFile out(console, 1, path);
        out.write_line("lost");
        EXPECT_FALSE(out.close());
    }
    ASSERT_EQ(console.warnings().size(), 1u);
    EXPECT_EQ(console.warnings()[0], "The output file could not be written: " + path + " (No space left on device)");
    EXPECT_EQ(console.status(), 1);
}

}  // namespace
