#include "pipeline.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <exception>
#include <future>
#include <memory>

#include "ThreadPool.h"
#include "functions.h"
#include "output_file.h"
#include "settings.h"
#include "text_numbers.h"
#include "vcf_input.h"
#include "vcf_reader.h"

namespace batch {

namespace {

// The lines of the batch in flight, copied out of the read block (which the
// reader reuses) into large blocks that are kept from batch to batch: no
// allocation per line, and none freed by another thread. Each copy is
// followed by a NUL byte, as a std::string's text is, so a scan that stops
// at a NUL never runs into the next line.
class BatchText {
public:
    std::string_view keep(std::string_view line) {
        const size_t needed = line.size() + 1;
        while (current_ < blocks_.size() && blocks_[current_].size - used_ < needed) {
            ++current_;
            used_ = 0;
        }
        if (current_ == blocks_.size()) {
            const size_t size = std::max(kBlockSize, needed);
            blocks_.push_back({std::make_unique<char[]>(size), size});
            used_ = 0;
        }
        char* const at = blocks_[current_].data.get() + used_;
        if (!line.empty()) std::memcpy(at, line.data(), line.size());
        at[line.size()] = '\0';
        used_ += needed;
        held_ += needed;
        return {at, line.size()};
    }
    // Bytes held since the last reset.
    size_t held() const { return held_; }
    // Every view handed out is dropped: the blocks are reused. A block made
    // for one very long line is given back.
    void reset() {
        blocks_.erase(std::remove_if(blocks_.begin(), blocks_.end(),
                                     [](const Block& block) { return block.size > kBlockSize; }),
                      blocks_.end());
        current_ = 0;
        used_ = 0;
        held_ = 0;
    }

private:
    static constexpr size_t kBlockSize = 4 << 20;
    struct Block {
        std::unique_ptr<char[]> data;
        size_t size;
    };
    std::vector<Block> blocks_;
    size_t current_ = 0;
    size_t used_ = 0;
    size_t held_ = 0;
};

class Batcher {
public:
    explicit Batcher(BatchPlan& plan) : plan_(plan) {}

    bool run();

private:
    void handle_header(std::string_view line, bool column_header);
    void handle_data(std::string_view line);
    void queue(std::string_view line, int pos);
    void flush(bool final_flush);
    void finish_queued_tasks();
    void write_results();

    BatchPlan& plan_;
    std::vector<std::unique_ptr<OutputFile>> files_;
    std::vector<OutputFile*> file_list_;
    std::unique_ptr<OutputFile> change_file_;
    // What the variants of one queued chunk came to; read after its future.
    struct ChunkOutcome {
        int too_few_columns = 0;
        int failed = 0;
        std::string first_failure;
    };
    // Variants go to the pool in chunks: one queue entry, future and wake-up
    // per chunk rather than per variant.
    static constexpr size_t kChunk = 16;
    static constexpr size_t kUnflushedBytes = 64 << 20;
    void submit_chunk();

