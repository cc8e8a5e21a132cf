#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "commands.h"
#include "settings.h"
#include "statistics.h"

namespace {

TEST(StatisticsGenotype, Classes) {
    struct Case {
        const char* gt;
        GenotypeTally tally;  // homozygous, heterozygous, missing alleles, double-missing
    };
    const Case cases[] = {
        {"0/0", {1, 0, 0, 0}},
        {"1|1", {1, 0, 0, 0}},
        {"0/1", {0, 1, 0, 0}},
        {"1|2", {0, 1, 0, 0}},
        {"./.", {0, 0, 2, 1}},
        {".|.", {0, 0, 2, 1}},
        {"./1", {0, 0, 1, 0}},
        {"0|.", {0, 0, 1, 0}},
        // An empty GT or a single "." counts as "./.".
        {".", {0, 0, 2, 1}},
        {"", {0, 0, 2, 1}},
        // A haploid call is homozygous for its allele.
        {"0", {1, 0, 0, 0}},
        {"1", {1, 0, 0, 0}},
        // Only the first two alleles count; "/" is cut before "|".
        {"0/1/2", {0, 1, 0, 0}},
        {"1/1/.", {1, 0, 0, 0}},
        {"0|1/0|1", {1, 0, 0, 0}},
        {"0|1|1", {0, 1, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(classify_genotype(c.gt), c.tally) << "GT \"" << c.gt << "\"";
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// count_total counts every non-empty data line, also those the window skips;
// the report has rows for the used ones only.
TEST(StatisticsRun, CountTotalCountsLinesOutsideTheWindow) {
    reset_settings();
    const std::string input = ::testing::TempDir() + "alleq_statistics_window.vcf";
    std::ofstream(input, std::ios::binary) << "##fileformat=VCFv4.2\n"
                                              "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tS1\n"
                                              "chr1\t5\t.\tA\tG\t.\t.\t.\tGT\t0/1\n"
                                              "\n"
                                              "chr2\t10\t.\tA\tG\t.\t.\t.\tGT\t0/0\n"
                                              "chr2\t20\t.\tA\tG\t.\t.\t.\tGT\t1/1\n"
                                              "chr2\t30\t.\tA\tG\t.\t.\t.\tGT\t./.\n"
                                              "chr2\t40\t.\tA\tG\t.\t.\t.\tGT\t0/1\n";
    v_input = input;
    v_output = input + ".stat.txt";
    v_chr = "chr2";
    vstart = "15";
    vend = "30";
    v_threads = 2;
    v_quiet = 1;
    check_statistics();
    // chr1:5 and chr2:10 are skipped, chr2:40 stops the reading: all five count.
    EXPECT_EQ(count_total, 5);
    EXPECT_EQ(run_status, 0);
    EXPECT_EQ(read_file(v_output),
              "alleq::statistics\n"
              "General info\n"
              "Starting point: 15\n"
              "Ending point: 30\n"
              "Number of samples: 1\n"
              "Number of variants: 2\n"
              "Number of missing alleles: 2\n"
              "\n"
              "Statistics per variant\n"
              "Variant\tHomozygous\tHeterozygous\tmissings\tdouble-missings\n"
              "20\t1\t0\t0\t0\n"
              "30\t0\t0\t2\t1\n"
              "\n"
              "Statistics per sample\n"
              "Sample\tHomozygous\tHeterozygous\tmissings\tdouble-missings\n"
              "S1\t1\t0\t2\t1\twarning:monomorphic\n");
    std::remove(input.c_str());
    std::remove(v_output.c_str());
}

}  // namespace
