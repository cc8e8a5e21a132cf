/*
 * Turns the chr=, start= and end= texts into a window and judges each data line's CHROM and POS
 * against it, turning bad positions into counted skips. It also words the end-of-run warnings for
 * the lines that could not be used.
 */
#include "io/region_window.h"

#include "run/console.h"
#include "text/numbers.h"

int64_t RegionWindow::bound_from_text(const std::string& text) {
    if (text == "0") return 0;
    int64_t value = 0;
    // A text that does not read as an integer, such as "" or "abc", becomes 0 and so leaves that
    // side open, as any negative bound does.
    return read_int64(text, value) ? value : 0;
}

RegionWindow::RegionWindow(const std::string& chromosome, const std::string& start_text,
                           const std::string& end_text)
    : chromosome_(chromosome), start_(bound_from_text(start_text)), end_(bound_from_text(end_text)) {}

WindowVerdict RegionWindow::judge(const std::vector<std::string_view>& columns) const {
    // An empty chromosome accepts every CHROM; with one chosen, a line without columns is skipped
    // too.
    if (!chromosome_.empty() && (columns.empty() || columns[0] != chromosome_)) return WindowVerdict::Skip;
    if (!needs_position()) return WindowVerdict::Use;
    int64_t position = 0;
    if (columns.size() < 2 || !read_int64(columns[1], position)) return WindowVerdict::BadPosition;
    // With start=100 and end=200, POS 150 is Use, POS 99 is Skip, and POS 201 is Stop with a
    // chromosome chosen or Skip without one.
    if (start_ > 0 && position < start_) return WindowVerdict::Skip;
    // Past the end: on the chosen chromosome nothing more can follow in a
    // sorted file; without one, a later chromosome may still hold lines.
    if (end_ > 0 && position > end_) return chromosome_.empty() ? WindowVerdict::Skip : WindowVerdict::Stop;
    return WindowVerdict::Use;
}

WindowVerdict RegionWindow::judge(const std::vector<std::string_view>& columns, MalformedLines& malformed) const {
    const WindowVerdict verdict = judge(columns);
    if (verdict != WindowVerdict::BadPosition) return verdict;
    // Counted here, so a caller of this form never has to handle BadPosition.
    malformed.bad_position();
    return WindowVerdict::Skip;
}

void MalformedLines::report(Console& console) const {
    // One warning per reason, short enough to fit the console line.
    auto add = [&console](int count, const char* reason) {
        if (count == 0) return;
        // A count of 3 gives "3 data lines skipped: too few columns".
        console.warn(std::to_string(count) + (count == 1 ? " data line skipped: " : " data lines skipped: ") + reason);
    };
    add(too_few_columns_, "too few columns");
    add(bad_position_, "POS missing or not a number");
    add(before_header_, "before the column header line");
}
