/*
 * Reads a file through a ByteSource into one reusable block and hands out each line as a view into
 * that block, so a line stays valid only until the next call. The block keeps any unfinished line
 * at its front and doubles when one line fills it. Lines are then cut into fields, columns are
 * looked up by name, data lines are judged against the region window, and counts of unusable lines
 * become one warning at the end.
 */
#include "vcf_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "settings.h"
#include "text_numbers.h"

namespace {

// The starting block size of 1 MiB; refill doubles the block only when one unfinished line fills
// all of it.
constexpr size_t kBlockSize = 1 << 20;

class PlainFileSource : public ByteSource {
public:
    explicit PlainFileSource(int fd) : fd_(fd) {}
    ~PlainFileSource() override { ::close(fd_); }

    // A read interrupted by a signal (EINTR) is retried. Any other error keeps its text for
    // error_text() and returns -1.
    long read(char* destination, size_t capacity) override {
        for (;;) {
            ssize_t count = ::read(fd_, destination, capacity);
            if (count >= 0) return static_cast<long>(count);
            if (errno == EINTR) continue;
            error_ = std::strerror(errno);
            return -1;
        }
    }
    std::string error_text() const override { return error_; }

private:
    int fd_;
    std::string error_;
};

}  // namespace

// O_CLOEXEC keeps the descriptor out of child processes. On failure, `reason` gets the system's
// error text.
std::unique_ptr<ByteSource> open_byte_source(const std::string& path, std::string& reason) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<PlainFileSource>(fd);
}

// A failed open also sets at_end_, so refill never reads from a null source. The block is kept
// between opens and only grows.
bool LineReader::open(const std::string& path) {
    source_ = open_byte_source(path, error_);
    failed_ = source_ == nullptr;
    at_end_ = failed_;
    begin_ = end_ = 0;
    if (block_.size() < kBlockSize) block_.resize(kBlockSize);
    return !failed_;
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

// `searched` keeps bytes already checked for a newline from being checked again. After a refill
// the pending bytes start at begin_, so the search resumes just past them.
bool LineReader::next(std::string_view& line) {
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
            // At the end of input, pending bytes without a newline become the last line.
            if (pending == 0) return false;
            line = std::string_view(block_.data() + begin_, end_ - begin_);
            begin_ = end_;
            return true;
        }
        searched = begin_ + pending;  // the block moved; resume after what was searched
    }
}

void split_fields(std::string_view text, char separator, std::vector<std::string_view>& fields) {
    split_leading_fields(text, separator, static_cast<size_t>(-1), fields);
}

// Text past the `limit`-th field is dropped. Example: "a\tb\tc" with limit 2 gives "a" and "b". A
// trailing separator gives an empty last field, and empty text gives one empty field.
size_t split_leading_fields(std::string_view text, char separator, size_t limit,
                            std::vector<std::string_view>& fields) {
    fields.clear();
    const char* data = text.data();
    size_t size = text.size();
    size_t start = 0;
    while (fields.size() < limit) {
        const void* found = size > start ? std::memchr(data + start, separator, size - start) : nullptr;
        if (!found) {
            fields.emplace_back(data + start, size - start);
            break;
        }
        size_t position = static_cast<const char*>(found) - data;
        fields.emplace_back(data + start, position - start);
        start = position + 1;
    }
    return fields.size();
}

// A later column with the same name replaces an earlier match, so duplicates resolve to the last
// one.
template <typename Column>
static int last_index_of(const std::vector<Column>& columns, std::string_view name, int current) {
    for (size_t i = 0; i < columns.size(); ++i)
        if (std::string_view(columns[i]) == name) current = static_cast<int>(i);
    return current;
}

int find_column_index(const std::vector<std::string_view>& columns, std::string_view name, int current) {
    return last_index_of(columns, name, current);
}

int find_column_index(const std::vector<std::string>& columns, std::string_view name, int current) {
    return last_index_of(columns, name, current);
}

// Text that does not parse gives 0, which leaves that side of the window open. "100abc" reads as
// 100 through the prefix reading.
int RegionWindow::bound_from_text(const std::string& text) {
    if (text == "0") return 0;
    int value = 0;
    return parse_int_prefix(text, value) ? value : 0;
}

RegionWindow::RegionWindow(const std::string& chromosome, const std::string& start_text,
                           const std::string& end_text)
    : chromosome_(chromosome), start_(bound_from_text(start_text)), end_(bound_from_text(end_text)) {}

// The chromosome is tested first, so a line on another chromosome is skipped even when its POS is
// bad; an empty chromosome matches every line. Example: with start 100 and end 200, POS 50 gives
// Skip, 250 gives Stop and 150 gives Use.
WindowVerdict RegionWindow::judge(const std::vector<std::string_view>& columns) const {
    if (!chromosome_.empty() && (columns.empty() || columns[0] != chromosome_)) return WindowVerdict::Skip;
    if (!needs_position()) return WindowVerdict::Use;
    int position = 0;
    if (columns.size() < 2 || !parse_int_prefix(columns[1], position)) return WindowVerdict::BadPosition;
    if (start_ > 0 && position < start_) return WindowVerdict::Skip;
    if (end_ > 0 && position > end_) return WindowVerdict::Stop;
    return WindowVerdict::Use;
}

// Example: 2 lines with too few columns and 1 with a bad POS give one warning, "3 malformed data
// lines were skipped (2 with too few columns, 1 with a missing or non-numeric POS)".
void MalformedLines::report() const {
    if (total() == 0) return;
    std::string text = std::to_string(total()) + " malformed data line" + (total() == 1 ? " was" : "s were") +
                       " skipped (";
    std::string reasons;
    auto add = [&reasons](int count, const char* reason) {
        if (count == 0) return;
        if (!reasons.empty()) reasons += ", ";
        reasons += std::to_string(count) + reason;
    };
    add(too_few_columns_, " with too few columns");
    add(bad_position_, " with a missing or non-numeric POS");
    add(before_header_, " before the column header line");
    warnings.push_back(text + reasons + ")");
}
