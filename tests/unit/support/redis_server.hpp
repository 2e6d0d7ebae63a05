#pragma once

#include <cstdint>
#include <string>

#include <sys/types.h>

#include "platform/redis.hpp"
#include "state/app_state.hpp"
#include "support/temporary_folder.hpp"

namespace kova {

/// A redis-server of the test's own, on a free port, that keeps nothing on disk. Throws when it does not start.
class RedisServer {
public:
    RedisServer();
    ~RedisServer();
    RedisServer(const RedisServer&) = delete;
    RedisServer& operator=(const RedisServer&) = delete;

    void stop();
    /// Brings it back, empty, at the same address.
    void start();

    [[nodiscard]] std::string url() const;
    /// `options` with the cache on this server.
    [[nodiscard]] AppOptions backing(AppOptions options) const;
    [[nodiscard]] redis::Result call(const redis::Command& command) const;

private:
    [[nodiscard]] bool launch();

    TemporaryFolder folder_;
    std::uint16_t port_ = 0;
    pid_t pid_ = 0;
};

}  // namespace kova
