#pragma once

#include <memory>

#include "cache/store.hpp"
#include "platform/redis.hpp"
#include "platform/time.hpp"

namespace kova {

/// A store on a Redis server, which need not be running yet. Its failures are logged here, a few lines for a whole
/// outage; `clock` paces them and tells how far deadlines may reach.
[[nodiscard]] std::unique_ptr<Store> make_redis_store(redis::Address address, const Clock& clock);

}  // namespace kova
