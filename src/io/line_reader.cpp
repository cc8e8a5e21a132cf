#include "io/line_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "io/input_source.h"
#include "io/region_window.h"
#include "run/console.h"

namespace {

constexpr size_t kBlockSize = 1 << 20;

// A line an index may hold: not empty, not a '#' line, and with a tab
// (a record has CHROM and POS at least). Other lines only lie among records.
bool could_be_record(std::string_view line) {
    return !line.empty() && line[0] != '#' && line.find('\t') != std::string_view::npos;
}

// Such a line of another chromosome: the window skips it.
bool of_other_chromosome(std::string_view line, const std::string& chromosome) {
    return could_be_record(line) && line.substr(0, line.find('\t')) != chromosome;
}

}  // namespace

bool LineReader::open(const std::string& path, int threads, const RegionWindow* jump) {
    error_.clear();
    source_ = open_input_source(path, threads, error_);
    failed_ = source_ == nullptr;
    at_end_ = failed_;
    begin_ = end_ = 0;
    phase_ = Phase::Scan;
    header_lines_ = 0;
    limited_ = false;
    check_first_line_ = false;
    if (block_.size() < kBlockSize) block_.resize(kBlockSize);
    if (failed_) return false;

    if (jump && !jump->chromosome().empty() && source_->can_jump()) {
        std::optional<IndexedRange> range = find_indexed_range(path, jump->chromosome(), jump->start());
        if (range) {
            phase_ = Phase::Header;
            chromosome_ = jump->chromosome();
            begin_after_header_ = range->begin == IndexedRange::Begin::AfterHeader;
            nothing_to_read_ = range->begin == IndexedRange::Begin::Nothing;
            jump_offset_ = range->offset;
            if (!nothing_to_read_) {
                source_->set_limit(range->limit);
                limited_ = true;
            }
        }
    }
    return true;
}

bool LineReader::restart_at(uint64_t virtual_offset) {
    begin_ = end_ = 0;
    at_end_ = false;
    failed_ = false;
    error_.clear();
    if (source_->seek(virtual_offset)) return true;
    failed_ = true;
    at_end_ = true;
    error_ = source_->error_text();
    return false;
}

// The index does not fit the file: read it whole after all, past the
// header lines already handed out.
void LineReader::scan_instead() {
    phase_ = Phase::Scan;
    source_->set_limit(std::nullopt);
    limited_ = false;
    if (!restart_at(0)) return;
    std::string_view skipped;
    for (long i = 0; i < header_lines_ && next_line(skipped); ++i) {
    }
}

// Header: the lines up to the first one an index could hold. Body: from
// the jump to the chromosome's last record. Tail: the lines after it that
// the window could still act on (its chromosome, '#' lines), up to the next
// line of another chromosome.
bool LineReader::next_jumping(std::string_view& line) {
    for (;;) {
        switch (phase_) {
            case Phase::Scan:
                return next_line(line);
            case Phase::Done:
                return false;
            case Phase::Header:
                if (!next_line(line)) return false;
                if (!could_be_record(line)) {
                    ++header_lines_;
                    return true;
                }
                if (nothing_to_read_) {
                    phase_ = Phase::Done;
                    return false;
                }
                phase_ = Phase::Body;
                if (begin_after_header_) return true;
                check_first_line_ = true;
                if (!restart_at(jump_offset_)) scan_instead();
                continue;
            case Phase::Body: {
                bool got = next_line(line);
                if (check_first_line_) {
                    check_first_line_ = false;
                    // A fault, or a line of another chromosome, right where the
                    // index points: the index does not fit this file.
                    if (got ? of_other_chromosome(line, chromosome_) : failed_) {
                        scan_instead();
                        continue;
                    }
                }
                if (got || failed_ || !limited_) return got;
                source_->set_limit(std::nullopt);
                limited_ = false;
                at_end_ = false;
                phase_ = Phase::Tail;
                continue;
            }
            case Phase::Tail:
                if (!next_line(line)) return false;
                if (of_other_chromosome(line, chromosome_)) {
                    phase_ = Phase::Done;
                    return false;
                }
                return true;
        }
    }
}

bool LineReader::refill() {
    if (at_end_) return false;
    // Keep the unfinished line at the front; grow the block for very long lines.
    if (begin_ > 0) {
        std::memmove(block_.data(), block_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == block_.size()) block_.resize(block_.size() * 2);
    long count = source_->read(block_.data() + end_, block_.size() - end_);
    if (count < 0) {
        failed_ = true;
        error_ = source_->error_text();
        at_end_ = true;
        return false;
    }
    if (count == 0) {
        at_end_ = true;
        return false;
    }
    end_ += static_cast<size_t>(count);
    return true;
}

bool LineReader::next_line(std::string_view& line) {
    if (!source_) return false;
    size_t searched = begin_;
    for (;;) {
        const char* start = block_.data() + searched;
        const void* newline = std::memchr(start, '\n', end_ - searched);
        if (newline) {
            size_t position = static_cast<const char*>(newline) - block_.data();
            line = std::string_view(block_.data() + begin_, position - begin_);
            begin_ = position + 1;
            return true;
        }
        size_t pending = end_ - begin_;
        if (!refill()) {
            if (pending == 0 || failed_) return false;
            line = std::string_view(block_.data() + begin_, end_ - begin_);
            begin_ = end_;
            return true;
        }
        searched = begin_ + pending;  // the block moved; resume after what was searched
    }
}

void report_unreadable_input(const LineReader& reader, const std::string& path, Console& console) {
    if (!reader.failed()) return;
    console.warn("The input file could not be read: " + path + " (" + reader.error() + ")");
    console.fail();
}
