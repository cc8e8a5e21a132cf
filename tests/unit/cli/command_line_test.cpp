// The option words of the command line: where they match, which wins, how
// their values are read, and the notes they leave among the warnings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "run/console.h"

namespace {

TEST(CommandLine, OptionWordMatchesAnywhereAndFirstInOrderWins) {
    Console console;
    EXPECT_EQ(read_command_line({"xinput=a.vcf"}, console).v_input, "=a.vcf");
    EXPECT_EQ(read_command_line({"--input=x.vcf"}, console).v_input, "t=x.vcf");
    Settings settings = read_command_line({"reference=/refs/legend=1.fa"}, console);
    EXPECT_EQ(settings.vend, "rence=/refs/legend=1.fa");
    EXPECT_EQ(settings.v_reference, "");
    settings = read_command_line({"input=a.vcf", "input=b.vcf", "foo=1", "--quite"}, console);
    EXPECT_EQ(settings.v_input, "b.vcf");
    EXPECT_EQ(settings.v_quiet, 0);
    settings = read_command_line({"--quiet", "--info"}, console);
    EXPECT_EQ(settings.v_quiet, 1);
    EXPECT_EQ(settings.keep_info, 1);
    EXPECT_TRUE(console.warnings().empty());
}

TEST(CommandLine, TagValues) {
    Console console;
    EXPECT_EQ(read_command_line({}, console).tag, kDefaultTags);
    EXPECT_EQ(read_command_line({"tag="}, console).tag, "PASS");
    EXPECT_EQ(read_command_line({"tag=,"}, console).tag, ",");
}

// A strict integer that cannot be read takes the default, not an earlier
// word's value.
TEST(CommandLine, StrictFallbacks) {
    Console console;
    const struct { const char* word; int buffer_value; } cases[] = {
        {"buffer=abc", 500}, {"buffer=", 500}, {"buffer=99999999999", 500}, {"buffer=12abc", 12}, {"buffer=-3", -3},
    };
    for (const auto& c : cases) EXPECT_EQ(read_command_line({"buffer=77", c.word}, console).buffer, c.buffer_value) << c.word;
    EXPECT_EQ(read_command_line({"threads=7", "threads=x"}, console).v_threads, default_threads());
    EXPECT_EQ(read_command_line({"alpha=3", "alpha=x"}, console).alpha, 8);
    Settings settings = read_command_line({"mincov=abc", "gl=0.95x"}, console);
    EXPECT_EQ(settings.min_cov, 0);
    EXPECT_EQ(settings.v_gl, 0.95f);
}

TEST(CommandLine, DeltaCeiling) {
    Console console;
    EXPECT_EQ(read_command_line({"delta=0.4"}, console).delta, 0.4f);
    EXPECT_TRUE(console.warnings().empty());
    EXPECT_EQ(read_command_line({"delta=0.41"}, console).delta, 0.4f);
    ASSERT_EQ(console.warnings().size(), 1u);
    EXPECT_EQ(console.warnings()[0], "Delta was reduced to the maximum allowed: 0.40");
    EXPECT_EQ(read_command_line({"delta=abc"}, console).delta, 0.0f);
    EXPECT_EQ(console.warnings().size(), 1u);
    read_command_line({"delta=0.9", "delta=0.9"}, console);
    EXPECT_EQ(console.warnings().size(), 3u);
}

TEST(CommandLine, UnreadableThresholdKeepsItsValueWithAWarning) {
    Console console;
    Settings settings = read_command_line({"QD=5", "QD=abc", "FS=1e99"}, console);
    EXPECT_EQ(settings.v_qd, 5.0f);
    EXPECT_EQ(settings.v_fs, 60.0f);
    ASSERT_EQ(console.warnings().size(), 2u);
    EXPECT_EQ(console.warnings()[0], "The value of QD could not be read (abc); QD stays 5.000000");
    EXPECT_EQ(console.warnings()[1], "The value of FS could not be read (1e99); FS stays 60.000000");
    EXPECT_EQ(console.status(), 0);
}

}  // namespace
