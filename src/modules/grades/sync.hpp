#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string_view>

#include "platform/fair_gate.hpp"
#include "records/grades.hpp"
#include "state/app_state.hpp"

/// Grades that the student's own browser posts from the portal. A token, kept by that browser and written into its
/// bookmarklet, stands for the student: the server never sees a password, and files what arrives under the token.
namespace kova::grades {

/// Whether `text` has the form of the tokens made here, so that nothing else can be taken for one.
[[nodiscard]] bool is_sync_token(std::string_view text);

/// Makes the browser's token known for 400 days more. It must have the form of one.
void keep_sync_token(const AppState& app, std::string_view token);

/// Why a post was not filed. Nothing that was stored before it changes.
enum class IngestRefusal : std::uint8_t {
    unknown_token,
    /// `name` or `user_id` is longer than any student's.
    sender_too_long,
    unreadable_page,
    /// The page holds more than any student's report (grades/posted_report.hpp).
    report_too_large,
    /// No reading place came free in time, or the reading could not start: the page is not to blame.
    busy,
    /// The client has used up its reading time for now.
    allowance_spent,
};

struct IngestFailure {
    IngestRefusal reason;
    /// When to post again, for `busy` and `allowance_spent`.
    std::chrono::seconds retry_after{0};
};

/// The longest `name` and `user_id` that a post may carry.
constexpr std::size_t max_sender_name_bytes = 256;
constexpr std::size_t max_sender_id_bytes = 64;

/// Files what the bookmarklet posted, with the reading place that `ticket` claims for its client. A page is read in
/// a child of its own (grades/posted_report.hpp), once the ticket's turn has come; a client waits a few seconds at
/// most. A refused post leaves what was stored.
[[nodiscard]] std::expected<void, IngestFailure> ingest_sync(const AppState& app, const SyncIngest& posted,
                                                             FairGate::Ticket ticket);

/// The report last posted under `token`; null when none was.
[[nodiscard]] std::shared_ptr<const GradesReport> synced_report(const AppState& app, std::string_view token);

}  // namespace kova::grades
