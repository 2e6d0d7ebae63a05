#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/time.hpp"

namespace kova {

class ActivityMap;

/// Stands for one request of a user's own while it is being served.
class ActiveRequestGuard {
public:
    ActiveRequestGuard(ActiveRequestGuard&& other) noexcept;
    ActiveRequestGuard& operator=(ActiveRequestGuard&&) = delete;
    ~ActiveRequestGuard();

private:
    friend class ActivityMap;

    ActiveRequestGuard(const ActivityMap& map, std::string user_id);

    const ActivityMap* map_;
    std::string user_id_;
};

/// What background work holds to give way to one user. A default one never waits, for work that the user is waiting
/// for.
class PriorityHandle {
public:
    PriorityHandle() = default;

    /// Returns once the user is idle, after 30 seconds at most, or when the calling task is told to stop.
    void yield_to_user() const;

private:
    friend class ActivityMap;

    PriorityHandle(const ActivityMap& map, std::string user_id);

    const ActivityMap* map_ = nullptr;
    std::string user_id_;
};

/// Who is using the server right now. Background work shares a student's portal session,
/// so it waits for the student's own requests. Any thread may call.
class ActivityMap {
public:
    explicit ActivityMap(const Clock& clock) : clock_(clock) {}

    [[nodiscard]] ActiveRequestGuard mark_user_active(std::string user_id) const;
    /// True while a request of the user's is being served, and for a moment after the last.
    [[nodiscard]] bool user_is_busy(std::string_view user_id) const;
    [[nodiscard]] PriorityHandle priority_handle(std::string user_id) const;
    /// As `PriorityHandle::yield_to_user`.
    void yield_to_user(std::string_view user_id) const;

private:
    friend class ActiveRequestGuard;

    struct UserActivity {
        std::size_t in_flight = 0;
        SteadyTime last_done;

        [[nodiscard]] bool is_busy(SteadyTime now) const;
    };

    void release(std::string_view user_id) const;

    const Clock& clock_;
    mutable std::mutex mutex_;
    mutable std::map<std::string, UserActivity, std::less<>> users_;
};

}  // namespace kova
