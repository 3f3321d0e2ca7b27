// Worker threads of Find Files: they read the directories the walk will enter next and
// make the List entries of the files it has taken (a stat each), while the walk goes
// on in the program's own thread, which alone touches the List and the search state.
//
// Two queues: entry runs, oldest first (the List takes them in that order), before
// directory reads, first queued first (the walk's next directory). A thread takes a
// read only while fewer than `limit` paths wait, read or made, for the walk.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace filescan {

class ScanPool {
public:
    class Task {
    public:
        virtual ~Task() = default;
        virtual void run() = 0;

    private:
        friend class ScanPool;
        enum class State { Queued, Running, Done, Dropped };
        State state_ = State::Queued; // under the pool's lock
    };
    enum class Queue { Entries, Reads };

    // `workers` threads besides the caller's, started with the first task; with 0
    // every task runs in wait().
    ScanPool(unsigned workers, std::size_t limit);
    ~ScanPool();
    ScanPool(const ScanPool &) = delete;
    ScanPool &operator=(const ScanPool &) = delete;

    static unsigned defaultWorkers();

    // Entries at the back of their queue; reads in front of every read queued, in
    // the order given.
    void push(Queue queue, std::vector<std::shared_ptr<Task>> tasks);
    // Returns once `task` has run: here, when no thread has taken it yet.
    void wait(Task &task);
    bool done(const Task &task);
    // The paths waiting for the walk, against `limit`: added by the tasks that make
    // them, taken off by the walk.
    void addWaiting(std::ptrdiff_t paths);
    // Drops every queued task and waits for those running (a search ends).
    void clear();

private:
    void start();
    void workerLoop();
    std::shared_ptr<Task> next(); // under the lock; null when nothing may run

    unsigned workers_;
    std::size_t limit_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_; // work, room under the limit, or stopping
    std::condition_variable done_; // a task finished
    std::deque<std::shared_ptr<Task>> entries_, reads_;
    std::ptrdiff_t waiting_ = 0;
    unsigned running_ = 0;
    bool stopping_ = false;
};

} // namespace filescan
