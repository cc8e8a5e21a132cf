// The fasta command: haplotypes of small cases written whole, and the runs
// that end without output.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "io/output_set.h"
#include "run/console.h"
#include "run/settings.h"
#include "test_support.h"

namespace {

// 20 bases over two lines: ACGTACGTAC GTACGTACGT (position 1 is A).
const char* const kReference = ">chr1\nACGTACGTAC\nGTACGTACGT\n";
// Header with a FORMAT column and two samples, S1 and S2, so each expected file below holds the
// four haplotypes S1_h1, S1_h2, S2_h1 and S2_h2 in that order.
const char* const kHeader = "##fileformat=VCFv4.2\n#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tS1\tS2\n";

// Fixture whose one scratch directory outlives the loops of both tests, so each case rewrites the
// same in.vcf, ref.fa and out.fas paths.
class FastaTest : public ::testing::Test {
protected:
    // Settings of a quiet run over the VCF and reference texts given.
    Settings settings_for(const std::string& vcf, const std::string& reference, const char* chr, const char* start,
                          const char* end) {
        Settings settings;
        // The write call puts the text in the scratch directory, and the path it returns becomes
        // the input setting.
        settings.v_input = dir_.write("in.vcf", vcf);
        settings.v_reference = dir_.write("ref.fa", reference);
        settings.v_output = dir_.path("out.fas");
        // The output path is shared by every case, so a file left by an earlier case must go;
        // otherwise the check that a failed run writes nothing could see a stale out.fas.
        std::filesystem::remove(settings.v_output);
        settings.v_chr = chr;
        // Bounds are passed as text; the cases use "0" for an open bound, which the run fills from
        // the VCF's POS values.
        settings.vstart = start;
        settings.vend = end;
        // Quiet in the settings; run() also sets the console quiet, and the exact text checked in
        // the second test depends on that mode.
        settings.v_quiet = 1;
        return settings;
    }

    // Runs the command as the front end does, with a quiet console.
    static void run(const Settings& settings, test_support::CapturedConsole& captured) {
        captured.console.set_quiet(true);
        // The OutputSet is built from the files the command itself lists for v_output, so the test
        // writes exactly what the command asks for.
        OutputSet outputs(fasta_command.outputs(settings, settings.v_output), settings.v_threads, captured.console);
    // The outputs are created before work runs, because work writes through them.
    outputs.create();
        fasta_command.work(settings, captured.console, outputs);
    }

