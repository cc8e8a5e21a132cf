// The worker pool: order, draining at destruction, errors, the stopped pool,
// and the worker-count policy.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/thread_pool.h"

TEST(ThreadPool, OneWorkerRunsTasksOneAtATimeInQueueOrder) {
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<int> overlaps{0};
    std::vector<std::future<int>> futures;
    {
        ThreadPool pool(1);
        for (int i = 0; i < 200; ++i)
            futures.push_back(pool.enqueue([&, i] {
                if (running.fetch_add(1) != 0) ++overlaps;
                order.push_back(i);  // safe only if tasks never overlap
                running.fetch_sub(1);
                return i;
            }));
        for (int i = 0; i < 200; ++i) EXPECT_EQ(futures[i].get(), i);
    }
    EXPECT_EQ(overlaps.load(), 0);
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
}

// Holds the pool's only worker until the destructor has set the stop flag
// (seen as enqueue raising), so whatever was queued behind it is still
// queued when destruction starts.
int hold_until_stopped(ThreadPool* pool) {
    for (;;) {
        try {
            pool->enqueue([] { return 0; });
        } catch (const std::runtime_error&) {
            return 1;
        }
        std::this_thread::yield();
    }
}

TEST(ThreadPool, DestructionRunsEveryQueuedTask) {
    std::atomic<int> done{0};
    {
        ThreadPool pool(1);
        pool.enqueue([&pool] { return hold_until_stopped(&pool); });
        for (int i = 0; i < 100; ++i) pool.enqueue([&done] { return ++done; });
    }
    EXPECT_EQ(done.load(), 100);
}

TEST(ThreadPool, ErrorOfATaskComesOutOfItsFutureAndOthersStillRun) {
    // Shared futures that outlive the pool: the error object is released on
    // this thread after the workers are joined.
    std::vector<std::shared_future<int>> futures;
    ThreadPool pool(2);
    for (int i = 0; i < 10; ++i)
        futures.push_back(pool.enqueue([i]() -> int {
            if (i == 3) throw std::runtime_error("bad variant");
            return i * 10;
        }).share());
    for (int i = 0; i < 10; ++i) {
        if (i == 3) {
            try {
                futures[i].get();
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "bad variant");
            }
        } else {
            EXPECT_EQ(futures[i].get(), i * 10);
        }
    }
}

TEST(ThreadPool, EnqueueOnAStoppedPoolRaises) {
    std::string message;
    std::future<int> probe;
    {
        ThreadPool pool(1);
        // Keeps queuing until the destructor has set the stop flag.
        probe = pool.enqueue([&pool, &message] {
            for (;;) {
                try {
                    pool.enqueue([] { return 0; });
                } catch (const std::runtime_error& error) {
                    message = error.what();
                    return 1;
                }
                std::this_thread::yield();
            }
        });
    }
    EXPECT_EQ(probe.get(), 1);
    EXPECT_EQ(message, "enqueue on stopped ThreadPool");
}

TEST(ThreadPool, APoolWithoutWorkersRunsTasksOnTheCaller) {
    ThreadPool pool(0);
    EXPECT_EQ(pool.size(), 0u);
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id ran_on;
    std::future<int> future = pool.enqueue([&ran_on] {
        ran_on = std::this_thread::get_id();
        return 7;
    });
    EXPECT_EQ(future.get(), 7);
    EXPECT_EQ(ran_on, caller);
}

TEST(ThreadPool, CallerCanRunQueuedTasksWhileWaiting) {
    ThreadPool pool(1);
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::future<int> blocker = pool.enqueue([&started, gate] {
        started.set_value();
        gate.wait();
        return 0;
    });
    started.get_future().wait();  // the only worker is now held up
    std::thread::id ran_on;
    std::future<int> queued = pool.enqueue([&ran_on] {
        ran_on = std::this_thread::get_id();
        return 5;
    });
    EXPECT_TRUE(pool.run_pending_task());
    EXPECT_EQ(ran_on, std::this_thread::get_id());
    EXPECT_EQ(queued.get(), 5);
    EXPECT_FALSE(pool.run_pending_task());
    release.set_value();
    blocker.get();
}

TEST(ThreadPool, WorkerCountPolicy) {
    struct Case {
        long requested;
        unsigned hardware;
        size_t expected;
    };
    const Case cases[] = {
        {0, 2, 1},          // threads=0, or half of one hardware thread
        {-3, 2, 1},         // a negative count never becomes a huge unsigned one
        {1, 2, 1},
        {4, 2, 4},          // more workers than cores is allowed
        {16, 2, 16},        // up to 8 per hardware thread
        {17, 2, 16},
        {1000000, 4, 32},
        {5, 0, 5},          // unknown hardware count: taken as one thread
        {9, 0, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pool_worker_count(c.requested, c.hardware), c.expected)
            << "requested " << c.requested << ", hardware " << c.hardware;
}
