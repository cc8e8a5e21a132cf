// File names: the default-name rule, existence and identity.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "io/paths.h"
#include "test_support.h"

namespace {

// The extension of the file name only: a dot in a folder's name, or at the
// start of the file name, is no extension.
TEST(FileNames, WithoutExtension) {
    const struct { const char* path; const char* expected; } cases[] = {
        {"data/calls.vcf", "data/calls"}, {"calls.vcf.gz", "calls.vcf"}, {"calls", "calls"}, {"./calls", "./calls"},
        {"../calls", "../calls"}, {"", ""}, {"/home/u.name/calls", "/home/u.name/calls"}, {".vcf", ".vcf"},
        {"a.", "a"}, {"sub.d/calls", "sub.d/calls"}, {"sub.d/.hidden", "sub.d/.hidden"}, {"sub.d/x.y.z", "sub.d/x.y"},
    };
    for (const auto& c : cases) EXPECT_EQ(file_name_without_extension(c.path), c.expected) << c.path;
}

TEST(FileNames, ExistsForFilesAndDirectories) {
    EXPECT_TRUE(file_exists("/"));
    EXPECT_FALSE(file_exists(""));
    EXPECT_FALSE(file_exists("/no/such/file/here"));
}

// An output that is one of the inputs is refused by the common command entry.
TEST(FileNames, SameFileThroughLinksAndDots) {
    test_support::ScratchDir dir;
    const std::string calls = dir.write("calls.vcf", "x\n");
    const std::string other = dir.write("other.vcf", "x\n");
    std::filesystem::create_symlink(calls, dir.path("link.vcf"));
    const std::string dotted = dir.path("./calls.vcf");
    EXPECT_TRUE(same_file(calls, calls));
    EXPECT_TRUE(same_file(calls, dir.path("link.vcf")));
    EXPECT_TRUE(same_file(dotted, calls));
    EXPECT_FALSE(same_file(calls, other));  // same content, another file
    EXPECT_FALSE(same_file(calls, dir.path("absent.vcf")));
    EXPECT_FALSE(same_file(dir.path("absent.vcf"), dir.path("absent.vcf")));
}

}  // namespace