    // Scratch directory whose paths settings_for hands to Settings.
    test_support::ScratchDir dir_;
};

// One row: the inputs of a fasta run and the whole file it must write.
struct HaplotypeCase {
    // Passed to SCOPED_TRACE, so a failing expectation names its row.
    const char* name;
    std::string reference;
    std::string vcf;
    // Chromosome, start and end as the same text forms Settings takes.
    const char* chr;
    const char* start;
    const char* end;
    std::string expected;  // the whole .fas file
    // Expected warnings, compared in order against the console's collected list.
    std::vector<std::string> warnings;
};

TEST_F(FastaTest, HaplotypesFromSmallCases) {
    // kReference's 20 bases joined into one line, as each haplotype is written on a single line.
    const std::string ref = "ACGTACGTACGTACGTACGT";
    // Expected file when every haplotype keeps the reference over positions 1 to 20.
    const std::string two_refs = ">S1_h1\n" + ref + "\n>S1_h2\n" + ref + "\n>S2_h1\n" + ref + "\n>S2_h2\n" + ref + "\n";
    const std::string h = kHeader;
    // Warning text shared by the rows whose window holds no variant.
    const std::string no_variants =
        "No variants within this segment and all samples will present the same reference sequence.";
    // Example from the deletion row: CGT>C at 2 removes positions 3 and 4, giving
    // ACACGTACGTACGTACGT; the SNP at reference position 12 (T) now sits at output base 10 and
    // becomes A, giving ACACGTACGAACGTACGT. In the two-record row, r1 holds 5 bases, so POS 7 is
    // the second C of r2, and window 4..8 reads TACAC.
    const HaplotypeCase cases[] = {
        {"SNP on h1 of S1, on h2 of S2", kReference,
         h + "chr1\t5\t.\tA\tG\t.\t.\t.\tGT\t1|0\t0|1\n", "", "1", "20",
         ">S1_h1\nACGTGCGTACGTACGTACGT\n>S1_h2\n" + ref + "\n>S2_h1\n" + ref + "\n>S2_h2\nACGTGCGTACGTACGTACGT\n", {}},
        {"deletion, then a SNP 10 positions later on the same haplotype", kReference,
         h + "chr1\t2\t.\tCGT\tC\t.\t.\t.\tGT\t1|0\t0|0\nchr1\t12\t.\tT\tA\t.\t.\t.\tGT\t1|0\t0|0\n", "", "1", "20",
         ">S1_h1\nACACGTACGAACGTACGT\n>S1_h2\n" + ref + "\n>S2_h1\n" + ref + "\n>S2_h2\n" + ref + "\n", {}},
        {"insertion moves later variants right", kReference,
         h + "chr1\t4\t.\tT\tTGG\t.\t.\t.\tGT\t0|1\t0|0\nchr1\t10\t.\tC\tT\t.\t.\t.\tGT\t0|1\t0|0\n", "", "1", "20",
         ">S1_h1\n" + ref + "\n>S1_h2\nACGTGGACGTATGTACGTACGT\n>S2_h1\n" + ref + "\n>S2_h2\n" + ref + "\n", {}},
        {"allele * leaves the reference; the second ALT applies", kReference,
         h + "chr1\t6\t.\tC\t*,G\t.\t.\t.\tGT\t1|2\t2|1\n", "", "1", "20",
         ">S1_h1\n" + ref + "\n>S1_h2\nACGTAGGTACGTACGTACGT\n>S2_h1\nACGTAGGTACGTACGTACGT\n>S2_h2\n" + ref + "\n", {}},
        {"unphased, haploid and missing genotypes leave both haplotypes", kReference,
         h + "chr1\t5\t.\tA\tG\t.\t.\t.\tGT\t0/1\t1\nchr1\t7\t.\tG\tT\t.\t.\t.\tGT\t./.\t.\n", "", "1", "20",
         two_refs, {"1 unphased genotype left the reference bases"}},
        {"codes naming no allele (., beyond ALT, 01, ALT .) leave the reference", kReference,
         h + "chr1\t5\t.\tA\tG\t.\t.\t.\tGT:DP\t.|1:3\t2|01\nchr1\t7\t.\tG\t.\t.\t.\t.\tGT\t1|1\t1|1\n", "", "1",
         "20", ">S1_h1\n" + ref + "\n>S1_h2\nACGTGCGTACGTACGTACGT\n>S2_h1\n" + ref + "\n>S2_h2\n" + ref + "\n", {}},
        {"lower-case reference stays; alleles as written", ">chr1\nacgtacgtac\ngtacgtacgt\n",
         h + "chr1\t3\t.\tg\tcA\t.\t.\t.\tGT\t1|0\t0|0\n", "", "1", "10",
         ">S1_h1\naccAtacgtac\n>S1_h2\nacgtacgtac\n>S2_h1\nacgtacgtac\n>S2_h2\nacgtacgtac\n", {}},
        {"two-record reference: positions continue into the second", ">r1\nACGTA\n\n>r2\nCCCCC\n",
         h + "r2\t7\t.\tC\tA\t.\t.\t.\tGT\t1|1\t0|0\n", "", "4", "8",
         ">S1_h1\nTACAC\n>S1_h2\nTACAC\n>S2_h1\nTACCC\n>S2_h2\nTACCC\n", {}},
        {"only end=: the window starts at the file's first POS, any chromosome", kReference,
         h + "chr2\t3\t.\tG\tC\t.\t.\t.\tGT\t1|1\t1|1\nchr1\t5\t.\tA\tT\t.\t.\t.\tGT\t1|0\t0|0\n", "chr1", "0", "8",
         ">S1_h1\nGTTCGT\n>S1_h2\nGTACGT\n>S2_h1\nGTACGT\n>S2_h2\nGTACGT\n", {}},
        {"a line above end= does not stop the reading", kReference,
         h + "chr1\t15\t.\tG\tC\t.\t.\t.\tGT\t1|1\t1|1\nchr1\t5\t.\tA\tT\t.\t.\t.\tGT\t0|1\t0|0\n", "", "1", "10",
         ">S1_h1\nACGTACGTAC\n>S1_h2\nACGTTCGTAC\n>S2_h1\nACGTACGTAC\n>S2_h2\nACGTACGTAC\n", {}},
        {"no data line in the window", kReference, h + "chr1\t15\t.\tG\tC\t.\t.\t.\tGT\t1|1\t1|1\n", "", "2", "6",
         ">S1_h1\nCGTAC\n>S1_h2\nCGTAC\n>S2_h1\nCGTAC\n>S2_h2\nCGTAC\n", {no_variants}},
        {"spaces and tabs inside reference lines are no bases", ">chr1\nACGT ACGT\nAC\tGTACGTACGT\n",
         h + "chr1\t10\t.\tC\tT\t.\t.\t.\tGT\t1|0\t0|0\n", "", "1", "20",
         ">S1_h1\nACGTACGTATGTACGTACGT\n>S1_h2\nACGTACGTACGTACGTACGT\n>S2_h1\nACGTACGTACGTACGTACGT\n>S2_h2\n"
         "ACGTACGTACGTACGTACGT\n",
         {}},
        {"symbolic alleles and breakends keep the reference bases", kReference,
         h + "chr1\t3\t.\tG\t<DEL>\t.\t.\t.\tGT\t1|0\t0|0\nchr1\t6\t.\tC\tC]chr1:9]\t.\t.\t.\tGT\t0|1\t1|1\n"
             "chr1\t7\t.\tG\tG.\t.\t.\t.\tGT\t1|1\t0|0\nchr1\t9\t.\tA\t.A\t.\t.\t.\tGT\t0|0\t1|0\n", "",
         "1", "10", ">S1_h1\nACGTACGTAC\n>S1_h2\nACGTACGTAC\n>S2_h1\nACGTACGTAC\n>S2_h2\nACGTACGTAC\n", {}},
        {"two lines at one POS: each haplotype takes the first it carries", kReference,
         h + "chr1\t5\t.\tA\tG\t.\t.\t.\tGT\t1|0\t1|0\nchr1\t5\t.\tA\tT\t.\t.\t.\tGT\t0|1\t1|0\n", "", "1", "10",
         ">S1_h1\nACGTGCGTAC\n>S1_h2\nACGTTCGTAC\n>S2_h1\nACGTGCGTAC\n>S2_h2\nACGTACGTAC\n",
         {"1 variant that starts inside or before an earlier one was not applied"}},
        {"no bounds: the window runs from the first POS to the largest; a line before it is not applied",
         kReference,
         h + "chr1\t6\t.\tC\tA\t.\t.\t.\tGT\t1|0\t0|0\nchr1\t9\t.\tA\tT\t.\t.\t.\tGT\t1|0\t0|0\n"
             "chr1\t3\t.\tG\tC\t.\t.\t.\tGT\t1|0\t0|0\n",
         "", "0", "0", ">S1_h1\nAGTT\n>S1_h2\nCGTA\n>S2_h1\nCGTA\n>S2_h2\nCGTA\n",
         {"1 variant outside its sequence was not applied"}},
        {"Windows line ends in the reference and the VCF", ">chr1\r\nACGTACGTAC\r\nGTACGTACGT\r\n",
         "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tS1\tS2\r\nchr1\t9\t.\tA\tG\t.\t.\t.\tGT\t0|0\t0|1\r\n"
         "chr1\t11\t.\tG\tC\t.\t.\t.\tGT\t1|0\t0|0\r\n",
         "", "8", "12", ">S1_h1\nTACCT\n>S1_h2\nTACGT\n>S2_h1\nTACGT\n>S2_h2\nTGCGT\n", {}},
        {"a malformed line is skipped and counted", kReference,
         h + "chr1\tx5\t.\tA\tG\t.\t.\t.\tGT\t1|1\t1|1\nchr1\t5\t.\n", "", "1", "6",
         ">S1_h1\nACGTAC\n>S1_h2\nACGTAC\n>S2_h1\nACGTAC\n>S2_h2\nACGTAC\n",
         {"1 data line skipped: too few columns", "1 data line skipped: POS missing or not a number", no_variants}},
    };
    for (const HaplotypeCase& c : cases) {
        // Names the row in any failure reported from this iteration.
        SCOPED_TRACE(c.name);
        const Settings settings = settings_for(c.vcf, c.reference, c.chr, c.start, c.end);
        // A fresh console per row, so warnings and status do not carry over from earlier rows.
        test_support::CapturedConsole captured;
        run(settings, captured);
        EXPECT_EQ(test_support::read_file(settings.v_output), c.expected);
        EXPECT_EQ(captured.console.warnings(), c.warnings);
        // Status stays 0 even for rows that warn or skip lines.
        EXPECT_EQ(captured.console.status(), 0);
    }
}

TEST_F(FastaTest, UnusableWindowOrNoFormatColumnWritesNothing) {
    // Expected text for each row whose window cannot be cut from the 20-base reference or bounded
    // from the data lines.
    const std::string no_reference = "Warnings: It was not possible to retrieve a proper reference sequence";
    const struct {
        const char* name;
        std::string vcf;
        const char* start;
        const char* end;
        // Full warning line, including its "Warnings: " prefix.
        std::string shown;  // the warning line as the 80 columns show it
    } cases[] = {
        {"reference ends one position before end=", std::string(kHeader), "15", "21", no_reference},
        {"start past the reference", std::string(kHeader), "21", "21", no_reference},
        {"end below start", std::string(kHeader), "9", "8", no_reference},
        {"no data line to take an open bound from", std::string(kHeader), "0", "5", no_reference},
        {"no FORMAT column", "#CHROM\tPOS\tID\tREF\tALT\tS1\nchr1\t5\t.\tA\tG\t1|1\n", "1", "20",
         "Warnings: It was not possible to detect the FORMAT field. Please check the VCF file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The chromosome is left empty and the reference is always kReference, so only the VCF and
        // the bounds vary here.
        const Settings settings = settings_for(c.vcf, kReference, "", c.start, c.end);
        test_support::CapturedConsole captured;
        run(settings, captured);
        // Quiet: the opening empty line, then the warning printed at once (and
        // whole, when longer than the console line).
        const std::string padding(c.shown.size() < 78 ? 78 - c.shown.size() : 0, ' ');
        // A carriage return and 80 spaces form the opening empty line, followed by the warning
        // line.
        EXPECT_EQ(captured.text(), "\r" + std::string(80, ' ') + "\n\r  " + c.shown + padding + "\n");
        // Printed at once rather than collected, so the warning list stays empty.
        EXPECT_TRUE(captured.console.warnings().empty());
        // A run that stops on the window or on a missing FORMAT column leaves no output file at
        // all.
        EXPECT_FALSE(std::filesystem::exists(settings.v_output));
        // Status 1 marks these runs as failed.
        EXPECT_EQ(captured.console.status(), 1);
    }
}

}  // namespace
