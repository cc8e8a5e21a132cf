#include "engine/variant_engine.h"

#include <algorithm>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "run/settings.h"

namespace engine {

namespace {
constexpr size_t kBlockSize = 1 << 20;
}

std::string_view BatchText::keep(std::string_view line) {
    const size_t needed = line.size() + 1;
    while (current_ < blocks_.size() && blocks_[current_].size - used_ < needed) {
        ++current_;
        used_ = 0;
    }
    if (current_ == blocks_.size()) {
        const size_t size = std::max(kBlockSize, needed);
        blocks_.push_back({std::unique_ptr<char[]>(new char[size]), size});
        used_ = 0;
    }
    char* const at = blocks_[current_].data.get() + used_;
    if (!line.empty()) std::memcpy(at, line.data(), line.size());
    at[line.size()] = '\0';
    used_ += needed;
    held_ += needed;
    return {at, line.size()};
}

void BatchText::reset() {
    // A block made for one very long line is given back.
    blocks_.erase(std::remove_if(blocks_.begin(), blocks_.end(),
                                 [](const Block& block) { return block.size > kBlockSize; }),
                  blocks_.end());
    current_ = 0;
    used_ = 0;
    held_ = 0;
}

std::unique_ptr<ThreadPool> start_pool(int threads, Console& console) {
#if defined(__GLIBC__)
    // Batch after batch, results and lines are freed and made again: keep the
    // freed memory rather than return it to the system and fault it back in.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_TOP_PAD, 16 << 20);
#endif
    const size_t wanted = pool_worker_count(threads);
    auto pool = std::make_unique<ThreadPool>(wanted);
    if (pool->failed_starts() > 0) {
        if (pool->size() == 0)
            console.warn("No worker thread could be started; the variants were processed on the main thread.");
        else
            console.warn("Only " + std::to_string(pool->size()) + " of " + std::to_string(wanted) +
                         " worker threads could be started; the run went on with them.");
    }
    return pool;
}

}  // namespace engine
