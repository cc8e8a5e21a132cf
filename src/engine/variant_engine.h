// The per-variant engine of checkad, checkpl, evidence and statistics.
//
// The main thread reads the input and shows every line to the command
// (admit). A line the command queues becomes the next slot of the batch:
// workers judge each slot into its own result (judge), and every `buffer`
// variants the main thread waits for the batch and hands the results back
// to the command in input order (before_results, then take for each). The
// results are plain values kept from batch to batch, so their storage is
// reused; nothing is shared between tasks and nothing is locked in command
// code.
//
// A command supplies:
//   struct Header;   what judging needs of the column header line in force
//   struct Result;   one variant's outcome, reused from batch to batch
//   Admission<Header> admit(std::string_view line);    main thread, every line
//   void judge(const Variant<Header>&, Result&) const;  any thread
//   void before_results();                              main thread, at a flush
//   void take(Result&);                                 main thread, input order
#pragma once

#include <cstddef>
#include <exception>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/thread_pool.h"
#include "io/line_reader.h"
#include "run/console.h"

namespace engine {

// When a batch is written: before the variant that would exceed `buffer` is
// counted (every batch holds `buffer`), after it is counted (the first batch
// holds buffer - 1), or only at the end (no progress lines).
enum class FlushPoint { BeforeCounting, AfterCounting, Never };

struct Options {
    int buffer = 500;  // 0 or less: one batch
    int threads = 1;   // threads=
    FlushPoint flush_point = FlushPoint::BeforeCounting;
    int first_variant_number = 0;  // before the first variant is queued
    bool stop_if_unreadable = false;  // no flush when the first read fails
};

template <class Header>
struct Variant {
    int number = 0;
    int pos = 0;              // POS, read by the main thread
    std::string_view line;    // the batch's copy, a NUL after it, valid until the batch is written
    const Header* header = nullptr;
};

template <class Header>
struct Admission {
    enum Action { Skip, Stop, Queue };
    Action action = Skip;
    int pos = 0;
    const Header* header = nullptr;

    static Admission skip() { return {}; }
    static Admission stop() { return {Stop, 0, nullptr}; }
    static Admission queue(int pos, const Header* header) { return {Queue, pos, header}; }
};

struct Outcome {
    int variants = 0;         // variants queued
    bool unreadable = false;  // the first read failed (stop_if_unreadable)
};

// The lines of the batch in flight, copied out of the reader's block into
// large blocks kept from batch to batch; each copy is followed by a NUL, as
// a std::string's text is, so a scan that stops at a NUL never runs into
// the next line.
class BatchText {
public:
    std::string_view keep(std::string_view line);
    size_t held() const { return held_; }  // bytes since the last reset
    void reset();                          // every view handed out is dropped

private:
    struct Block {
        std::unique_ptr<char[]> data;
        size_t size;
    };
    std::vector<Block> blocks_;
    size_t current_ = 0;
    size_t used_ = 0;
    size_t held_ = 0;
};

// Starts the pool for threads=, with a warning when not every worker starts.
std::unique_ptr<ThreadPool> start_pool(int threads, Console& console);

template <class Command>
class VariantEngine {
    using Header = typename Command::Header;
    using Result = typename Command::Result;

public:
    VariantEngine(Command& command, const Options& options, Console& console)
        : command_(command), options_(options), console_(console), pool_(start_pool(options.threads, console)) {}

