#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kova::redis {

struct Address {
    /// Reads "redis://[[user]:password@]host[:port][/database]".
    [[nodiscard]] static std::optional<Address> parse(std::string_view url);

    std::string host;
    std::uint16_t port = 6379;
    std::string user;
    std::string password;
    unsigned database = 0;
};

/// Only the member of the reply's own type is filled in, and none for a nil reply.
struct Reply {
    std::optional<std::string> text;
    std::int64_t integer = 0;
    std::vector<Reply> elements;
};

/// The error is the server's own, or what went wrong with the connection.
using Result = std::expected<Reply, std::string>;
using Command = std::vector<std::string_view>;

/// Calls one server over a pool of connections, opened as needed, so it works again as soon as the server is back.
/// Every wait has a time limit, and no command is ever sent twice. Any thread may call.
class Client {
public:
    explicit Client(Address address);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    Result call(const Command& command) const;
    /// Runs `commands` as one step. The reply has an element for each.
    Result transaction(std::vector<Command> commands) const;

private:
    class Connection;

    [[nodiscard]] Result exchange(std::span<const Command> commands) const;
    [[nodiscard]] std::unique_ptr<Connection> take_idle() const;

    Address address_;
    mutable std::mutex mutex_;
    mutable std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace kova::redis
