// The walk over the sample columns of a data line: every column in order,
// the subfields asked for, whatever the lengths of the columns and where the
// line ends. Each case is checked against cutting the line at every tab.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "text/sample_columns.h"

namespace {

struct Seen {
    std::vector<std::string> first;
    std::vector<std::string> second;
};

// What the walk must give: each column cut at tabs, its subfields at ':'.
Seen cut(const std::string& columns, size_t limit, size_t first_at, size_t second_at) {
    Seen seen;
    size_t start = 0;
    while (start <= columns.size() && seen.first.size() < limit) {
        size_t end = columns.find('\t', start);
        if (end == std::string::npos) end = columns.size();
        const std::string column = columns.substr(start, end - start);
        std::vector<std::string> subfields;
        size_t from = 0;
        for (;;) {
            const size_t colon = column.find(':', from);
            subfields.push_back(column.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
            if (colon == std::string::npos) break;
            from = colon + 1;
        }
        auto subfield = [&](size_t at) { return at < subfields.size() ? subfields[at] : std::string(); };
        seen.first.push_back(subfield(first_at));
        seen.second.push_back(second_at == kNoSubfield ? std::string() : subfield(second_at));
        start = end + 1;
    }
    return seen;
}

// The same for any number of positions: per column, its subfields at `wanted`.
std::vector<std::vector<std::string>> cut_all(const std::string& columns, size_t limit,
                                              const std::vector<size_t>& wanted) {
    std::vector<std::vector<std::string>> seen;
    for (size_t k = 0; k < wanted.size(); ++k) {
        const Seen one = cut(columns, limit, wanted[k], kNoSubfield);
        seen.resize(one.first.size());
        for (size_t c = 0; c < one.first.size(); ++c)
            seen[c].push_back(wanted[k] == kNoSubfield ? std::string() : one.first[c]);
    }
    return seen;
}

Seen walk(const std::string& columns, size_t limit, size_t first_at, size_t second_at) {
    // The walk starts at the tab before the first column, as after FORMAT.
    const std::string line = "GT:DP\t" + columns;
    Seen seen;
    const size_t visited = walk_sample_columns(line.data() + 5, line.data() + line.size(), limit, first_at, second_at,
                                               [&](size_t column, std::string_view first, std::string_view second) {
                                                   EXPECT_EQ(column, seen.first.size());
                                                   seen.first.emplace_back(first);
                                                   seen.second.emplace_back(second);
                                               });
    EXPECT_EQ(visited, seen.first.size());
    return seen;
}

std::string repeat(const std::string& column, size_t count) {
    std::string columns;
    for (size_t i = 0; i < count; ++i) columns += (i ? "\t" : "") + column;
    return columns;
}

std::vector<std::string> test_lines() {
    const std::string long_column = "0/1:" + std::string(70, '9') + ":12";
    const std::string long_gt = std::string(20, '1') + "/0:3";
    const std::vector<std::string> lines = {
        "0/0:5:1",
        repeat("0/0:17,1:18:29:0,29,396", 40),
        repeat("0/1", 100),
        repeat("0|1:3", 33) + "\t" + long_column + "\t" + repeat("1/1:4", 30),
        repeat("./.", 20) + "\t" + long_gt + "\t" + repeat(".:.", 25),
        repeat("", 70),                                        // empty columns
        repeat("0/1\t0/1:5\t0/1:5:6\t1/1::\t0/1:5:6:7:8", 12),     // a subfield in one column, not the next
        repeat("0/0:1", 10) + "\t" + std::string(64, 'x'),     // a last column without ':'
        repeat("0/0:1", 11) + "\t" + std::string(63, 'y') + "\t0/1",  // a tab at the window's edge
        std::string(64, 'z'),
        // GTs that look like the usual one, one digit each side, and are not
        repeat("0/1\t10/1:3\t0/10:3\t0/1/2:3\t0/:3\t0/1x:3\ta/b:1\t:0/1\t0|9\t9/9:\t0/\t0:1/1\t0/1:", 6),
    };
    return lines;
}

TEST(SampleColumns, EveryColumnAndItsSubfieldsWhateverTheirLengths) {
    for (const std::string& line : test_lines())
        for (size_t first_at : {size_t{0}, size_t{2}})
            for (size_t second_at : {kNoSubfield, size_t{1}, size_t{2}, size_t{4}})
                for (size_t limit : {size_t{1}, size_t{7}, size_t{1000}}) {
                    SCOPED_TRACE(line.substr(0, 40) + " first " + std::to_string(first_at) + " second " +
                                 std::to_string(second_at) + " limit " + std::to_string(limit));
                    const Seen expected = cut(line, limit, first_at, second_at);
                    const Seen seen = walk(line, limit, first_at, second_at);
                    EXPECT_EQ(seen.first, expected.first);
                    EXPECT_EQ(seen.second, expected.second);
                }
}

// Any number of subfields, as evidence reads GT, AD and DP wherever FORMAT puts them.
TEST(SampleColumns, AnySubfieldsInAnyOrder) {
    const std::vector<std::vector<size_t>> positions = {
        {0, 1, 2}, {2, 1, 0}, {0, 1, kNoSubfield}, {4, 0, 3}, {kNoSubfield, kNoSubfield, kNoSubfield}, {0, 20, 17}};
    std::vector<std::string> lines = test_lines();
    // FORMAT positions past the first sixteen.
    lines.push_back(repeat("0/1:a:b:c:d:e:f:g:h:i:j:k:l:m:n:o:p:q:r:s:t\t1/1:a:b:c:d:e:f:g:h:i:j:k:l:m:n:o:p:q", 9));
    for (const std::string& columns : lines)
        for (const std::vector<size_t>& wanted : positions)
            for (size_t limit : {size_t{1}, size_t{1000}}) {
                SCOPED_TRACE(columns.substr(0, 40) + " limit " + std::to_string(limit));
                const std::string line = "GT:DP\t" + columns;
                std::vector<std::vector<std::string>> seen;
                const std::array<size_t, 3> at = {wanted[0], wanted[1], wanted[2]};
                const size_t visited = walk_sample_subfields(
                    line.data() + 5, line.data() + line.size(), limit, at,
                    [&](size_t column, const std::array<std::string_view, 3>& values) {
                        EXPECT_EQ(column, seen.size());
                        seen.push_back({std::string(values[0]), std::string(values[1]), std::string(values[2])});
                    });
                EXPECT_EQ(visited, seen.size());
                EXPECT_EQ(seen, cut_all(columns, limit, wanted));
            }
}

}  // namespace
