#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "cache/cache.hpp"
#include "core/signature/vault.hpp"
#include "records/capture_store.hpp"
#include "state/app_state.hpp"

/// Each admitted student keeps a few captured signatures for a while, in one cache value: sealed by the vault when the
/// instance has a key, plain otherwise. Any thread may call; a user's changes take turns.
namespace kova::signature {

inline constexpr std::size_t max_captures = 5;

/// A user's captures as one read found them.
struct CaptureBook {
    /// By `captured_at`, then by digest.
    std::vector<StoredCapture> captures;
    /// How many this read dropped because they had lapsed.
    std::uint64_t expired = 0;
    /// Something is stored that cannot be read or opened, or the store could not be asked: nothing may be written
    /// over it.
    bool locked = false;
    /// The store itself failed, rather than what it holds.
    bool store_failed = false;
};

enum class AddOutcome : std::uint8_t { accepted, too_many };

/// A capture already kept is accepted without change; a sixth different one is not.
[[nodiscard]] AddOutcome add_capture(std::vector<StoredCapture>& captures, StoredCapture capture);
/// Removes every capture whose digest is `id`.
void remove_capture(std::vector<StoredCapture>& captures, std::string_view id);
/// Keeps the captures that lapse after `now`, in Unix seconds. Returns how many went.
std::uint64_t prune_expired_captures(std::vector<StoredCapture>& captures, std::int64_t now);

struct OpenedBook {
    CaptureBook book;
    bool sealed_with_current_key = false;
};

/// A locked book, logged, when there is no vault or the envelope does not open.
[[nodiscard]] OpenedBook open_capture_record(const SignatureVault* vault, std::string_view user_id,
                                             const SealedRecord& envelope);
/// Sealed with a vault, plain without one.
[[nodiscard]] Record seal_capture_record(const SignatureVault* vault, std::string_view user_id,
                                         std::span<const StoredCapture> captures);

/// Reads the user's book, drops what has lapsed, and writes it back when that changed it or when it deserves sealing
/// again under the current key. The caller must hold `hold_captures`.
[[nodiscard]] CaptureBook edit_stored_captures(const AppState& app, std::string_view user_id);

enum class StoreRefusal : std::uint8_t {
    /// The book is locked: nothing was written.
    no_key,
    /// The store did not take the write.
    store_failed,
};

/// Writes the book, for as long as its last capture lives, or deletes it when empty. The caller must hold
/// `hold_captures`.
[[nodiscard]] std::expected<void, StoreRefusal> store_captures(const AppState& app, std::string_view user_id,
                                                               const CaptureBook& book);

/// Makes the user's changes take turns, so that a read's write-back cannot undo a save or an erase. Empty when the turn
/// does not come, which callers take for a failed store.
[[nodiscard]] std::optional<CacheLock> hold_captures(const AppState& app, std::string_view user_id);

/// `edit_stored_captures` in the user's turn; a book that could not be read when the turn does not come.
[[nodiscard]] CaptureBook read_stored_captures(const AppState& app, std::string_view user_id);

}  // namespace kova::signature
