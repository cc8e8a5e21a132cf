// split_fields and split_leading_fields must cut exactly as Boost's split
// with is_any_of on one character and token compression off.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

#include "vcf_reader.h"

namespace {

// This is the reference cut. It uses a one-character set with token compression left off, so
// adjacent separators yield empty fields and an empty text yields one empty field.
std::vector<std::string> boost_fields(const std::string& text, char separator) {
    std::vector<std::string> fields;
    boost::split(fields, text, boost::is_any_of(std::string(1, separator)));
    return fields;
}

// Copies the views into owning strings so they compare with the reference by content.
std::vector<std::string> as_strings(const std::vector<std::string_view>& views) {
    return std::vector<std::string>(views.begin(), views.end());
}

TEST(SplitEquivalence, SameFieldsAsBoostSplit) {
    const struct {
        std::string text;
        char separator;
    } cases[] = {
        {"", '\t'},
        {"\t", '\t'},
        {"\t\t", '\t'},
        {"a", '\t'},
        {"a\t", '\t'},
        {"\ta", '\t'},
        {"a\t\tb", '\t'},
        {"chr1\t10492\t.\tC\tT\t35.3\tPASS\tQD=1.5;FS=70.1\tGT:AD\t0/1:3,17\t./.\r", '\t'},
        {"0/1:3,17:20:99:300,0,200", ':'},
        {"./.:0,0:0:.:0,0,0", ':'},
        {"3,4,,20,", ','},
        {"QD=1.5=7", '='},
        {"AC=2;;AN=4;", ';'},
        {std::string("a\0b\tc", 5), '\t'},  // a NUL byte is an ordinary byte
        {"0|1", '/'},
    };
    // One vector is reused for every call, so each split must replace whatever the previous call
    // left in it.
    std::vector<std::string_view> fields;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<std::string> expected = boost_fields(c.text, c.separator);
        split_fields(c.text, c.separator, fields);
        EXPECT_EQ(as_strings(fields), expected);
        // The leading fields are the first fields of the full cut.
        for (size_t limit = 1; limit <= expected.size() + 1; ++limit) {
            size_t count = split_leading_fields(c.text, c.separator, limit, fields);
            std::vector<std::string> prefix(expected.begin(),
                                            expected.begin() + std::min(limit, expected.size()));
            EXPECT_EQ(count, prefix.size());
            EXPECT_EQ(as_strings(fields), prefix);
        }
    }
}

}  // namespace
