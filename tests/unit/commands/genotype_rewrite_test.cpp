// What checkad and checkpl share: the proportion of missing alleles, and a
// run of the rewrite on the engine, whose records keep their input order.
#include <gtest/gtest.h>

#include <string>

#include "commands/checkad.h"
#include "commands/genotype_rewrite.h"
#include "io/output_set.h"
#include "io/line_reader.h"
#include "io/output_file.h"
#include "run/console.h"
#include "run/settings.h"
#include "test_support.h"

namespace {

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

// Two variants at one POS are kept apart, and every record (change-log lines
// too) comes out in input order, also after a smaller POS; a line without
// the FORMAT column is counted, not written.
TEST(RewriteStep, RecordsKeepTheirInputOrder) {
    test_support::ScratchDir dir;
    const std::string header =
        "##fileformat=VCFv4.2\n#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tS1\tS2\n";
    const std::string input = dir.write(
        "in.vcf", header +
                      "chr1\t1234\t.\tA\tC\t50\tPASS\t.\tGT:AD:DP:GQ:PL\t0/1:3,17:20:99:300,0,200\t0/0:9,0:9:27:0,27,90\n"
                      "chr1\t1234\t.\tA\tG\t50\tPASS\t.\tGT:AD:DP:GQ:PL\t1/1:0,7:7:21:250,21,0\t0/1:1,19:20:99:300,0,200\n"
                      "chr1\t1300\t.\tA\tC\t50\tPASS\n"
                      "chr1\t1000\t.\tA\tT\t50\tPASS\t.\tGT:AD:DP:GQ:PL\t0/0:3,0:3:9:0,9,90\t1/1:0,30:30:90:900,90,0\n");
    for (size_t block_size : {size_t{1}, engine::kBlockSize}) {
        SCOPED_TRACE(block_size);
        Console console;
        console.set_quiet(true);
        Settings settings;
        OutputSet outputs({dir.path("out.vcf"), dir.path("out.vcf.log")}, 1, console);
        ASSERT_TRUE(outputs.create());
        const std::unique_ptr<CheckingStep> step = make_checkad_step(settings, outputs.file(1));
        engine::Options options;
        options.block_size = block_size;
        options.threads = 3;
        LineReader reader(input, 1);
        const engine::Outcome outcome = run_steps({step.get()}, &outputs.file(0), settings.provenance, reader, options, console);
        ASSERT_TRUE(outputs.commit());
        EXPECT_EQ(outcome.variants, 4);
        EXPECT_EQ(test_support::read_file(dir.path("out.vcf")),
                  header +
                      "chr1\t1234\t.\tA\tC\t50\tPASS\t.\tGT:AD:DP:GQ:PL\t./1:3,17:20:99:300,0,200\t0/0:9,0:9:27:0,27,90\n"
                      "chr1\t1234\t.\tA\tG\t50\tPASS\t.\tGT:AD:DP:GQ:PL\t1/.:0,7:7:21:250,21,0\t./1:1,19:20:99:300,0,200\n"
                      "chr1\t1000\t.\tA\tT\t50\tPASS\t.\tGT:AD:DP:GQ:PL\t0/.:3,0:3:9:0,9,90\t1/1:0,30:30:90:900,90,0\n");
        EXPECT_EQ(test_support::read_file(dir.path("out.vcf.log")),
                  "1234\tS1\t0/1:3,17:20:99:300,0,200\t./1\n"
                  "1234\tS1\t1/1:0,7:7:21:250,21,0\t1/.\n"
                  "1234\tS2\t0/1:1,19:20:99:300,0,200\t./1\n"
                  "1000\tS1\t0/0:3,0:3:9:0,9,90\t0/.\n");
        step->print_summary(console, 2);
        report_step(*step, console);
        EXPECT_EQ(console.warnings(), std::vector<std::string>{"1 data line skipped: too few columns"});
        EXPECT_EQ(console.status(), 0);
    }
}

}  // namespace
