#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "records/grades.hpp"
#include "state/app_state.hpp"

/// Grades that the student's own browser posts from the portal. A token, kept by that browser and written into its
/// bookmarklet, stands for the student: the server never sees a password, and files what arrives under the token.
namespace kova::grades {

/// Whether `text` has the form of the tokens made here, so that nothing else can be taken for one.
[[nodiscard]] bool is_sync_token(std::string_view text);

/// Makes the browser's token known for 400 days more. It must have the form of one.
void keep_sync_token(const AppState& app, std::string_view token);

enum class IngestOutcome : std::uint8_t {
    stored,
    unknown_token,
    unreadable_page,
    /// The server reads as many posted pages as it lets itself, or could not start reading this one.
    busy,
};

/// Files what the bookmarklet posted. A page that cannot be read leaves the report of an earlier post. The page is
/// read in a child of its own (grades/posted_report.hpp), only while `AppState::posted_page_reads` lets it through.
[[nodiscard]] IngestOutcome ingest_sync(const AppState& app, const SyncIngest& posted);

/// The report last posted under `token`; null when none was.
[[nodiscard]] std::shared_ptr<const GradesReport> synced_report(const AppState& app, std::string_view token);

}  // namespace kova::grades
