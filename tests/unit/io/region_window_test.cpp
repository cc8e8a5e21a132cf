// The region window of chr=, start= and end=, and how its bounds are read.
#include <gtest/gtest.h>

#include <string_view>

#include "io/region_window.h"
#include "run/console.h"

namespace {

// Builds the row from the chromosome and position text, so each case reads as one call; a row with
// only a chromosome is judged directly below.
WindowVerdict judge(const RegionWindow& window, std::string_view chrom, std::string_view pos) {
    return window.judge({chrom, pos});
}

TEST(RegionWindow, BoundsAndVerdicts) {
    // An empty chromosome names none, so only the bounds 100 to 200, both inclusive, decide: 99
    // and 201 are skipped, 100 and 200 are used.
    RegionWindow window("", "100", "200");
    EXPECT_EQ(judge(window, "c", "99"), WindowVerdict::Skip);
    EXPECT_EQ(judge(window, "c", "100"), WindowVerdict::Use);
    EXPECT_EQ(judge(window, "c", "200"), WindowVerdict::Use);
    // Without a chromosome, a later one may still hold lines inside the bounds.
    EXPECT_EQ(judge(window, "c", "201"), WindowVerdict::Skip);
    EXPECT_EQ(judge(window, "c", "abc"), WindowVerdict::BadPosition);
    // Positions are 64-bit: past 2^31 is a position, past 2^63 - 1 is none.
    EXPECT_EQ(judge(window, "c", "99999999999"), WindowVerdict::Skip);
    // This is 2^63, one past INT64_MAX, so it fails to read as a position instead of wrapping
    // round.
    EXPECT_EQ(judge(window, "c", "9223372036854775808"), WindowVerdict::BadPosition);
    // Both bounds need more than 32 bits; 2147483646 falls below the start and 4294967297 above
    // the end.
    RegionWindow past_31_bits("", "2147483647", "4294967296");
    EXPECT_EQ(judge(past_31_bits, "c", "2147483646"), WindowVerdict::Skip);
    EXPECT_EQ(judge(past_31_bits, "c", "2147483648"), WindowVerdict::Use);
    EXPECT_EQ(judge(past_31_bits, "c", "4294967296"), WindowVerdict::Use);
    EXPECT_EQ(judge(past_31_bits, "c", "4294967297"), WindowVerdict::Skip);
    // A row with no position column counts as a bad position.
    EXPECT_EQ(window.judge({"c"}), WindowVerdict::BadPosition);

    // With a chromosome, others are skipped even when their position is no number, a later
    // position on chr2 stops the read, and names match with case.
    RegionWindow chromosome("chr2", "0", "500");
    EXPECT_EQ(judge(chromosome, "chr1", "900"), WindowVerdict::Skip);
    EXPECT_EQ(judge(chromosome, "chr1", "abc"), WindowVerdict::Skip);
    EXPECT_EQ(judge(chromosome, "chr2", "501"), WindowVerdict::Stop);
    EXPECT_EQ(judge(chromosome, "Chr2", "5"), WindowVerdict::Skip);

    // Start and end both 0 leave the window open, so even the position "abc" is used.
    RegionWindow open("", "0", "0");
    EXPECT_EQ(judge(open, "c", "abc"), WindowVerdict::Use);
}

TEST(RegionWindow, BoundReadings) {
    // A bound is the leading number of its text: "200x" gives 200, while no number or one past the
    // 64-bit range gives 0.
    const struct { const char* text; int64_t bound; } cases[] = {
        {"0", 0}, {"00", 0}, {"-5", -5}, {"abc", 0}, {"200x", 200}, {"", 0}, {"99999999999", 99999999999},
        {"9223372036854775807", INT64_MAX}, {"9223372036854775808", 0}, {"-9223372036854775808", INT64_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(RegionWindow::bound_from_text(c.text), c.bound) << c.text;
    // A negative start lies below every position, and end 0 leaves the top open, so 1 is used.
    RegionWindow negative("", "-5", "0");
    EXPECT_EQ(judge(negative, "c", "1"), WindowVerdict::Use);
}

// A bad position is counted and skipped; each reason met gives one warning.
TEST(MalformedLines, CountedPerReasonInOneWarningEach) {
    // Given a tally, a bad or missing position gives Skip rather than BadPosition and is counted.
    RegionWindow window("", "100", "0");
    MalformedLines malformed;
    EXPECT_EQ(window.judge({"c", "abc"}, malformed), WindowVerdict::Skip);
    EXPECT_EQ(window.judge({"c"}, malformed), WindowVerdict::Skip);
    EXPECT_EQ(window.judge({"c", "150"}, malformed), WindowVerdict::Use);
    malformed.too_few_columns();
    MalformedLines other;
    other.before_header();
    // Folding in the other tally gives 2 bad positions, 1 short line and 1 before the header: 4 in
    // all.
    malformed.add(other);
    EXPECT_EQ(malformed.total(), 4);
    Console console;
    malformed.report(console);
    // One warning per reason met, in this order, worded singular or plural by its count.
    EXPECT_EQ(console.warnings(), (std::vector<std::string>{"1 data line skipped: too few columns",
                                                            "2 data lines skipped: POS missing or not a number",
                                                            "1 data line skipped: before the column header line"}));
    Console quiet_run;
    // An empty tally warns of nothing.
    MalformedLines().report(quiet_run);
    EXPECT_TRUE(quiet_run.warnings().empty());
}

}  // namespace
