/*
 * Times two requests whose answers come from a cache filled beforehand: a student's yearly
 * statistics and the list of free rooms. Each benchmark builds its own application state, stores
 * the data under the keys that the modules read, makes one untimed call and then times repeated
 * calls. Both are held against themselves at a tenth of the size, to show that the cost grows in
 * step with the data.
 */
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "cache/keys.hpp"
#include "comparison.hpp"
#include "modules/agenda/stored_events.hpp"
#include "modules/rooms/busy.hpp"
#include "modules/stats/year_stats.hpp"
#include "platform/text.hpp"
#include "records/pairing.hpp"
#include "records/sheets.hpp"
#include "state/app_state.hpp"
#include "state/settings.hpp"
#include "tests/unit/support/manual_clock.hpp"

namespace kova::bench {
namespace {

constexpr int teachers = 40;
constexpr int rooms = 80;
constexpr int units = 25;
const char* const periods[][2] = {{"08:00", "09:15"}, {"09:30", "10:45"}, {"11:00", "12:15"},
                                  {"13:30", "14:45"}, {"15:00", "16:15"}, {"16:30", "17:45"}};
const char* const types[] = {"Cours", "TD 1", "TD 2", "TP 1", "Examen"};

/// A state with every setting at its default, on a clock of its own.
struct BenchApp {
    BenchApp() : app(clock, options()) {}

    static AppOptions options() {
        // Both are read through a lookup built from nothing, not from the machine's environment.
        const auto lookup = settings_from({});
        return {.config = Config::from_env(lookup), .school = School::from_env(lookup)};
    }

    // Must stay above `app`, which is constructed from it: members are initialised in the order of
    // declaration. Nothing here advances it, so the stored entries do not age during a run.
    ManualClock clock;
    AppState app;
};

// The sheet and the pairings are stored under this user id, so the timed calls must be made with
// the same user.
SignedInUser student() {
    return {.session_id = "bench",
            .session = std::make_shared<const UserSession>(UserSession{.user_id = "42", .group_id = "7"})};
}

/// `count` events, thirty a week, on as many weeks from September on as it takes.
agenda::Events year_of(int count) {
    agenda::Events events;
    const Date first = make_date(2025, 9, 1).value();
    for (int index = 0; index < count; ++index) {
        // Six events fill a day and five days a week. Index 37 is in week 1 on day 1, in the
        // second period: Tuesday 9 September 2025 at 09:30.
        const int week = index / 30;
        const int day = index % 30 / 6;
        const auto& period = periods[index % 6];
        events.push_back({.id = std::to_string(100'000 + index),
                          .title = fmt::format("Cours {}", index % units),
                          .start = period[0],
                          .end = period[1],
                          .location = fmt::format("KE-{:03}", index % rooms),
                          .teachers = {fmt::format("Profé {}", index % teachers)},
                          .event_type = types[index % 5],
                          .date = date_key(first + std::chrono::days(7 * week + day)),
                          .ue_code = index % 3 == 0 ? "" : fmt::format("UE{:02}", index % units)});
    }
    return events;
}

/// A sheet that lists every course unit, and the student's answers for a few titles.
void store_sheet(const AppState& app, const UserSession& session) {
    StudentSheet sheet{.header = {.last_name = "BENCH", .first_name = "Camille", .taf = "Data Science"},
                       .campus = "KERLO"};
    for (int unit = 0; unit < units; ++unit)
        sheet.ue.push_back({.label = fmt::format("Unité {}", unit), .code = fmt::format("UE{:02}", unit)});
    app.cache.set_json(keys::sheet_lookup(session.user_id), SheetLookup(sheet), 24h);
    std::vector<TitlePairing> pairings;
    // Pairs units 0, 5, 10, 15 and 20, with titles spelt as in `year_of`, so that they match its
    // events.
    for (int unit = 0; unit < units; unit += 5)
        pairings.push_back({.title = fmt::format("Cours {}", unit), .code = fmt::format("UE{:02}", unit)});
    app.cache.set_json(keys::title_pairings(session.user_id), pairings, 24h);
}

/// A year stored as the scan leaves it, with the student's sheet and every teacher's id known.
void warm_stats(benchmark::State& state) {
    const BenchApp test;
    const auto user = student();
    agenda::store_year(test.app, agenda::Scope(*user.session, {}), year_of(static_cast<int>(state.range(0))), {});
    store_sheet(test.app, *user.session);
    for (int teacher = 0; teacher < teachers; ++teacher) {
        // Has to be the same spelling and range as the teachers in `year_of`, or the ids would
        // belong to nobody in the timetable.
        const auto name = fmt::format("Profé {}", teacher);
        test.app.cache.set_ex(keys::teacher_id(text::strip_diacritics(name)), std::to_string(teacher), 24h);
    }
    // The first reading decodes what the cache holds, which a warm reading finds done.
    benchmark::DoNotOptimize(stats::year_stats(test.app, user));
    for ([[maybe_unused]] auto iteration : state) benchmark::DoNotOptimize(stats::year_stats(test.app, user));
}
BENCHMARK(warm_stats)->Arg(1'500)->Arg(15'000)->Unit(benchmark::kMillisecond);

/// Every room's day is known.
void warm_free_rooms(benchmark::State& state) {
    const BenchApp test;
    const auto user = student();
    for (int room = 0; room < state.range(0); ++room) {
        const auto id = std::to_string(500 + room);
        test.app.cache.hset(keys::room_registry, id, fmt::format("KE-{:04}", room));
        // Minutes since midnight, on the same periods as the table above: 480 is 08:00 and 555 is
        // 09:15. The last end varies from 885 to 944, so at 900, the value asked for below, 16
        // rooms in every 60 have finished and the others have not.
        const BusyList busy = {{480, 555}, {570, 645}, {660, 735}, {810, 885 + room % 60}};
        test.app.cache.set_json(keys::room_busy(id, "20260112"), busy, 12h);
    }
    // An untimed first call, so that one-time work on the stored lists stays out of the
    // measurement.
    benchmark::DoNotOptimize(rooms::free_rooms(test.app, user, "20260112", 900));
    for ([[maybe_unused]] auto iteration : state) {
        benchmark::DoNotOptimize(rooms::free_rooms(test.app, user, "20260112", 900));
    }
}
BENCHMARK(warm_free_rooms)->Arg(300)->Arg(3'000)->Unit(benchmark::kMillisecond);

const bool stats_compared =
    compare({"Warm statistics, a year ten times longer", "warm_stats/15000", "warm_stats/1500", 12});
const bool rooms_compared =
    compare({"Warm free rooms, ten times as many rooms", "warm_free_rooms/3000", "warm_free_rooms/300", 12});

}  // namespace
}  // namespace kova::bench
