// Pieces made on several threads and written in order: what the conversions
// build their sample lines with.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/ordered_pieces.h"

namespace {

struct Count {
    long lines = 0;
    Count& operator+=(const Count& other) {
        lines += other.lines;
        return *this;
    }
};

}  // namespace

// Pieces of uneven size and making time come out in index order, whole,
// with their tallies summed, whatever the number of threads; a piece's text
// starts empty even when it reuses the memory of a longer one.
TEST(OrderedPieces, ComeOutInOrderWithTheirTalliesSummed) {
    const size_t count = 40;
    std::string expected;
    long expected_lines = 0;
    for (size_t i = 0; i < count; ++i) {
        expected += std::string(1 + (i * 7919) % 5000, static_cast<char>('a' + i % 26)) + "\n";
        expected_lines += static_cast<long>(i);
    }
    for (int threads : {1, 2, 3}) {
        SCOPED_TRACE(threads);
        std::string written;
        Count total = engine::write_in_order<Count>(
            count, threads,
            [](size_t index, engine::PieceText& text, Count& tally) {
                EXPECT_EQ(text.size(), 0u);
                if (index % 3 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                const size_t length = 1 + (index * 7919) % 5000;
                char* at = text.extend(length + 10);  // room to spare, cut below
                std::fill(at, at + length, static_cast<char>('a' + index % 26));
                text.cut(length);
                text.push_back('\n');
                tally.lines = static_cast<long>(index);
            },
            [&](std::string_view text) { written.append(text); });
        EXPECT_EQ(written, expected);
        EXPECT_EQ(total.lines, expected_lines);
    }
}

// No pieces: nothing is written and the tally is empty.
TEST(OrderedPieces, NoPiecesWriteNothing) {
    int writes = 0;
    Count total = engine::write_in_order<Count>(
        0, 2, [](size_t, engine::PieceText&, Count&) {}, [&](std::string_view) { ++writes; });
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(total.lines, 0);
}

// A write that fails (a full disk) ends the run with its error while pieces
// are still being made: they finish before their memory goes.
TEST(OrderedPieces, AFailedWriteComesOutAfterThePiecesOnTheirWay) {
    int writes = 0;
    EXPECT_THROW(engine::write_in_order<Count>(
                     20, 3,
                     [](size_t, engine::PieceText& text, Count&) {
                         std::this_thread::sleep_for(std::chrono::milliseconds(2));
                         text.append("line\n");
                     },
                     [&](std::string_view) {
                         if (++writes == 2) throw std::runtime_error("No space left on device");
                     }),
                 std::runtime_error);
    EXPECT_EQ(writes, 2);
}
