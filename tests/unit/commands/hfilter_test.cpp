// hfilter's six INFO tests against the thresholds of the settings.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "commands/hfilter.h"
#include "run/settings.h"

namespace {

std::string failed_tests(const std::string& info, const Settings& settings = Settings()) {
    std::string failed = "stale";
    hard_filter_info(info, settings, failed);
    return failed;
}

TEST(HardFilterInfo, DefaultThresholds) {
    struct Case {
        const char* info;
        const char* failed;
    };
    const Case cases[] = {
        // Values equal to a threshold pass: comparisons are strict.
        {"QD=2.0;FS=60.0;SOR=3.0;MQ=40.0;MQRankSum=-2.5;ReadPosRankSum=-1.0", ""},
        {"MQRankSum=2.5;ReadPosRankSum=3.5", ""},
        // 32-bit floats: 1.99999999 is 2.0.
        {"QD=1.99999999", ""},
        {"QD=1.9999", ",QD"},
        {"QD=nan;FS=nan;MQRankSum=-nan", ""},
        {"FS=inf;QD=-inf", ",FS,QD"},
        // Keys are compared exactly.
        {"qd=1.0;Qd=1.0;QDX=0.1;XQD=0.1;fs=99", ""},
        // INFO order, not the order of the tests.
        {"FS=70.1;QD=1.5", ",FS,QD"},
        {"QD=1.5;FS=70.1", ",QD,FS"},
        // The value lies between the first and the second "=".
        {"QD=1.5=7", ",QD"},
        {"QD=7=1.5", ""},
        // The leading number of a value counts.
        {"QD=1.0x", ",QD"},
        // Values that are no number, empty, out of range or missing: not tested.
        {"QD=;QD=.;QD=abc;QD;FS=1e99;SOR=", ""},
        {"QD;FS=61", ",FS"},
        // A key that occurs twice is tested twice.
        {"QD=1;DP=3;QD=0.5", ",QD,QD"},
        {"SOR=3.1;MQ=39.9;MQRankSum=-2.6;ReadPosRankSum=3.6;MQRankSum=2.6;ReadPosRankSum=-1.1",
         ",SOR,MQ,MQRankSum,ReadPosRankSum,MQRankSum,ReadPosRankSum"},
        {";;QD=1;", ",QD"},
        {".", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(failed_tests(c.info), c.failed) << c.info;
}

TEST(HardFilterInfo, ThresholdsFromSettings) {
    Settings settings;
    settings.v_qd = 5.0f;
    settings.v_fs = 10.0f;
    settings.v_sor = 1.0f;
    settings.v_mq = 50.0f;
    settings.v_mqr_min = -1.0f;
    settings.v_mqr_max = 1.0f;
    settings.v_rprs_min = 0.0f;
    settings.v_rprs_max = 0.5f;
    EXPECT_EQ(failed_tests("QD=5;FS=10;SOR=1;MQ=50;MQRankSum=-1;MQRankSum=1;ReadPosRankSum=0;ReadPosRankSum=0.5",
                           settings),
              "");
    EXPECT_EQ(failed_tests("QD=4.9;FS=10.1;SOR=1.1;MQ=49.9;MQRankSum=1.1;ReadPosRankSum=-0.1", settings),
              ",QD,FS,SOR,MQ,MQRankSum,ReadPosRankSum");
    // A nan threshold makes every comparison false: nothing fails.
    settings.v_qd = std::nanf("");
    EXPECT_EQ(failed_tests("QD=-100", settings), "");
}

// A verdict never erases an earlier one, and a failure always shows.
TEST(HardFilterVerdict, FilterBeforeAndAfterTheTests) {
    struct Case {
        const char* filter;
        const char* failed;  // as hard_filter_info gives it
        const char* value;
    };
    const Case cases[] = {
        {".", "", "PASS"},
        {"PASS", "", "PASS"},
        {"LowQual", "", "LowQual"},
        {"q10;s50", "", "q10;s50"},
        {".", ",QD", "QD"},
        {"PASS", ",FS,QD", "FS;QD"},
        {"LowQual", ",QD", "LowQual;QD"},
        {"q10;s50", ",MQRankSum,ReadPosRankSum", "q10;s50;MQRankSum;ReadPosRankSum"},
        // A test met twice, or already named by an earlier run, is named once.
        {".", ",QD,QD", "QD"},
        {"LowQual;QD", ",FS,QD", "LowQual;QD;FS"},
    };
    for (const Case& c : cases) {
        std::string value = "stale";
        filter_after_tests(c.filter, c.failed, value);
        EXPECT_EQ(value, c.value) << c.filter << " " << c.failed;
    }
}

}  // namespace
