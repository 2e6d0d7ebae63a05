#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace kova {

/// Whether the work on this thread is still wanted. Sleeps and outgoing requests end early once it is not, so a long
/// loop only has to look at `stop_requested` between its turns.
namespace this_task {

[[nodiscard]] std::stop_token stop_token();
[[nodiscard]] bool stop_requested();

/// Makes `token` the stop token of this thread for as long as it lives.
class StopScope {
public:
    explicit StopScope(std::stop_token token);
    ~StopScope();
    StopScope(const StopScope&) = delete;
    StopScope& operator=(const StopScope&) = delete;

private:
    std::stop_token previous_;
};

}  // namespace this_task

/// Runs work that nobody waits for. A task may block: it starts at once, on an idle thread or a new one. A thread that
/// has had nothing to do for `idle_lifetime` ends, so a burst leaves no crowd of threads behind. Any thread may call.
class Tasks {
public:
    explicit Tasks(std::chrono::milliseconds idle_lifetime = std::chrono::seconds(30));
    ~Tasks();
    Tasks(const Tasks&) = delete;
    Tasks& operator=(const Tasks&) = delete;

    /// An exception that escapes `work` is logged under `name`. After `stop`, work is dropped without running.
    void spawn(std::string_view name, std::move_only_function<void()> work) const;
    /// Returns once no task is running.
    void wait_until_idle() const;
    /// Tells every task to stop, and waits for them. A task must not call it.
    void stop() const;

private:
    class Pool;
    std::unique_ptr<Pool> pool_;
};

/// Jobs that wait their turn: at most `limit` run at once, on the threads of the `Tasks` given, in the order queued.
/// A job whose key is still waiting is not queued again. Any thread may call.
class JobQueue {
public:
    explicit JobQueue(std::size_t limit);

    /// False, with nothing queued, when a job of `key` is waiting already.
    bool push(const Tasks& tasks, std::string key, std::string_view name, std::move_only_function<void()> job) const;
    /// The jobs waiting, not those that run.
    [[nodiscard]] std::size_t waiting() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

/// Calls `work` with every index below `count`, taken in order by at most `limit` threads, of which the caller's is
/// one. After an exception no further index is taken, and the first is rethrown once all have ended.
void parallel_for(std::size_t count, std::size_t limit, const std::function<void(std::size_t)>& work);

/// The results of `function` for all `items`, in their order, with at most `limit` calls under way at once.
template <class Items, class Function>
[[nodiscard]] auto parallel_map(const Items& items, std::size_t limit, const Function& function) {
    using Result = std::remove_cvref_t<decltype(function(items[0]))>;
    std::vector<std::optional<Result>> slots(std::size(items));
    parallel_for(slots.size(), limit, [&](std::size_t index) { slots[index].emplace(function(items[index])); });

    std::vector<Result> results;
    results.reserve(slots.size());
    for (auto& slot : slots) results.push_back(std::move(*slot));
    return results;
}

/// Runs a few different jobs at once and returns when all have ended.
void side_by_side(const std::vector<std::function<void()>>& jobs);

/// The limit for work that keeps a processor busy.
[[nodiscard]] std::size_t core_count();

}  // namespace kova
