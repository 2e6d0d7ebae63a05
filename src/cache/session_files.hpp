#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/crypto.hpp"

namespace kova {

struct UserSession;

struct SessionFolder {
    std::filesystem::path directory;
    /// Asked anew for every seal and every read, from any thread. Gives nothing while the credential store is locked.
    std::function<std::optional<crypto::Key>()> key_provider;
};

/// The signed-in session, sealed on disk as "session-<id>.sealed" so that it survives a restart. An id that is not
/// 1 to 64 letters, digits or hyphens names no file. Any thread may call.
class SessionFileStore {
public:
    enum class ReadFailure : std::uint8_t { no_key, unreadable };

    explicit SessionFileStore(SessionFolder folder);

    /// The ids that have a file, in no particular order.
    [[nodiscard]] std::vector<std::string> list_session_files() const;
    [[nodiscard]] std::expected<UserSession, ReadFailure> read_session_file(std::string_view id) const;

    /// Seals what `current` gives, unless that is null, and removes the files of all other sessions. `current` runs
    /// under the same lock as the removal below, so a seal cannot bring back a session that has ended, nor overwrite a
    /// newer one. A failure is logged.
    void persist_session(std::string_view id, const std::function<std::shared_ptr<const UserSession>()>& current) const;
    void remove_session_file(std::string_view id) const;
    /// Removes the half-written seals of a run that was killed: each may hold a session that has since ended. Call it
    /// before anything seals.
    void remove_unfinished_seals() const;

private:
    [[nodiscard]] std::filesystem::path path_of(std::string_view id) const;
    [[nodiscard]] std::expected<void, std::string> seal(std::string_view id, const UserSession& session) const;
    void unlink(std::string_view id) const;

    SessionFolder folder_;
    mutable std::mutex mutex_;
};

}  // namespace kova
