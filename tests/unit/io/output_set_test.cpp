// Output files: checked writes, large and small pieces, BGZF for ".gz" and
// ".bgz" names, temporaries renamed at the commit, clashes with the inputs.
#include <gtest/gtest.h>
#include <htslib/bgzf.h>
#include <htslib/hts.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "io/line_reader.h"
#include "io/output_set.h"
#include "run/console.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

using test_support::read_file;

std::vector<std::string> read_lines(const std::string& path) {
    LineReader reader(path, 1);
    std::vector<std::string> lines;
    std::string_view line;
    while (reader.next(line)) lines.emplace_back(line);
    EXPECT_FALSE(reader.failed()) << reader.error();
    return lines;
}

// The file of a one-output set, created.
struct Single {
    Single(Console& console, int threads, const std::string& path) : set({path}, threads, console) { created = set.create(); }
    OutputFile& file() { return set.file(0); }
    OutputSet set;
    bool created;
};

TEST(OutputSet, ReportsFilesThatCannotBeMadeOrWritten) {
    Console console;
    {
        Single missing(console, 1, "/no/such/dir/x.vcf");
        EXPECT_FALSE(missing.created);
    }
    {
        Single full(console, 1, "/dev/full");
        ASSERT_TRUE(full.created);
        full.file().write_line("lost");
        EXPECT_FALSE(full.set.commit());
    }
    ASSERT_EQ(console.warnings().size(), 2u);
    EXPECT_EQ(console.warnings()[0],
              "The output file could not be created: /no/such/dir/x.vcf (No such file or directory)");
    EXPECT_EQ(console.warnings()[1], "The output file could not be written: /dev/full (No space left on device)");
    EXPECT_EQ(console.status(), 1);
}

TEST(OutputSet, WritesLargeAndSmallPieces) {
    test_support::ScratchDir dir;
    Console console;
    const std::string path = dir.path("out.txt");
    const std::string big(3 << 20, 'y');
    Single out(console, 1, path);
    out.file().write_line("a");
    out.file().write_line(big);
    out.file().write("b");
    ASSERT_TRUE(out.set.commit());
    EXPECT_EQ(read_file(path), "a\n" + big + "\nb");
    EXPECT_EQ(console.status(), 0);
}

// Until the commit the outputs are hidden temporaries beside their final
// names; a set that is not committed leaves no file and the older ones as
// they were.
TEST(OutputSet, TemporariesUntilTheCommit) {
    test_support::ScratchDir dir;
    Console console;
    auto names = [&dir] {
        std::vector<std::string> found;
        for (auto& entry : fs::directory_iterator(dir.path(""))) found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    };
    std::ofstream(dir.path("old.vcf")) << "older\n";
    {
        OutputSet set({dir.path("old.vcf"), dir.path("new.log")}, 1, console);
        ASSERT_TRUE(set.create());
        set.file(0).write_line("newer");
        const std::vector<std::string> during = names();
        ASSERT_EQ(during.size(), 3u);
        EXPECT_EQ(during[0].rfind(".new.log.alleq-", 0), 0u);
        EXPECT_EQ(during[1].rfind(".old.vcf.alleq-", 0), 0u);
        EXPECT_EQ(during[2], "old.vcf");
    }
    EXPECT_EQ(names(), std::vector<std::string>{"old.vcf"});
    EXPECT_EQ(read_file(dir.path("old.vcf")), "older\n");

    OutputSet set({dir.path("old.vcf"), dir.path("new.log")}, 1, console);
    ASSERT_TRUE(set.create());
    set.file(0).write_line("newer");
    ASSERT_TRUE(set.commit());
    EXPECT_EQ(names(), (std::vector<std::string>{"new.log", "old.vcf"}));
    EXPECT_EQ(read_file(dir.path("old.vcf")), "newer\n");
    EXPECT_EQ(read_file(dir.path("new.log")), "");
}

// Names up to the file system's limit of 255 bytes are written: the hidden
// name beside each, longer by its suffix, is cut to fit (names of 241 to 255
// bytes were refused as too long). An older file is replaced as for any name.
TEST(OutputSet, NamesAsLongAsTheFileSystemAllows) {
    test_support::ScratchDir dir;
    Console console;
    const std::string longest = dir.path(std::string(255, 'y'));
    const std::string shorter = dir.path(std::string(240, 'z'));
    std::ofstream(longest) << "older\n";
    OutputSet set({longest, shorter, dir.path(std::string(255, 'y').replace(250, 5, ".html"))}, 1, console);
    ASSERT_TRUE(set.create());
    for (size_t i = 0; i < set.size(); ++i) set.file(i).write_line("newer");
    ASSERT_TRUE(set.commit());
    EXPECT_EQ(read_file(longest), "newer\n");
    EXPECT_EQ(read_file(shorter), "newer\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path("")), fs::directory_iterator()), 3);
    EXPECT_TRUE(console.warnings().empty());

    // A name past the limit is refused when the outputs are made, before any input is read.
    OutputSet too_long({dir.path(std::string(256, 'x'))}, 1, console);
    EXPECT_FALSE(too_long.create());
    ASSERT_EQ(console.warnings().size(), 1u);
    EXPECT_NE(console.warnings()[0].find("(File name too long)"), std::string::npos);
}

// A rename that fails midway (here the second output's name became a folder
// after the outputs were made) puts back the outputs renamed before it: each
// older file as it was, no new file where there was none, and no temporary.
TEST(OutputSet, ARenameThatFailsPutsBackTheOutputsRenamedBeforeIt) {
    test_support::ScratchDir dir;
    Console console;
    std::ofstream(dir.path("a.vcf")) << "older a\n";
    std::ofstream(dir.path("c.txt")) << "older c\n";
    OutputSet set({dir.path("a.vcf"), dir.path("new.log"), dir.path("b.log"), dir.path("c.txt")}, 1, console);
    ASSERT_TRUE(set.create());
    for (size_t i = 0; i < set.size(); ++i) set.file(i).write_line("newer");
    fs::create_directories(dir.path("b.log/in"));
    EXPECT_FALSE(set.commit());
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"a.vcf", "b.log", "c.txt"}));
    EXPECT_EQ(read_file(dir.path("a.vcf")), "older a\n");
    EXPECT_EQ(read_file(dir.path("c.txt")), "older c\n");
    ASSERT_EQ(console.warnings().size(), 1u);
    EXPECT_EQ(console.warnings()[0], "The output file could not be written: " + dir.path("b.log") + " (Is a directory)");
    EXPECT_EQ(console.status(), 1);
}

