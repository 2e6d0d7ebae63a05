#pragma once

#include "platform/http/connection.hpp"
#include "platform/http/limits.hpp"
#include "platform/http/router.hpp"
#include "platform/http/seats.hpp"
#include "platform/http/socket.hpp"
#include "platform/tasks.hpp"

namespace kova::http {

/// Serves HTTP/1.1 for as long as it lives. Each connection has a thread to itself, so a handler that blocks holds up
/// nobody else. An exception that escapes the handler is logged and answered with 500.
class Server {
public:
    Server(Listener listener, Handler handler, Limits limits = {});
    /// Closes every connection, tells the running handlers to stop (see `this_task`), and waits for them.
    ~Server() = default;

    [[nodiscard]] const Listener& listener() const { return listener_; }

private:
    void accept_clients();
    void admit(Socket socket);

    Listener listener_;
    Handler handler_;
    Seats seats_;
    // Last, so that the threads end before what they use does.
    Tasks threads_;
};

}  // namespace kova::http
