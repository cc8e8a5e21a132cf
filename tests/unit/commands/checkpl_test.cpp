// checkpl's judgement of one variant: the likelihood test, which alleles a
// doubtful call loses, the change-log entry and the missing-allele count.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "commands/checkpl.h"
#include "commands/genotype_rewrite.h"
#include "judged_rewrite.h"

namespace {

const std::vector<std::string> kNames = {"#CHROM", "POS", "ID", "REF", "ALT", "QUAL", "FILTER", "INFO", "FORMAT",
                                         "S1", "S2"};

std::string variant_line(const std::vector<std::string>& samples) {
    std::string line = "chr1\t77\t.\tA\tC,G\t50\tPASS\t.\tGT:AD:DP:GQ:PL";
    for (const std::string& sample : samples) line += "\t" + sample;
    return line;
}

// With gl 0.99 unless given.
Judged judge(const std::string& line, LikelihoodCheck check = LikelihoodCheck{0.99f}) {
    return judge_rewrite(line, kNames, 77, check);
}

TEST(Checkpl, OneSampleColumnInColumnAndChangeLogOut) {
    struct Case {
        const char* in;
        const char* genotype;  // the new genotype, or nullptr when unchanged
        int missing;
    };
    const Case cases[] = {
        // The examples with gl 0.99.
        {"0/1:10,2:12:15:15,0,300", "0/.", 1},
        {"0/1:2,10:12:15:15,0,300", "./1", 1},
        {"0/1:10,2:12:40:40,0,300", nullptr, 0},
        {"1/1:0,9:9:20:200,20,0", nullptr, 0},
        {"1/1:0,5:5:15:120,15,0", "1/.", 1},
        {"0/1:3,4,20:27:10:200,10,150,40,0,60", "./.", 2},
        {"./.:0,0:0:.:0,0,0", nullptr, 0},
        // The threshold: m1 - m0 of 19 is low, 20 is accepted.
        {"0/0:20,0:20:19:0,19,200", "0/.", 1},
        {"0/0:20,0:20:20:0,20,200", nullptr, 0},
        {"0|1:10,2:12:15:15,0,300", "0/.", 1},                // phased: the separator becomes "/"
        {"0/1:5,5:10:0:0,0,50", "0/.", 1},                   // m0 = m1; equal AD maxima: the first wins
        {"0/1:10,2:12:15:100,115,400", "0/.", 1},            // only m1 - m0 matters
        {"1/2:0,0,0:0:5:90,5,0,80,40,70", "./.", 2},         // all-zero AD: allele 0 is best
        {"1/1:0,9:9:20:4000,4010,4020", "1/.", 1},           // both likelihoods 0: not a number, low
        {"1/1:0,9:9:20:0,3100,4000", nullptr, 0},            // ratio overflows: infinite, accepted
        {"1/1:0,9:9:20:0,3300,4000", nullptr, 0},            // second likelihood 0: infinite, accepted
        // Values that cannot be judged leave the sample as it is.
        {"0/1/2:10,2,0:12:15:15,0,300", nullptr, 0},         // more than two alleles
        {"0/1:10,2:12:15:15,x,300", nullptr, 0},
        {"0/1:10,2:12:15:15", nullptr, 0},                   // a single PL value
        {"0/1:a,2:12:15:15,0,300", nullptr, 0},
        {"0/1:10:12:15:15,0,300", nullptr, 0},               // a single AD value
        {"1:10,2:12:15:15,0,300", nullptr, 0},               // a single allele
        {"0/.:10,2:12:15:15,0,300", nullptr, 0},
        {"0/1:10,2:12", nullptr, 0},                         // GQ and PL absent
        {"0/1:10,2:.:15:15,0,300", nullptr, 0},
    };
    for (const Case& c : cases) {
        const Judged result = judge(variant_line({c.in, "0/0:30,0:30:90:0,90,900"}));
        ASSERT_TRUE(result.written) << c.in;
        const std::string in = c.in;
        const std::string out = c.genotype ? c.genotype + in.substr(in.find(':')) : in;
        EXPECT_EQ(result.line, variant_line({out, "0/0:30,0:30:90:0,90,900"})) << c.in;
        EXPECT_EQ(result.change_log, c.genotype ? "77\tS1\t" + in + "\t" + c.genotype + "\n" : "") << c.in;
        EXPECT_EQ(result.missing, c.missing) << c.in;
    }
}

TEST(Checkpl, LowerThresholdAcceptsMoreCalls) {
    // 10 phred units give p = 0.909...
    const Judged result = judge(variant_line({"0/1:10,2:12:10:10,0,300", "1/1:0,5:5:9:120,9,0"}), LikelihoodCheck{0.9f});
    EXPECT_EQ(result.line, variant_line({"0/1:10,2:12:10:10,0,300", "1/.:0,5:5:9:120,9,0"}));
    EXPECT_EQ(result.missing, 1);
}

// Written as read, in its place, and counted for the warning.
TEST(Checkpl, VariantWithoutOneOfTheFiveKeysIsWrittenUnchanged) {
    const std::string line = "chr1\t77\t.\tA\tC\t50\tPASS\t.\tGT:AD:DP:PL\t0/1:10,2:12:15,0,300";
    const Judged result = judge(line);
    EXPECT_TRUE(result.written);
    EXPECT_TRUE(result.lacks_keys);
    EXPECT_EQ(result.line, line);
    EXPECT_FALSE(result.too_few_columns);
    EXPECT_TRUE(result.change_log.empty());
}

TEST(LikelihoodTest, AgreesWithTheFullComputationEverywhere) {
    // The full computation, as the test is defined.
    auto reference = [](int m0, int m1, float gl) {
        const double l0 = std::pow(10.0, -1.0 * m0 / 10.0);
        const double l1 = std::pow(10.0, -1.0 * m1 / 10.0);
        const double ratio = l0 / l1;
        return ratio / (1.0 + ratio) >= static_cast<double>(gl) || std::isinf(ratio);
    };
    const float thresholds[] = {0.0f, 0.5f, 0.9f, 0.99f, 0.999f, 0.9991f, 0.99999f, 1.0f, 2.0f, -1.0f};
    const int smallest[] = {-50, -1, 0, 1, 7, 100, 2990, 3000, 3001, 3080, 3236, 3237, 3300, 5000};
    for (float gl : thresholds)
        for (int m0 : smallest)
            for (int gap = 0; gap <= 3200; gap += gap < 80 ? 1 : 37)
                ASSERT_EQ(likelihood_accepted(m0, m0 + gap, gl), reference(m0, m0 + gap, gl))
                    << "m0 " << m0 << ", m1 " << m0 + gap << ", gl " << gl;
}

}  // namespace
