// The engine the commands that read VCF run on.
//
// A reader, workers and a writer. The reader (the calling thread) reads the
// input in blocks of whole lines and only moves them: the header lines ("##"
// and "#C" lines) it hands to the processor as they are read, and each
// stretch of data lines between them goes, as it lies in the block, to a
// worker as one task. The worker runs the processor over every line of its
// stretch into one result value. The writer, a thread of its own, hands the
// results back in input order, with the header lines in their places, and
// the processor writes them. Reading, judging and writing overlap; a reader
// or writer that would wait judges queued stretches itself.
//
// A processor supplies:
//   struct Header;  what judging needs of the header lines read so far
//   struct Result;  one stretch's outcome, reused from task to task
//   bool read_header(std::string_view line);        the reader, as read: false reads no further
//   const Header* header() const;                    the reader, as read: for the stretches that follow
//   bool judge(Block<Header>&, Result&) const;       any thread: true when the reading ends in it
//   void write_header(std::string_view line);       the writer, in input order
//   long long take(Result&);                          the writer, in input order: its variants
// What the reader's calls change, the writer's never touch, and the other
// way round: the two run at the same time. The console is the writer's
// while the engine runs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "engine/thread_pool.h"
#include "io/line_reader.h"
#include "io/region_window.h"
#include "run/console.h"

namespace engine {

inline constexpr size_t kBlockSize = size_t{1} << 20;

// When progress lines are shown, every `buffer` variants: checkad and checkpl
// show "k variants done" once variant k + 1 has come (and "0" once with a
// buffer of 0); evidence once variant k has come; others show none.
enum class Progress { None, BeforeCounting, AfterCounting };

struct Options {
    const char* label = "Loading and processing ...";  // the open line progress follows
    int threads = 1;                // threads=
    std::string chromosome;         // chr=: which chromosomes the lines name is noted
    size_t block_size = kBlockSize; // bytes of lines read at a time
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

// Starts the pool for threads=, with a warning when not every worker starts.
std::unique_ptr<ThreadPool> start_pool(int threads, Console& console);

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
          pool_(start_pool(options.threads, console)),
          progress_(options.progress, options.buffer, options.label, console),
          in_flight_(2 * (pool_->size() + 1) + 2) {}

    ~BlockEngine() {
        if (writer_.joinable()) writer_.join();
    }

    // The calling thread reads; a thread of its own writes, in input order,
    // what the workers judged.
    Outcome run(LineReader& reader) {
        reader_ = &reader;
        progress_.watch(reader);
        writer_ = std::thread([this] { write_all(); });
        read_all();
        writer_.join();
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
        std::exception_ptr failure;
        std::future<int> done;
    };

    // ---------------------------------------------------------------- reading (the calling thread)

    // Reads and hands out blocks while fewer than `in_flight_` stretches wait,
    // judging queued stretches itself rather than sit idle.
    void read_all() {
        for (;;) {
            Buffer* buffer = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                for (;;) {
                    if (stop_) break;
                    if (queue_.size() < in_flight_) break;
                    lock.unlock();
                    const bool helped = pool_->run_pending_task();
                    lock.lock();
                    if (!helped && !stop_ && queue_.size() >= in_flight_) room_.wait(lock);
                }
                if (stop_) break;
                buffer = take_buffer();
            }
            if (!reader_->next_lines(buffer->bytes, buffer->size, options_.block_size)) {
                release_buffer(buffer);
                break;
            }
            if (!split(*buffer)) break;
        }
        // The header lines after the last stretch, then the end.
        Item* last = new_item();
        last->header_lines.swap(pending_header_);
        std::promise<int> done;
        done.set_value(0);
        last->done = done.get_future();
        std::unique_lock<std::mutex> lock(mutex_);
        queue_.push_back(last);
        input_done_ = true;
        queued_.notify_one();
    }

    // Cuts a block at its header lines: each header line is read here, each
    // stretch of data lines between them becomes a task. False when the
    // processor reads no further.
    bool split(Buffer& buffer) {
        const char* const data = buffer.bytes.data();
        const char* const end = data + buffer.size;
        const char* stretch = data;
        const char* at = data;
        bool going_on = true;
        // The block stays in use until it is split.
        hold(buffer);
        while (at < end) {
            const char* hash = static_cast<const char*>(std::memchr(at, '#', static_cast<size_t>(end - at)));
            if (!hash) break;
            if (hash != data && hash[-1] != '\n') {  // inside a line
                at = hash + 1;
                continue;
            }
            const char* line_end = static_cast<const char*>(std::memchr(hash, '\n', static_cast<size_t>(end - hash)));
            if (line_end - hash >= 2 && (hash[1] == '#' || hash[1] == 'C')) {
                submit(buffer, stretch, hash);
                const std::string_view line(hash, static_cast<size_t>(line_end - hash));
                reader_->note_header(line);
                pending_header_.emplace_back(line);
                if (!processor_.read_header(line)) {
                    going_on = false;
                    stretch = end;
                    break;
                }
                stretch = line_end + 1;
            }
            at = line_end + 1;
        }
        submit(buffer, stretch, end);
        release_hold(buffer);
        return going_on;
    }

