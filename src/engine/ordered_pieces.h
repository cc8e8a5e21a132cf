// Pieces of an output made on the workers and written in order: the
// conversions build their sample lines this way once the table is read.
#pragma once

#include <cstddef>
#include <deque>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "engine/thread_pool.h"
#include "run/settings.h"

namespace engine {

// Builds pieces 0 .. count - 1 with make(index, text, tally) on threads=
// workers and the calling thread, at most a few more than there are threads
// at a time, and hands each to write(text) on the calling thread, in order.
// Each piece has a tally of its own (what its making counted); the tallies
// are added up, in order, into the one returned.
template <class Tally, class Make, class Write>
Tally write_in_order(size_t count, int threads, const Make& make, const Write& write) {
    struct Piece {
        std::string text;
        Tally tally{};
        std::future<int> done;
    };
    ThreadPool pool(pool_worker_count(threads));
    const size_t window = 2 * (pool.size() + 1) + 1;
    std::deque<Piece> pieces;  // made or on their way, from the oldest not written
    size_t next = 0;
    auto start = [&](size_t index) {
        pieces.emplace_back();
        Piece& piece = pieces.back();
        piece.done = pool.enqueue([&make, &piece, index] {
            make(index, piece.text, piece.tally);
            return 0;
        });
    };
    Tally total{};
    for (size_t written = 0; written < count; ++written) {
        while (next < count && pieces.size() < window) start(next++);
        Piece& oldest = pieces.front();
        // Rather than sit idle until a worker makes it, make queued pieces here.
        while (oldest.done.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            if (!pool.run_pending_task()) oldest.done.wait();
        oldest.done.get();
        write(oldest.text);
        total += oldest.tally;
        pieces.pop_front();
    }
    return total;
}

}  // namespace engine
