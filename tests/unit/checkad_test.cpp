// checkad's task on one variant: which calls lose an allele, the rewritten
// column, the change-log entry and the missing-allele count.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checkad.h"
#include "genotype_rewrite.h"
#include "settings.h"

namespace {

const std::vector<std::string> kNames = {"#CHROM", "POS", "ID", "REF", "ALT", "QUAL", "FILTER", "INFO", "FORMAT",
                                         "S1", "S2", "S10"};

std::string variant_line(const std::string& format, const std::vector<std::string>& samples) {
    std::string line = "chr1\t1234\t.\tA\tC\t50\tPASS\t.\t" + format;
    for (const std::string& sample : samples) line += "\t" + sample;
    return line;
}

// The record carries what checkad_task reads: format_index 8 is the zero-based place of FORMAT in
// the tab-split line, and pos 1234 matches the position that variant_line writes, so log lines
// begin with 1234; variant_number tells apart variants at one position.
batch::TaskRecord record_for(const std::string& line, int variant_number = 1) {
    batch::TaskRecord record;
    record.variant_number = variant_number;
    record.pos = 1234;
    record.line = line;
    record.format_index = 8;
    return record;
}

// The change log as its file would hold it.
std::string log_text() {
    std::string text;
    // Entries are joined in the map's key order, not the order checkad_task ran, which is why the
    // two-variant test sees variant 1's line first although variant 2 ran first.
    for (const auto& variant : checkad_change_log) text += variant.second;
    return text;
}

class CheckadTask : public ::testing::Test {
protected:
    // checkad_task works on globals (the settings, the stored columns, the change log and the
    // missing count), so each test and each loop case must clear them first. TearDown does the
    // same so that no test leaves state behind for the next.
    void SetUp() override {
        reset_settings();
        checkad_data.clear();
        checkad_change_log.clear();
        checkad_missing_count = 0;
    }
    void TearDown() override { SetUp(); }
};

TEST_F(CheckadTask, OneSampleColumnInColumnAndChangeLogOut) {
    struct Case {
        const char* in;
        const char* out;  // the stored column
        int missing;      // 0: no change-log line
    };
    // Heterozygous calls are judged by the AD value of the first allele's number over DP: 3,17
    // with DP 20 gives 0.15, below delta, so the first allele is lost ("./1"). 17,3 gives 0.85,
    // above 1-delta, so the second is lost. Homozygous calls with DP below alpha lose the second
    // allele: 0,7 with DP 7 gives "1/.", while DP 8 keeps it.
    const Case cases[] = {
        // The examples with alpha 8 and delta 0.2.
        {"0/1:4,16:20:99:300,0,200", "0/1:4,16:20:99:300,0,200", 0},  // 0.2 is not below 0.2
        {"0/1:3,17:20:99:300,0,200", "./1:3,17:20:99:300,0,200", 1},
        {"0/1:17,3:20:99:300,0,200", "0/.:17,3:20:99:300,0,200", 1},
        {"0/1:16,4:20:99:300,0,200", "0/1:16,4:20:99:300,0,200", 0},  // 0.8 is not above 0.8
        {"1/1:0,7:7:21:250,21,0", "1/.:0,7:7:21:250,21,0", 1},
        {"1/1:0,8:8:24:250,24,0", "1/1:0,8:8:24:250,24,0", 0},
        {"0|1:3,17:20:99:300,0,200", "./1:3,17:20:99:300,0,200", 1},  // the separator becomes "/"
        {"./.:0,0:0:.:0,0,0", "./.:0,0:0:.:0,0,0", 0},
        // Edge cases.
        {"0/0:5,0:5:15:0,15,100", "0/.:5,0:5:15:0,15,100", 1},          // homozygous reference, low depth
        {"1/2:0,3,17:20:99:300,0,200", "./2:0,3,17:20:99:300,0,200", 1},  // allele 1 takes the second AD value
        {"0/1/2:3,17,0:20:99:300,0,200", "./1:3,17,0:20:99:300,0,200", 1},  // first two alleles only
        {"0/1:0,0:0:99:300,0,200", "0/1:0,0:0:99:300,0,200", 0},        // 0/0: neither below nor above
        {"0/1:5,0:0:99:300,0,200", "0/.:5,0:0:99:300,0,200", 1},        // 5/0 is infinite
        {"1|1:0,20:20:60:600,60,0", "1|1:0,20:20:60:600,60,0", 0},      // unchanged call keeps its "|"
        {"1|1:0,5:5:15:150,15,0", "1/.:0,5:5:15:150,15,0", 1},
        // Values that cannot be judged leave the sample as it is.
        {"2/1:3,17:20:99:300,0,200", "2/1:3,17:20:99:300,0,200", 0},    // no AD value for allele 2
        {"0/1:x,17:20:99:300,0,200", "0/1:x,17:20:99:300,0,200", 0},
        {"0/1:3,17:abc:99:300,0,200", "0/1:3,17:abc:99:300,0,200", 0},
        {"1/1:0,7:abc:21:250,21,0", "1/1:0,7:abc:21:250,21,0", 0},
        {"a/1:3,17:20:99:300,0,200", "a/1:3,17:20:99:300,0,200", 0},
        {"0/1:20:20:99:300,0,200", "0/1:20:20:99:300,0,200", 0},        // a single AD value
        {"0:3,17:20:99:300,0,200", "0:3,17:20:99:300,0,200", 0},        // a single allele
        {"./1:3,17:20:99:300,0,200", "./1:3,17:20:99:300,0,200", 0},
        {"0/1:3,17:20", "0/1:3,17:20", 0},                              // GQ and PL absent
        {"0/1:3,17:20:.:300,0,200", "0/1:3,17:20:.:300,0,200", 0},
        {"1/1:0,7::21:250,21,0", "1/1:0,7::21:250,21,0", 0},
        {"", "", 0},
    };
    // Each case starts from empty globals, and even an unchanged or unjudgeable sample still
    // stores exactly one column for the variant.
    for (const Case& c : cases) {
        SetUp();
        const std::string line = variant_line("GT:AD:DP:GQ:PL", {c.in});
        EXPECT_EQ(checkad_task(record_for(line), kNames), batch::kTaskDone) << c.in;
        ASSERT_EQ(checkad_data.size(), 1u) << c.in;
        EXPECT_EQ(checkad_data.begin()->second, variant_line("GT:AD:DP:GQ:PL", {c.out})) << c.in;
        // A log line holds the position, the sample name, the column as read and the new genotype.
        // Taking the first three characters works because every changed genotype here is three
        // characters long.
        const std::string expected_log =
            c.missing == 0 ? "" : "1234\tS1\t" + std::string(c.in) + "\t" + std::string(c.out).substr(0, 3) + "\n";
        EXPECT_EQ(log_text(), expected_log) << c.in;
        EXPECT_EQ(checkad_missing_count, c.missing) << c.in;
    }
}

// With alpha 5 and delta 0.1, 1/1 at DP 7 is no longer below alpha and 3/20 = 0.15 is no longer
// below delta, so only S10's 0/0 at DP 4 loses an allele.
TEST_F(CheckadTask, SettingsMoveTheThresholds) {
    alpha = 5;
    delta = 0.1f;
    const std::string line =
        variant_line("GT:AD:DP:GQ:PL", {"1/1:0,7:7:21:250,21,0", "0/1:3,17:20:99:300,0,200", "0/0:4,0:4:9:0,9,90"});
    checkad_task(record_for(line), kNames);
    EXPECT_EQ(checkad_data.begin()->second,
              variant_line("GT:AD:DP:GQ:PL", {"1/1:0,7:7:21:250,21,0", "0/1:3,17:20:99:300,0,200", "0/.:4,0:4:9:0,9,90"}));
    EXPECT_EQ(log_text(), "1234\tS10\t0/0:4,0:4:9:0,9,90\t0/.\n");
}

// Keys are looked up by name. With DP both at the fourth and at the sixth place, the sixth (20) is
// the one used, so the first sample is judged as 3/20 = 0.15 and becomes "./1".
TEST_F(CheckadTask, KeysAreFoundByNameAndGenotypeIsTheFirstSubfield) {
    // FORMAT in another order, with extra keys; a repeated key counts at its last place.
    const std::string line = variant_line("GT:PL:XX:DP:AD:DP:GQ", {"0/1:300,0,200:z:99:3,17:20:99", "0/0:0,9,90:z:1:4,0:7:9"});
    checkad_task(record_for(line), kNames);
    EXPECT_EQ(checkad_data.begin()->second,
              variant_line("GT:PL:XX:DP:AD:DP:GQ", {"./1:300,0,200:z:99:3,17:20:99", "0/.:0,9,90:z:1:4,0:7:9"}));
    EXPECT_EQ(checkad_missing_count, 2);
}

// The columns are S2, S10, S1. S2's 3/20 and S1's DP 2 both change, but the log lists S1 first, in
// name order, not column order.
TEST_F(CheckadTask, ChangedSamplesAreLoggedInSampleNameOrder) {
    std::vector<std::string> names(kNames.begin(), kNames.begin() + 9);
    names.insert(names.end(), {"S2", "S10", "S1"});
    const std::string line = variant_line(
        "GT:AD:DP:GQ:PL", {"0/1:3,17:20:99:300,0,200", "0/1:4,16:20:99:300,0,200", "1/1:0,2:2:6:60,6,0"});
    checkad_task(record_for(line), names);
    EXPECT_EQ(log_text(),
              "1234\tS1\t1/1:0,2:2:6:60,6,0\t1/.\n"
              "1234\tS2\t0/1:3,17:20:99:300,0,200\t./1\n");
}

// Both S2 columns change, and only the later one (0/0 at DP 4) reaches the log. The capital S
// names sort before "s0", and the missing count still counts all four changes.
TEST_F(CheckadTask, ANameUsedTwiceLogsItsLaterColumnOnly) {
    std::vector<std::string> names(kNames.begin(), kNames.begin() + 9);
    names.insert(names.end(), {"S2", "S1", "S2", "s0"});
    const std::string line =
        variant_line("GT:AD:DP:GQ:PL", {"1/1:0,2:2:6:60,6,0", "0/1:3,17:20:99:300,0,200", "0/0:4,0:4:9:0,9,90",
                                        "0/0:5,0:5:9:0,9,90"});
    checkad_task(record_for(line), names);
    EXPECT_EQ(log_text(),
              "1234\tS1\t0/1:3,17:20:99:300,0,200\t./1\n"
              "1234\tS2\t0/0:4,0:4:9:0,9,90\t0/.\n"
              "1234\ts0\t0/0:5,0:5:9:0,9,90\t0/.\n");
    EXPECT_EQ(checkad_missing_count, 4);  // every change counts, logged or not
}

// Each FORMAT here lacks one of GT, AD, DP, GQ and PL. The task still reports done but stores and
// logs nothing.
TEST_F(CheckadTask, VariantWithoutOneOfTheFiveKeysIsLeftOut) {
    for (const char* format : {"GT:AD:DP:GQ", "GT:AD:DP:PL", "AD:DP:GQ:PL", "GT:DP:GQ:PL", "GT:AD:GQ:PL"}) {
        SetUp();
        EXPECT_EQ(checkad_task(record_for(variant_line(format, {"0/1:3,17:20:99"})), kNames), batch::kTaskDone);
        EXPECT_TRUE(checkad_data.empty()) << format;
        EXPECT_TRUE(checkad_change_log.empty()) << format;
    }
}

// The line ends after INFO, so there is no field at format_index 8.
TEST_F(CheckadTask, LineWithoutTheFormatColumnIsReportedAsTooShort) {
    EXPECT_EQ(checkad_task(record_for("chr1\t1234\t.\tA\tC\t50\tPASS\t."), kNames), batch::kTaskTooFewColumns);
    EXPECT_TRUE(checkad_data.empty());
}

TEST_F(CheckadTask, ColumnsBeyondTheHeaderAreLeftAsRead) {
    // The header names only S1, so the second sample column would qualify by its numbers but is
    // copied unchanged and is not counted.
    const std::vector<std::string> names(kNames.begin(), kNames.begin() + 10);  // one sample, S1
    const std::string line =
        variant_line("GT:AD:DP:GQ:PL", {"0/1:3,17:20:99:300,0,200", "0/1:3,17:20:99:300,0,200"});
    checkad_task(record_for(line), names);
    EXPECT_EQ(checkad_data.begin()->second,
              variant_line("GT:AD:DP:GQ:PL", {"./1:3,17:20:99:300,0,200", "0/1:3,17:20:99:300,0,200"}));
    EXPECT_EQ(checkad_missing_count, 1);
}

// The stored columns are keyed by variant number as well as position, so the column run second
// still sorts first.
TEST_F(CheckadTask, TwoVariantsAtOnePositionAreKeptApart) {
    const std::string first = variant_line("GT:AD:DP:GQ:PL", {"0/1:3,17:20:99:300,0,200"});
    const std::string second = variant_line("GT:AD:DP:GQ:PL", {"1/1:0,7:7:21:250,21,0"});
    checkad_task(record_for(second, 2), kNames);
    checkad_task(record_for(first, 1), kNames);
    ASSERT_EQ(checkad_data.size(), 2u);
    EXPECT_EQ(checkad_data.begin()->first.variant_number, 1);
    EXPECT_EQ(log_text(),
              "1234\tS1\t0/1:3,17:20:99:300,0,200\t./1\n"
              "1234\tS1\t1/1:0,7:7:21:250,21,0\t1/.\n");
}

// The proportion is missing / (samples × variants × 2) × 100, two alleles per call. For example, 3
// / (10 × 5 × 2) = 0.03 gives "3.000000", and 1 / 6 gives 16.666668 in float. A zero product
// prints zero.
TEST(MissingProportion, SinglePrecisionWithSixDecimals) {
    struct Case {
        int missing, samples, variants;
        const char* text;
    };
    const Case cases[] = {
        {3, 10, 5, "3.000000"},
        {1, 3, 1, "16.666668"},  // single precision shows in the last digit
        {4, 2, 3, "33.333336"},
        {0, 0, 0, "0.000000"},   // no sample and no variant: no division by zero
        {0, 5, 0, "0.000000"},
        {0, 0, 7, "0.000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(genotype_rewrite::missing_proportion_text(c.missing, c.samples, c.variants), c.text)
            << c.missing << " " << c.samples << " " << c.variants;
}

}  // namespace
