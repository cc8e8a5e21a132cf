// Reading VCF text: lines from large blocks, line classes, columns, column
// indexes and the region window that every command applies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where the bytes of an input come from: a plain file, or gzip/BGZF
// decompressed on the way, without the line logic noticing.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Fills up to `capacity` bytes; returns the count, 0 at the end, -1 on error.
    virtual long read(char* destination, size_t capacity) = 0;
    // A description of the last error, for warnings.
    virtual std::string error_text() const = 0;

    // BGZF files can move to a virtual offset of their index and end at one.
    virtual bool can_jump() const { return false; }
    virtual bool seek(uint64_t /*virtual_offset*/) { return false; }
    virtual void set_limit(std::optional<uint64_t> /*virtual_offset*/) {}
};

// Opens `path` as a byte source, chosen by the file's first bytes (gzip and
// BGZF are decompressed); nullptr (and a reason) when it cannot be opened.
std::unique_ptr<ByteSource> open_byte_source(const std::string& path, std::string& reason);

class RegionWindow;
class MalformedLines;

// Lines of a file: the text up to, not including, each "\n". A "\r" before
// the "\n" stays in the line; a last line without "\n" is a line too, but
// a line cut short by a read fault is not handed out.
class LineReader {
public:
    LineReader() = default;
    explicit LineReader(const std::string& path, const RegionWindow* jump = nullptr) { open(path, jump); }

    // With `jump` (a window with a chromosome) and an indexed BGZF file, the
    // reader hands out the header lines, then only the part of the file that
    // holds that chromosome from the window's start on: the window's
    // verdicts on those lines are the ones a full scan would give. Any other
    // input is read whole.
    bool open(const std::string& path, const RegionWindow* jump = nullptr);
    bool is_open() const { return source_ != nullptr; }

    // The next line, valid until the next call; false at the end of input.
    bool next(std::string_view& line) { return phase_ == Phase::Scan ? next_line(line) : next_jumping(line); }

    // True when an index took the reader to the window's chromosome (false
    // again when the index turned out not to fit and the file was scanned).
    bool jumped() const { return phase_ != Phase::Scan; }

    // True once opening or reading failed; error() tells why.
    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }

private:
    enum class Phase { Scan, Header, Body, Tail, Done };

    bool next_line(std::string_view& line);
    bool next_jumping(std::string_view& line);
    bool restart_at(uint64_t virtual_offset);
    void scan_instead();
    bool refill();

    std::unique_ptr<ByteSource> source_;
    std::vector<char> block_;
    size_t begin_ = 0;  // first unread byte
    size_t end_ = 0;    // one past the last byte read
    bool at_end_ = false;
    bool failed_ = false;
    std::string error_;

    Phase phase_ = Phase::Scan;
    std::string chromosome_;           // the jump's chromosome
    bool begin_after_header_ = false;  // else seek to jump_offset_
    bool nothing_to_read_ = false;
    bool check_first_line_ = false;    // the first line after the seek
    bool limited_ = false;             // the source ends at the chromosome's last record
    uint64_t jump_offset_ = 0;
    long header_lines_ = 0;            // lines handed out before the jump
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

// A missing value or allele: exactly ".".
inline bool is_dot(std::string_view text) { return text.size() == 1 && text[0] == '.'; }

// Byte-wise equality of two short texts (alleles, counts) without a library call.
inline bool same_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}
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
    // The same, with a bad position counted in `malformed` and given as Skip:
    // the answer is Use, Skip or Stop.
    WindowVerdict judge(const std::vector<std::string_view>& columns, MalformedLines& malformed) const;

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

// Counts data lines that a command could not use, and reports them at the
// end of the run: one warning per reason, with the number of lines.
class MalformedLines {
public:
    void too_few_columns() { ++too_few_columns_; }
    void bad_position() { ++bad_position_; }
    void before_header() { ++before_header_; }
    int total() const { return too_few_columns_ + bad_position_ + before_header_; }
    // Appends the warnings for the reasons met.
    void report() const;

private:
    int too_few_columns_ = 0;
    int bad_position_ = 0;
    int before_header_ = 0;
};
