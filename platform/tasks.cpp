/*
 * Runs background work on a pool of threads that grows on demand, and builds a keyed job queue and
 * parallel loops beside it. A spawned task goes into the pool's waiting list, where an idle or new
 * thread takes it and runs it under the pool's stop token. JobQueue keeps its own list and spawns
 * a limited number of pool tasks that drain it. Loops use threads of their own, to which they hand
 * the caller's stop token.
 */
#include "platform/tasks.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "platform/log.hpp"

namespace kova {
namespace {

constexpr log::Target logger{"kova::tasks"};

// A default token can never be stopped, so outside any StopScope work counts as wanted.
thread_local std::stop_token current_stop_token;

struct Task {
    std::string name;
    std::move_only_function<void()> work;
};

void run_logging_failure(Task task) {
    try {
        task.work();
    } catch (const std::exception& error) {
        logger.error("background task failed", {{"task", task.name}, {"error", error.what()}});
    }
}

}  // namespace

namespace this_task {

std::stop_token stop_token() {
    return current_stop_token;
}

bool stop_requested() {
    return current_stop_token.stop_requested();
}

// The earlier token is put back at the end, so scopes may nest, but each must end on the thread
// that began it.
StopScope::StopScope(std::stop_token token) : previous_(std::exchange(current_stop_token, std::move(token))) {}

StopScope::~StopScope() {
    current_stop_token = std::move(previous_);
}

}  // namespace this_task

class Tasks::Pool {
public:
    explicit Pool(std::chrono::milliseconds idle_lifetime) : idle_lifetime_(idle_lifetime) {}

    void spawn(Task task) {
        std::vector<std::jthread> ended;
        const std::lock_guard lock(mutex_);  // released before the ended threads are joined
        // Since stop makes its request before it takes the lock, a spawn either sees the request
        // here or has its thread in the map before stop empties it.
        if (stop_.stop_requested()) return;
        ended.swap(ended_);
        // With 3 threads and 2 unfinished tasks one thread is free to take this one; with 3
        // unfinished none is, and a fourth starts.
        if (unfinished_ == threads_.size()) start_thread();
        waiting_.push_back(std::move(task));
        ++unfinished_;
        work_arrived_.notify_one();
    }

    void wait_until_idle() {
        std::unique_lock lock(mutex_);
        became_idle_.wait(lock, [this] { return unfinished_ == 0; });
    }

    void stop() {
        stop_.request_stop();
        // A worker takes the mutex again after its task, so joining it under the lock would never
        // end.
        std::vector<std::jthread> leaving;
        const std::lock_guard lock(mutex_);  // released before the threads are joined
        leaving.swap(ended_);
        for (auto& [id, thread] : threads_) leaving.push_back(std::move(thread));
        threads_.clear();
    }

private:
    void start_thread() {
        // The caller holds the mutex, so the new thread cannot look at the queue or the map before
        // its own entry is there.
        std::jthread thread([this] { serve(); });
        const auto id = thread.get_id();
        threads_.emplace(id, std::move(thread));
    }

    void serve() {
        const this_task::StopScope scope(stop_.get_token());
        std::unique_lock lock(mutex_);
        const auto has_work = [this] { return !waiting_.empty(); };
        // After a stop this still returns true while tasks wait, so those already queued run, with
        // their stop token set. A thread that gives up removes itself before it releases the lock,
        // so spawn never counts on it.
        while (work_arrived_.wait_for(lock, stop_.get_token(), idle_lifetime_, has_work)) {
            Task task = std::move(waiting_.front());
            waiting_.pop_front();
            lock.unlock();
            run_logging_failure(std::move(task));
            lock.lock();
            // A task that spawns another raises the count before its own is taken off, so the pool
            // does not look idle in between.
            if (--unfinished_ == 0) became_idle_.notify_all();
        }
        // A thread cannot join itself: the next spawn or the stop does, once it has returned.
        if (const auto own = threads_.find(std::this_thread::get_id()); own != threads_.end()) {
            ended_.push_back(std::move(own->second));
            threads_.erase(own);
        }
    }