TEST(OutputSet, GzAndBgzOutputsAreBgzfAndReadBackWhole) {
    test_support::ScratchDir dir;
    Console console;
    const std::string big(3 << 20, 'y');
    for (const char* name : {"out.vcf.gz", "out.vcf.bgz"}) {
        const std::string path = dir.path(name);
        Single out(console, 2, path);
        out.file().write_line("a");
        out.file().write_line(big);
        out.file().write("b");
        ASSERT_TRUE(out.set.commit());
        BGZF* file = bgzf_open(path.c_str(), "r");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(bgzf_compression(file), bgzf) << name;
        EXPECT_EQ(bgzf_check_EOF(file), 1) << name;
        bgzf_close(file);
        EXPECT_EQ(read_lines(path), (std::vector<std::string>{"a", big, "b"})) << name;
    }
    // Other names are written as they are.
    Single plain(console, 2, dir.path("out.vcf"));
    plain.file().write_line("a");
    ASSERT_TRUE(plain.set.commit());
    EXPECT_EQ(read_file(dir.path("out.vcf")), "a\n");
    EXPECT_TRUE(console.warnings().empty());
}

TEST(OutputSet, GzOutputThatCannotBeWrittenFailsTheRun) {
    test_support::ScratchDir dir;
    Console console;
    const std::string path = dir.path("full.vcf.gz");
    fs::create_symlink("/dev/full", path);
    Single out(console, 1, path);
    ASSERT_TRUE(out.created);
    out.file().write_line("lost");
    EXPECT_FALSE(out.set.commit());
    ASSERT_EQ(console.warnings().size(), 1u);
    EXPECT_EQ(console.warnings()[0], "The output file could not be written: " + path + " (No space left on device)");
    EXPECT_EQ(console.status(), 1);
}

// Outputs are compared with the inputs and with each other as files.
TEST(OutputSet, ClashesAreFoundThroughNamesAndLinks) {
    test_support::ScratchDir dir;
    const std::string input = dir.write("in.vcf", "x\n");
    fs::create_symlink("in.vcf", dir.path("link.vcf"));
    const struct {
        std::vector<std::string> outputs;
        std::vector<std::string> warnings;
    } cases[] = {
        {{dir.path("out.vcf"), dir.path("out.vcf.log")}, {}},
        {{dir.path("link.vcf")}, {"The output file " + dir.path("link.vcf") + " is one of the input files (" + input + ")"}},
        {{dir.path("a.map"), dir.path("./a.map")},
         {"Two output files would be one file: " + dir.path("a.map") + " and " + dir.path("./a.map")}},
        {{"-", dir.path("x.log")}, {}},
    };
    for (const auto& c : cases) {
        Console console;
        EXPECT_EQ(outputs_are_clear(c.outputs, {input, "-", ""}, console), c.warnings.empty());
        EXPECT_EQ(console.warnings(), c.warnings);
    }
}

// A scratch file lies beside an output that is a file, and in the temporary
// folder for standard output or a device, whose folder (/dev, or a current
// folder that cannot be written) is no place for it.
TEST(ScratchFile, BesideAFileAndInTheTemporaryFolderForAStreamOrADevice) {
    test_support::ScratchDir dir;
    test_support::ScratchDir temporary;
    const char* before = std::getenv("TMPDIR");
    const std::string kept = before ? before : "";
    ::setenv("TMPDIR", temporary.path("").c_str(), 1);
    auto hidden_in = [](const std::string& folder) {
        size_t count = 0;
        for (auto& entry : fs::directory_iterator(folder)) count += entry.path().filename().string()[0] == '.';
        return count;
    };
    const struct {
        std::string output;
        std::string folder;
    } cases[] = {
        {dir.path("out.stat.txt"), dir.path("")},
        {"-", temporary.path("")},
        {"/dev/null", temporary.path("")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        Console console;
        {
            ScratchFile scratch(c.output, console);
            ASSERT_TRUE(scratch.ok());
            scratch.write("rows\n");
            EXPECT_EQ(hidden_in(c.folder), 1u);
        }
        EXPECT_EQ(hidden_in(c.folder), 0u);
        EXPECT_TRUE(console.warnings().empty());
    }
    if (before) ::setenv("TMPDIR", kept.c_str(), 1);
    else ::unsetenv("TMPDIR");
}

}  // namespace
