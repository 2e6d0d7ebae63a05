#include "state/app_state.hpp"

#include <stdexcept>
#include <utility>

#include "cache/memory_store.hpp"
#include "cache/redis_store.hpp"
#include "cache/remote_cache.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"

namespace kova {
namespace {

constexpr log::Target logger{"kova"};

constexpr unsigned max_redirects = 10;
constexpr auto cache_service_timeout = 8s;

// A sanitized build reads a posted page up to ten times slower than a release build, and is allowed as much more
// reading time, so that every build lets a client read alike.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int reading_slowdown = 10;
#else
constexpr int reading_slowdown = 1;
#endif
// Twice the processor time of the costliest read, where a student's report takes some tens of milliseconds.
constexpr FairGate::Rules posted_page_rules{.places = 2, .allowance_per_minute = reading_slowdown * 5'000ms};

std::unique_ptr<Store> make_store(Backend backend, const Config& config, const Clock& clock) {
    if (backend == Backend::memory) return make_memory_store(clock);
    auto address = redis::Address::parse(config.redis_url);
    // The address may hold a password, so the message does not repeat it.
    if (!address) throw std::invalid_argument("REDIS_URL is not of the form redis://host:port");
    return make_redis_store(std::move(*address), clock);
}

std::unique_ptr<const RemoteCache> make_remote_cache(const Config& config,
                                                     const std::shared_ptr<http::Transport>& transport) {
    if (text::is_blank(config.cache_api_url) || text::is_blank(config.cache_token)) {
        logger.debug("cache partagé désactivé");
        return nullptr;
    }
    logger.info("cache partagé activé");
    http::Client client(transport, {.user_agent = std::string(browser_user_agent),
                                    .redirects = {.limit = max_redirects},
                                    .timeout = cache_service_timeout});
    return std::make_unique<const RemoteCache>(config.cache_api_url, config.cache_token, std::move(client));
}

}  // namespace

AppState::AppState(const Clock& clock, AppOptions options)
    : config(std::move(options.config)),
      school(std::move(options.school)),
      clock(clock),
      local(options.mode == Mode::local),
      backend(options.backend),
      local_token(crypto::random_hex_token()),
      transport(http::make_transport()),
      http(transport, {.user_agent = std::string(browser_user_agent), .redirects = {.limit = max_redirects}}),
      plain_http(transport, {.user_agent = std::string(browser_user_agent), .https_only = true}),
      cache(make_store(options.backend, config, clock), make_remote_cache(config, transport)),
      session_files(options.session_folder ? std::make_unique<SessionFileStore>(std::move(*options.session_folder))
                                           : nullptr),
      user_activity(clock),
      posted_page_reads(clock, posted_page_rules) {}

}  // namespace kova
