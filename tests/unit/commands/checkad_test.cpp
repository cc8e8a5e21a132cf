// checkad's judgement of one variant: which calls lose an allele, the
// rewritten column, the change-log entry and the missing-allele count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/checkad.h"
#include "commands/genotype_rewrite.h"
#include "judged_rewrite.h"

namespace {

using genotype_rewrite::Header;
using genotype_rewrite::Result;

const std::vector<std::string> kNames = {"#CHROM", "POS", "ID", "REF", "ALT", "QUAL", "FILTER", "INFO", "FORMAT",
                                         "S1", "S2", "S10"};

std::string variant_line(const std::string& format, const std::vector<std::string>& samples) {
    std::string line = "chr1\t1234\t.\tA\tC\t50\tPASS\t.\t" + format;
    for (const std::string& sample : samples) line += "\t" + sample;
    return line;
}

// With alpha 8 and delta 0.2 unless given.
Judged judge(const std::string& line, const std::vector<std::string>& names = kNames,
             DepthCheck check = DepthCheck{8, 0.2f}) {
    return judge_rewrite(line, names, 1234, check);
}

TEST(Checkad, OneSampleColumnInColumnAndChangeLogOut) {
    struct Case {
        const char* in;
        const char* out;  // the written column
        int missing;      // 0: no change-log line
    };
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
        {"0/1/2:3,17,0:20:99:300,0,200", "0/1/2:3,17,0:20:99:300,0,200", 0},  // more than two alleles: as read
        {"0|1/1:3,17,0:20:99:300,0,200", "0|1/1:3,17,0:20:99:300,0,200", 0},  // whichever separators part them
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
    for (const Case& c : cases) {
        const Judged result = judge(variant_line("GT:AD:DP:GQ:PL", {c.in}));
        ASSERT_TRUE(result.written) << c.in;
        EXPECT_EQ(result.line, variant_line("GT:AD:DP:GQ:PL", {c.out})) << c.in;
        const std::string expected_log =
            c.missing == 0 ? "" : "1234\tS1\t" + std::string(c.in) + "\t" + std::string(c.out).substr(0, 3) + "\n";
        EXPECT_EQ(result.change_log, expected_log) << c.in;
        EXPECT_EQ(result.missing, c.missing) << c.in;
        EXPECT_FALSE(result.too_few_columns) << c.in;
    }
}

TEST(Checkad, OtherThresholdsMoveTheVerdicts) {
    const std::string line =
        variant_line("GT:AD:DP:GQ:PL", {"1/1:0,7:7:21:250,21,0", "0/1:3,17:20:99:300,0,200", "0/0:4,0:4:9:0,9,90"});
    const Judged result = judge(line, kNames, DepthCheck{5, 0.1f});
    EXPECT_EQ(result.line,
              variant_line("GT:AD:DP:GQ:PL", {"1/1:0,7:7:21:250,21,0", "0/1:3,17:20:99:300,0,200", "0/.:4,0:4:9:0,9,90"}));
    EXPECT_EQ(result.change_log, "1234\tS10\t0/0:4,0:4:9:0,9,90\t0/.\n");
}

TEST(Checkad, KeysAreFoundByNameAndGenotypeIsTheFirstSubfield) {
    // FORMAT in another order, with extra keys; a repeated key counts at its last place.
    const std::string line = variant_line("GT:PL:XX:DP:AD:DP:GQ", {"0/1:300,0,200:z:99:3,17:20:99", "0/0:0,9,90:z:1:4,0:7:9"});
    const Judged result = judge(line);
    EXPECT_EQ(result.line,
              variant_line("GT:PL:XX:DP:AD:DP:GQ", {"./1:300,0,200:z:99:3,17:20:99", "0/.:0,9,90:z:1:4,0:7:9"}));
    EXPECT_EQ(result.missing, 2);
}

TEST(Checkad, ChangedSamplesAreLoggedInSampleNameOrder) {
    std::vector<std::string> names(kNames.begin(), kNames.begin() + 9);
    names.insert(names.end(), {"S2", "S10", "S1"});
    const std::string line = variant_line(
        "GT:AD:DP:GQ:PL", {"0/1:3,17:20:99:300,0,200", "0/1:4,16:20:99:300,0,200", "1/1:0,2:2:6:60,6,0"});
    EXPECT_EQ(judge(line, names).change_log,
              "1234\tS1\t1/1:0,2:2:6:60,6,0\t1/.\n"
              "1234\tS2\t0/1:3,17:20:99:300,0,200\t./1\n");
}

TEST(Checkad, ANameUsedTwiceLogsItsLaterColumnOnly) {
    std::vector<std::string> names(kNames.begin(), kNames.begin() + 9);
    names.insert(names.end(), {"S2", "S1", "S2", "s0"});
    const std::string line =
        variant_line("GT:AD:DP:GQ:PL", {"1/1:0,2:2:6:60,6,0", "0/1:3,17:20:99:300,0,200", "0/0:4,0:4:9:0,9,90",
                                        "0/0:5,0:5:9:0,9,90"});
    const Judged result = judge(line, names);
    EXPECT_EQ(result.change_log,
              "1234\tS1\t0/1:3,17:20:99:300,0,200\t./1\n"
              "1234\tS2\t0/0:4,0:4:9:0,9,90\t0/.\n"
              "1234\ts0\t0/0:5,0:5:9:0,9,90\t0/.\n");
    EXPECT_EQ(result.missing, 4);  // every change counts, logged or not
}

// Written as read, in its place, and counted for the warning.
TEST(Checkad, VariantWithoutOneOfTheFiveKeysIsWrittenUnchanged) {
    for (const char* format : {"GT:AD:DP:GQ", "GT:AD:DP:PL", "AD:DP:GQ:PL", "GT:DP:GQ:PL", "GT:AD:GQ:PL", "GT"}) {
        const std::string line = variant_line(format, {"0/1:3,17:20:99"});
        const Judged result = judge(line);
        EXPECT_TRUE(result.written) << format;
        EXPECT_TRUE(result.lacks_keys) << format;
        EXPECT_EQ(result.line, line) << format;
        EXPECT_FALSE(result.too_few_columns) << format;
        EXPECT_TRUE(result.change_log.empty()) << format;
    }
}

// depth=ad: the sum of AD is the depth of both rules; DP is not read, and a
// DP that is "." or absent from FORMAT leaves the call to be judged.
TEST(Checkad, DepthFromAdReplacesDp) {
    const DepthCheck from_ad{8, 0.2f, true};
    const struct {
        const char* format;
        const char* in;
        const char* out;
    } cases[] = {
        {"GT:AD:DP:GQ:PL", "0/1:4,12:22:99:300,0,90", "0/1:4,12:22:99:300,0,90"},  // 4/16, not 4/22
        {"GT:AD:DP:GQ:PL", "0/1:3,17:.:99:300,0,200", "./1:3,17:.:99:300,0,200"},  // 3/20
        {"GT:AD:DP:GQ:PL", "0/1:1,3,16:.:99:300,0,200", "./1:1,3,16:.:99:300,0,200"},  // 1/20
        {"GT:AD:DP:GQ:PL", "1/1:0,7:30:21:250,21,0", "1/.:0,7:30:21:250,21,0"},    // 7 below alpha
        {"GT:AD:DP:GQ:PL", "1/1:0,8:5:24:250,24,0", "1/1:0,8:5:24:250,24,0"},
        {"GT:AD:DP:GQ:PL", "0/0:0,0::9:0,9,90", "0/.:0,0::9:0,9,90"},            // a sum of 0, as DP 0
        {"GT:AD:DP:GQ:PL", "0/1:3,x:20:99:300,0,200", "0/1:3,x:20:99:300,0,200"},  // no sum: left as it is
        {"GT:AD:DP:GQ:PL", "1/1:0,7,.:30:21:250,21,0", "1/1:0,7,.:30:21:250,21,0"},
        {"GT:AD:GQ:PL", "0/0:7,0:21:0,21,210", "0/.:7,0:21:0,21,210"},
        {"GT:AD:GQ:PL", "0/1:9,9:99:250,0,250", "0/1:9,9:99:250,0,250"},
    };
    for (const auto& c : cases) {
        const Judged result = judge(variant_line(c.format, {c.in}), kNames, from_ad);
        EXPECT_FALSE(result.lacks_keys) << c.in;
        EXPECT_EQ(result.line, variant_line(c.format, {c.out})) << c.in;
    }
    // GQ and PL are still needed.
    EXPECT_TRUE(judge(variant_line("GT:AD:GQ", {"0/0:7,0:21"}), kNames, from_ad).lacks_keys);
}

// Calls of one allele are counted, "." (no call) is not; neither is judged.
TEST(Checkad, SingleAlleleCallsAreCountedAndLeftAsRead) {
    const std::string line = variant_line("GT:AD:DP:GQ:PL", {"1:0,5:5:15:150,0", "0:3,0:3:9:0,90", ".:.:.:.:."});
    const Judged result = judge(line);
    EXPECT_EQ(result.line, line);
    EXPECT_EQ(result.single_allele, 2);
    EXPECT_EQ(judge(variant_line("GT:AD:DP:GQ:PL", {"0/1:3,17:20:99:300,0,200", "./.:.:.:.:.", "1|1:0,5:5:15:150,15,0"}))
                  .single_allele,
              0);
}

TEST(Checkad, LineWithoutTheFormatColumnIsReportedAsTooShort) {
    const Judged result = judge("chr1\t1234\t.\tA\tC\t50\tPASS\t.");
    EXPECT_TRUE(result.too_few_columns);
    EXPECT_FALSE(result.written);
}

TEST(Checkad, ColumnsBeyondTheHeaderAreLeftAsRead) {
    const std::vector<std::string> names(kNames.begin(), kNames.begin() + 10);  // one sample, S1
    const std::string line =
        variant_line("GT:AD:DP:GQ:PL", {"0/1:3,17:20:99:300,0,200", "0/1:3,17:20:99:300,0,200"});
    const Judged result = judge(line, names);
    EXPECT_EQ(result.line, variant_line("GT:AD:DP:GQ:PL", {"./1:3,17:20:99:300,0,200", "0/1:3,17:20:99:300,0,200"}));
    EXPECT_EQ(result.missing, 1);
}

// A result is reused from variant to variant: nothing of the last one stays.
TEST(Checkad, AReusedResultKeepsNothingOfTheLastVariant) {
    const Header header{genotype_rewrite::SampleNames(kNames), 8};
    const std::string changed = variant_line("GT:AD:DP:GQ:PL", {"0/1:3,17:20:99:300,0,200"});
    const std::string unchanged = variant_line("GT:AD:DP:GQ:PL", {"0/1:4,16:20:99:300,0,200"});
    const std::string short_line = "chr1\t1234";
    Result result;
    genotype_rewrite::rewrite_variant(changed, 1234, header, DepthCheck{8, 0.2f}, result);
    ASSERT_EQ(result.missing, 1);
    genotype_rewrite::rewrite_variant(unchanged, 1234, header, DepthCheck{8, 0.2f}, result);
    EXPECT_EQ(result.line, unchanged);
    EXPECT_EQ(result.change_log, "");
    EXPECT_EQ(result.missing, 0);
    genotype_rewrite::rewrite_variant(short_line, 1234, header, DepthCheck{8, 0.2f}, result);
    EXPECT_TRUE(result.too_few_columns);
    EXPECT_FALSE(result.written);
    genotype_rewrite::rewrite_variant(changed, 1234, header, DepthCheck{8, 0.2f}, result);
    EXPECT_FALSE(result.too_few_columns);
    EXPECT_EQ(result.line, variant_line("GT:AD:DP:GQ:PL", {"./1:3,17:20:99:300,0,200"}));
}

}  // namespace
