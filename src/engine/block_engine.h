// The engine the commands that read VCF run on.
//
// Every thread of a run (the calling one and threads= more) reads, judges
// and writes in turn. A thread takes the reading turn to read a block of
// whole lines: the header lines ("##" and "#C" lines) it hands to the
// processor as they are read, and each stretch of data lines between them
// becomes an item, queued in input order. The same thread then judges its
// items, the processor running over every line of a stretch into one result
// value while the block is still in its cache. Then it takes the writing
// turn if no other thread has it: the judged items at the head of the queue
// go back to the processor, in input order, with the header lines in their
// places, and the processor writes them. Reading, judging and writing thus
// overlap on every thread, and no thread waits unless too many items are on
// their way.
//
// A processor supplies:
//   struct Header;  what judging needs of the header lines read so far
//   struct Result;  one stretch's outcome, reused from task to task
//   bool read_header(std::string_view line);        the reading turn, as read: false reads no further
//   const Header* header() const;                    the reading turn: for the stretches that follow
//   bool judge(Block<Header>&, Result&) const;       any thread: true when the reading ends in it
//   void write_header(std::string_view line);       the writing turn, in input order
//   long long take(Result&);                          the writing turn, in input order: its variants
// What the reading turn's calls change, the writing turn's never touch, and
// the other way round: the two run at the same time. The console belongs to
// the writing turn while the engine runs.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <deque>
#include <exception>
#include <system_error>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "run/settings.h"
#include "io/line_reader.h"
#include "io/region_window.h"
#include "run/console.h"

namespace engine {

inline constexpr size_t kBlockSize = size_t{256} << 10;

// When progress lines are shown, every `buffer` variants: checkad and checkpl
// show "k variants done" once variant k + 1 has come (and "0" once with a
// buffer of 0); evidence once variant k has come; others show none.
enum class Progress { None, BeforeCounting, AfterCounting };

struct Options {
    const char* label = "Loading and processing ...";  // the open line progress follows
    int threads = 1;                // threads=
    std::string chromosome;         // chr=: which chromosomes the lines name is noted
    size_t block_size = kBlockSize; // bytes of lines read at a time
    size_t min_lines = 0;           // blocks grow to hold about this many lines (0: as they are)
    Progress progress = Progress::None;
    int buffer = 500;               // buffer=: variants between progress lines
};

struct Outcome {
    long long variants = 0;  // as the processor counts them
    bool stopped = false;    // a line ended the reading before the input did
    ChromosomeSightings chromosomes;  // of the lines read, when a chromosome is chosen
};

// A stretch of whole data lines, each ending in "\n", read under one header.
template <class Header>
class Block {
public:
    Block() = default;
    Block(const char* begin, const char* end, const Header* header, const std::string* jump_chromosome,
          const std::string* chosen = nullptr, ChromosomeSightings* sightings = nullptr)
        : cursor_(begin),
          end_(end),
          header_(header),
          jump_chromosome_(jump_chromosome),
          chosen_(chosen),
          sightings_(sightings) {}

    // The next line, without its "\n"; false at the end of the stretch, or
    // at a record of another chromosome when the lines come from an index
    // jump (the reading then ends there: stopped()).
    bool next(std::string_view& line) {
        if (cursor_ == end_) return false;
        const char* newline = static_cast<const char*>(std::memchr(cursor_, '\n', static_cast<size_t>(end_ - cursor_)));
        line = std::string_view(cursor_, static_cast<size_t>(newline - cursor_));
        if (jump_chromosome_ && is_record_of_other_chromosome(line, *jump_chromosome_)) {
            stopped_ = true;
            cursor_ = end_;
            return false;
        }
        if (sightings_) sightings_->see(line, *chosen_);
        cursor_ = newline + 1;
        return true;
    }
    bool stopped() const { return stopped_; }
    const Header* header() const { return header_; }

private:
    const char* cursor_ = nullptr;
    const char* end_ = nullptr;
    const Header* header_ = nullptr;
    const std::string* jump_chromosome_ = nullptr;
    const std::string* chosen_ = nullptr;
    ChromosomeSightings* sightings_ = nullptr;
    bool stopped_ = false;
};

// Keeps the memory the blocks and results free from one to the next.
void keep_freed_memory();

// The progress lines of a run, shown as the variants are written. When a
// person watches (the console is a terminal, not --quiet) and the share of
// the input read can be told (a regular file), one line is redrawn instead,
// at most five times a second, with that share and the time left; the
// console of a file, a pipe or a log keeps the lines every `buffer` variants.
class ProgressLines {
public:
    using Clock = std::chrono::steady_clock::time_point (*)();
    ProgressLines(Progress progress, int buffer, const char* label, Console& console,
                  Clock clock = &std::chrono::steady_clock::now)
        : progress_(progress), buffer_(buffer), label_(label), console_(console), clock_(clock), start_(clock()) {}
    // The input whose share read is shown.
    void watch(const LineReader& reader) { reader_ = &reader; }
    // `variants` have been written so far.
    void advance(long long variants);

private:
    void redraw(long long variants, double share, std::chrono::steady_clock::time_point now);

