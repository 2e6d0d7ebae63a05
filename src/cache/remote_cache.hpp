#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/http/client.hpp"

namespace kova {

/// The address of `key` under `segment` of the service at `base_url`. Empty when `base_url` cannot take a path.
[[nodiscard]] std::optional<std::string> remote_endpoint(std::string_view base_url, std::string_view segment,
                                                         std::string_view key);

/// The outside service through which several instances share the school's public data. It never makes a caller fail: a
/// failed read is a miss, a failed write is lost, and a failed lock is not held. Any thread may call.
class RemoteCache {
public:
    RemoteCache(std::string base_url, std::string bearer_token, http::Client client);

    [[nodiscard]] std::optional<std::string> get(std::string_view key) const;
    void set(std::string_view key, std::string text, std::chrono::seconds lifetime) const;
    /// Nothing releases such a lock before its lifetime ends.
    [[nodiscard]] bool lock(std::string_view key, std::chrono::seconds lifetime) const;

private:
    [[nodiscard]] http::Headers authorization() const;
    [[nodiscard]] http::Headers authorization_with(std::chrono::seconds lifetime) const;

    std::string base_url_;
    std::string bearer_token_;
    http::Client client_;
};

}  // namespace kova
