#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cache/store.hpp"
#include "platform/http/headers.hpp"
#include "records/session.hpp"

/// Sessions live in the cache under their id, which is all that the browser holds. On the desktop every change reaches
/// the sealed file too. Any thread may call.
namespace kova {

struct AppState;

/// Null when there is no such session, or when the store fails.
[[nodiscard]] std::shared_ptr<const UserSession> load_session(const AppState& app, std::string_view id);
/// The same, telling a store that fails from a session that is not there.
[[nodiscard]] StoreResult<std::shared_ptr<const UserSession>> try_load_session(const AppState& app,
                                                                               std::string_view id);

/// Stores a new session for its remaining lifetime, which is returned and is a second at least.
std::chrono::seconds create_session(const AppState& app, std::string_view id, const UserSession& session);
/// The same, for callers that must not report success when the store failed: then it is empty.
[[nodiscard]] std::optional<std::chrono::seconds> try_create_session(const AppState& app, std::string_view id,
                                                                     const UserSession& session);

enum class SessionLifetime : std::uint8_t {
    keep,
    /// To `remaining_session_ttl` of the changed session. One that has reached its greatest age keeps its deadline.
    renew,
};

/// Applies `change` to the session as it is stored now, and gives the result. Updates of one session take turns, across
/// processes too, so `change` must be quick and set only the fields that its caller owns. Empty, with nothing written,
/// when the session has ended or the store has failed.
std::optional<UserSession> update_session(const AppState& app, std::string_view id,
                                          const std::function<void(UserSession&)>& change,
                                          SessionLifetime lifetime = SessionLifetime::keep);

/// Ends the session for good: no update under way brings it or its file back.
void delete_session(const AppState& app, std::string_view id);

/// How long the session may live from now on; zero once it has reached its greatest age. A creation time of 0, or one
/// in the future, counts as now.
[[nodiscard]] std::chrono::seconds remaining_session_ttl(const AppState& app, const UserSession& session);

/// Where sessions are kept, which the sign-in page tells the student: in memory or on Redis, and in sealed files too
/// when there is a session folder.
struct SessionStorage {
    bool on_redis = false;
    bool sealed_files = false;
};
[[nodiscard]] SessionStorage session_storage(const AppState& app);

/// Brings back the sealed session of the previous run, and deletes files that are damaged, too old or left half-written
/// by a run that was killed. Without a sealing key it deletes only the last. Call it before serving.
void restore_desktop_session(const AppState& app);

/// From the first Cookie header. The id may be empty.
[[nodiscard]] std::optional<std::string> session_id_from_cookies(const http::Headers& headers);
/// The Set-Cookie value that signs a browser in; `secure` is `!app.local`.
[[nodiscard]] std::string session_cookie(std::string_view id, std::chrono::seconds max_age, bool secure);
/// The Set-Cookie value that signs it out.
[[nodiscard]] std::string clear_session_cookie(bool secure);

}  // namespace kova
