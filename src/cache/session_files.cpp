/*
 * Keeps sessions as encrypted files in one folder, one file for each id. A session is written as
 * JSON, sealed with a freshly requested key and put in place by replacing the file; reading takes
 * the same steps backwards. Persisting and removing share a mutex, while listing and reading take
 * none. The public methods check an id before it becomes a path, and the private helpers rely on
 * that.
 */
#include "cache/session_files.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "platform/files.hpp"
#include "platform/json/json.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"
#include "records/session.hpp"

namespace kova {
namespace {

namespace fs = std::filesystem;

constexpr log::Target logger{"kova::auth::session"};

// Files already on disk are recognised by this prefix and suffix, so changing either would leave
// them unlisted and therefore not cleaned up.
constexpr std::string_view name_prefix = "session-";
constexpr std::string_view name_suffix = ".sealed";
constexpr std::size_t max_id_length = 64;

// Ids come from cookies and become file names.
bool is_valid_id(std::string_view id) {
    // With no dot or slash allowed, an id cannot lead out of the folder.
    return !id.empty() && id.size() <= max_id_length &&
           std::ranges::all_of(id, [](char c) { return text::is_ascii_alnum(c) || c == '-'; });
}

std::optional<std::string> session_file_id(std::string_view name) {
    // "session-ab12.sealed" gives "ab12"; a name with another ending or an invalid id gives
    // nothing.
    const auto rest = text::strip_prefix(name, name_prefix);
    const auto id = rest ? text::strip_suffix(*rest, name_suffix) : std::nullopt;
    if (!id || !is_valid_id(*id)) return std::nullopt;
    return std::string(*id);
}

}  // namespace

SessionFileStore::SessionFileStore(SessionFolder folder) : folder_(std::move(folder)) {}

std::vector<std::string> SessionFileStore::list_session_files() const {
    std::vector<std::string> ids;
    std::error_code error;
    // With an error code the walk does not throw. A missing folder gives an empty list, and a
    // failure midway ends the walk with the ids found so far.
    for (fs::directory_iterator entry(folder_.directory, error); entry != fs::end(entry); entry.increment(error)) {
        if (auto id = session_file_id(entry->path().filename().string())) ids.push_back(std::move(*id));
    }
    return ids;
}

std::expected<UserSession, SessionFileStore::ReadFailure> SessionFileStore::read_session_file(
    std::string_view id) const {
    const auto key = folder_.key_provider();
    // Kept apart from an unreadable file, because the same file may open once the key is back.
    // This is tested first, so a bad id also gives no_key while there is no key.
    if (!key) return std::unexpected(ReadFailure::no_key);
    if (!is_valid_id(id)) return std::unexpected(ReadFailure::unreadable);

    const auto sealed = files::read(path_of(id));
    auto plaintext = sealed ? crypto::open(*key, *sealed) : std::nullopt;
    if (!plaintext) return std::unexpected(ReadFailure::unreadable);
    auto session = json::read<UserSession>(*plaintext);
    // Wiped before the result is tested, so the clear text goes whether or not it parsed.
    crypto::wipe(*plaintext);
    if (!session) return std::unexpected(ReadFailure::unreadable);
    return std::move(*session);
}

void SessionFileStore::persist_session(std::string_view id,
                                       const std::function<std::shared_ptr<const UserSession>()>& current) const {
    if (!is_valid_id(id)) return;
    const std::lock_guard lock(mutex_);
    // The mutex is held and is not recursive, so `current` must not call back into persisting or
    // removing.
    const auto session = current();
    if (!session) return;

    // The ids are collected before the first removal, so the walk is over when files start to
    // vanish. The other sessions go even when the seal below then fails.
    for (const auto& other : list_session_files()) {
        if (other != id) unlink(other);
    }
    if (const auto sealed = seal(id, *session); !sealed) {
        logger.warn(fmt::format("session non persistée: {}", sealed.error()));
    }
}

void SessionFileStore::remove_session_file(std::string_view id) const {
    if (!is_valid_id(id)) return;
    const std::lock_guard lock(mutex_);
    unlink(id);
}

void SessionFileStore::remove_unfinished_seals() const {
    std::error_code error;
    for (fs::directory_iterator entry(folder_.directory, error); entry != fs::end(entry); entry.increment(error)) {
        const auto name = entry->path().filename().string();
        std::error_code ignored;
        // This takes no lock and would also remove the temporary file of a seal in progress. One
        // file that cannot be removed does not stop the others.
        if (name.starts_with(name_prefix) && files::is_unfinished_replacement(name)) fs::remove(entry->path(), ignored);
    }
}

fs::path SessionFileStore::path_of(std::string_view id) const {
    return folder_.directory / fmt::format("{}{}{}", name_prefix, id, name_suffix);
}

std::expected<void, std::string> SessionFileStore::seal(std::string_view id, const UserSession& session) const {
    const auto key = folder_.key_provider();
    // Asked before the session is written out, so without a key no clear text is made.
    if (!key) return std::unexpected("clé de scellement absente");
    auto plaintext = json::write(session);
    const auto sealed = crypto::seal(*key, plaintext);
    crypto::wipe(plaintext);
    const auto written = files::replace(path_of(id), sealed, files::owner_only);
    if (!written) return std::unexpected(written.error().message());
    return {};
}

void SessionFileStore::unlink(std::string_view id) const {
    std::error_code ignored;
    // A file that is already gone is no error, and a real failure is passed over in silence.
    fs::remove(path_of(id), ignored);
}

}  // namespace kova