    Outcome run(LineReader& reader) {
        Outcome outcome;
        variant_number_ = options_.first_variant_number;
        std::string_view line;
        bool have_line = reader.next(line);
        if (options_.stop_if_unreadable && !have_line && reader.failed()) {
            outcome.unreadable = true;
            return outcome;
        }
        for (; have_line; have_line = reader.next(line)) {
            const Admission<Header> admission = command_.admit(line);
            if (admission.action == Admission<Header>::Stop) break;
            if (admission.action == Admission<Header>::Queue) queue(line, admission);
        }
        flush(false);
        if (failed_ > 0) {
            console_.warn(std::to_string(failed_) + " variant" + (failed_ == 1 ? "" : "s") +
                          " could not be processed (" + first_failure_ + ")");
            console_.fail();
        }
        outcome.variants = queued_;
        return outcome;
    }

private:
    struct Slot {
        Variant<Header> variant;
        Result result;
        std::exception_ptr failure;
    };
    // Slots live in fixed chunks, so a worker's slots never move while the
    // main thread adds more; a task is kTask consecutive slots of one chunk.
    static constexpr size_t kTask = 16;
    static constexpr size_t kChunk = 64 * kTask;
    static constexpr size_t kUnflushedBytes = size_t{64} << 20;
    static constexpr size_t kUnflushedSlots = 4 * kChunk;

    Slot& slot(size_t i) { return chunks_[i / kChunk][i % kChunk]; }

    void queue(std::string_view line, const Admission<Header>& admission) {
        switch (options_.flush_point) {
            case FlushPoint::BeforeCounting:
                if (batch_count_ == options_.buffer) flush(true);
                ++batch_count_;
                break;
            case FlushPoint::AfterCounting:
                if (++batch_count_ == options_.buffer) flush(true);
                break;
            case FlushPoint::Never:
                // Without batches, catch up now and then so the copies stay bounded.
                if (text_.held() > kUnflushedBytes || count_ >= kUnflushedSlots) flush(false);
                break;
        }
        ++variant_number_;
        ++queued_;
        if (count_ == chunks_.size() * kChunk) chunks_.push_back(std::make_unique<Slot[]>(kChunk));
        Slot& next = slot(count_++);
        next.variant = Variant<Header>{variant_number_, admission.pos, text_.keep(line), admission.header};
        next.failure = nullptr;
        if (count_ - submitted_ == kTask) submit();
    }

    // Hands the slots not yet handed out to the pool as one task.
    void submit() {
        if (submitted_ == count_) return;
        Slot* first = &slot(submitted_);
        const size_t size = count_ - submitted_;
        submitted_ = count_;
        futures_.push_back(pool_->enqueue([this, first, size] {
            for (Slot* s = first; s != first + size; ++s) {
                try {
                    command_.judge(s->variant, s->result);
                } catch (...) {
                    s->failure = std::current_exception();
                }
            }
            return 0;
        }));
    }

    // Waits for the batch, hands its results over in input order.
    void flush(bool progress) {
        submit();
        // Rather than sit idle until the workers finish, run queued tasks here.
        while (pool_->run_pending_task()) {
        }
        for (std::future<int>& done : futures_) done.get();
        futures_.clear();
        command_.before_results();
        for (size_t i = 0; i < count_; ++i) {
            Slot& done = slot(i);
            if (done.failure) {
                note_failure(done.failure);
                continue;
            }
            command_.take(done.result);
        }
        count_ = submitted_ = 0;
        batch_count_ = 0;
        text_.reset();
        if (progress)
            console_.say(2, "Loading and processing ... " + std::to_string(variant_number_) + " variants done ...",
                         Line::Open);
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

    Command& command_;
    const Options options_;
    Console& console_;
    std::unique_ptr<ThreadPool> pool_;
    std::vector<std::unique_ptr<Slot[]>> chunks_;
    std::vector<std::future<int>> futures_;
    BatchText text_;
    size_t count_ = 0;      // slots of the batch
    size_t submitted_ = 0;  // of them handed to the pool
    int batch_count_ = 0;
    int variant_number_ = 0;
    int queued_ = 0;
    int failed_ = 0;
    std::string first_failure_;
};

// Runs `command` over the lines of `reader`.
template <class Command>
Outcome run_variants(Command& command, LineReader& reader, const Options& options, Console& console) {
    return VariantEngine<Command>(command, options, console).run(reader);
}

}  // namespace engine
