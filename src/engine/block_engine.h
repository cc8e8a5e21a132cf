// The engine the commands that read VCF run on.
//
// The main thread reads the input in blocks of whole lines and only moves
// them: the header lines ("##" and "#C" lines) it hands to the processor as
// they are read, and each stretch of data lines between them goes, as it
// lies in the block, to a worker as one task. The worker runs the processor
// over every line of its stretch into one result value. The main thread
// hands the results back in input order, with the header lines in their
// places, and the processor writes them. Reading, judging and writing
// overlap; when the result it must write next is not ready, the main thread
// judges queued stretches itself.
//
// A processor supplies:
//   struct Header;  what judging needs of the header lines read so far
//   struct Result;  one stretch's outcome, reused from task to task
//   bool read_header(std::string_view line);        main thread, as read: false reads no further
//   const Header* header() const;                    main thread, as read: for the stretches that follow
//   bool judge(Block<Header>&, Result&) const;       any thread: true when the reading ends in it
//   void write_header(std::string_view line);       main thread, in input order
//   long long take(Result&);                          main thread, in input order: its variants
#pragma once

#include <chrono>
#include <cstddef>
#include <cstring>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <string>
#include <string_view>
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

// The progress lines of a run, shown as the variants are written.
class ProgressLines {
public:
    ProgressLines(Progress progress, int buffer, Console& console)
        : progress_(progress), buffer_(buffer), console_(console) {}
    // `variants` have been written so far.
    void advance(long long variants);

private:
    Progress progress_;
    long long buffer_;
    Console& console_;
    long long shown_ = -1;  // the last number shown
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
          progress_(options.progress, options.buffer, console),
          in_flight_(2 * (pool_->size() + 1) + 2) {}

    ~BlockEngine() { drain(); }

    Outcome run(LineReader& reader) {
        reader_ = &reader;
        for (;;) {
            fill();
            if (queue_.empty()) break;
            Item& head = *queue_.front();
            // Rather than sit idle until the workers finish it, run queued tasks here.
            while (head.done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
                if (!pool_->run_pending_task()) head.done.wait();
            }
            write(head);
        }
        if (!outcome_.stopped)
            for (const std::string& line : pending_header_) processor_.write_header(line);
        pending_header_.clear();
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
        Buffer* buffer = nullptr;
        Block<Header> block;
        Result result;
        ChromosomeSightings chromosomes;
        bool stopped = false;
        std::exception_ptr failure;
        std::future<int> done;
    };

    // Reads and hands out blocks while fewer than `in_flight_` stretches wait.
    void fill() {
        while (reading_ && queue_.size() < in_flight_) {
            Buffer* buffer = take_buffer();
            if (!reader_->next_lines(buffer->bytes, buffer->size, options_.block_size)) {
                reading_ = false;
                release(buffer);
                return;
            }
            split(*buffer);
            if (buffer->users == 0) release(buffer);
        }
    }

    // Cuts a block at its header lines: each header line is read here, each
    // stretch of data lines between them becomes a task.
    void split(Buffer& buffer) {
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
                submit(buffer, stretch, hash);
                const std::string_view line(hash, static_cast<size_t>(line_end - hash));
                reader_->note_header(line);
                pending_header_.emplace_back(line);
                if (!processor_.read_header(line)) {
                    reading_ = false;
                    return;
                }
                stretch = line_end + 1;
            }
            at = line_end + 1;
        }
        submit(buffer, stretch, end);
    }

    void submit(Buffer& buffer, const char* begin, const char* end) {
        if (begin == end) return;
        Item* item = take_item();
        item->header_lines.swap(pending_header_);
        pending_header_.clear();
        item->buffer = &buffer;
        ++buffer.users;
        const std::string* chromosome = reader_->ends_at_other_chromosome() ? &reader_->jump_chromosome() : nullptr;
        item->chromosomes = ChromosomeSightings();
        const bool noted = !options_.chromosome.empty();
        item->block = Block<Header>(begin, end, processor_.header(), chromosome, noted ? &options_.chromosome : nullptr,
                                    noted ? &item->chromosomes : nullptr);
        item->stopped = false;
        item->failure = nullptr;
        const Processor& processor = processor_;
        item->done = pool_->enqueue([item, &processor] {
            try {
                item->stopped = processor.judge(item->block, item->result);
            } catch (...) {
                item->failure = std::current_exception();
            }
            return 0;
        });
        queue_.push_back(item);
    }

    // Hands the head of the queue back to the processor.
    void write(Item& item) {
        queue_.pop_front();
        for (const std::string& line : item.header_lines) processor_.write_header(line);
        if (item.failure) {
            note_failure(item.failure);
        } else {
            outcome_.variants += processor_.take(item.result);
            outcome_.chromosomes.add(item.chromosomes);
            progress_.advance(outcome_.variants);
        }
        const bool stopped = item.stopped;
        recycle(item);
        if (stopped) {
            // Nothing after the line that ended the reading counts.
            outcome_.stopped = true;
            reading_ = false;
            drain();
            pending_header_.clear();
        }
    }

    // Waits for every queued task and drops it.
    void drain() {
        while (!queue_.empty()) {
            Item* item = queue_.front();
            queue_.pop_front();
            if (item->done.valid()) item->done.wait();
            recycle(*item);
        }
    }

    void recycle(Item& item) {
        if (item.done.valid()) item.done.get();
        if (item.buffer && --item.buffer->users == 0) release(item.buffer);
        item.buffer = nullptr;
        item.header_lines.clear();
        free_items_.push_back(&item);
    }

    Item* take_item() {
        if (free_items_.empty()) {
            items_.push_back(std::make_unique<Item>());
            return items_.back().get();
        }
        Item* item = free_items_.back();
        free_items_.pop_back();
        return item;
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
    Console& console_;
    std::unique_ptr<ThreadPool> pool_;
    ProgressLines progress_;
    const size_t in_flight_;
    LineReader* reader_ = nullptr;
    bool reading_ = true;
    Outcome outcome_;
    std::vector<std::string> pending_header_;  // read since the last stretch
    std::deque<Item*> queue_;                  // handed out, not yet written, in input order
    std::vector<std::unique_ptr<Item>> items_;
    std::vector<Item*> free_items_;
    std::vector<std::unique_ptr<Buffer>> buffers_;
    std::vector<Buffer*> free_buffers_;
    int failed_ = 0;
    std::string first_failure_;
};

// Runs `processor` over the lines of `reader`.
template <class Processor>
Outcome run_blocks(Processor& processor, LineReader& reader, const Options& options, Console& console) {
    return BlockEngine<Processor>(processor, options, console).run(reader);
}

}  // namespace engine
