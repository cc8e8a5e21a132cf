// The region window that every command applies to its data lines, and the
// count of data lines a command could not use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class Console;
class MalformedLines;

enum class WindowVerdict { Use, Skip, Stop, BadPosition };

// The region window from chr=, start= and end=: bounds are inclusive, a
// bound of 0 or below leaves that side open, another chromosome is skipped.
// A line past the end stops the reading when a chromosome is chosen (the
// input is sorted within each chromosome); without one it is skipped.
class RegionWindow {
public:
    RegionWindow(const std::string& chromosome, const std::string& start_text, const std::string& end_text);

    // Judges a data line from its columns (at least CHROM; POS when a bound
    // is set). BadPosition: a bound is set but POS is absent or no number.
    WindowVerdict judge(const std::vector<std::string_view>& columns) const;
    // The same, with a bad position counted in `malformed` and given as Skip:
    // the answer is Use, Skip or Stop.
    WindowVerdict judge(const std::vector<std::string_view>& columns, MalformedLines& malformed) const;

    bool needs_position() const { return start_ > 0 || end_ > 0; }
    const std::string& chromosome() const { return chromosome_; }
    int64_t start() const { return start_; }
    int64_t end() const { return end_; }

    // A bound as the window reads it: 0 for "0", the strict integer reading
    // (64 bits) otherwise, 0 when that fails.
    static int64_t bound_from_text(const std::string& text);

private:
    std::string chromosome_;
    int64_t start_;
    int64_t end_;
};

// Counts data lines that a command could not use, and reports them at the
// end of the run: one warning per reason, with the number of lines.
class MalformedLines {
public:
    void too_few_columns() { ++too_few_columns_; }
    void bad_position() { ++bad_position_; }
    void before_header() { ++before_header_; }
    void add(const MalformedLines& other) {
        too_few_columns_ += other.too_few_columns_;
        bad_position_ += other.bad_position_;
        before_header_ += other.before_header_;
    }
    int total() const { return too_few_columns_ + bad_position_ + before_header_; }
    // Adds the warnings for the reasons met.
    void report(Console& console) const;

private:
    int too_few_columns_ = 0;
    int bad_position_ = 0;
    int before_header_ = 0;
};
