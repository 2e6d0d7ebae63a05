#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cache/cache.hpp"
#include "cache/session_files.hpp"
#include "platform/fair_gate.hpp"
#include "platform/http/client.hpp"
#include "platform/tasks.hpp"
#include "platform/time.hpp"
#include "state/config.hpp"
#include "state/priority_gate.hpp"
#include "state/school.hpp"

namespace kova {

/// The school's services are called as a browser would call them.
constexpr std::string_view browser_user_agent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:133.0) Gecko/20100101 Firefox/133.0";

/// Local mode serves one student's desktop window; shared mode serves many students' browsers.
enum class Mode : std::uint8_t { local, shared };

/// Where the cache lives: in this process, or on the server at `Config::redis_url`.
enum class Backend : std::uint8_t { memory, redis };

struct AppOptions {
    Config config;
    School school;
    Mode mode = Mode::local;
    Backend backend = Backend::memory;
    /// With one, the session outlives the process.
    std::optional<SessionFolder> session_folder;
};

/// What every handler and task works with. It is built once and passed by const reference; any thread may call its
/// services, and a task may keep a reference to it.
struct AppState {
    /// `clock` must outlive the state. Throws when Redis is asked for and `redis_url` is not a Redis address.
    AppState(const Clock& clock, AppOptions options);
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    const Config config;
    const School school;
    const Clock& clock;
    const bool local;
    const Backend backend;
    /// What the desktop window shows to prove that a request is its own. New at every start.
    const std::string local_token;

    /// The connections that all clients share, for code that needs a client with options of its own.
    const std::shared_ptr<http::Transport> transport;
    /// For the school's services: follows up to ten redirects.
    const http::Client http;
    /// For addresses that a user gave: HTTPS only, and no redirects.
    const http::Client plain_http;

    const Cache cache;
    /// Null without a session folder. Only auth/session_store.hpp has a use for it.
    const std::unique_ptr<const SessionFileStore> session_files;
    const ActivityMap user_activity;
    /// The rooms whose busy periods are being read. Two at once, with four reads each, keep the portal's load in
    /// bounds.
    const JobQueue room_reads{2};
    /// The pages that anybody may post, being read, by client address. Each may take a processor for seconds: two
    /// at once, so that strangers who post many can take no more than two from the students, and a few seconds of
    /// reading a minute for each address, so that they cannot keep the places either.
    const FairGate posted_page_reads;

    /// Last, so that tasks end before anything that they use.
    const Tasks tasks;
};

}  // namespace kova