    Progress progress_;
    long long buffer_;
    const char* label_;
    Console& console_;
    Clock clock_;
    const LineReader* reader_ = nullptr;
    long long shown_ = -1;  // the last number shown
    enum class Mode { Undecided, Lines, Live } mode_ = Mode::Undecided;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point drawn_{};
};

template <class Processor>
class BlockEngine {
    using Header = typename Processor::Header;
    using Result = typename Processor::Result;

public:
    BlockEngine(Processor& processor, const Options& options, Console& console)
        : processor_(processor),
          options_(options),
          console_(console),
          progress_(options.progress, options.buffer, options.label, console),
          threads_(pool_worker_count(options.threads) + 1),
          in_flight_(4 * threads_) {
        keep_freed_memory();
    }

    // Every thread, the calling one among them, takes its turn at reading a
    // block, judges the stretches it read while they are in its cache, and
    // writes whatever comes next in input order when no other thread does.
    Outcome run(LineReader& reader) {
        reader_ = &reader;
        progress_.watch(reader);
        std::vector<std::thread> helpers;
        for (size_t i = 1; i < threads_; ++i) {
            try {
                helpers.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                ++failed_starts_;
            }
        }
        if (failed_starts_ > 0) {
            if (helpers.empty())
                console_.warn("No worker thread could be started; the variants were processed on the main thread.");
            else
                console_.warn("Only " + std::to_string(helpers.size()) + " of " + std::to_string(threads_ - 1) +
                              " worker threads could be started; the run went on with them.");
        }
        work();
        for (std::thread& helper : helpers) helper.join();
        if (failed_ > 0) {
            console_.warn(std::to_string(failed_) + (failed_ == 1 ? " stretch" : " stretches") +
                          " of lines could not be processed (" + first_failure_ + ")");
            console_.fail();
        }
        return outcome_;
    }

private:
    struct Buffer {
        std::vector<char> bytes;
        size_t size = 0;
        int users = 0;  // items whose lines lie in it
    };
    struct Item {
        std::vector<std::string> header_lines;  // read before its stretch
        Buffer* buffer = nullptr;               // none: the header lines after the last stretch
        Block<Header> block;
        Result result;
        ChromosomeSightings chromosomes;
        bool stopped = false;
        bool done = false;  // judged (under state_)
        std::exception_ptr failure;
    };

    void work() {
        std::vector<Item*> mine;
        for (;;) {
            mine.clear();
            const uint64_t seen = written_count();
            const Turn turn = read_turn(mine);
            for (Item* item : mine) judge(*item);
            if (!mine.empty()) {
                std::lock_guard<std::mutex> lock(state_);
                for (Item* item : mine) item->done = true;
            }
            write_turn();
            if (turn == Turn::Finished) return;
            if (turn == Turn::Wait) wait_for_progress(seen);
        }
    }

    // ---------------------------------------------------------------- reading, one thread at a time

    enum class Turn { Read, Wait, Finished };

    // Reads a block and splits it into items, which `mine` receives; Wait
    // when too many items are on their way, Finished when nothing is left
    // to read and every item is written.
    Turn read_turn(std::vector<Item*>& mine) {
        std::unique_lock<std::mutex> reading(read_);
        Buffer* buffer = nullptr;
        {
            std::lock_guard<std::mutex> lock(state_);
            if (input_done_) return queue_.empty() ? Turn::Finished : Turn::Wait;
            if (queue_.size() >= in_flight_) return Turn::Wait;
            buffer = take_buffer();
            ++buffer->users;  // in use while it is split
        }
        const bool read = !stop_requested() &&
                          reader_->next_lines(buffer->bytes, buffer->size, block_size_.load(std::memory_order_relaxed));
        if (read && !sized_) size_blocks(*buffer);
        const bool going_on = read && split(*buffer, mine);
        std::lock_guard<std::mutex> lock(state_);
        if (--buffer->users == 0) release(buffer);
        if (!going_on) {
            // The header lines after the last stretch, then the end.
            Item* last = new_item();
            last->header_lines.swap(pending_header_);
            last->done = true;
            queue_.push_back(last);
            input_done_ = true;
            ++written_;  // not written, but the waiting threads must look again
            progress_made_.notify_all();
        }
        return Turn::Read;
    }

