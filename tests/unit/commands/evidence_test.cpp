// The evidence judgement of one variant (whole annotated lines, the file it
// goes to, its counters), and the pieces of the run around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commands/evidence.h"
#include "test_support.h"

namespace {

// A data line: CHROM POS ID REF ALT QUAL FILTER INFO FORMAT samples...
std::string data_line(const std::string& alt, const std::string& format, const std::vector<std::string>& samples,
                      const std::string& filter = "LowQual", const std::string& info = "DP=63") {
    std::string line = "chr1\t100\trs1\tA\t" + alt + "\t50\t" + filter + "\t" + info + "\t" + format;
    for (const std::string& sample : samples) line += "\t" + sample;
    return line;
}

// Judges `line` (a string: a NUL follows its text, as in the engine's copy)
// at POS 100 under a header with `samples` sample columns.
void judge(const std::string& line, int samples, const EvidenceRules& rules, EvidenceVerdict& verdict) {
    EvidenceHeader header;
    header.filter_index = 6;
    header.info_index = 7;
    header.format_index = 8;
    header.number_of_samples = samples;
    judge_variant(line, 100, header, rules, verdict);
}

std::string counts_text(const EvidenceCounts& c) {
    return "rejected " + std::to_string(c.rejected) + " missing " + std::to_string(c.missing) + " mono " +
           std::to_string(c.monomorphic) + " singleton " + std::to_string(c.singleton) + " pass " +
           std::to_string(c.pass) + " warn " + std::to_string(c.warn);
}

const std::vector<std::string> kWorkedExample = {"0/0:20,0,0:20", "0/1:9,6,0:15", "0/1:12,3,0:15", "1/1:0,8,0:8",
                                                 "./.:.:."};
const std::string kWorkedInfo =
    "SINGLETON=0,0,0;EVIDENCE=3,1,0;HOMOZYGOUS=1,1,0;FREQ=0.400000,0.400000,0.000000;MISS=0.200000";

// With reference=, REF lists for REF and each ALT allele whether it is known
// at the POS (here A and G are, T is not).
TEST(Evidence, WorkedExampleWholeLine) {
    KnownVariants known;
    known[100] = {"A", "G"};
    struct Case {
        bool with_reference;
        bool keep;
        std::string info;
    };
    const Case cases[] = {
        {false, false, kWorkedInfo},
        {true, false, kWorkedInfo + ";REF=1,1,0"},
        {true, true, kWorkedInfo + ";REF=1,1,0;DP=63"},
        {false, true, kWorkedInfo + ";DP=63"},
    };
    const std::string line = data_line("G,T", "GT:AD:DP", kWorkedExample);
    for (const Case& c : cases) {
        EvidenceRules rules;
        rules.keep_info = c.keep;
        if (c.with_reference) rules.known = &known;
        EvidenceVerdict verdict;
        judge(line, 5, rules, verdict);
        EXPECT_EQ(verdict.file, EvidenceFile::Main);
        EXPECT_EQ(verdict.line, data_line("G,T", "GT:AD:DP", kWorkedExample, "WARN", c.info)) << c.info;
        EXPECT_EQ(counts_text(verdict.counts), "rejected 0 missing 0 mono 0 singleton 0 pass 0 warn 1");
    }
}

// Each case: ALT, samples, settings, and the whole verdict.
struct EdgeCase {
    const char* name;
    std::string alt;
    std::vector<std::string> samples;
    int min_coverage;
    EvidenceFile file;
    std::string filter;  // for the main file
    std::string info;
    std::string counts;
};

TEST(Evidence, EdgeCasesWholeLine) {
    const EdgeCase cases[] = {
        {"all missing", "G", {"./.:.:.", "./.:.:.", "./.:.:."}, 12, EvidenceFile::Main, "MISS",
         "SINGLETON=0,0;EVIDENCE=0,0;HOMOZYGOUS=0,0;FREQ=0.000000,0.000000;MISS=1.000000",
         "rejected 0 missing 1 mono 0 singleton 0 pass 0 warn 0"},
        {"monomorphic for REF", "G", {"0/0:15,0:15", "0/0:15,0:15", "0/0:15,0:15"}, 12, EvidenceFile::Monomorphic, "",
         "", "rejected 0 missing 0 mono 1 singleton 0 pass 0 warn 0"},
        {"monomorphic for ALT with evidence", "G", {"1/1:0,15:15", "1/1:0,15:15", "1/1:0,15:15"}, 12,
         EvidenceFile::Main, "PASS", "SINGLETON=0,0;EVIDENCE=0,3;HOMOZYGOUS=0,3;FREQ=0.000000,1.000000;MISS=0.000000",
         "rejected 0 missing 0 mono 0 singleton 0 pass 1 warn 0"},
        {"monomorphic for ALT without evidence", "G", {"1/1:0,8:8", "1/1:0,8:8", "1/1:0,8:8"}, 12, EvidenceFile::Main,
         "PASS", "SINGLETON=0,0;EVIDENCE=0,0;HOMOZYGOUS=0,3;FREQ=0.000000,1.000000;MISS=0.000000",
         "rejected 0 missing 0 mono 0 singleton 0 pass 1 warn 0"},
        // DP equal to mincov and 3 of 10 reads with minprop 0.3 count; 1 missing
        // allele of 10 equals maxmiss 0.1 and does not set the flag.
        {"inclusive thresholds", "G", {"0/1:7,3:10", "0/0:10,0:10", "0/0:10,0:10", "0/0:10,0:10", "./1:0,9:9"}, 10,
         EvidenceFile::Main, "PASS",
         "SINGLETON=0,0;EVIDENCE=4,1;HOMOZYGOUS=3,0;FREQ=0.700000,0.200000;MISS=0.100000",
         "rejected 0 missing 0 mono 0 singleton 0 pass 1 warn 0"},
        // AD "0" is missing; AD 0,0 is a call without evidence.
        {"AD 0 against AD 0,0", "G", {"0/1:0:20", "0/1:0,0:20", "1/1:0,0:20"}, 12, EvidenceFile::Main, "MISS",
         "SINGLETON=1,0;EVIDENCE=0,0;HOMOZYGOUS=0,1;FREQ=0.166667,0.500000;MISS=0.333333",
         "rejected 0 missing 1 mono 0 singleton 1 pass 0 warn 0"},
        {"phased calls read like unphased", "G", {"0|1:10,10:20", "1|1:0,20:20"}, 12, EvidenceFile::Main, "PASS",
         "SINGLETON=1,0;EVIDENCE=1,2;HOMOZYGOUS=0,1;FREQ=0.250000,0.750000;MISS=0.000000",
         "rejected 0 missing 0 mono 0 singleton 1 pass 1 warn 0"},
        // REF and the second ALT are each seen once; 15 of 16 reads and 10 + 8
        // of 20 give no evidence.
        {"singletons and unbalanced calls", "G,T", {"./0:5,0,0:5", "1/1:0,15,0:16", "1/2:0,10,8:20"}, 12,
         EvidenceFile::Main, "MISS",
         "SINGLETON=1,0,1;EVIDENCE=0,0,0;HOMOZYGOUS=0,1,0;FREQ=0.166667,0.500000,0.166667;MISS=0.166667",
         "rejected 0 missing 1 mono 0 singleton 2 pass 0 warn 0"},
        // A haploid, a triploid and a lone "." are not judged at all; a called
        // GT without AD or DP counts two missing alleles.
        // The last sample alone is judged: WARN by evidence, then PASS as
        // monomorphic for ALT; the summary counts the PASS it is written with.
        {"calls that are not judged", "G", {"1:0,9:9", "0/1/1:5,5:10", ".:5,5:10", "0/1", "0/1:5,5", "1/1:0,12:12"},
         12, EvidenceFile::Main, "PASS",
         "SINGLETON=0,0;EVIDENCE=0,1;HOMOZYGOUS=0,1;FREQ=0.000000,0.166667;MISS=0.333333",
         "rejected 0 missing 0 mono 0 singleton 0 pass 1 warn 0"},
        // An allele beyond the ALT list is counted under its own text only.
        {"allele above the ALT count", "G", {"0/3:10,0,0,10:20", "0/1:10,10:20"}, 12, EvidenceFile::Main, "PASS",
         "SINGLETON=0,1;EVIDENCE=2,1;HOMOZYGOUS=0,0;FREQ=0.500000,0.250000;MISS=0.000000",
         "rejected 0 missing 0 mono 0 singleton 1 pass 1 warn 0"},
    };
    for (const EdgeCase& c : cases) {
        EvidenceRules rules;
        rules.min_cov = c.min_coverage;
        const std::string line = data_line(c.alt, "GT:AD:DP", c.samples);
        EvidenceVerdict verdict;
        judge(line, static_cast<int>(c.samples.size()), rules, verdict);
        EXPECT_EQ(verdict.file, c.file) << c.name;
        std::string expected = c.file == EvidenceFile::Main ? data_line(c.alt, "GT:AD:DP", c.samples, c.filter, c.info)
                                                            : line;
        EXPECT_EQ(verdict.line, expected) << c.name;
        EXPECT_EQ(counts_text(verdict.counts), c.counts) << c.name;
    }
}

// The counts behind the warnings: single-allele calls that reach no tally
// (a "." without AD or DP is two missing alleles, as before), and
// heterozygous calls of enough depth whose two AD values miss part of it.
TEST(Evidence, CallsTheRulesDoNotUseAreCounted) {
    const struct {
        const char* name;
        std::vector<std::string> samples;
        bool depth_from_ad;
        bool count_haploid;
        int single_allele;
        int depth_mismatch;
    } cases[] = {
        {"single alleles", {"1:0,9:9", ".:5,5:10", ".:.:.", "0/1/1:5,5:10", "0/0:9,0:9"}, false, false, 2, 0},
        {"single alleles counted", {"1:0,9:9", ".:5,5:10", ".:.:."}, false, true, 0, 0},
        // DP 10 is below mincov: no evidence whatever AD says.
        {"AD short of DP", {"0/1:5,5:20", "0/1:3,3:10", "0/1:6,6:12", "1/1:0,9:20"}, false, false, 0, 1},
        {"AD short of DP, depth from AD", {"0/1:5,5:20", "0/1:3,3:10", "0/1:6,6:12"}, true, false, 0, 0},
        {"reads on a third allele, depth from AD", {"0/1:6,6,2:.", "0/1:6,6,0:."}, true, false, 0, 1},
    };
    for (const auto& c : cases) {
        EvidenceRules rules;
        rules.depth_from_ad = c.depth_from_ad;
        rules.count_haploid = c.count_haploid;
        EvidenceVerdict verdict;
        judge(data_line("G,T", "GT:AD:DP", c.samples), static_cast<int>(c.samples.size()), rules, verdict);
        EXPECT_EQ(verdict.counts.single_allele, c.single_allele) << c.name;
        EXPECT_EQ(verdict.counts.depth_mismatch, c.depth_mismatch) << c.name;
    }
}

// depth=ad reads no DP: a sample whose DP is "." is judged, a FORMAT
// without DP is not rejected, and an AD value that is no number leaves the
// depth unknown (two missing alleles, as an unreadable DP does).
TEST(Evidence, DepthFromAdNeedsNoDp) {
    EvidenceRules rules;
    rules.depth_from_ad = true;
    const struct {
        const char* format;
        const char* sample;
        const char* info;
    } cases[] = {
        {"GT:AD:DP", "0/1:6,6:.", "SINGLETON=1,1;EVIDENCE=1,1;HOMOZYGOUS=0,0;FREQ=0.500000,0.500000;MISS=0.000000"},
        {"GT:AD", "1/1:0,12", "SINGLETON=0,0;EVIDENCE=0,1;HOMOZYGOUS=0,1;FREQ=0.000000,1.000000;MISS=0.000000"},
        {"GT:AD", "0/1:6,x", "SINGLETON=0,0;EVIDENCE=0,0;HOMOZYGOUS=0,0;FREQ=0.000000,0.000000;MISS=1.000000"},
    };
    for (const auto& c : cases) {
        EvidenceVerdict verdict;
        judge(data_line("G", c.format, {c.sample}), 1, rules, verdict);
        ASSERT_EQ(verdict.file, EvidenceFile::Main) << c.sample;
        const std::string info(verdict.line.substr(verdict.line.find("SINGLETON")));
        EXPECT_EQ(info.substr(0, info.find('\t')), c.info) << c.sample;
    }
}

TEST(Evidence, FormatWithoutAllThreeKeysIsRejectedAsRead) {
    for (const char* format : {"GT:DP", "GT:AD", "AD:DP", "gt:AD:DP"}) {
        const std::string line = data_line("G", format, {"0/1:10,10:20"});
        EvidenceVerdict verdict;
        judge(line, 1, EvidenceRules(), verdict);
        EXPECT_EQ(verdict.file, EvidenceFile::Rejected) << format;
        EXPECT_EQ(verdict.line, line);
        EXPECT_EQ(counts_text(verdict.counts), "rejected 1 missing 0 mono 0 singleton 0 pass 0 warn 0");
    }
}

TEST(Evidence, KeysFoundAnywhereLastOccurrenceCounting) {
    // DP is the fourth subfield, not the (stale) second one.
    const std::vector<std::string> samples = {"20:0/1:10,10:99", "20:1/1:0,20:20"};
    EvidenceVerdict verdict;
    judge(data_line("G", "DP:GT:AD:DP", samples), 2, EvidenceRules(), verdict);
    EXPECT_EQ(verdict.line,
              data_line("G", "DP:GT:AD:DP", samples, "PASS",
                        "SINGLETON=1,0;EVIDENCE=0,1;HOMOZYGOUS=0,1;FREQ=0.250000,0.750000;MISS=0.000000"));
}

// Numbers the rules read that are none: the sample counts two missing
// alleles and gives nothing else. Values the rules do not read stay harmless.
TEST(Evidence, UnreadableNumbersCountTheSampleAsMissing) {
    const struct {
        const char* sample;
        const char* info;
    } cases[] = {
        {"0/1:10,10:NA", "SINGLETON=0,0;EVIDENCE=0,0;HOMOZYGOUS=0,0;FREQ=0.000000,0.000000;MISS=1.000000"},
        {"0/1:x,10:20", "SINGLETON=0,0;EVIDENCE=0,0;HOMOZYGOUS=0,0;FREQ=0.000000,0.000000;MISS=1.000000"},
        {"1/1:0,NA:20", "SINGLETON=0,0;EVIDENCE=0,0;HOMOZYGOUS=0,0;FREQ=0.000000,0.000000;MISS=1.000000"},
        {"A/A:10,10:20", "SINGLETON=0,0;EVIDENCE=0,0;HOMOZYGOUS=0,0;FREQ=0.000000,0.000000;MISS=1.000000"},
        {"0/A:10,10:20", "SINGLETON=0,0;EVIDENCE=0,0;HOMOZYGOUS=0,0;FREQ=0.000000,0.000000;MISS=1.000000"},
        {"/1:10,10:20", "SINGLETON=0,0;EVIDENCE=0,0;HOMOZYGOUS=0,0;FREQ=0.000000,0.000000;MISS=1.000000"},
        {"-1/1:10,10:20", "SINGLETON=0,0;EVIDENCE=0,0;HOMOZYGOUS=0,0;FREQ=0.000000,0.000000;MISS=1.000000"},
        // Not read: DP beside a missing allele, DP when an AD value is absent,
        // the AD value of an allele that is not called.
        {"./1:0,9:NA", "SINGLETON=0,1;EVIDENCE=0,0;HOMOZYGOUS=0,0;FREQ=0.000000,0.500000;MISS=0.500000"},
        {"0/1:5,.:NA", "SINGLETON=1,1;EVIDENCE=0,0;HOMOZYGOUS=0,0;FREQ=0.500000,0.500000;MISS=0.000000"},
        {"1/1:NA,20:20", "SINGLETON=0,0;EVIDENCE=0,1;HOMOZYGOUS=0,1;FREQ=0.000000,1.000000;MISS=0.000000"},
    };
    for (const auto& c : cases) {
        EvidenceVerdict verdict;
        judge(data_line("G", "GT:AD:DP", {c.sample}), 1, EvidenceRules(), verdict);
        const std::string info(verdict.line.substr(verdict.line.find("SINGLETON")));
        EXPECT_EQ(info.substr(0, info.find('\t')), c.info) << c.sample;
    }
}

TEST(Evidence, NoSampleColumnsShowZeroShares) {
    EvidenceVerdict verdict;
    judge(data_line("G,T", "GT:AD:DP", {}), 0, EvidenceRules(), verdict);
    EXPECT_EQ(verdict.line,
              data_line("G,T", "GT:AD:DP", {}, ".",
                        "SINGLETON=0,0,0;EVIDENCE=0,0,0;HOMOZYGOUS=0,0,0;FREQ=0.000000,0.000000,0.000000;"
                        "MISS=0.000000"));
    EXPECT_EQ(counts_text(verdict.counts), "rejected 0 missing 0 mono 0 singleton 0 pass 0 warn 0");
}

// The worked example with six alleles of one length (REF and five ALT
// alleles, three of them never called): a repeat, written STR (counted under
// no FILTER value of the summary); monomorphic for REF it still goes to its
// own file.
TEST(Evidence, RepeatFlagMarksStrAndKeepsTheMonomorphicFile) {
    const std::string line = data_line("G,T,C,N,*", "GT:AD:DP", kWorkedExample);
    EvidenceVerdict verdict;
    judge(line, 5, EvidenceRules(), verdict);
    EXPECT_EQ(verdict.line, data_line("G,T,C,N,*", "GT:AD:DP", kWorkedExample, "STR",
                                      "SINGLETON=0,0,0,0,0,0;EVIDENCE=3,1,0,0,0,0;HOMOZYGOUS=1,1,0,0,0,0;"
                                      "FREQ=0.400000,0.400000,0.000000,0.000000,0.000000,0.000000;MISS=0.200000"));
    EXPECT_EQ(counts_text(verdict.counts), "rejected 0 missing 0 mono 0 singleton 0 pass 0 warn 0");

    const std::string mono = data_line("G,T,C,N,*", "GT:AD:DP", {"0/0:15,0:15"});
    judge(mono, 1, EvidenceRules(), verdict);
    EXPECT_EQ(verdict.file, EvidenceFile::Monomorphic);
    EXPECT_EQ(verdict.line, mono);
}

// An empty input INFO (".") is no key to keep: ";." would not be a VCF INFO.
TEST(Evidence, KeptInfoOfDotAddsNothing) {
    EvidenceRules rules;
    rules.keep_info = true;
    const std::vector<std::string> samples = {"0/1:10,10:20"};
    EvidenceVerdict verdict;
    judge(data_line("G", "GT:AD:DP", samples, "PASS", "."), 1, rules, verdict);
    EXPECT_EQ(verdict.line,
              data_line("G", "GT:AD:DP", samples, "PASS",
                        "SINGLETON=1,1;EVIDENCE=1,1;HOMOZYGOUS=0,0;FREQ=0.500000,0.500000;MISS=0.000000"));
}

// A column beyond the header's sample names is no sample: it is written as
// read and not tallied (the shares would pass 1).
TEST(Evidence, ColumnsBeyondTheHeaderAreNoSamples) {
    const std::vector<std::string> samples = {"0/1:10,10:20", "1/1:0,20:20"};
    EvidenceVerdict verdict;
    judge(data_line("G", "GT:AD:DP", samples), 1, EvidenceRules(), verdict);
    EXPECT_EQ(verdict.line, data_line("G", "GT:AD:DP", samples, "PASS",
                                      "SINGLETON=1,1;EVIDENCE=1,1;HOMOZYGOUS=0,0;FREQ=0.500000,0.500000;MISS=0.000000"));
}

TEST(CheckIsStr, ArithmeticProgressionOfLengths) {
    const struct {
        std::vector<int> lengths;
        bool expected;
    } cases[] = {
        {{2, 4, 6, 8, 10, 12}, true},  {{12, 2, 8, 4, 10, 6}, true}, {{3, 3, 3, 3, 3, 3}, true},
        {{1, 2, 3, 5, 6, 7}, false},   {{2, 4, 6, 8, 10, 13}, false}, {{7}, true},
        {{5, 1}, true},
    };
    for (const auto& c : cases) {
        std::vector<int> lengths = c.lengths;
        EXPECT_EQ(check_is_str(lengths.data(), static_cast<int>(lengths.size())), c.expected);
        EXPECT_TRUE(std::is_sorted(lengths.begin(), lengths.end()));
    }
}

TEST(EvidenceRun, RepeatFlagNeedsSixAllelesInProgression) {
    EXPECT_EQ(str_flag("AC", "ACAC,ACACAC,ACACACAC,ACACACACAC,ACACACACACAC"), 1);  // 2,4,6,8,10,12
    EXPECT_EQ(str_flag("AC", "ACAC,ACACAC,ACACACAC,ACACACACAC,ACACACACACACA"), 0);
    EXPECT_EQ(str_flag("AC", "ACAC,ACACAC,ACACACAC,ACACACACAC"), 0);  // five alleles: no test
    EXPECT_EQ(str_flag("A", "C,G,T,N,*"), 1);                         // six equal lengths
}

TEST(EvidenceRun, CompatibilityWithKnownAlleles) {
    KnownVariants table;
    table[100] = {"A", "G,C"};
    std::string text;
    compatibility_text(table, 100, "A", "G,T", text);
    EXPECT_EQ(text, ",1,1,0");
    compatibility_text(table, 100, "C", "a,A", text);
    EXPECT_EQ(text, ",1,0,1");
    compatibility_text(table, 101, "A", "G", text);
    EXPECT_EQ(text, "");
}

// Beside a VCF, compressed like it; any other name keeps its whole self.
TEST(EvidenceRun, SideFileNames) {
    const struct {
        const char* main;
        const char* rejected;
    } cases[] = {
        {"calls.evid.vcf", "calls.evid.rejected.vcf"},
        {"ev.vcf.gz", "ev.rejected.vcf.gz"},
        {"ev.vcf.bgz", "ev.rejected.vcf.bgz"},
        {"res.txt", "res.txt.rejected.vcf"},
        {"cleaned", "cleaned.rejected.vcf"},
        {"ab", "ab.rejected.vcf"},
        {".vcf", ".rejected.vcf"},
        {"dir.vcf/out", "dir.vcf/out.rejected.vcf"},
    };
    for (const auto& c : cases) EXPECT_EQ(evidence_side_file(c.main, "rejected"), c.rejected) << c.main;
    EXPECT_EQ(evidence_side_file("res.vcf", "monomorphic"), "res.monomorphic.vcf");
}

// A verdict is reused from variant to variant: a short line sets only its
// flag, and the next judgement clears it.
TEST(Evidence, LineWithoutTheColumnsItNeedsIsTooShort) {
    const std::string line = data_line("G", "GT:AD:DP", {"0/0:15,0:15"});
    EvidenceVerdict verdict;
    judge(line, 1, EvidenceRules(), verdict);
    ASSERT_EQ(verdict.file, EvidenceFile::Monomorphic);
    for (const std::string& short_line : {std::string("chr1\t100\trs1\tA\tG\t50\tPASS\tDP=1"),
                                          std::string("chr1\t100\trs1\tA")}) {
        judge(short_line, 1, EvidenceRules(), verdict);
        EXPECT_TRUE(verdict.too_few_columns) << short_line;
        EXPECT_EQ(counts_text(verdict.counts), "rejected 0 missing 0 mono 0 singleton 0 pass 0 warn 0");
    }
    judge(data_line("G", "GT:AD:DP", {"0/1:10,10:20"}), 1, EvidenceRules(), verdict);
    EXPECT_FALSE(verdict.too_few_columns);
    EXPECT_EQ(verdict.file, EvidenceFile::Main);
}

TEST(EvidenceRun, KnownVariantsByPositionTheLastLineWinning) {
    test_support::ScratchDir dir;
    const std::string path = dir.write("known.vcf",
                                       "##fileformat=VCFv4.2\n"
                                       "#CHROM\tPOS\tID\tREF\tALT\n"
                                       "chr1\t100\t.\tA\tG\n"
                                       "chr2\t100\t.\tAT\tA,ATT\n"
                                       "chr1\t7\t.\tC\n"
                                       "chr1\tx\t.\tC\tT\n"
                                       "\n"
                                       "chr1\t200\t.\tG\t.\n");
    KnownVariants table;
    int skipped = -1;
    std::string error;
    ASSERT_TRUE(load_known_variants(path, 1, table, skipped, error));
    EXPECT_EQ(skipped, 2);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[100].ref, "AT");
    EXPECT_EQ(table[100].alt, "A,ATT");
    EXPECT_EQ(table[200].alt, ".");

    // A window keeps its own positions only (the others are never looked up).
    KnownVariants windowed;
    ASSERT_TRUE(load_known_variants(path, 1, windowed, skipped, error, 150, 0));
    EXPECT_EQ(skipped, 2);
    ASSERT_EQ(windowed.size(), 1u);
    EXPECT_EQ(windowed.count(200), 1u);
    windowed.clear();
    ASSERT_TRUE(load_known_variants(path, 1, windowed, skipped, error, 0, 150));
    ASSERT_EQ(windowed.size(), 1u);
    EXPECT_EQ(windowed[100].ref, "AT");

    KnownVariants none;
    EXPECT_FALSE(load_known_variants(dir.path("absent.vcf"), 1, none, skipped, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
