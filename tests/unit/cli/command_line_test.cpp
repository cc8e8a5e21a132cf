// The option words of the command line: where they match, which wins, how
// their values are read, and the notes they leave among the warnings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "commands/commands.h"
#include "run/console.h"

namespace {

// An option word at the word's start (past dashes) counts first, then one
// anywhere in it; the value is what follows the option word.
TEST(CommandLine, OptionWordAtTheStartFirstThenAnywhere) {
    Console console;
    EXPECT_EQ(read_command_line({"xinput=a.vcf"}, nullptr, console).v_input, "a.vcf");
    EXPECT_EQ(read_command_line({"--input=x.vcf"}, nullptr, console).v_input, "x.vcf");
    Settings settings = read_command_line({"reference=/refs/legend=1.fa"}, nullptr, console);
    EXPECT_EQ(settings.vend, "0");
    EXPECT_EQ(settings.v_reference, "/refs/legend=1.fa");
    settings = read_command_line({"input=a.vcf", "input=b.vcf", "foo=1", "--quite"}, nullptr, console);
    EXPECT_EQ(settings.v_input, "b.vcf");
    EXPECT_EQ(settings.v_quiet, 0);
    settings = read_command_line({"--quiet", "--info"}, nullptr, console);
    EXPECT_EQ(settings.v_quiet, 1);
    EXPECT_EQ(settings.keep_info, 1);
    EXPECT_TRUE(console.warnings().empty());
}

TEST(CommandLine, TagValues) {
    Console console;
    EXPECT_EQ(read_command_line({}, nullptr, console).tag, kDefaultTags);
    EXPECT_EQ(read_command_line({"tag="}, nullptr, console).tag, "PASS");
    EXPECT_EQ(read_command_line({"tag=,"}, nullptr, console).tag, ",");
}

// A strict integer that cannot be read takes the default, not an earlier
// word's value.
TEST(CommandLine, StrictFallbacks) {
    Console console;
    const struct { const char* word; int buffer_value; } cases[] = {
        {"buffer=abc", 500}, {"buffer=", 500}, {"buffer=99999999999", 500}, {"buffer=12abc", 12}, {"buffer=-3", -3},
    };
    for (const auto& c : cases) EXPECT_EQ(read_command_line({"buffer=77", c.word}, nullptr, console).buffer, c.buffer_value) << c.word;
    EXPECT_EQ(read_command_line({"threads=7", "threads=x"}, nullptr, console).v_threads, default_threads());
    EXPECT_EQ(read_command_line({"alpha=3", "alpha=x"}, nullptr, console).alpha, 8);
    Settings settings = read_command_line({"mincov=abc", "gl=0.95x"}, nullptr, console);
    EXPECT_EQ(settings.min_cov, 0);
    EXPECT_EQ(settings.v_gl, 0.95f);
}

// A value that is not wholly a number is read as before, with a note of what
// it was read as.
TEST(CommandLine, PartialNumbersAreNoted) {
    const struct {
        const char* word;
        const char* warning;  // empty: none
    } cases[] = {
        {"delta=0,25", "delta=0,25: read as 0"},
        {"gl=O.95", "gl=O.95: read as 0"},
        {"gl=0.95x", "gl=0.95x: read as 0.95"},
        {"mincov=ten", "mincov=ten: read as 0"},
        {"mincov=12abc", "mincov=12abc: read as 12"},
        {"buffer=", "buffer=: read as 500"},
        {"alpha=x", "alpha=x: read as 8"},
        {"start=1e6", "start=1e6: read as 1"},
        {"end=1,500,000", "end=1,500,000: read as 1"},
        {"start=abc", "start=abc: read as 0"},
        {"QD=2.5x", "QD=2.5x: read as 2.5"},
        {"minprop=1e-2", ""},
        {"maxmiss=.5", ""},
        {"start=-5", ""},
        {"buffer=+7", ""},
        {"QD=nan", "QD=nan: read as nan"},  // no value fails a test against nan: said, not silent
        {"FS=0x10", "FS=0x10: read as 16"},
        {"alpha=2147483648", "alpha=2147483648: read as 8"},
        {"end=9223372036854775808", "end=9223372036854775808: read as 0"},
    };
    for (const auto& c : cases) {
        Console console;
        read_command_line({c.word}, nullptr, console);
        const std::vector<std::string> expected = *c.warning ? std::vector<std::string>{c.warning}
                                                             : std::vector<std::string>{};
        EXPECT_EQ(console.warnings(), expected) << c.word;
    }
}

// With a command, a word that names no option it reads is ignored with a warning.
TEST(CommandLine, WordsACommandDoesNotReadAreIgnored) {
    Console console;
    const Settings settings =
        read_command_line({"ouptut=x.vcf", "mincov=5", "alpha=10", "--info", "region=chr2"}, &checkad_command, console);
    EXPECT_EQ(settings.min_cov, 12);
    EXPECT_EQ(settings.alpha, 10);
    EXPECT_EQ(settings.keep_info, 0);
    EXPECT_EQ(settings.v_chr, "chr2");
    EXPECT_EQ(console.warnings(), (std::vector<std::string>{"ouptut=x.vcf is not an option of checkad; ignored",
                                                            "mincov=5 is not an option of checkad; ignored",
                                                            "--info is not an option of checkad; ignored"}));
}

TEST(CommandLine, RegionSetsChromosomeAndBounds) {
    const struct {
        const char* word;
        const char* chr;
        const char* start;
        const char* end;
    } cases[] = {
        {"region=chr20:1500000-2000000", "chr20", "1500000", "2000000"},
        {"region=chr20:1,500,000-2,000,000", "chr20", "1500000", "2000000"},
        {"region=chr20", "chr20", "0", "0"},
        {"region=chr20:1500000-", "chr20", "1500000", "0"},
        {"region=chr20:1500000", "chr20", "1500000", "0"},
        {"region=chr20:-2000", "chr20", "0", "2000"},
        {"region=HLA-A*01:01:01:01", "HLA-A*01:01:01", "01", "0"},
        {"region=chrUn:abc", "chrUn:abc", "0", "0"},
    };
    for (const auto& c : cases) {
        Console console;
        const Settings settings = read_command_line({"start=5", c.word}, nullptr, console);
        EXPECT_EQ(settings.v_chr, c.chr) << c.word;
        EXPECT_EQ(settings.vstart, c.start) << c.word;
        EXPECT_EQ(settings.vend, c.end) << c.word;
    }
    // A position past 64 bits opens its side: said, as for start= and end=.
    const std::pair<std::string, std::string> past[] = {{"region=chr1:99999999999999999999-200", "chr1:0-200"},
                                                        {"region=chr1:100-99999999999999999999", "chr1:100-0"}};
    for (const auto& [word, read] : past) {
        Console console;
        read_command_line({word}, nullptr, console);
        EXPECT_EQ(console.warnings(), std::vector<std::string>{word + ": read as " + read});
    }
}

TEST(CommandLine, DeltaCeiling) {
    Console console;
    EXPECT_EQ(read_command_line({"delta=0.4"}, nullptr, console).delta, 0.4f);
    EXPECT_TRUE(console.warnings().empty());
    EXPECT_EQ(read_command_line({"delta=0.41"}, nullptr, console).delta, 0.4f);
    ASSERT_EQ(console.warnings().size(), 1u);
    EXPECT_EQ(console.warnings()[0], "Delta was reduced to the maximum allowed: 0.40");
    read_command_line({"delta=0.9", "delta=0.9"}, nullptr, console);
    EXPECT_EQ(console.warnings().size(), 3u);
}

TEST(CommandLine, UnreadableThresholdKeepsItsValueWithAWarning) {
    Console console;
    Settings settings = read_command_line({"QD=5", "QD=abc", "FS=1e99"}, nullptr, console);
    EXPECT_EQ(settings.v_qd, 5.0f);
    EXPECT_EQ(settings.v_fs, 60.0f);
    ASSERT_EQ(console.warnings().size(), 2u);
    EXPECT_EQ(console.warnings()[0], "The value of QD could not be read (abc); QD stays 5.000000");
    EXPECT_EQ(console.warnings()[1], "The value of FS could not be read (1e99); FS stays 60.000000");
    EXPECT_EQ(console.status(), 0);
}

// The conversions' table bound from the environment: whole megabytes, or
// the default with a warning ("4G" once read as 4 megabytes).
TEST(CommandLine, TableMemoryFromTheEnvironment) {
    const uint64_t fallback = default_table_memory();
    const struct {
        const char* text;
        uint64_t bytes;
        bool warned;
    } cases[] = {
        {"100", uint64_t{100} << 20, false}, {"0", 0, false},       {"", fallback, false},
        {"4G", fallback, true},             {"1.5", fallback, true}, {"-1", fallback, true},
        {"3000000000", uint64_t{3000000000} << 20, false}, {"99999999999999999999", fallback, true},
        {"abc", fallback, true},
        {"8796093022208", uint64_t{8796093022208} << 20, false}, {"8796093022209", fallback, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        setenv("ALLEQ_TABLE_MEMORY", c.text, 1);
        Console console;
        const Settings settings = read_command_line({}, nullptr, console);
        EXPECT_EQ(settings.table_memory, c.bytes);
        EXPECT_EQ(settings.table_memory_warning,
                  c.warned ? std::string("ALLEQ_TABLE_MEMORY=") + c.text +
                                 " is not a whole number of megabytes up to 8796093022208 (2^43); the default is used"
                           : "");
    }
    unsetenv("ALLEQ_TABLE_MEMORY");
}

// The provenance lines: a byte that would break the header line (a control
// character, DEL) is a space; a time zone name too long for the date is left out.
TEST(CommandLine, ProvenanceLines) {
    const char* zone = std::getenv("TZ");
    const std::string saved = zone ? zone : "";
    const std::time_t now = 1800000000;  // 2027-01-15 08:00:00 UTC
    setenv("TZ", "UTC0", 1);
    tzset();
    EXPECT_EQ(provenance_lines("filter", {"input=a\tb.vcf", "tag=x\x7fy", "--quiet\n"}, now),
              (std::vector<std::string>{"##alleq_filterVersion=" + std::string(Program_version),
                                        "##alleq_filterCommand=filter input=a b.vcf tag=x y --quiet ; "
                                        "Date=Fri Jan 15 08:00:00 UTC 2027"}));
    setenv("TZ", ("<" + std::string(130, 'A') + ">0").c_str(), 1);
    tzset();
    EXPECT_EQ(provenance_lines("filter", {}, now)[1], "##alleq_filterCommand=filter; Date=Fri Jan 15 08:00:00 2027");
    if (zone) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

}  // namespace
