#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "auth/portal_result.hpp"
#include "core/annuaire/grid_page.hpp"
#include "state/app_state.hpp"

/// The conversation with the portal's directory grid. The grid keeps its page in the portal session, so one session
/// must hold only one conversation at a time: callers hold the user's grid lock. Every request sends `cookie_header`
/// as its Cookie header. Any thread may call.
namespace kova::annuaire {

/// A listing opened at its first page, for the pages that follow.
struct GridState {
    std::string cookie_header;
    std::string directory_id;
    /// Those of the last page that was read well, which a postback sends back.
    FormFields hidden_fields;
    /// The first page's, finished.
    Entries entries;
    GridShape shape;
};

/// What became of asking for one page.
struct PageOutcome {
    enum class Kind : std::uint8_t { rows, failed, session_lost };

    Kind kind = Kind::failed;
    /// Finished.
    Entries entries;
    /// When the grid had to be searched again on the way, the fields of that fresh first page.
    std::optional<FormFields> fresh_fields;
};

/// Opens the directory's frameset, as a browser does before its first search. The answers are not read.
[[nodiscard]] PortalResult<void> prime_directory(const AppState& app, std::string_view cookie_header);
/// Puts the grid on the first page of `term` in `directory_id`; an empty term lists everybody. It never reports a
/// lost session: the results page will.
[[nodiscard]] PortalResult<void> submit_directory_search(const AppState& app, std::string_view cookie_header,
                                                         std::string_view directory_id, std::string_view term);
/// The page that the grid shows now.
[[nodiscard]] PortalResult<std::string> fetch_directory_results(const AppState& app, std::string_view cookie_header);

/// The people of a results page. A page that the readers refused is a failed read, not a page without people.
[[nodiscard]] PortalResult<Entries> read_directory_rows(std::string_view page);

/// Lists the whole directory and reads its first page.
[[nodiscard]] PortalResult<GridState> open_directory(const AppState& app, std::string cookie_header,
                                                     std::string directory_id, bool prime_first);

/// Page `number`, from 2 up, in three attempts at most; between two, the grid is searched again. With a `gate`, that
/// waits for the user's own requests first.
[[nodiscard]] PageOutcome fetch_grid_page(const AppState& app, const GridState& state, std::uint64_t number,
                                          const PriorityHandle* gate);

}  // namespace kova::annuaire
