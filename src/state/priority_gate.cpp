/*
 * Counts each user's requests in flight, so that background work for the same user can hold back
 * while they run. `mark_user_active` raises the count, and the guard that it returns lowers it
 * again through `release` when it is destroyed. A `PriorityHandle` polls the same table until the
 * user is idle. Guards and handles keep a plain pointer to the map, so the map must outlive them.
 * The mutex covers each look at the table but is not held during the sleeps between polls.
 */
#include "state/priority_gate.hpp"

#include <utility>

#include "platform/log.hpp"

namespace kova {
namespace {

constexpr log::Target logger{"kova::veld_priority"};

// A page sends its requests in bursts; background work must not slip in between two of them.
constexpr auto busy_window = 600ms;
constexpr auto longest_wait = 30s;
constexpr auto poll_interval = 100ms;

}  // namespace

ActiveRequestGuard::ActiveRequestGuard(const ActivityMap& map, std::string user_id)
    : map_(&map), user_id_(std::move(user_id)) {}

// The moved-from guard loses its map pointer, so its destructor releases nothing and the request
// is counted down once.
ActiveRequestGuard::ActiveRequestGuard(ActiveRequestGuard&& other) noexcept
    : map_(std::exchange(other.map_, nullptr)), user_id_(std::move(other.user_id_)) {}

ActiveRequestGuard::~ActiveRequestGuard() {
    if (map_ != nullptr) map_->release(user_id_);
}

PriorityHandle::PriorityHandle(const ActivityMap& map, std::string user_id)
    : map_(&map), user_id_(std::move(user_id)) {}

void PriorityHandle::yield_to_user() const {
    if (map_ != nullptr) map_->yield_to_user(user_id_);
}

bool ActivityMap::UserActivity::is_busy(SteadyTime now) const {
    // With nothing in flight, a request that ended 599 ms ago still makes the user busy, and one
    // that ended 600 ms ago does not.
    return in_flight > 0 || now - last_done < busy_window;
}

ActiveRequestGuard ActivityMap::mark_user_active(std::string user_id) const {
    const std::lock_guard lock(mutex_);
    // Idle users are dropped at each new request, which keeps the table from growing with everyone
    // ever seen.
    std::erase_if(users_, [now = clock_.steady_now()](const auto& user) { return !user.second.is_busy(now); });
    ++users_[user_id].in_flight;
    return {*this, std::move(user_id)};
}

void ActivityMap::release(std::string_view user_id) const {
    const std::lock_guard lock(mutex_);
    // The entry is there without a check: this guard's request is still counted, and only users
    // who are not busy are erased.
    auto& activity = users_.find(user_id)->second;
    --activity.in_flight;
    activity.last_done = clock_.steady_now();
}

bool ActivityMap::user_is_busy(std::string_view user_id) const {
    const std::lock_guard lock(mutex_);
    const auto user = users_.find(user_id);
    return user != users_.end() && user->second.is_busy(clock_.steady_now());
}

PriorityHandle ActivityMap::priority_handle(std::string user_id) const {
    return {*this, std::move(user_id)};
}

void ActivityMap::yield_to_user(std::string_view user_id) const {
    const auto deadline = clock_.steady_now() + longest_wait;
    while (user_is_busy(user_id)) {
        if (clock_.steady_now() >= deadline) {
            logger.debug("background work stopped yielding: the user has been busy for a while",
                         {{"user_id", user_id}});
            return;
        }
        if (!clock_.sleep_for(poll_interval)) return;
    }
}

}  // namespace kova
