// Lines of an input file, read in large blocks, with the jump through an
// index to the window's chromosome.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/byte_source.h"
#include "io/input_source.h"
#include "io/region_window.h"

class Console;

// Lines of a file: the text up to, not including, each "\n". A "\r" before
// the "\n" stays in the line; a last line without "\n" is a line too, but
// a line cut short by a read fault is not handed out.
class LineReader {
public:
    LineReader() = default;
    // `threads`: the threads= setting, for BGZF decompression.
    LineReader(const std::string& path, int threads, const RegionWindow* jump = nullptr,
               InputKind kind = InputKind::Vcf) {
        open(path, threads, jump, kind);
    }

    // With `jump` (a window with a chromosome) and an indexed BGZF or BCF
    // file, the reader hands out the header lines, then only the part of the
    // file that holds that chromosome from the window's start on: the
    // window's verdicts on those lines are the ones a full scan would give.
    // Any other input ("-" is standard input) is read whole.
    bool open(const std::string& path, int threads, const RegionWindow* jump = nullptr,
              InputKind kind = InputKind::Vcf);
    bool is_open() const { return source_ != nullptr; }

    // The next line, valid until the next call; false at the end of input.
    bool next(std::string_view& line) {
        const bool got = phase_ == Phase::Scan ? next_line(line) : next_jumping(line);
        read_any_ = read_any_ || got;
        if (got && line.size() >= 2 && line[0] == '#') note_header(line);
        return got;
    }

    // Whole lines for the block engine, read straight into `out` (grown as
    // needed): `size` bytes of at least one line, each ending in "\n" (a last
    // line without one gets it), about `wanted` bytes when the input has
    // them. False at the end of input. While an index jump is being checked
    // the lines come one at a time.
    bool next_lines(std::vector<char>& out, size_t& size, size_t wanted);
    // The lines last given by next_lines come from the chromosome an index
    // jumped to: reading must end at the first record of another one.
    bool ends_at_other_chromosome() const { return phase_ == Phase::Body; }
    const std::string& jump_chromosome() const { return chromosome_; }
    // The block engine finds the header lines itself and tells the reader:
    // a column header line, and the chromosomes ##contig lines declare.
    void note_header(std::string_view line);
    // The first chromosomes the ##contig lines declared (at most six).
    const std::vector<std::string>& contigs() const { return contigs_; }

    // True when an index took the reader to the window's chromosome (false
    // again when the index turned out not to fit and the file was scanned).
    bool jumped() const { return phase_ != Phase::Scan; }
    // The index that turned out not to fit the file, or empty.
    const std::string& index_misfit() const { return index_misfit_; }

    // The share of the input read so far (0 to 1), when it can be told: the
    // input is a regular file, compressed or not; -1 otherwise. Any thread
    // may ask while next_lines reads.
    double share_read() const;

    // True once opening or reading failed; error() tells why.
    bool failed() const { return failed_; }
    // Failed before handing out any line: the input could not be used at all.
    bool unusable() const { return failed_ && !read_any_; }
    const std::string& error() const { return error_; }
    // A VCF has a column header line ("#C..."); text without one is not a VCF.
    bool expects_vcf() const { return kind_ == InputKind::Vcf; }
    bool column_header_seen() const { return column_header_seen_; }
    // Read as a VCF, and no column header line in it: not a VCF.
    bool not_a_vcf() const { return is_open() && expects_vcf() && !column_header_seen_; }

private:
    enum class Phase { Scan, Header, Pending, Body, Done };

    bool next_line(std::string_view& line);
    bool next_jumping(std::string_view& line);
    bool restart_at(uint64_t virtual_offset);
    void scan_instead();
    bool starts_line(uint64_t virtual_offset);
    bool fits_at_jump();
    bool refill();

    std::unique_ptr<ByteSource> source_;
    std::vector<char> block_;
    size_t begin_ = 0;  // first unread byte
    size_t end_ = 0;    // one past the last byte read
    bool at_end_ = false;
    bool failed_ = false;
    bool read_any_ = false;
    bool column_header_seen_ = false;
    std::vector<std::string> contigs_;
    uint64_t size_ = 0;  // of a regular file; 0: not known
    std::atomic<uint64_t> position_{0};  // the source's, after the last read
    InputKind kind_ = InputKind::Vcf;
    std::string error_;

    Phase phase_ = Phase::Scan;
    std::string chromosome_;           // the jump's chromosome
    bool begin_after_header_ = false;  // else seek to jump_offset_
    uint64_t jump_offset_ = 0;
    long header_lines_ = 0;            // lines handed out before the jump
    std::string index_path_;
    std::string index_misfit_;
    std::vector<std::string> pending_;  // lines read to check the jump, not yet handed out
    size_t pending_taken_ = 0;
};

// A line an index could hold (not empty, not a '#' line, with a tab) whose
// first column is not `chromosome`: where a jump's reading ends.
bool is_record_of_other_chromosome(std::string_view line, const std::string& chromosome);

// After a pass over `path` with chr= `chromosome`: when no line named it, a
// warning says so, with up to five chromosomes the file has (from its index
// or its ##contig lines, or else from the lines read).
void report_absent_chromosome(const LineReader& reader, const std::string& chromosome,
                              const ChromosomeSightings& sightings, const std::string& path, Console& console);

// After a pass over `path`: when the reader failed, warn and fail the run
// (the command has by then behaved as for a file that ended there); an index
// that did not fit is noted too, and so is a VCF input in which no column
// header line was found (text that is not a VCF, an empty file), which fails
// the run as well.
void report_unreadable_input(const LineReader& reader, const std::string& path, Console& console);
