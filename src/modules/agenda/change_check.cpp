/*
 * Compares a week's new reading with the stored one, then either rejects it or makes it the new
 * reference and marks its changes. The check for lost events comes before any write, so a rejected
 * reading leaves no trace but a warning.
 */
#include "modules/agenda/change_check.hpp"

#include <algorithm>
#include <cstddef>

#include "cache/keys.hpp"
#include "core/agenda/schedule_diff.hpp"
#include "platform/log.hpp"

namespace kova::agenda {
namespace {

constexpr log::Target logger{"kova::routes::api"};
constexpr std::chrono::days memory{30};

std::size_t believable_removals(std::size_t known) {
    // A third, but at least two: of 12 known events 4 may vanish, of 3 still 2. A fifth loss among
    // 12 rejects the reading.
    return std::max<std::size_t>(known / 3, 2);
}

}  // namespace

void agenda_change_check(const AppState& app, std::string_view user_id, std::string_view monday,
                         const std::vector<EventSnapshot>& reading) {
    const auto key = keys::schedule_snapshot(user_id, monday);
    const auto reference = app.cache.get_json<std::vector<EventSnapshot>>(key);
    const auto changes = reference ? diff_snapshots(*reference, reading) : std::vector<ScheduleChange>();

    const std::size_t removed = std::ranges::count(changes, ScheduleChange::Kind::removed, &ScheduleChange::kind);
    if (reference && removed > believable_removals(reference->size())) {
        logger.warn("lecture d'agenda incomplète : aucune annonce, référence conservée",
                    {{"removed", removed}, {"connus", reference->size()}});
        return;
    }

    // A first reading has no reference and no changes, so it is simply stored.
    app.cache.set_json(key, reading, memory);
    const auto today = date_key(app.clock.local_today());
    for (const auto& change : changes) {
        if (change.event.date < today) continue;
        app.cache.set_nx_ex(keys::announced_change(user_id, change_key(change)), memory);
    }
}

}  // namespace kova::agenda
