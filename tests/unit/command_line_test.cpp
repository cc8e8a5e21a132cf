/*
 * Tests the command-line readers and read_command_line. Four reader helpers are checked on their
 * own: lenient and strict integers, lenient numbers, and read_float. The other tests go through
 * read_command_line, which writes global settings and collects messages in warnings. The
 * CommandLine fixture resets those settings around each of these tests.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "command_line.h"
#include "settings.h"

namespace {

// read_command_line writes globals, so each TEST_F starts and ends from reset_settings() to keep
// values from leaking between tests.
class CommandLine : public ::testing::Test {
protected:
    void SetUp() override { reset_settings(); }
    void TearDown() override { reset_settings(); }
};

// Leading digits are read and the rest ignored; no digits give 0, and out-of-range values clamp to
// INT_MAX or INT_MIN.
TEST(Readings, LenientInteger) {
    const struct { const char* text; int value; } cases[] = {
        {"12", 12}, {"12abc", 12}, {"abc", 0}, {"", 0}, {"  -7", -7}, {"+5", 5}, {"-", 0},
        {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}, {"1.9", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(read_lenient_int(c.text), c.value) << c.text;
}

// Only decimal text counts: "inf", "nan" and hex read as 0, and a bare exponent "1e" stops at 1.
TEST(Readings, LenientNumber) {
    const struct { const char* text; float value; } cases[] = {
        {"0.95x", 0.95f}, {"abc", 0.0f}, {"", 0.0f}, {"1e-2", 0.01f}, {"1e", 1.0f}, {" -0.5", -0.5f},
        {".5", 0.5f}, {"5.", 5.0f}, {"inf", 0.0f}, {"nan", 0.0f}, {"0x10", 0.0f}, {"1000000", 1000000.0f},
    };
    for (const auto& c : cases) EXPECT_EQ(read_lenient_float(c.text), c.value) << c.text;
}

// Unlike the lenient reader, no digits or overflow give an empty optional, while trailing text is
// still accepted.
TEST(Readings, StrictInteger) {
    const struct { const char* text; bool ok; int value; } cases[] = {
        {"12", true, 12}, {"12abc", true, 12}, {"-3", true, -3}, {"0", true, 0}, {" 7", true, 7},
        {"abc", false, 0}, {"", false, 0}, {"99999999999", false, 0}, {"2147483647", true, INT_MAX},
        {"-2147483648", true, INT_MIN}, {"2147483648", false, 0}, {"-", false, 0},
    };
    for (const auto& c : cases) {
        auto read = read_strict_int(c.text);
        EXPECT_EQ(read.has_value(), c.ok) << c.text;
        // The value is compared only when a value was both expected and read, so a failed read is
        // not dereferenced.
        if (c.ok && read) {
            EXPECT_EQ(*read, c.value) << c.text;
        }
    }
}

TEST(Readings, Float) {
    EXPECT_EQ(*read_float("2.5x"), 2.5f);
    // Eight nines exceed float precision, so the nearest float is 2.0.
    EXPECT_EQ(*read_float("1.99999999"), 2.0f);
    EXPECT_TRUE(std::isnan(*read_float("nan")));
    EXPECT_FALSE(read_float("abc").has_value());
    EXPECT_FALSE(read_float("").has_value());
    // A finite value beyond float range is refused rather than turned into infinity.
    EXPECT_FALSE(read_float("1e99").has_value());
    EXPECT_EQ(*read_float("-1e2"), -100.0f);
}

TEST_F(CommandLine, OptionWordMatchesAnywhereAndFirstInOrderWins) {
    read_command_line({"xinput=a.vcf"});
    EXPECT_EQ(v_input, "=a.vcf");
    read_command_line({"--input=x.vcf"});
    EXPECT_EQ(v_input, "t=x.vcf");
    read_command_line({"reference=/refs/legend=1.fa"});
    EXPECT_EQ(vend, "rence=/refs/legend=1.fa");
    EXPECT_EQ(v_reference, "");
    // A repeated option keeps its last value; the unknown "foo=1" and the misspelt "--quite"
    // change nothing.
    read_command_line({"input=a.vcf", "input=b.vcf", "foo=1", "--quite"});
    EXPECT_EQ(v_input, "b.vcf");
    EXPECT_EQ(v_quiet, 0);
    read_command_line({"--quiet", "--info"});
    EXPECT_EQ(v_quiet, 1);
    EXPECT_EQ(keep_info, 1);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(CommandLine, TagValues) {
    read_command_line({"tag="});
    EXPECT_EQ(tag, "PASS");
    read_command_line({"tag=,"});
    EXPECT_EQ(tag, ",");
}

TEST_F(CommandLine, StrictFallbacks) {
    const struct { const char* word; int buffer_value; } cases[] = {
        {"buffer=abc", 500}, {"buffer=", 500}, {"buffer=99999999999", 500}, {"buffer=12abc", 12}, {"buffer=-3", -3},
    };
    for (const auto& c : cases) {
        // Buffer is preset to 77 so the expectations show whether a failed read leaves 500 rather
        // than the old value.
        buffer = 77;
        read_command_line({c.word});
        EXPECT_EQ(buffer, c.buffer_value) << c.word;
    }
    // An unreadable later value resets threads to the supported count, discarding the earlier 7.
    read_command_line({"threads=7", "threads=x"});
    EXPECT_EQ(v_threads, v_concurentThreadsSupported);
    read_command_line({"alpha=x"});
    EXPECT_EQ(alpha, 8);
    read_command_line({"mincov=abc", "gl=0.95x"});
    EXPECT_EQ(min_cov, 0);
    EXPECT_EQ(v_gl, 0.95f);
}

TEST_F(CommandLine, DeltaCeiling) {
    read_command_line({"delta=0.4"});
    EXPECT_EQ(delta, 0.4f);
    EXPECT_TRUE(warnings.empty());
    // Values above 0.4 are cut to 0.4 with one warning each, so the two later 0.9 words raise the
    // count to 3; an unreadable delta gives 0 silently.
    read_command_line({"delta=0.41"});
    EXPECT_EQ(delta, 0.4f);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "Delta was reduced to the maximum allowed: 0.40");
    read_command_line({"delta=abc"});
    EXPECT_EQ(delta, 0.0f);
    EXPECT_EQ(warnings.size(), 1u);
    read_command_line({"delta=0.9", "delta=0.9"});
    EXPECT_EQ(warnings.size(), 3u);
}

TEST_F(CommandLine, UnreadableThresholdKeepsItsValueWithAWarning) {
    // An unreadable or overflowing threshold keeps its current value, 5 set just before or FS's
    // 60, and names it with six decimals.
    read_command_line({"QD=5", "QD=abc", "FS=1e99"});
    EXPECT_EQ(v_qd, 5.0f);
    EXPECT_EQ(v_fs, 60.0f);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], "The value of QD could not be read (abc); QD stays 5.000000");
    EXPECT_EQ(warnings[1], "The value of FS could not be read (1e99); FS stays 60.000000");
}

}  // namespace
