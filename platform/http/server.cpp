#include "platform/http/server.hpp"

#include <stop_token>
#include <system_error>
#include <utility>

#include "platform/log.hpp"

namespace kova::http {
namespace {

constexpr log::Target logger{"kova::http"};

// What fails is getting a descriptor or a thread, and those come back as other clients leave.
constexpr auto pause_after_failure = 100ms;

}  // namespace

Server::Server(Listener listener, Handler handler, Limits limits)
    : listener_(std::move(listener)), handler_(std::move(handler)), seats_(std::move(limits)) {
    threads_.spawn("http listener", [this] { accept_clients(); });
}

void Server::accept_clients() {
    const std::stop_callback on_stop(this_task::stop_token(), [this] { listener_.interrupt(); });
    while (!this_task::stop_requested()) {
        try {
            if (auto socket = listener_.accept(seats_.limits().idle_time)) admit(std::move(*socket));
        } catch (const std::system_error& error) {
            logger.warn("server: could not take a connection", {{"error", error.what()}});
            SystemClock().sleep_for(pause_after_failure);
        }
    }
}

void Server::admit(Socket socket) {
    auto seat = seats_.take(socket.peer());
    if (!seat) {
        turn_away(std::move(socket));
        return;
    }
    // The seat is given back however the connection ends, and even if it never gets a thread.
    threads_.spawn("http connection", [this, socket = std::move(socket), seat = std::move(*seat)]() mutable {
        serve_connection(std::move(socket), seat, handler_, seats_.limits());
    });
}

}  // namespace kova::http
