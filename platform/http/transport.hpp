#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/http/client.hpp"

// For the client, and for nobody else.
namespace kova::http {

class Transport {
public:
    struct Limits {
        std::chrono::milliseconds connect;
        std::chrono::milliseconds total;
    };

    Transport();
    ~Transport();
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    /// Sends the method and body of `request` to `url` with exactly these headers, and waits for the one answer.
    [[nodiscard]] Result exchange(const Url& url, const Outgoing& request, const Headers& headers, Limits limits);

private:
    class Loop;

    std::string certificate_file_;
    std::unique_ptr<Loop> loop_;
};

/// A failure whose message names `url` without its secrets.
[[nodiscard]] std::unexpected<Failure> failure_at(const Url& url, Failure::Kind kind, std::string_view reason,
                                                  std::optional<int> status = std::nullopt);

}  // namespace kova::http
