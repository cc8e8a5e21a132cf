#include "io/line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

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

void LineReader::note_header(std::string_view line) {
    if (line.size() >= 2 && line[1] == 'C') {
        column_header_seen_ = true;
        return;
    }
    static constexpr std::string_view kContig = "##contig=<ID=";
    // One more than the warning's others: the chosen chromosome may be among them.
    if (contigs_.size() > ChromosomeSightings::kOthers || line.compare(0, kContig.size(), kContig) != 0) return;
    const std::string_view rest = line.substr(kContig.size());
    const std::string_view id = rest.substr(0, rest.find_first_of(",>"));
    if (std::find(contigs_.begin(), contigs_.end(), id) == contigs_.end()) contigs_.emplace_back(id);
}

bool is_record_of_other_chromosome(std::string_view line, const std::string& chromosome) {
    return of_other_chromosome(line, chromosome);
}

bool LineReader::open(const std::string& path, int threads, const RegionWindow* jump, InputKind kind) {
    error_.clear();
    read_any_ = false;
    column_header_seen_ = false;
    contigs_.clear();
    kind_ = kind;
    size_ = 0;
    position_.store(0, std::memory_order_relaxed);
    struct stat status {};
    if (path != "-" && ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode))
        size_ = static_cast<uint64_t>(status.st_size);
    source_ = open_input_source(path, threads, kind, error_);
    failed_ = source_ == nullptr;
    at_end_ = failed_;
    begin_ = end_ = 0;
    phase_ = Phase::Scan;
    header_lines_ = 0;
    index_misfit_.clear();
    // Grown to a block at the first read by lines; the block engine reads
    // into blocks of its own and keeps only a line's start here.
    if (block_.empty()) block_.resize(4096);
    if (failed_) return false;

    if (jump && !jump->chromosome().empty() && source_->restrict_to(jump->chromosome(), jump->start())) return true;
    if (jump && !jump->chromosome().empty() && source_->can_jump()) {
        const std::optional<IndexedRange> range = find_indexed_range(path, jump->chromosome(), jump->start());
        if (range) {
            phase_ = Phase::Header;
            chromosome_ = jump->chromosome();
            begin_after_header_ = range->begin == IndexedRange::Begin::AfterHeader;
            jump_offset_ = range->offset;
            index_path_ = range->index_path;
        }
    }
    // An index whose bins are set aside: said, as one that does not fit.
    if (jump && !jump->chromosome().empty() && phase_ == Phase::Scan) index_misfit_ = index_set_aside(path);
    return true;
}

double LineReader::share_read() const {
    if (size_ == 0) return -1.0;
    const uint64_t at = position_.load(std::memory_order_relaxed);
    if (at == 0) return -1.0;
    return at >= size_ ? 1.0 : static_cast<double>(at) / static_cast<double>(size_);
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
    index_misfit_ = index_path_;
    phase_ = Phase::Scan;
    if (!restart_at(0)) return;
    std::string_view skipped;
    for (long i = 0; i < header_lines_ && next_line(skipped); ++i) {
    }
}

// Whether the byte before `virtual_offset` ends a line. Only a record's
// start inside a block can be told; the start of the file is one too.
bool LineReader::starts_line(uint64_t virtual_offset) {
    if ((virtual_offset & 0xffff) == 0) return true;
    char before = 0;
    return restart_at(virtual_offset - 1) && source_->read(&before, 1) == 1 && before == '\n';
}

// Where the index points the part of the file that belongs to the
// chromosome begins: lines it does not place (notes, malformed lines), then
// the first record. The index fits when that part starts a line and its
// first record holds the chromosome; the lines up to that record are held
// until that is known.
bool LineReader::fits_at_jump() {
    pending_.clear();
    pending_taken_ = 0;
    if (!starts_line(jump_offset_) || !restart_at(jump_offset_)) return false;
    std::string_view line;
    while (next_line(line)) {
        pending_.emplace_back(line);
        if (could_be_record(line)) return !of_other_chromosome(line, chromosome_);
    }
    return false;
}

// Header: the lines up to the first one an index could hold. Pending, then
// Body: from where the index points, up to the first record of another
// chromosome. Where the index does not fit, the file is read whole, with the
// same lines.
bool LineReader::next_jumping(std::string_view& line) {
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
            phase_ = Phase::Body;
            if (begin_after_header_) {
                if (!of_other_chromosome(line, chromosome_)) return true;
                // The first record is the scan's own next line.
                index_misfit_ = index_path_;
                phase_ = Phase::Scan;
                return true;
            }
            if (!fits_at_jump()) {
                scan_instead();
                return next_line(line);
            }
            phase_ = Phase::Pending;
            [[fallthrough]];
        case Phase::Pending:
            if (pending_taken_ < pending_.size()) {
                line = pending_[pending_taken_++];
                return true;
            }
            phase_ = Phase::Body;
            return next_line(line);
        case Phase::Body:
            if (!next_line(line)) return false;
            if (of_other_chromosome(line, chromosome_)) {
                phase_ = Phase::Done;
                return false;
            }
            return true;
    }
    return false;
}

