// The per-variant engine of checkad, checkpl, evidence and statistics.
//
// The main thread reads the input and shows every line to the command
// (admit). A line the command queues becomes the next slot of the batch
// being filled, and workers judge each slot into its own result (judge) as
// soon as it is queued. Every `buffer` variants the batch is closed, and the
// one closed before it is written: the main thread waits for it and hands
// its results back to the command in input order (before_results, then take
// for each). Reading, judging and writing thus overlap: while a batch is
// written, the next one is being judged. The results are plain values kept
// from batch to batch, so their storage is reused; nothing is shared between
// tasks and nothing is locked in command code.
//
// A command supplies:
//   struct Header;   what judging needs of the column header line in force
//   struct Result;   one variant's outcome, reused from batch to batch
//   Admission<Header> admit(std::string_view line);    main thread, every line
//   void judge(const Variant<Header>&, Result&) const;  any thread
//   void close_batch();     main thread: the lines admitted so far make a batch
//   void before_results();  main thread: a batch is written (in closing order)
//   void take(Result&);     main thread: its results, in input order
#pragma once

#include <chrono>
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
        close_batch(false);
        write(*in_flight_);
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
    static constexpr size_t kUnflushedBytes = size_t{8} << 20;
    static constexpr size_t kUnflushedSlots = kChunk;

    // One batch: its lines, its slots (kept, with their results' storage,
    // from batch to batch) and the futures of its tasks.
    struct Batch {
        std::vector<std::unique_ptr<Slot[]>> chunks;
        BatchText text;
        size_t count = 0;      // slots
        size_t submitted = 0;  // of them handed to the pool
        std::vector<std::future<int>> futures;
        size_t finished = 0;   // futures known to be ready
        int end_number = 0;    // the variant number when it was closed
        bool progress = false; // a progress line once written

        Slot& slot(size_t i) { return chunks[i / kChunk][i % kChunk]; }
    };

    void queue(std::string_view line, const Admission<Header>& admission) {
        switch (options_.flush_point) {
            case FlushPoint::BeforeCounting:
                if (batch_count_ == options_.buffer) close_batch(true);
                ++batch_count_;
                break;
            case FlushPoint::AfterCounting:
                if (++batch_count_ == options_.buffer) close_batch(true);
                break;
            case FlushPoint::Never:
                // Without batches, catch up now and then so the copies stay bounded.
                if (filling_->count >= kUnflushedSlots) close_batch(false);
                break;
        }
        // Wide lines (thousands of samples) would make a batch of `buffer`
        // variants hold hundreds of megabytes: it is closed early, without
        // a progress line, once its lines fill kUnflushedBytes.
        if (filling_->text.held() > kUnflushedBytes) close_batch(false, true);
        ++variant_number_;
        ++queued_;
        Batch& batch = *filling_;
        if (batch.count == batch.chunks.size() * kChunk) batch.chunks.push_back(std::make_unique<Slot[]>(kChunk));
        Slot& next = batch.slot(batch.count++);
        next.variant = Variant<Header>{variant_number_, admission.pos, batch.text.keep(line), admission.header};
        next.failure = nullptr;
        if (batch.count - batch.submitted == kTask) submit(batch);
    }

    // Hands the batch's slots not yet handed out to the pool as one task.
    void submit(Batch& batch) {
        if (batch.submitted == batch.count) return;
        Slot* first = &batch.slot(batch.submitted);
        const size_t size = batch.count - batch.submitted;
        batch.submitted = batch.count;
        batch.futures.push_back(pool_->enqueue([this, first, size] {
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

    // The batch being filled is closed: the batch before it, whose tasks
    // have had a whole batch's reading to finish, is written, and the closed
    // one goes on being judged while the next one is read.
    void close_batch(bool progress, bool part_of_a_batch = false) {
        Batch& closed = *filling_;
        submit(closed);
        closed.end_number = variant_number_;
        closed.progress = progress;
        if (!part_of_a_batch) batch_count_ = 0;
        command_.close_batch();
        if (in_flight_) write(*in_flight_);
        Batch* const next = in_flight_ ? in_flight_ : &batches_[1];
        in_flight_ = &closed;
        filling_ = next;
    }

    // Waits for the batch, hands its results over in input order.
    void write(Batch& batch) {
        // Rather than sit idle until the workers finish it, run queued tasks here.
        while (!ready(batch) && pool_->run_pending_task()) {
        }
        for (std::future<int>& done : batch.futures) done.get();
        command_.before_results();
        for (size_t i = 0; i < batch.count; ++i) {
            Slot& done = batch.slot(i);
            if (done.failure) {
                note_failure(done.failure);
                continue;
            }
            command_.take(done.result);
        }
        if (batch.progress)
            console_.say(2, "Loading and processing ... " + std::to_string(batch.end_number) + " variants done ...",
                         Line::Open);
        batch.count = batch.submitted = batch.finished = 0;
        batch.futures.clear();
        batch.text.reset();
    }

    bool ready(Batch& batch) {
        while (batch.finished < batch.futures.size() &&
               batch.futures[batch.finished].wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            ++batch.finished;
        return batch.finished == batch.futures.size();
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
    Batch batches_[2];
    Batch* filling_ = &batches_[0];  // the batch lines are read into
    Batch* in_flight_ = nullptr;     // the closed batch not yet written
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
