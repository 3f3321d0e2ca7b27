/*
 * Runs tasks on lazily started threads and lets the thread that waits for a task help out. push
 * queues tasks, next picks one, and workerLoop and wait run it. A task's state changes only under
 * mutex_, from Queued to Running to Done, or to Dropped in clear, while run() is called with the
 * mutex released.
 */
#include "ScanPool.h"

#include <algorithm>

#include <sched.h>

namespace filescan {

unsigned ScanPool::defaultWorkers()
{
    // The cores this process may run on (a container or taskset may allow fewer than
    // the machine has); beyond a handful of threads the stats meet in the file
    // system's own locks.
    cpu_set_t set;
    CPU_ZERO(&set);
    unsigned cores = ::sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<unsigned>(CPU_COUNT(&set))
                                                                   : std::thread::hardware_concurrency();
    // One core is left for the walk: 4 cores give 3 workers, 16 give 7, and 1 gives none.
    return cores > 1 ? std::min(cores - 1, 7u) : 0;
}

ScanPool::ScanPool(unsigned workers, std::size_t limit) : workers_(workers), limit_(limit) {}

ScanPool::~ScanPool()
{
    // Queued work is dropped first, so the threads have nothing left to finish when they are told
    // to stop.
    clear();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread &t : threads_)
        t.join();
}

void ScanPool::start()
{
    threads_.reserve(workers_);
    for (unsigned i = 0; i < workers_; ++i)
        threads_.emplace_back([this] { workerLoop(); });
}

void ScanPool::push(Queue queue, std::vector<std::shared_ptr<Task>> tasks)
{
    if (tasks.empty())
        return;
    // threads_ is read here without the lock, which holds only while a single thread pushes.
    if (threads_.empty() && workers_ > 0)
        start();
    {
        std::lock_guard lock(mutex_);
        // With reads A, B queued, pushing C, D gives C, D, A, B.
        if (queue == Queue::Entries)
            entries_.insert(entries_.end(), tasks.begin(), tasks.end());
        else
            reads_.insert(reads_.begin(), tasks.begin(), tasks.end());
    }
    wake_.notify_all();
}

std::shared_ptr<ScanPool::Task> ScanPool::next()
{
    // Tasks the walk took itself stay queued until met here.
    auto take = [](std::deque<std::shared_ptr<Task>> &queue) -> std::shared_ptr<Task> {
        while (!queue.empty()) {
            std::shared_ptr<Task> task = std::move(queue.front());
            queue.pop_front();
            if (task->state_ == Task::State::Queued)
                return task;
        }
        return nullptr;
    };
    if (auto task = take(entries_))
        return task;
    // Null can thus be returned with reads still queued; addWaiting wakes the workers once there
    // is room.
    if (waiting_ < static_cast<std::ptrdiff_t>(limit_))
        return take(reads_);
    return nullptr;
}

void ScanPool::workerLoop()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        std::shared_ptr<Task> task;
        // The test itself takes the task off its queue. stopping_ comes first, so no task is taken
        // and then lost at the end.
        wake_.wait(lock, [&] { return stopping_ || (task = next()); });
        if (stopping_)
            return;
        task->state_ = Task::State::Running;
        ++running_;
        // A task that calls addWaiting would deadlock if the mutex were still held.
        lock.unlock();
        task->run();
        lock.lock();
        task->state_ = Task::State::Done;
        --running_;
        done_.notify_all();
    }
}

void ScanPool::wait(Task &task)
{
    std::unique_lock lock(mutex_);
    // Setting Running claims the task, although it is still in its queue. running_ counts the
    // workers' tasks only, so it isn't raised here.
    if (task.state_ == Task::State::Queued) {
        task.state_ = Task::State::Running;
        lock.unlock();
        task.run();
        lock.lock();
        task.state_ = Task::State::Done;
        return;
    }
    // Another thread runs it: meanwhile this one takes on what is queued (only this
    // thread queues tasks, so nothing new comes while it waits).
    while (task.state_ == Task::State::Running) {
        std::shared_ptr<Task> other = next();
        if (!other) {
            done_.wait(lock, [&] { return task.state_ != Task::State::Running; });
            break;
        }
        other->state_ = Task::State::Running;
        lock.unlock();
        other->run();
        lock.lock();
        other->state_ = Task::State::Done;
        done_.notify_all();
    }
}

bool ScanPool::done(const Task &task)
{
    std::lock_guard lock(mutex_);
    return task.state_ == Task::State::Done;
}

void ScanPool::addWaiting(std::ptrdiff_t paths)
{
    bool room = false;
    {
        std::lock_guard lock(mutex_);
        // Only the step from full to not full wakes anyone: with a limit of 100, going from 100 to
        // 99 does, from 99 to 98 doesn't.
        const bool full = waiting_ >= static_cast<std::ptrdiff_t>(limit_);
        waiting_ += paths;
        room = full && waiting_ < static_cast<std::ptrdiff_t>(limit_);
    }
    if (room)
        wake_.notify_all();
}

void ScanPool::clear()
{
    std::unique_lock lock(mutex_);
    for (auto *queue : {&entries_, &reads_}) {
        // Dropped makes a later wait() on such a task return without running it.
        for (const auto &task : *queue)
            if (task->state_ == Task::State::Queued)
                task->state_ = Task::State::Dropped;
        queue->clear();
    }
    // waiting_ is reset only after the running tasks end, since they may still add to it.
    done_.wait(lock, [&] { return running_ == 0; });
    waiting_ = 0;
}

} // namespace filescan
