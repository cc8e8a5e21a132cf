#include "engine/block_engine.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "run/settings.h"

namespace engine {

std::unique_ptr<ThreadPool> start_pool(int threads, Console& console) {
#if defined(__GLIBC__)
    // Block after block, results are filled and emptied again: keep the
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

void ProgressLines::advance(long long variants) {
    auto show = [this](long long number) {
        console_.say(2, "Loading and processing ... " + std::to_string(number) + " variants done ...", Line::Open);
        shown_ = number;
    };
    long long last = 0;  // the largest number that may be shown now
    switch (progress_) {
        case Progress::None:
            return;
        case Progress::BeforeCounting:
            if (buffer_ < 0) return;
            if (buffer_ == 0) {
                if (variants >= 1 && shown_ < 0) show(0);
                return;
            }
            last = variants - 1;
            break;
        case Progress::AfterCounting:
            if (buffer_ <= 0) return;
            last = variants;
            break;
    }
    for (long long next = shown_ < 0 ? buffer_ : shown_ + buffer_; next <= last; next += buffer_) show(next);
}

}  // namespace engine
