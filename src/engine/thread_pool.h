// A fixed pool of worker threads with one first-in-first-out task queue.
// enqueue() hands back a future; every task queued before destruction runs
// before the destructor returns; an error raised in a task comes out of its
// future. A pool in which no worker could be started runs each task on the
// calling thread inside enqueue(), so a wait on a future never hangs.
#pragma once

#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <queue>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "run/settings.h"

class ThreadPool {
public:
    // Starts up to `threads` workers. A worker that cannot be started is
    // counted in failed_starts(); the pool goes on with those that started.
    explicit ThreadPool(size_t threads) {
        workers_.reserve(threads);
        for (size_t i = 0; i < threads; ++i) {
            try {
                workers_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                ++failed_starts_;
            }
        }
    }

    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    template <class F>
    std::future<int> enqueue(F&& f) {
        auto task = std::make_shared<std::packaged_task<int()>>(std::forward<F>(f));
        std::future<int> result = task->get_future();
        {
            std::unique_lock<std::mutex> lock(queue_mutex_);
            if (stop_) throw std::runtime_error("enqueue on stopped ThreadPool");
            if (!workers_.empty()) tasks_.emplace([task] { (*task)(); });
        }
        if (workers_.empty()) {
            (*task)();
            return result;
        }
        condition_.notify_one();
        return result;
    }

    // Runs the task at the front of the queue on the calling thread; false
    // when the queue is empty. A caller that is about to wait on futures
    // lends a hand this way instead of sitting idle.
    bool run_pending_task() {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(queue_mutex_);
            if (tasks_.empty()) return false;
            task = std::move(tasks_.front());
            tasks_.pop();
        }
        task();
        return true;
    }

    size_t size() const { return workers_.size(); }
    size_t failed_starts() const { return failed_starts_; }

    ~ThreadPool() {
        {
            std::unique_lock<std::mutex> lock(queue_mutex_);
            stop_ = true;
        }
        condition_.notify_all();
        for (std::thread& worker : workers_) worker.join();
    }

private:
    void work() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(queue_mutex_);
                condition_.wait(lock, [this] { return stop_ || !tasks_.empty(); });
                if (stop_ && tasks_.empty()) return;
                task = std::move(tasks_.front());
                tasks_.pop();
            }
            task();
        }
    }

    std::vector<std::thread> workers_;
    std::queue<std::function<void()>> tasks_;
    std::mutex queue_mutex_;
    std::condition_variable condition_;
    bool stop_ = false;
    size_t failed_starts_ = 0;
};
