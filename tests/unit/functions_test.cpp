/*
 * Checks console and file helpers against exact output: screen_message padding and cutting,
 * GetFileNameWithoutExtension, fileExists, PrintWarnings and format_float. The PrintWarnings test
 * shares the global warnings and v_quiet with the code under test.
 */
#include <gtest/gtest.h>

#include "functions.h"
#include "settings.h"

namespace {

// Starts gtest's stdout capture, runs the printer, and returns everything it wrote.
std::string captured(void (*print)()) {
    ::testing::internal::CaptureStdout();
    print();
    return ::testing::internal::GetCapturedStdout();
}

TEST(ScreenMessage, PadsCutsAndCloses) {
    struct Case { int indent; std::string text; int mode; int quiet; std::string expected; };
    const std::string w78(78, 'x');
    // Width 80 and indent 2: "\r", two spaces, "abc" and 75 spaces fill the 80 columns. Mode 1
    // adds "\n" and mode 2 does not. A 79-character text is cut to 77 so the last column stays
    // blank. Quiet 1 prints nothing, while quiet 2 prints.
    const Case cases[] = {
        {2, "abc", 1, 0, "\r  abc" + std::string(75, ' ') + "\n"},
        {2, "abc", 2, 0, "\r  abc" + std::string(75, ' ')},
        {0, "", 1, 0, "\r" + std::string(80, ' ') + "\n"},
        {2, w78, 1, 0, "\r  " + w78 + "\n"},
        {2, w78 + "y", 1, 0, "\r  " + std::string(77, 'x') + " \n"},
        {2, "abc", 1, 1, ""},
        {2, "abc", 1, 2, "\r  abc" + std::string(75, ' ') + "\n"},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStdout();
        screen_message(80, c.indent, c.text, c.mode, c.quiet);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.expected) << c.text;
    }
}

TEST(FileNames, WithoutExtension) {
    // The cut is at the last dot anywhere in the path, directories included ("/home/u.name/calls"
    // gives "/home/u"), and a path with no dot gives "".
    const struct { const char* path; const char* expected; } cases[] = {
        {"data/calls.vcf", "data/calls"}, {"calls.vcf.gz", "calls.vcf"}, {"calls", ""}, {"./calls", ""},
        {"../calls", "."}, {"", ""}, {"/home/u.name/calls", "/home/u"}, {".vcf", ""}, {"a.", "a"},
    };
    for (const auto& c : cases) EXPECT_EQ(GetFileNameWithoutExtension(c.path), c.expected) << c.path;
}

TEST(FileNames, ExistsForFilesAndDirectories) {
    EXPECT_TRUE(fileExists("/"));
    EXPECT_FALSE(fileExists(""));
    EXPECT_FALSE(fileExists("/no/such/file/here"));
}

TEST(Warnings, PrintedOnceEvenWhenQuiet) {
    warnings = {"first", "second"};
    v_quiet = 1;
    std::string out = captured(PrintWarnings);
    // v_quiet is reset before any expectation, so no later test inherits quiet mode.
    v_quiet = 0;
    // The first warning follows "  Warnings: ". Each later one is indented 12 spaces to line up
    // with it, and each line is padded to 80 columns.
    std::string first = "  Warnings: first";
    std::string second = "            second";
    EXPECT_EQ(out, "\r" + first + std::string(80 - first.size(), ' ') + "\n\r" + second +
                       std::string(80 - second.size(), ' ') + "\n");
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(captured(PrintWarnings), "");
}

TEST(Numbers, SixDecimals) {
    EXPECT_EQ(format_float(0.3f), "0.300000");
    EXPECT_EQ(format_float(1000000.0f), "1000000.000000");
    EXPECT_EQ(format_float(-2.5f), "-2.500000");
}

}  // namespace
