/*
 * Lists who attends an event from cached data alone, once the user is known to take part in it.
 */
#include "modules/agenda/roster.hpp"

#include <memory>
#include <span>

#include "cache/keys.hpp"
#include "core/agenda/roster.hpp"
#include "modules/agenda/details.hpp"
#include "modules/agenda/stored_events.hpp"

namespace kova::agenda {
namespace {

constexpr std::string_view students_directory = "134";

using Directory = std::vector<AnnuaireEntry>;

}  // namespace

std::expected<std::vector<PersonRef>, NoRoster> load_roster(const AppState& app, std::string_view user_id,
                                                            const EventRef& event) {
    // This has to come first: the cached detail carries its learners whoever asks, so this test is
    // what keeps them from outsiders.
    if (!is_own_event(app, user_id, event.id)) return std::unexpected(NoRoster::not_own_event);

    std::shared_ptr<const EventDetail> detail;
    std::shared_ptr<const Directory> directory;
    side_by_side({[&] { detail = cached_detail(app, event); },
                  [&] { directory = app.cache.get_json<Directory>(keys::directory(students_directory)); }});
    if (!detail) return std::unexpected(NoRoster::detail_not_cached);
    // A missing directory is no failure: the learners are then matched against an empty list.
    return match_roster_to_directory(detail->learners, directory ? *directory : std::span<const AnnuaireEntry>());
}

}  // namespace kova::agenda