bool LineReader::refill() {
    if (at_end_) return false;
    // Keep the unfinished line at the front; grow the block for very long lines.
    if (begin_ > 0) {
        std::memmove(block_.data(), block_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == block_.size()) block_.resize(std::max(block_.size() * 2, kBlockSize));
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
    position_.store(source_->position(), std::memory_order_relaxed);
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

bool LineReader::next_lines(std::vector<char>& out, size_t& size, size_t wanted) {
    size = 0;
    if (!source_ || phase_ == Phase::Done) return false;
    if (phase_ != Phase::Scan && phase_ != Phase::Body) {
        // Where an index jump leads is still being checked: one line at a time.
        std::string_view line;
        if (!next(line)) return false;
        if (out.size() < line.size() + 1) out.resize(line.size() + 1);
        std::memcpy(out.data(), line.data(), line.size());
        out[line.size()] = '\n';
        size = line.size() + 1;
        return true;
    }
    if (wanted == 0) wanted = 1;
    // What the line reader holds already comes first.
    const size_t held = end_ - begin_;
    if (out.size() < std::max(wanted, held + 1)) out.resize(std::max(wanted, held + 1));
    if (held > 0) std::memcpy(out.data(), block_.data() + begin_, held);
    begin_ = end_ = 0;
    size = held;
    size_t complete = 0;  // bytes up to the last line end
    for (;;) {
        while (size < out.size() && !at_end_) {
            const long count = source_->read(out.data() + size, out.size() - size);
            if (count < 0) {
                failed_ = true;
                error_ = source_->error_text();
                at_end_ = true;
            } else if (count == 0) {
                at_end_ = true;
            } else {
                size += static_cast<size_t>(count);
            }
        }
        const void* last = size > 0 ? ::memrchr(out.data(), '\n', size) : nullptr;
        complete = last ? static_cast<size_t>(static_cast<const char*>(last) - out.data()) + 1 : 0;
        if (complete > 0 || at_end_) break;
        out.resize(out.size() * 2);  // a line longer than the block
    }
    const size_t tail = size - complete;
    if (tail > 0 && at_end_ && !failed_) {
        // The last line of the input, without its line end.
        if (out.size() < size + 1) out.resize(size + 1);
        out[size] = '\n';
        complete = size + 1;
    } else if (tail > 0 && !at_end_) {
        // The start of the next line waits for the next call.
        if (block_.size() < tail) block_.resize(tail);
        std::memcpy(block_.data(), out.data() + complete, tail);
        end_ = tail;
    }
    // A line cut short by a read fault is not handed out.
    size = complete;
    read_any_ = read_any_ || size > 0;
    position_.store(source_->position(), std::memory_order_relaxed);
    return size > 0;
}

void report_absent_chromosome(const LineReader& reader, const std::string& chromosome,
                              const ChromosomeSightings& sightings, const std::string& path, Console& console) {
    if (chromosome.empty() || sightings.chosen_seen || reader.unusable()) return;
    // What the file holds: its index says it best, then its header, then its lines.
    std::vector<std::string> names = indexed_chromosomes(path);
    if (names.empty()) names = reader.contigs();
    // A header may declare fewer chromosomes than its lines hold.
    for (const std::string& seen : sightings.others)
        if (std::find(names.begin(), names.end(), seen) == names.end()) names.push_back(seen);
    names.erase(std::remove(names.begin(), names.end(), chromosome), names.end());
    std::string text = "chromosome " + chromosome + " is not in " + path;
    for (size_t i = 0; i < names.size() && i < 5; ++i) text += (i == 0 ? ", which has " : ", ") + names[i];
    if (names.size() > 5) text += ", ...";
    console.warn(text);
}

void report_unreadable_input(const LineReader& reader, const std::string& path, Console& console) {
    if (!reader.index_misfit().empty())
        console.warn("The index " + reader.index_misfit() + " does not fit " + path + "; the file was read whole");
    if (reader.failed()) {
        console.warn("The input file could not be read: " + path + " (" + reader.error() + ")");
        console.fail();
        return;
    }
    if (reader.not_a_vcf()) {
        console.warn("No column header line in " + path + ": not a VCF");
        console.fail();
    }
}
