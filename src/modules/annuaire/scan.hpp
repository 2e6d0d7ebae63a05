#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "modules/annuaire/grid_client.hpp"
#include "records/session.hpp"

/// The whole directory, read page after page in the background, and kept for every user under `keys::directory`.
namespace kova::annuaire {

/// Where a running scan shows what it has read so far, and the locks that it keeps alive while it makes progress.
struct ScanProgress {
    std::string key;
    std::vector<const CacheLock*> locks;
};

struct ScanResult {
    Entries entries;
    /// The pages that were read, the first one included.
    std::size_t pages_read = 0;
    /// The pages that stayed unread.
    std::size_t pages_missed = 0;
};

/// The locks that a scan holds from start to end: one scan of the directory, one conversation of the user's grid.
struct ScanLocks {
    CacheLock directory;
    CacheLock grid;
};

/// Pages 2 and up of `state`, one after the other, with up to three more sweeps over those that failed. A lost
/// session ends it at once. It never fails: what could not be read is counted.
[[nodiscard]] ScanResult directory_scan(const AppState& app, const GridState& state, const PriorityHandle* gate,
                                        const ScanProgress* progress);

/// Stores a finished scan and marks the directory as recent: for six hours after a complete scan, for one after an
/// incomplete one. An incomplete scan is stored, and known as such, only over nothing or over an incomplete copy that
/// read fewer pages; a whole copy is replaced by a whole scan alone.
void store_directory_scan(const AppState& app, std::string_view directory_id, ScanResult scan);

/// Whether the stored directory came from a scan that missed pages.
[[nodiscard]] bool is_stored_directory_partial(const AppState& app, std::string_view directory_id);

/// Reads the directory again for `user` while the stored copy is still served.
void spawn_directory_refresh(const AppState& app, const UserSession& user, std::string directory_id, ScanLocks locks);
/// Reads the pages after `first`, which the user has just been shown, and shows them as they come.
void spawn_directory_scan(const AppState& app, const UserSession& user, GridState first, ScanLocks locks);

}  // namespace kova::annuaire
