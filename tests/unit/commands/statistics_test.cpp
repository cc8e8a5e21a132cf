// The genotype classes of statistics, and a whole run of the command.
#include <gtest/gtest.h>

#include <string>

#include "commands/commands.h"
#include "commands/statistics.h"
#include "io/output_set.h"
#include "run/console.h"
#include "run/settings.h"
#include "test_support.h"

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

// The window skips chr1:5 and chr2:10, and chr2:40 stops the reading: the
// report has rows for the lines in the window only.
TEST(StatisticsRun, ReportHasRowsForTheLinesInTheWindow) {
    test_support::ScratchDir dir;
    Settings settings;
    settings.v_input = dir.write("window.vcf",
                                 "##fileformat=VCFv4.2\n"
                                 "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tS1\n"
                                 "chr1\t5\t.\tA\tG\t.\t.\t.\tGT\t0/1\n"
                                 "\n"
                                 "chr2\t10\t.\tA\tG\t.\t.\t.\tGT\t0/0\n"
                                 "chr2\t20\t.\tA\tG\t.\t.\t.\tGT\t1/1\n"
                                 "chr2\t30\t.\tA\tG\t.\t.\t.\tGT\t./.\n"
                                 "chr2\t40\t.\tA\tG\t.\t.\t.\tGT\t0/1\n");
    settings.v_output = dir.path("window.stat.txt");
    settings.v_chr = "chr2";
    settings.vstart = "15";
    settings.vend = "30";
    settings.v_threads = 2;
    settings.v_quiet = 1;
    Console console;
    console.set_quiet(true);
    OutputSet outputs(statistics_command.outputs(settings, settings.v_output), settings.v_threads, console);
    outputs.create();
    statistics_command.work(settings, console, outputs);
    EXPECT_EQ(console.status(), 0);
    EXPECT_TRUE(console.warnings().empty());
    EXPECT_EQ(test_support::read_file(settings.v_output),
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
}

}  // namespace
