// The genotype splitter shared by checkad, checkpl, evidence and statistics.
#include <gtest/gtest.h>

#include <string>

#include "text/genotype.h"

namespace {

// count is the number of pieces, which is separators plus one, while only the first two pieces are
// kept. "0/1/2" gives 0, 1 and 3; "//" gives three empty pieces; an empty text gives one empty
// piece. Only characters listed in separators cut.
TEST(SplitAlleles, FirstTwoPiecesAndTheirCount) {
    const struct {
        const char* gt;
        const char* separators;
        const char* first;
        const char* second;
        int count;
    } cases[] = {
        {"0/1", "/", "0", "1", 2},
        {"0|1", "/", "0|1", "", 1},     // not a separator here
        {"0|1", "/|", "0", "1", 2},
        {"10/2", "/", "10", "2", 2},
        {"0/1/2", "/", "0", "1", 3},
        {"0/10/2", "/|", "0", "10", 3},
        {"./.", "/", ".", ".", 2},
        {"1", "/", "1", "", 1},
        {"", "/", "", "", 1},
        {"/1", "/", "", "1", 2},
        {"1/", "/", "1", "", 2},
        {"//", "/", "", "", 3},
        {"0|1/0|1", "/", "0|1", "0|1", 2},
    };
    for (const auto& c : cases) {
        const Alleles alleles = split_alleles(c.gt, std::string_view(c.separators));
        EXPECT_EQ(alleles.first, c.first) << c.gt << " at " << c.separators;
        EXPECT_EQ(alleles.second, c.second) << c.gt << " at " << c.separators;
        EXPECT_EQ(alleles.count, c.count) << c.gt << " at " << c.separators;
    }
}

// The separator is '/' whenever the text holds one, else '|', even for a call like "1" with
// neither.
TEST(SplitAlleles, CallSeparatorIsSlashWhenThereIsOne) {
    EXPECT_EQ(call_separator("0/1"), '/');
    EXPECT_EQ(call_separator("0|1/1"), '/');
    EXPECT_EQ(call_separator("0|1"), '|');
    EXPECT_EQ(call_separator("1"), '|');
    // Passing the separator found cuts a '|' call into its two alleles.
    EXPECT_EQ(split_alleles("0|1", call_separator("0|1")).second, "1");
}

}  // namespace
