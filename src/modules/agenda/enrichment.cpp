/*
 * Completes the events of a freshly read week in place. Missing details and the Moodle course list
 * are fetched side by side, and only when both are in does each event get its course link and then
 * its unit code, since the code may come from the names of the linked course. Last, the week may
 * add a vote to the student's campus count. Whatever cannot be had leaves a gap, and the result
 * tells only whether the details are complete.
 */
#include "modules/agenda/enrichment.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cache/keys.hpp"
#include "core/agenda/campus.hpp"
#include "core/agenda/event_details.hpp"
#include "core/catalogue/moodle_matching.hpp"
#include "core/catalogue/unit_codes.hpp"
#include "core/grades/credit_table.hpp"
#include "modules/agenda/details.hpp"
#include "modules/catalogue/catalogue.hpp"
#include "modules/moodle/courses.hpp"
#include "platform/log.hpp"

namespace kova::agenda {
namespace {

constexpr log::Target logger{"kova::routes::api"};
constexpr std::chrono::days vote_lifetime{400};

bool fill_from_details(const AppState& app, const UserSession& session, Events& events) {
    // `lacking` and `wanted` grow together, so one index serves both and `details`, which keeps
    // the order of `wanted`. The pointers hold only while `events` is not resized.
    std::vector<AgendaEvent*> lacking;
    std::vector<EventRef> wanted;
    for (auto& event : events) {
        if (!needs_detail(event)) continue;
        lacking.push_back(&event);
        wanted.push_back({.id = event.id, .date = event.date});
    }
    if (wanted.empty()) return true;

    const auto started = app.clock.steady_now();
    logger.info(fmt::format("batch-fetching Eve-Det.asp details for {} events", events.size()));
    const auto details = fetch_event_details(app, session, wanted);
    logger.info("planning: Eve-Det details done", {{"elapsed_ms", app.clock.elapsed_since(started)}});

    for (std::size_t index = 0; index < details.size(); ++index) {
        if (details[index]) fill_gaps(*lacking[index], *details[index]);
    }
    return std::ranges::find(details, nullptr) == details.end();
}

catalogue::CodeSet known_codes(const AppState& app, const UserSession& session) {
    const auto units = catalogue::load_catalogue(app, session);
    // A catalogue that did not load counts as empty, so codes from the built-in credits table and
    // the student's cached list are still recognised.
    auto known = units ? catalogue::known_ue_codes(**units) : catalogue::CodeSet();
    for (const auto& [code, credits] : grades::builtin_ects_map()) known.insert(code);
    if (const auto graded = app.cache.get_json<std::vector<std::string>>(keys::ue_codes(session.user_id))) {
        known.insert(graded->begin(), graded->end());
    }
    return known;
}

std::optional<std::string> code_of(const AgendaEvent& event, std::span<const MoodleCourse> courses,
                                   const catalogue::CodeSet& known) {
    if (auto code = catalogue::find_known_ue_code(event, known)) return code;
    // An event without a link must not match a course whose `viewurl` is empty too.
    const auto course = std::ranges::find(courses, event.moodle_url, &MoodleCourse::viewurl);
    if (event.moodle_url.empty() || course == courses.end()) return std::nullopt;
    return catalogue::find_known_ue_code(course->fullname + ' ' + course->shortname, known);
}

void vote_for_campus(const AppState& app, std::string_view user_id, const Events& events, std::string_view day) {
    const auto campus = main_campus(events);
    // The campus is tested first, so a week without one does not use up its marker. The marker
    // then limits the same user and `day` to one vote while it lasts.
    if (campus && app.cache.set_nx_ex(keys::campus_voted(user_id, day), vote_lifetime)) {
        app.cache.hincrby(keys::campus_votes(user_id), *campus, 1, vote_lifetime);
    }
}

}  // namespace

bool enrich_fresh_week(const AppState& app, const UserSession& session, Events& events, std::string_view day) {
    const auto started = app.clock.steady_now();
    bool has_every_detail = false;
    moodle::Courses courses;
    side_by_side({[&] { has_every_detail = fill_from_details(app, session, events); },
                  [&] { courses = moodle::moodle_courses_cached(app, session); }});
    logger.info("planning: details + moodle done", {{"elapsed_ms", app.clock.elapsed_since(started)}});

    const auto known = known_codes(app, session);
    for (auto& event : events) {
        if (!session.moodle_token.empty()) {
            // A title that matches no course clears the link; without a token the link stays as it
            // was.
            event.moodle_url = catalogue::match_moodle_course(event.title, *courses).value_or("");
        }
        event.ue_code = code_of(event, *courses, known).value_or("");
    }
    vote_for_campus(app, session.user_id, events, day);
    return has_every_detail;
}

}  // namespace kova::agenda