    void submit(Buffer& buffer, const char* begin, const char* end) {
        if (begin == end) return;
        Item* item = new_item();
        item->header_lines.swap(pending_header_);
        pending_header_.clear();
        item->buffer = &buffer;
        const std::string* chromosome = reader_->ends_at_other_chromosome() ? &reader_->jump_chromosome() : nullptr;
        const bool noted = !options_.chromosome.empty();
        item->block = Block<Header>(begin, end, processor_.header(), chromosome, noted ? &options_.chromosome : nullptr,
                                    noted ? &item->chromosomes : nullptr);
        const Processor& processor = processor_;
        item->done = pool_->enqueue([item, &processor] {
            try {
                item->stopped = processor.judge(item->block, item->result);
            } catch (...) {
                item->failure = std::current_exception();
            }
            return 0;
        });
        std::unique_lock<std::mutex> lock(mutex_);
        ++buffer.users;
        queue_.push_back(item);
        queued_.notify_one();
    }

    // ---------------------------------------------------------------- writing (a thread of its own)

    void write_all() {
        for (;;) {
            Item* head = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                queued_.wait(lock, [this] { return !queue_.empty() || input_done_; });
                if (queue_.empty()) return;
                head = queue_.front();
            }
            // Rather than sit idle until the workers finish it, run queued tasks here.
            while (head->done.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                if (!pool_->run_pending_task()) head->done.wait();
            head->done.get();
            if (!outcome_.stopped) write(*head);
            const bool stopped = head->stopped && !outcome_.stopped;
            if (stopped) outcome_.stopped = true;
            std::unique_lock<std::mutex> lock(mutex_);
            queue_.pop_front();
            recycle(*head);
            // Nothing after the line that ended the reading counts: the rest
            // is judged in vain and dropped.
            if (stopped) stop_ = true;
            room_.notify_one();
        }
    }

    // Hands an item back to the processor, in input order.
    void write(Item& item) {
        for (const std::string& line : item.header_lines) processor_.write_header(line);
        if (!item.buffer) return;
        if (item.failure) {
            note_failure(item.failure);
            return;
        }
        outcome_.variants += processor_.take(item.result);
        outcome_.chromosomes.add(item.chromosomes);
        progress_.advance(outcome_.variants);
    }

    // ---------------------------------------------------------------- items and buffers (under mutex_, but new_item)

    Item* new_item() {
        std::unique_lock<std::mutex> lock(mutex_);
        Item* item;
        if (free_items_.empty()) {
            items_.push_back(std::make_unique<Item>());
            item = items_.back().get();
        } else {
            item = free_items_.back();
            free_items_.pop_back();
        }
        item->stopped = false;
        item->failure = nullptr;
        item->buffer = nullptr;
        return item;
    }

    void recycle(Item& item) {
        if (item.buffer && --item.buffer->users == 0) release_locked(item.buffer);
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

    void hold(Buffer& buffer) {
        std::unique_lock<std::mutex> lock(mutex_);
        ++buffer.users;
    }
    void release_hold(Buffer& buffer) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (--buffer.users == 0) release_locked(&buffer);
    }
    void release_buffer(Buffer* buffer) {
        std::unique_lock<std::mutex> lock(mutex_);
        release_locked(buffer);
    }
    void release_locked(Buffer* buffer) {
        buffer->size = 0;
        // A buffer grown for one very long line is given back.
        if (buffer->bytes.size() > 4 * options_.block_size) std::vector<char>().swap(buffer->bytes);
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
    Console& console_;  // the writer's while it runs
    std::unique_ptr<ThreadPool> pool_;
    ProgressLines progress_;  // the writer's
    const size_t in_flight_;
    LineReader* reader_ = nullptr;
    std::vector<std::string> pending_header_;  // the reader's: read since the last stretch
    std::thread writer_;
    Outcome outcome_;  // the writer's until it ends
    int failed_ = 0;   // the writer's
    std::string first_failure_;

    std::mutex mutex_;  // guards what follows
    std::condition_variable queued_;  // an item was queued, or the input ended
    std::condition_variable room_;    // an item was written: there may be room
    std::deque<Item*> queue_;         // handed out, not yet written, in input order
    bool input_done_ = false;
    bool stop_ = false;               // a line ended the reading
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
