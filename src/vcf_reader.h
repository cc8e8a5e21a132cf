// Reading VCF text: lines from large blocks, line classes, columns, column
// indexes and the region window that every command applies.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Where the bytes of an input come from. Plain files today; compressed
// sources plug in here without the line logic noticing.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Fills up to `capacity` bytes; returns the count, 0 at the end, -1 on error.
    virtual long read(char* destination, size_t capacity) = 0;
    // A description of the last error, for warnings.
    virtual std::string error_text() const = 0;
};

// Opens `path` as a byte source; nullptr (and a reason) when it cannot be opened.
std::unique_ptr<ByteSource> open_byte_source(const std::string& path, std::string& reason);

// Lines of a file: the text up to, not including, each "\n". A "\r" before
// the "\n" stays in the line; a last line without "\n" is a line too.
class LineReader {
public:
    LineReader() = default;
    explicit LineReader(const std::string& path) { open(path); }

    bool open(const std::string& path);
    bool is_open() const { return source_ != nullptr; }

    // The next line, valid until the next call; false at the end of input.
    bool next(std::string_view& line);

    // True once opening or reading failed; error() tells why.
    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }

private:
    bool refill();

    std::unique_ptr<ByteSource> source_;
    std::vector<char> block_;
    size_t begin_ = 0;  // first unread byte
    size_t end_ = 0;    // one past the last byte read
    bool at_end_ = false;
    bool failed_ = false;
    std::string error_;
};

enum class LineKind { Meta, ColumnHeader, Empty, Data };

// "##" meta line, "#C" column header line, the empty line, or a data line.
inline LineKind classify_line(std::string_view line) {
    if (line.empty()) return LineKind::Empty;
    if (line.size() >= 2 && line[0] == '#') {
        if (line[1] == '#') return LineKind::Meta;
        if (line[1] == 'C') return LineKind::ColumnHeader;
    }
    return LineKind::Data;
}

// Cuts `text` at every `separator`, empty fields kept: n separators give
// n + 1 fields. The views point into `text`.
void split_fields(std::string_view text, char separator, std::vector<std::string_view>& fields);

// Like split_fields, but stops after the first `limit` fields: enough for a
// command that needs only the leading columns. Returns the number of fields.
size_t split_leading_fields(std::string_view text, char separator, size_t limit,
                            std::vector<std::string_view>& fields);

// The position of the last column named exactly `name`, or `current` when
// no column has that name.
int find_column_index(const std::vector<std::string_view>& columns, std::string_view name, int current);
int find_column_index(const std::vector<std::string>& columns, std::string_view name, int current);

enum class WindowVerdict { Use, Skip, Stop, BadPosition };

// The region window from chr=, start= and end=: bounds are inclusive, a
// bound of 0 or below leaves that side open, another chromosome is skipped,
// a line past the end stops the reading.
class RegionWindow {
public:
    RegionWindow(const std::string& chromosome, const std::string& start_text, const std::string& end_text);

    // Judges a data line from its columns (at least CHROM; POS when a bound
    // is set). BadPosition: a bound is set but POS is absent or no number.
    WindowVerdict judge(const std::vector<std::string_view>& columns) const;

    bool needs_position() const { return start_ > 0 || end_ > 0; }
    const std::string& chromosome() const { return chromosome_; }
    int start() const { return start_; }
    int end() const { return end_; }

    // A bound as the window reads it: 0 for "0", the strict integer reading
    // otherwise, 0 when that fails.
    static int bound_from_text(const std::string& text);

private:
    std::string chromosome_;
    int start_;
    int end_;
};

// Counts data lines that a command could not use, and reports them once at
// the end of the run as a single warning.
class MalformedLines {
public:
    void too_few_columns() { ++too_few_columns_; }
    void bad_position() { ++bad_position_; }
    void before_header() { ++before_header_; }
    int total() const { return too_few_columns_ + bad_position_ + before_header_; }
    // Appends the warning when any line was skipped.
    void report() const;

private:
    int too_few_columns_ = 0;
    int bad_position_ = 0;
    int before_header_ = 0;
};