    // Once, from the first block that holds data lines: blocks large enough
    // for `min_lines` lines of their length (long lines, many samples), up
    // to 4 MB (larger blocks only hold more memory and overlap less). Header
    // lines are left out of the length: a reference's thousands of contig
    // lines would hide it.
    void size_blocks(const Buffer& buffer) {
        if (options_.min_lines == 0 || buffer.size == 0) {
            sized_ = true;
            return;
        }
        size_t lines = 0;
        size_t bytes = 0;
        const char* const end = buffer.bytes.data() + buffer.size;
        for (const char* at = buffer.bytes.data(); at < end;) {
            const char* newline = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
            const char* next = newline ? newline + 1 : end;
            if (*at != '#') {
                ++lines;
                bytes += static_cast<size_t>(next - at);
            }
            at = next;
        }
        if (lines == 0) return;  // a block of header lines alone: the next one tells
        sized_ = true;
        const size_t wanted = bytes / lines * options_.min_lines;
        block_size_.store(std::min(std::max(block_size_.load(std::memory_order_relaxed), wanted), size_t{4} << 20),
                          std::memory_order_relaxed);
    }

    // Cuts a block at its header lines: each header line is read here, each
    // stretch of data lines between them becomes an item. False when the
    // processor reads no further.
    bool split(Buffer& buffer, std::vector<Item*>& mine) {
        const char* const data = buffer.bytes.data();
        const char* const end = data + buffer.size;
        const char* stretch = data;
        const char* at = data;
        while (at < end) {
            const char* hash = static_cast<const char*>(std::memchr(at, '#', static_cast<size_t>(end - at)));
            if (!hash) break;
            if (hash != data && hash[-1] != '\n') {  // inside a line
                at = hash + 1;
                continue;
            }
            const char* line_end = static_cast<const char*>(std::memchr(hash, '\n', static_cast<size_t>(end - hash)));
            if (line_end - hash >= 2 && (hash[1] == '#' || hash[1] == 'C')) {
                queue_stretch(buffer, stretch, hash, mine);
                const std::string_view line(hash, static_cast<size_t>(line_end - hash));
                reader_->note_header(line);
                pending_header_.emplace_back(line);
                if (!processor_.read_header(line)) return false;
                stretch = line_end + 1;
            }
            at = line_end + 1;
        }
        queue_stretch(buffer, stretch, end, mine);
        return true;
    }

    void queue_stretch(Buffer& buffer, const char* begin, const char* end, std::vector<Item*>& mine) {
        if (begin == end) return;
        const std::string* chromosome = reader_->ends_at_other_chromosome() ? &reader_->jump_chromosome() : nullptr;
        const bool noted = !options_.chromosome.empty();
        std::lock_guard<std::mutex> lock(state_);
        Item* item = new_item();
        item->header_lines.swap(pending_header_);
        pending_header_.clear();
        item->buffer = &buffer;
        ++buffer.users;
        item->chromosomes = ChromosomeSightings();
        item->block = Block<Header>(begin, end, processor_.header(), chromosome, noted ? &options_.chromosome : nullptr,
                                    noted ? &item->chromosomes : nullptr);
        queue_.push_back(item);
        mine.push_back(item);
    }

    void judge(Item& item) const {
        try {
            item.stopped = processor_.judge(item.block, item.result);
        } catch (...) {
            item.failure = std::current_exception();
        }
    }

    // ---------------------------------------------------------------- writing, one thread at a time

    // Writes the items at the head of the queue that are judged. A thread
    // that finds another one writing leaves it to that one, which looks
    // again once it has done.
    void write_turn() {
        for (;;) {
            std::unique_lock<std::mutex> writing(write_, std::try_to_lock);
            if (!writing.owns_lock()) return;
            for (;;) {
                Item* head = nullptr;
                {
                    std::lock_guard<std::mutex> lock(state_);
                    if (!queue_.empty() && queue_.front()->done) head = queue_.front();
                }
                if (!head) break;
                write(*head);
                std::lock_guard<std::mutex> lock(state_);
                queue_.pop_front();
                recycle(*head);
                ++written_;
                progress_made_.notify_all();
            }
            writing.unlock();
            std::lock_guard<std::mutex> lock(state_);
            if (queue_.empty() || !queue_.front()->done) return;
        }
    }

