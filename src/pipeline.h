// The buffered batch pipeline of the per-variant commands (checkad, checkpl,
// evidence, statistics).
//
// The main thread reads the input once, keeps the header lines aside, applies
// the region window and builds one task per variant; the tasks go to a
// ThreadPool in chunks of 16. Every `buffer` variants it runs queued chunks
// itself until none is left, waits for the batch, writes the header lines
// (once, at the first flush), then each result map in (POS, variant number)
// order, then the change log, and empties the maps. Tasks never write files.
//
// How a command plugs in: fill a BatchPlan and call run_batch_pipeline().
//
//   static batch::ResultMap my_data;             // process-wide, written by tasks
//   static batch::ChangeLog my_log;
//   int my_task(const batch::TaskRecord& record);  // runs on a worker (or on
//                                                  // the main thread while it
//                                                  // waits for a batch)
//
//   batch::BatchPlan plan;
//   plan.title_word = "mycommand";                 // "alleq::mycommand"
//   plan.outputs = {{v_output_copy, &my_data}};    // one or more, in order
//   plan.change_log = &my_log;                     // optional
//   plan.change_log_path = v_out + ".log";
//   plan.variant_counter = &my_number_of_variants; // optional
//   plan.on_column_header = [](const batch::ColumnHeader& header) { ... };
//   plan.make_task = batch::simple_task(my_task);
//   batch::run_batch_pipeline(plan);                // then print the summary
//
// The task gets its TaskRecord by value, splits record.line itself (a view
// into the batch's lines: copy what must outlive the batch), and
// stores its results under `mtx`, keyed by batch::result_key(record) (so two
// variants at one POS both survive, in input order) and, for the change log,
// the variant's finished log lines at the same key: it makes the entries
// with batch::result_entry, takes the lock with batch::lock_results and
// links them in with batch::store_entry. It must not throw; it
// returns batch::kTaskDone, or batch::kTaskTooFewColumns for a line that
// lacks a column it needs (the pipeline counts that line in the
// malformed-lines warning; the task stores nothing for it).
//
// Commands that need more:
// - flush_point: BeforeCounting (checkad, checkpl: every batch holds
//   `buffer` variants), AfterCounting (evidence: flush after count_total and
//   the batch counter rise, before queuing, so the first batch holds
//   buffer - 1), Never (statistics: one wait at the end, no progress lines).
// - first_variant_number: the variant number before the first variant is
//   queued (0: the first task gets 1).
// - prepare: runs after the title, before the output files are created
//   (evidence loads its known variants there).
// - keep_header_line: decides whether a "##" or "#C" line enters the header
//   buffer (evidence drops ##INFO/##FILTER and holds "#C" apart).
// - write_header: replaces the default header routing (every header line to
//   every result output). Called at every flush, before the results, with
//   the header lines read since the previous flush and the output files in
//   the order of `outputs`; the pipeline empties the header buffer afterwards.
// - make_task: runs on the main thread for each variant; it may add fields of
//   its own (capture them in the returned callable) before the task is queued.
// - input_must_open: when the input cannot be opened or its first read fails
//   (a directory), print "error" on standard output and return false before
//   reading (evidence, statistics).
// - count_every_data_line: count_total counts every non-empty data line, in
//   the window or not (statistics).
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings.h"

class OutputFile;

namespace batch {

// What one task receives, copied by value. The line is split by the task;
// it lies in the batch's own copy of its lines, is followed by a NUL byte
// (as a std::string's text is) and stays valid until the batch is flushed
// (every task of the batch has then finished).
struct TaskRecord {
    int variant_number = 0;
    int pos = 0;               // column 2, already read by the main thread
    std::string_view line;
    int format_index = 0;
    int info_index = 0;
    int filter_index = 0;
    int column_count = 0;      // header column count
};

// Results are ordered by POS, then by variant number: variants that share a
// POS keep their input order instead of overwriting each other.
struct ResultKey {
    int pos;
    int variant_number;
    bool operator<(const ResultKey& other) const {
        return pos != other.pos ? pos < other.pos : variant_number < other.variant_number;
    }
};
using ResultMap = std::map<ResultKey, std::string>;

// The change log: per variant, its lines "POS<tab>sample<tab>text\n" as
// one text, in the task's order; variants ordered like the results.
using ChangeLog = std::map<ResultKey, std::string>;

inline ResultKey result_key(const TaskRecord& record) { return {record.pos, record.variant_number}; }

// A map entry made before `mtx` is taken, so that storing it under the lock
// only links it in: the allocation and the text stay outside, and tasks
// running side by side rarely wait for each other.
inline ResultMap::node_type result_entry(ResultKey key, std::string&& text) {
    ResultMap single;
    return single.extract(single.emplace(key, std::move(text)).first);
}

// Takes `mtx` for a task's store. Tasks hold it for well under a
// microsecond, so a short spin nearly always finds it free, where sleeping
// in the kernel and being woken again costs tens of microseconds (and two
// tasks would keep meeting at the lock).
inline std::unique_lock<std::mutex> lock_results() {
    std::unique_lock<std::mutex> lock(mtx, std::try_to_lock);
    for (int attempt = 0; attempt < 200 && !lock.owns_lock(); ++attempt) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
        lock.try_lock();
    }
    if (!lock.owns_lock()) lock.lock();
    return lock;
}

// Stores an entry made by result_entry (under `mtx`); an entry already at
// its key is replaced. Variants mostly finish in input order, so the end of
// the map is tried first.
inline void store_entry(ResultMap& map, ResultMap::node_type&& entry) {
    const auto position = map.insert(map.end(), std::move(entry));
    if (entry) position->second = std::move(entry.mapped());  // the key was taken: the entry stays ours
}

constexpr int kTaskDone = 1;
constexpr int kTaskTooFewColumns = 0;

enum class FlushPoint { BeforeCounting, AfterCounting, Never };

struct ResultOutput {
    std::string path;
    ResultMap* results;
};

// The "#C" line as the main thread found it.
struct ColumnHeader {
    std::string_view line;
    const std::vector<std::string_view>& columns;
    int format_index;
    int info_index;
    int filter_index;
};

using Task = std::function<int()>;

struct BatchPlan {
    std::string title_word;
    FlushPoint flush_point = FlushPoint::BeforeCounting;
    int first_variant_number = 0;
    std::vector<ResultOutput> outputs;
    ChangeLog* change_log = nullptr;
    std::string change_log_path;
    int* variant_counter = nullptr;  // raised with the variant number
    bool input_must_open = false;
    bool count_every_data_line = false;

    std::function<void()> prepare;
    std::function<bool(std::string_view line, bool column_header)> keep_header_line;
    std::function<void(const ColumnHeader&)> on_column_header;
    std::function<void(const std::vector<std::string>& header_lines, const std::vector<OutputFile*>& files)>
        write_header;
    std::function<Task(TaskRecord&&)> make_task;
};

// Wraps a plain task function for make_task.
inline std::function<Task(TaskRecord&&)> simple_task(int (*task)(const TaskRecord&)) {
    return [task](TaskRecord&& record) -> Task { return [task, record = std::move(record)] { return task(record); }; };
}

// Runs the whole pass: title, output files, reading, batches, final flush,
// "Loading and processing ... done". False only when input_must_open is set
// and the input could not be opened (nothing else was then done).
bool run_batch_pipeline(BatchPlan& plan);

}  // namespace batch
