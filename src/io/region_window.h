// The region window that every command applies to its data lines, and the
// count of data lines a command could not use.
#pragma once

#include <algorithm>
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

// Which chromosomes the data lines of a run named, as far as a chosen
// chromosome needs it: whether that one was met, and the first few others
// (to say what a file holds when the chosen one is not in it).
struct ChromosomeSightings {
    static constexpr size_t kOthers = 6;
    bool chosen_seen = false;
    std::vector<std::string> others;  // in the order met, at most kOthers

    // A data line of the input (lines that cannot be records are passed over).
    void see(std::string_view line, const std::string& chosen) {
        if (chosen_seen && others.size() >= kOthers) return;
        if (line.empty() || line[0] == '#') return;
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos) return;
        const std::string_view chromosome = line.substr(0, tab);
        if (chromosome == chosen) {
            chosen_seen = true;
            return;
        }
        if (!others.empty() && others.back() == chromosome) return;
        if (others.size() < kOthers && std::find(others.begin(), others.end(), chromosome) == others.end())
            others.emplace_back(chromosome);
    }
    // What a later stretch of lines saw.
    void add(const ChromosomeSightings& later) {
        chosen_seen = chosen_seen || later.chosen_seen;
        for (const std::string& name : later.others)
            if (others.size() < kOthers && std::find(others.begin(), others.end(), name) == others.end())
                others.push_back(name);
    }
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