    // Hands an item back to the processor, in input order.
    void write(Item& item) {
        if (outcome_.stopped) return;  // nothing after the line that ended the reading counts
        for (const std::string& line : item.header_lines) processor_.write_header(line);
        if (!item.buffer) return;
        if (item.failure) {
            note_failure(item.failure);
            return;
        }
        outcome_.variants += processor_.take(item.result);
        outcome_.chromosomes.add(item.chromosomes);
        progress_.advance(outcome_.variants);
        if (item.stopped) {
            outcome_.stopped = true;
            stop_.store(true, std::memory_order_relaxed);
        }
    }

    bool stop_requested() const { return stop_.load(std::memory_order_relaxed); }

    uint64_t written_count() {
        std::lock_guard<std::mutex> lock(state_);
        return written_;
    }

    // Nothing to read (too many items on their way, or the input has ended)
    // and nothing to write: until an item is written. The items on their way
    // are each judged by the thread that read them, and written by one.
    void wait_for_progress(uint64_t seen) {
        std::unique_lock<std::mutex> lock(state_);
        progress_made_.wait(lock, [this, seen] { return written_ != seen || (input_done_ && queue_.empty()); });
    }

    // ---------------------------------------------------------------- items and buffers (under state_)

    Item* new_item() {
        Item* item;
        if (free_items_.empty()) {
            items_.push_back(std::make_unique<Item>());
            item = items_.back().get();
        } else {
            item = free_items_.back();
            free_items_.pop_back();
        }
        item->stopped = false;
        item->done = false;
        item->failure = nullptr;
        item->buffer = nullptr;
        return item;
    }

    void recycle(Item& item) {
        if (item.buffer && --item.buffer->users == 0) release(item.buffer);
        item.buffer = nullptr;
        item.header_lines.clear();
        free_items_.push_back(&item);
    }

    Buffer* take_buffer() {
        if (free_buffers_.empty()) {
            buffers_.push_back(std::make_unique<Buffer>());
            return buffers_.back().get();
        }
        Buffer* buffer = free_buffers_.back();
        free_buffers_.pop_back();
        return buffer;
    }

    void release(Buffer* buffer) {
        buffer->size = 0;
        // A buffer grown for one very long line is given back; one of the
        // blocks' size is kept (filling a fresh one costs its pages again).
        if (buffer->bytes.size() > 4 * block_size_.load(std::memory_order_relaxed))
            std::vector<char>().swap(buffer->bytes);
        free_buffers_.push_back(buffer);
    }

    void note_failure(const std::exception_ptr& failure) {
        if (failed_++ > 0) return;
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            first_failure_ = error.what();
        } catch (...) {
            first_failure_ = "unknown error";
        }
    }

    Processor& processor_;
    const Options options_;
    Console& console_;        // the writing thread's while the engine runs
    ProgressLines progress_;  // the writing thread's
    const size_t threads_;    // the calling one included
    const size_t in_flight_;  // items read and not yet written, at most
    size_t failed_starts_ = 0;
    LineReader* reader_ = nullptr;  // the reading thread's

    std::mutex read_;   // one thread reads at a time; it owns what follows
    std::vector<std::string> pending_header_;  // read since the last stretch
    std::atomic<size_t> block_size_{options_.block_size};  // set by the reading turn, read by the writing one
    bool sized_ = false;

    std::mutex write_;  // one thread writes at a time; it owns what follows
    Outcome outcome_;
    int failed_ = 0;
    std::string first_failure_;

    std::atomic<bool> stop_{false};  // a line ended the reading

    std::mutex state_;  // guards what follows
    std::condition_variable progress_made_;  // an item was written, or the input ended
    std::deque<Item*> queue_;                // read, not yet written, in input order
    bool input_done_ = false;
    uint64_t written_ = 0;  // items written so far
    std::vector<std::unique_ptr<Item>> items_;
    std::vector<Item*> free_items_;
    std::vector<std::unique_ptr<Buffer>> buffers_;
    std::vector<Buffer*> free_buffers_;
};

// Runs `processor` over the lines of `reader`.
template <class Processor>
Outcome run_blocks(Processor& processor, LineReader& reader, const Options& options, Console& console) {
    return BlockEngine<Processor>(processor, options, console).run(reader);
}

}  // namespace engine
