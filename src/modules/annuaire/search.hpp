#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "auth/portal_result.hpp"
#include "modules/annuaire/grid_client.hpp"
#include "records/session.hpp"

namespace kova::annuaire {

constexpr std::string_view students_directory = "134";
constexpr std::string_view staff_directory = "133";
/// In characters.
constexpr std::size_t max_term_length = 64;

/// What the directory page is shown, and how much of the directory that is.
struct DirectorySearchAnswer {
    Entries entries;
    std::string group_id;
    /// False for a list that a running scan still fills, and for a busy grid.
    bool complete = false;
    /// While a first scan runs.
    std::optional<std::uint64_t> total_pages;
    /// "directory", "search" or "busy".
    std::string mode;
    /// This very request started a refresh of the stored directory.
    bool refreshing = false;
    std::optional<std::string> notice;
};
KOVA_SORTED_RECORD(DirectorySearchAnswer, entries, group_id, complete, total_pages, mode, refreshing, notice);

/// The people of `directory_id` that `term` finds, without waiting for the whole directory: from the stored copy, from
/// what a running scan has read, or straight from the portal, which may start a scan. `term` is trimmed already.
[[nodiscard]] PortalResult<DirectorySearchAnswer> search_people(const AppState& app, const UserSession& user,
                                                                std::string_view directory_id, std::string_view term);

/// One search of the portal's grid, its first page only. An empty result is tried once more after opening the
/// frameset, which a portal session needs before its first search.
[[nodiscard]] PortalResult<Entries> search_directory(const AppState& app, std::string_view cookie_header,
                                                     std::string_view directory_id, std::string_view term);

}  // namespace kova::annuaire