    std::unique_ptr<ThreadPool> pool_;
    std::vector<Task> chunk_;
    std::vector<std::pair<std::future<int>, std::shared_ptr<ChunkOutcome>>> futures_;
    BatchText batch_text_;
    std::vector<std::string> header_lines_;
    std::vector<std::string_view> columns_;
    RegionWindow window_{v_chr, vstart, vend};
    MalformedLines malformed_;
    bool stop_reading_ = false;
    int format_index_ = 0;
    int info_index_ = 0;
    int filter_index_ = 0;
    int column_count_ = 0;
    int variant_number_ = 0;
    int batch_count_ = 0;
    int failed_tasks_ = 0;
    std::string first_failure_;
};

bool Batcher::run() {
#if defined(__GLIBC__)
    // Every batch frees its lines and results and the next one allocates as
    // many again: keep the freed memory instead of returning it to the system
    // and faulting it back in, batch after batch.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_TOP_PAD, 16 << 20);
#endif
    v_vcf = v_input;
    v_out = v_output;
    variant_number_ = plan_.first_variant_number;

    print_title(plan_.title_word);
    if (plan_.prepare) plan_.prepare();

    for (const ResultOutput& output : plan_.outputs) {
        files_.push_back(std::make_unique<OutputFile>(output.path));
        file_list_.push_back(files_.back().get());
    }
    if (plan_.change_log) change_file_ = std::make_unique<OutputFile>(plan_.change_log_path);

    screen_message(screen_size, 2, "Loading and processing ...", 2, v_quiet);

    const size_t wanted = pool_worker_count(v_threads);
    pool_ = std::make_unique<ThreadPool>(wanted);
    if (pool_->failed_starts() > 0) {
        if (pool_->size() == 0)
            warnings.push_back("No worker thread could be started; the variants were processed on the main thread.");
        else
            warnings.push_back("Only " + std::to_string(pool_->size()) + " of " + std::to_string(wanted) +
                               " worker threads could be started; the run went on with them.");
    }

    // With chr= an indexed BGZF input is entered at the chromosome (not when
    // every data line is counted: the lines jumped over would be missing).
    LineReader reader(v_vcf, plan_.count_every_data_line ? nullptr : &window_);
    std::string_view line;
    bool have_line = reader.next(line);
    // A path that opens but cannot be read (a directory) is as unusable as one that does not open.
    if (plan_.input_must_open && !have_line && reader.failed()) {
        std::fputs("error", stdout);
        std::fflush(stdout);
        return false;
    }

    while (have_line && !stop_reading_) {
        switch (classify_line(line)) {
            case LineKind::Meta: handle_header(line, false); break;
            case LineKind::ColumnHeader: handle_header(line, true); break;
            case LineKind::Empty: break;
            case LineKind::Data: handle_data(line); break;
        }
        if (!stop_reading_) have_line = reader.next(line);
    }
    flush(true);
    report_unreadable_input(reader, v_vcf);
    malformed_.report();
    if (failed_tasks_ > 0) {
        warnings.push_back(std::to_string(failed_tasks_) + " variant" + (failed_tasks_ == 1 ? "" : "s") +
                           " could not be processed (" + first_failure_ + ")");
        mark_run_failed();
    }

    for (auto& file : files_) file->close();
    if (change_file_) change_file_->close();
    screen_message(screen_size, 2, "Loading and processing ... done", 1, v_quiet);
    return true;
}

void Batcher::handle_header(std::string_view line, bool column_header) {
    if (column_header) {
        split_fields(line, '\t', columns_);
        format_index_ = find_column_index(columns_, "FORMAT", format_index_);
        filter_index_ = find_column_index(columns_, "FILTER", filter_index_);
        info_index_ = find_column_index(columns_, "INFO", info_index_);
        column_count_ = static_cast<int>(columns_.size());
        if (plan_.on_column_header)
            plan_.on_column_header(ColumnHeader{line, columns_, format_index_, info_index_, filter_index_});
    }
    if (!plan_.keep_header_line || plan_.keep_header_line(line, column_header)) header_lines_.emplace_back(line);
}

void Batcher::handle_data(std::string_view line) {
    if (plan_.count_every_data_line) ++count_total;
    // The main thread needs only CHROM and POS; the task splits the rest.
    split_leading_fields(line, '\t', 2, columns_);
    const WindowVerdict verdict = window_.judge(columns_, malformed_);
    if (verdict == WindowVerdict::Stop) stop_reading_ = true;
    if (verdict != WindowVerdict::Use) return;
    // POS is the result key, so a line without a readable one cannot be placed.
    int pos = 0;
    if (columns_.size() < 2 || !parse_int_prefix(columns_[1], pos)) {
        malformed_.bad_position();
        return;
    }
    queue(line, pos);
}

void Batcher::queue(std::string_view line, int pos) {
    switch (plan_.flush_point) {
        case FlushPoint::BeforeCounting:
            if (batch_count_ == buffer) flush(false);
            ++batch_count_;
            ++count_total;
            break;
        case FlushPoint::AfterCounting:
            ++count_total;
            ++batch_count_;
            if (batch_count_ == buffer) flush(false);
            break;
        case FlushPoint::Never:
            if (!plan_.count_every_data_line) ++count_total;
            break;
    }
    ++variant_number_;
    if (plan_.variant_counter) ++*plan_.variant_counter;

    // Without flushes the batch never ends: let the tasks catch up now and
    // then so the copied lines stay bounded.
    if (plan_.flush_point == FlushPoint::Never && batch_text_.held() > kUnflushedBytes) finish_queued_tasks();

    TaskRecord record;
    record.variant_number = variant_number_;
    record.pos = pos;
    record.line = batch_text_.keep(line);
    record.format_index = format_index_;
    record.info_index = info_index_;
    record.filter_index = filter_index_;
    record.column_count = column_count_;
    chunk_.push_back(plan_.make_task(std::move(record)));
    if (chunk_.size() == kChunk) submit_chunk();
}

void Batcher::submit_chunk() {
    if (chunk_.empty()) return;
    auto outcome = std::make_shared<ChunkOutcome>();
    auto run_chunk = [tasks = std::move(chunk_), outcome]() mutable {
        for (Task& task : tasks) {
            try {
                if (task() == kTaskTooFewColumns) ++outcome->too_few_columns;
            } catch (const std::exception& error) {
                if (outcome->failed++ == 0) outcome->first_failure = error.what();
            } catch (...) {
                if (outcome->failed++ == 0) outcome->first_failure = "unknown error";
            }
        }
        return 0;
    };
    chunk_.clear();
    chunk_.reserve(kChunk);
    futures_.emplace_back(pool_->enqueue(std::move(run_chunk)), std::move(outcome));
}

void Batcher::finish_queued_tasks() {
    submit_chunk();
    // Rather than idle until the workers finish the batch, run queued chunks here.
    while (pool_->run_pending_task()) {
    }
    for (auto& [future, outcome] : futures_) {
        try {
            future.get();
        } catch (const std::exception& error) {  // only the chunk's own bookkeeping can get here
            if (outcome->failed++ == 0) outcome->first_failure = error.what();
        }
        for (int i = 0; i < outcome->too_few_columns; ++i) malformed_.too_few_columns();
        if (outcome->failed > 0 && failed_tasks_ == 0) first_failure_ = outcome->first_failure;
        failed_tasks_ += outcome->failed;
    }
    futures_.clear();
    batch_text_.reset();
}

void Batcher::flush(bool final_flush) {
    finish_queued_tasks();
    if (plan_.write_header) {
        plan_.write_header(header_lines_, file_list_);
    } else {
        for (OutputFile* file : file_list_)
            for (const std::string& header : header_lines_) file->write_line(header);
    }
    header_lines_.clear();
    write_results();
    batch_count_ = 0;

    if (!final_flush && plan_.flush_point != FlushPoint::Never)
        screen_message(screen_size, 2,
                       "Loading and processing ... " + std::to_string(variant_number_) + " variants done ...", 2,
                       v_quiet);
}

void Batcher::write_results() {
    for (size_t i = 0; i < plan_.outputs.size(); ++i) {
        ResultMap& results = *plan_.outputs[i].results;
        OutputFile& file = *files_[i];
        for (const auto& entry : results) file.write_line(entry.second);
        results.clear();
        file.flush();
    }
    if (plan_.change_log) {
        for (const auto& variant : *plan_.change_log) change_file_->write(variant.second);
        plan_.change_log->clear();
        change_file_->flush();
    }
}

}  // namespace

bool run_batch_pipeline(BatchPlan& plan) { return Batcher(plan).run(); }

}  // namespace batch
