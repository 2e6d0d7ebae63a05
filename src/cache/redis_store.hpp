#pragma once

#include <memory>

#include "cache/store.hpp"
#include "platform/redis.hpp"

namespace kova {

/// A store on a Redis server, which need not be running yet.
[[nodiscard]] std::unique_ptr<Store> make_redis_store(redis::Address address);

}  // namespace kova
