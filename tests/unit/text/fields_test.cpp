// Cutting text into fields, line classes and named columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "text/fields.h"

namespace {

std::vector<std::string> as_strings(const std::vector<std::string_view>& views) {
    return std::vector<std::string>(views.begin(), views.end());
}

// Every separator cuts, empty fields are kept, nothing else is special.
TEST(SplitFields, TrickyInputs) {
    using Fields = std::vector<std::string>;
    const struct {
        std::string text;
        char separator;
        Fields expected;
    } cases[] = {
        {"", '\t', {""}},
        {"\t", '\t', {"", ""}},
        {"\t\t", '\t', {"", "", ""}},
        {"a", '\t', {"a"}},
        {"a\t", '\t', {"a", ""}},
        {"\ta", '\t', {"", "a"}},
        {"a\t\tb", '\t', {"a", "", "b"}},
        {"chr1\t10492\t.\tC\tT\t35.3\tPASS\tQD=1.5;FS=70.1\tGT:AD\t0/1:3,17\t./.\r", '\t',
         {"chr1", "10492", ".", "C", "T", "35.3", "PASS", "QD=1.5;FS=70.1", "GT:AD", "0/1:3,17", "./.\r"}},
        {"0/1:3,17:20:99:300,0,200", ':', {"0/1", "3,17", "20", "99", "300,0,200"}},
        {"./.:0,0:0:.:0,0,0", ':', {"./.", "0,0", "0", ".", "0,0,0"}},
        {"3,4,,20,", ',', {"3", "4", "", "20", ""}},
        {"QD=1.5=7", '=', {"QD", "1.5", "7"}},
        {"AC=2;;AN=4;", ';', {"AC=2", "", "AN=4", ""}},
        {std::string("a\0b\tc", 5), '\t', {std::string("a\0b", 3), "c"}},  // a NUL byte is an ordinary byte
        {"0|1", '/', {"0|1"}},
    };
    // This vector is reused across cases, so split_fields and split_leading_fields must overwrite
    // it rather than append to it.
    std::vector<std::string_view> fields;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        split_fields(c.text, c.separator, fields);
        EXPECT_EQ(as_strings(fields), c.expected);
        // The leading fields are the first fields of the full cut.
        for (size_t limit = 1; limit <= c.expected.size() + 1; ++limit) {
            size_t count = split_leading_fields(c.text, c.separator, limit, fields);
            Fields prefix(c.expected.begin(), c.expected.begin() + std::min(limit, c.expected.size()));
            EXPECT_EQ(count, prefix.size());
            EXPECT_EQ(as_strings(fields), prefix);
        }
    }
}

// Only an exact leading "##" or "#CHROM" is special, and only a zero-length line is Empty. The
// match is case-sensitive and nothing is trimmed, so spaces or a lone \r count as data, and so
// does a bare "#".
TEST(Lines, Classification) {
    EXPECT_EQ(classify_line("##fileformat=VCFv4.2"), LineKind::Meta);
    EXPECT_EQ(classify_line("#CHROM\tPOS"), LineKind::ColumnHeader);
    EXPECT_EQ(classify_line(""), LineKind::Empty);
    EXPECT_EQ(classify_line("#chrom\tPOS"), LineKind::Data);
    EXPECT_EQ(classify_line("   "), LineKind::Data);
    EXPECT_EQ(classify_line("\r"), LineKind::Data);
    EXPECT_EQ(classify_line("#"), LineKind::Data);
}

TEST(Lines, SplitKeepsEmptyFields) {
    std::vector<std::string_view> fields;
    split_fields("a\t\tb\t", '\t', fields);
    EXPECT_EQ(fields, (std::vector<std::string_view>{"a", "", "b", ""}));
    split_fields("", '\t', fields);
    EXPECT_EQ(fields, (std::vector<std::string_view>{""}));
    EXPECT_EQ(split_leading_fields("a\tb\tc\td", '\t', 2, fields), 2u);
    EXPECT_EQ(fields, (std::vector<std::string_view>{"a", "b"}));
    // A limit above the number of fields returns the fields there are, here 1.
    EXPECT_EQ(split_leading_fields("a", '\t', 3, fields), 1u);
}

// Matching is exact and case-sensitive, and the last match wins: index 3 here, not 1. A name that
// is not found returns the fallback passed in, 7.
TEST(Lines, ColumnIndexLastOccurrenceWins) {
    std::vector<std::string_view> columns{"#CHROM", "FILTER", "INFO", "FILTER", "filter"};
    EXPECT_EQ(find_column_index(columns, "FILTER", 0), 3);
    EXPECT_EQ(find_column_index(columns, "FORMAT", 7), 7);
}

// Each key gets the position of its last exact match among the ':' subfields, or -1. In
// "AD:GT:GT", GT is at 2. "gt" and "ADX" never match. The empty subfield in "GT::DP" still takes a
// position, which puts DP at 2.
TEST(Lines, FormatKeysLastOccurrenceWins) {
    static constexpr std::string_view kKeys[3] = {"GT", "AD", "DP"};
    const struct {
        const char* format;
        int gt, ad, dp;
    } cases[] = {
        {"GT:AD:DP:GQ:PL", 0, 1, 2}, {"GT", 0, -1, -1}, {"AD:GT:GT", 2, 0, -1},
        {"", -1, -1, -1},            {"GT::DP", 0, -1, 2}, {"gt:ADX:DP", -1, -1, 2},
    };
    for (const auto& c : cases) {
        // Left uninitialized, so the expectations rely on the call writing all three entries.
        int positions[3];
        find_format_keys(c.format, kKeys, positions);
        EXPECT_EQ(positions[0], c.gt) << c.format;
        EXPECT_EQ(positions[1], c.ad) << c.format;
        EXPECT_EQ(positions[2], c.dp) << c.format;
    }
}

}  // namespace