    const std::chrono::milliseconds idle_lifetime_;
    std::mutex mutex_;
    std::condition_variable_any work_arrived_;
    std::condition_variable became_idle_;
    std::stop_source stop_;
    std::deque<Task> waiting_;
    // Tasks waiting and running, together.
    std::size_t unfinished_ = 0;
    std::map<std::thread::id, std::jthread> threads_;
    std::vector<std::jthread> ended_;
};

Tasks::Tasks(std::chrono::milliseconds idle_lifetime) : pool_(std::make_unique<Pool>(idle_lifetime)) {}

// The threads use the pool, so they are joined before it is destroyed.
Tasks::~Tasks() {
    stop();
}

void Tasks::spawn(std::string_view name, std::move_only_function<void()> work) const {
    pool_->spawn({std::string(name), std::move(work)});
}

void Tasks::wait_until_idle() const {
    pool_->wait_until_idle();
}

void Tasks::stop() const {
    pool_->stop();
}

// Shared with the tasks that drain the queue, so it outlives the JobQueue while one of them runs.
struct JobQueue::State {
    struct Job {
        std::string key;
        std::string name;
        std::move_only_function<void()> work;
    };

    explicit State(std::size_t limit) : limit(limit) {}

    /// The next job, or none once the queue is empty, which ends the worker that asks.
    std::optional<Job> next() {
        const std::scoped_lock lock(mutex);
        // The worker signs off under the same lock that showed the queue empty. A later push
        // therefore sees the lower count and starts a new worker, and no job is left behind. A
        // stop leaves the waiting jobs where they are.
        if (jobs.empty() || this_task::stop_requested()) {
            --workers;
            return std::nullopt;
        }
        auto job = std::move(jobs.front());
        jobs.pop_front();
        return job;
    }

    const std::size_t limit;
    mutable std::mutex mutex;
    std::deque<Job> jobs;
    std::size_t workers = 0;
};

// With a limit of 0, push would take the limit as reached and never start a worker, hence at least
// 1.
JobQueue::JobQueue(std::size_t limit) : state_(std::make_shared<State>(std::max<std::size_t>(limit, 1))) {}

bool JobQueue::push(const Tasks& tasks, std::string key, std::string_view name,
                    std::move_only_function<void()> job) const {
    {
        const std::scoped_lock lock(state_->mutex);
        // A job leaves the list when a worker takes it, so its key can be queued again while it
        // runs.
        if (std::ranges::find(state_->jobs, key, &State::Job::key) != state_->jobs.end()) return false;
        state_->jobs.push_back({std::move(key), std::string(name), std::move(job)});
        // With a limit of 2 and both workers counted, the job is only queued: neither signs off
        // without looking at the queue again.
        if (state_->workers == state_->limit) return true;
        ++state_->workers;
    }
    tasks.spawn(name, [state = state_] {
        while (auto job = state->next()) run_logging_failure({std::move(job->name), std::move(job->work)});
    });
    return true;
}

std::size_t JobQueue::waiting() const {
    const std::scoped_lock lock(state_->mutex);
    return state_->jobs.size();
}

void parallel_for(std::size_t count, std::size_t limit, const std::function<void(std::size_t)>& work) {
    std::atomic<std::size_t> next = 0;
    std::atomic_flag failed;
    std::exception_ptr failure;
    // The stop token belongs to a thread and is not inherited, so the caller's is captured here
    // and set on each helper.
    const auto take_turns = [&, stop = this_task::stop_token()] {
        const this_task::StopScope scope(stop);
        try {
            for (std::size_t index = next++; index < count && !failed.test(); index = next++) work(index);
        } catch (...) {
            // Only the thread that sets the flag first writes the exception, and it is read after
            // the helpers are joined, so it needs no lock.
            if (!failed.test_and_set()) failure = std::current_exception();
        }
    };
    {
        // For a count of 10 and a limit of 4 this starts 3 helpers, the caller being the fourth.
        // The vector joins them at the end of the block.
        std::vector<std::jthread> others;
        while (others.size() + 1 < std::min(count, limit)) others.emplace_back(take_turns);
        take_turns();
    }
    if (failure) std::rethrow_exception(failure);
}

void side_by_side(const std::vector<std::function<void()>>& jobs) {
    parallel_for(jobs.size(), jobs.size(), [&](std::size_t index) { jobs[index](); });
}

// The library reports 0 when it cannot tell the number.
std::size_t core_count() {
    return std::max(1U, std::thread::hardware_concurrency());
}

}  // namespace kova
