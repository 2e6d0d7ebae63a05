#include "server/start.hpp"

#include <csignal>
#include <cstdlib>
#include <utility>

#include <malloc.h>
#include <unistd.h>

#include "auth/session_store.hpp"
#include "platform/process.hpp"
#include "routes/page.hpp"
#include "server/router.hpp"

namespace kova::server {
namespace {

// glibc maps a block of its own for any allocation above this, and gives it back to the system when it is freed.
constexpr int mapped_block_threshold = 128 * 1024;
// glibc gives threads that contend for memory arenas of their own, up to eight a core, and hardly ever hands back what
// they free. With a thread for each connection a busy server grows by megabytes a minute and never shrinks; two arenas
// keep it flat at the same load.
constexpr int allocator_arenas = 2;
// Each thread also keeps up to seven freed blocks of every size up to 1 KiB for itself. With some 140 connection
// threads these caches fill for minutes, and the blocks and the pages that they pin grow the host all that time: 90 to
// 107 MiB in five minutes of a steady load with them, 57 MiB throughout without. glibc reads this only from the
// environment, as it starts.
constexpr const char* tunables_variable = "GLIBC_TUNABLES";
constexpr const char* no_thread_caches = "glibc.malloc.tcache_count=0";

http::Handler open_site(const AppState& app, HeapTrimmer& trimmer, std::filesystem::path static_folder) {
    // Writing to a peer that has gone, be it Redis or a child process, must be a failure and not the end of KOVA.
    std::signal(SIGPIPE, SIG_IGN);
    // A signed sheet or a year of events holds megabytes for a moment. Once such a block is freed, glibc would raise
    // its threshold to that size, and the blocks that follow would stay in its arenas, whose freed pages the process
    // keeps: resident memory would creep up with every thread that drew a sheet. A fixed threshold returns them.
    mallopt(M_MMAP_THRESHOLD, mapped_block_threshold);
    restore_desktop_session(app);
    // While the window or the first client gets ready, so that the first page is drawn at once.
    app.tasks.spawn("page templates", routes::prepare_pages);
    return [&trimmer, router = build_router(app, std::move(static_folder))](http::Request& request) {
        const HeapTrimmer::Work work(trimmer);
        return router(request);
    };
}

http::Limits connection_limits(const Config& config) {
    // A proxy speaks for many students, whose connections it takes over one address.
    return {.proxies = config.trusted_proxies};
}

Started start(std::expected<http::Listener, std::string> listener, AppOptions options,
              std::filesystem::path static_folder) {
    if (!listener) return std::unexpected(listener.error());
    return std::make_unique<RunningServer>(std::move(*listener), std::move(options), std::move(static_folder));
}

}  // namespace

void settle_allocator() {
    mallopt(M_ARENA_MAX, allocator_arenas);
}

void settle_shared_allocator(char** argv) {
    // Whoever runs the server may have tuned glibc already; that stays as it is.
    if (std::getenv(tunables_variable) != nullptr) return;
    if (::setenv(tunables_variable, no_thread_caches, 0) != 0) return;
    // The process takes its name from the file that it runs: through the link it would be "exe", which neither ps nor
    // pidof knows. Only a program replaced since it started needs the link.
    if (const auto program = process::own_executable()) ::execv(program->c_str(), argv);
    ::execv("/proc/self/exe", argv);
    // Still the same program, with its caches: it grows for longer, but it serves.
}

RunningServer::RunningServer(http::Listener listener, AppOptions options, std::filesystem::path static_folder)
    : app_(clock_, std::move(options)),
      server_(std::move(listener), open_site(app_, trimmer_, std::move(static_folder)),
              connection_limits(app_.config)) {}

Started start_local_server(AppOptions options, std::filesystem::path static_folder, std::uint16_t preferred_port) {
    options.mode = Mode::local;
    return start(http::Listener::on_loopback(preferred_port), std::move(options), std::move(static_folder));
}

Started start_shared_server(AppOptions options, std::filesystem::path static_folder) {
    options.mode = Mode::shared;
    auto listener = http::Listener::open(options.config.listen_addr);
    return start(std::move(listener), std::move(options), std::move(static_folder));
}

}  // namespace kova::server
