// Pieces of an output made on the workers and written in order: the
// conversions build their sample lines this way once the table is read.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/thread_pool.h"
#include "run/settings.h"

namespace engine {

// The text of one piece: a buffer that grows without clearing what it adds
// (every byte is written before it is read) and keeps its memory from piece
// to piece, so that megabytes of sample lines cost no page faults after the
// first pieces.
class PieceText {
public:
    // Room for `size` bytes in all, so that a piece whose size is known
    // is laid out without moving.
    void reserve(size_t size) {
        if (size > capacity_) grow(size);
    }
    // `count` more bytes at the end, not cleared: where they start.
    char* extend(size_t count) {
        if (size_ + count > capacity_) grow(size_ + count);
        char* at = data_.get() + size_;
        size_ += count;
        return at;
    }
    void append(std::string_view text) { std::memcpy(extend(text.size()), text.data(), text.size()); }
    void push_back(char c) { *extend(1) = c; }
    // Keeps the first `size` bytes (never more than there are).
    void cut(size_t size) { size_ = std::min(size, size_); }
    void clear() { size_ = 0; }
    char* data() { return data_.get(); }
    size_t size() const { return size_; }
    std::string_view view() const { return {data_.get(), size_}; }

private:
    void grow(size_t needed) {
        const size_t capacity = std::max(needed, 2 * capacity_);
        std::unique_ptr<char[]> bigger(new char[capacity]);
        if (size_ > 0) std::memcpy(bigger.get(), data_.get(), size_);
        data_ = std::move(bigger);
        capacity_ = capacity;
    }

    std::unique_ptr<char[]> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// Builds pieces 0 .. count - 1 with make(index, text, tally) on threads=
// workers and the calling thread, at most a few more than there are threads
// at a time, and hands each to write(text) on the calling thread, in order.
// `text` comes empty, with the memory of an earlier piece. Each piece has a
// tally of its own (what its making counted); the tallies are added up, in
// order, into the one returned.
template <class Tally, class Make, class Write>
Tally write_in_order(size_t count, int threads, const Make& make, const Write& write) {
    struct Piece {
        PieceText text;
        Tally tally{};
        std::future<int> done;
    };
    std::deque<Piece> pieces;      // made or on their way, from the oldest not written
    std::vector<PieceText> spare;  // the texts of written pieces, for the next ones
    // After the pieces, so that when write() throws the pool finishes the
    // pieces on their way before they go.
    ThreadPool pool(pool_worker_count(threads));
    const size_t window = 2 * (pool.size() + 1) + 1;
    size_t next = 0;
    auto start = [&](size_t index) {
        pieces.emplace_back();
        Piece& piece = pieces.back();
        if (!spare.empty()) {
            piece.text = std::move(spare.back());
            spare.pop_back();
            piece.text.clear();
        }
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
        write(oldest.text.view());
        total += oldest.tally;
        spare.push_back(std::move(oldest.text));
        pieces.pop_front();
    }
    return total;
}

}  // namespace engine
