#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/heap_trimmer.hpp"
#include "platform/http/server.hpp"
#include "platform/time.hpp"
#include "state/app_state.hpp"

namespace kova::server {

/// KOVA, serving for as long as this lives. Its end stops every handler and task, and waits for them.
class RunningServer {
public:
    /// The saved session is back before the first request is read. Throws what building the state throws.
    RunningServer(http::Listener listener, AppOptions options, std::filesystem::path static_folder);

    [[nodiscard]] const AppState& app() const { return app_; }
    [[nodiscard]] std::uint16_t port() const { return server_.listener().port(); }
    /// As in "http://127.0.0.1:3000".
    [[nodiscard]] std::string origin() const { return "http://" + server_.listener().address(); }

private:
    SystemClock clock_;
    AppState app_;
    HeapTrimmer trimmer_;
    http::Server server_;
};

/// Keeps the allocator's memory to a few shared arenas. Call it first in `main`, before any thread starts.
void settle_allocator();
/// For a shared server: starts the program again without glibc's per-thread caches of freed blocks, unless glibc's
/// tunables are set already. Nothing changes when that fails. Call it before any thread starts.
void settle_shared_allocator(char** argv);

/// Never null. The error is the reason why there is no port to listen on.
using Started = std::expected<std::unique_ptr<RunningServer>, std::string>;

/// In local mode, on 127.0.0.1: at `preferred_port` when it can be had, and at a free one otherwise.
[[nodiscard]] Started start_local_server(AppOptions options, std::filesystem::path static_folder,
                                         std::uint16_t preferred_port = 0);
/// In shared mode, at the configured listening address.
[[nodiscard]] Started start_shared_server(AppOptions options, std::filesystem::path static_folder);

}  // namespace kova::server
