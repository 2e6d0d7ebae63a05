/*
 * Lists the site's routes in one table, a row per method and path, each tied to the handler that
 * answers it. Nothing is dispatched here: `routes_and_files` in router.cpp walks the table once
 * while the site is built, leaves out the rows that local mode may not have, binds the app state
 * to each handler and passes the rest to the router. A row without a fourth value takes the 32 MiB
 * body limit that `Route` sets by default. The four rows that name a limit all set a lower one,
 * from 4,096 bytes for the course pairing to 16 MiB for posted report pages.
 */
#include "server/route_table.hpp"

#include "platform/http/router.hpp"
#include "routes/admin.hpp"
#include "routes/agenda.hpp"
#include "routes/annuaire.hpp"
#include "routes/assos.hpp"
#include "routes/calendar_export.hpp"
#include "routes/emargement.hpp"
#include "routes/emargement/signing.hpp"
#include "routes/feeds.hpp"
#include "routes/fiches.hpp"
#include "routes/grades.hpp"
#include "routes/home_pages.hpp"
#include "routes/moodle.hpp"
#include "routes/pairing.hpp"
#include "routes/profile.hpp"
#include "routes/rooms.hpp"
#include "routes/session.hpp"
#include "routes/sign_in.hpp"
#include "routes/signal_outbox.hpp"
#include "routes/signature.hpp"
#include "routes/stats.hpp"
#include "routes/sync.hpp"

namespace kova::server {
namespace {

// A capture holds at most 8,000 points.
constexpr std::size_t signature_body_limit = std::size_t{1} << 20;
// A hundred pairs of an event number and a date, with room to spare for long numbers and members that are ignored.
constexpr std::size_t events_batch_body_limit = std::size_t{64} << 10;
// A posted report page is read up to 6 MiB; written as JSON, its quotes and line breaks take twice their size.
constexpr std::size_t sync_ingest_body_limit = std::size_t{16} << 20;

}  // namespace

// Each call builds a new vector, but the paths are views of string literals, which last as long as
// the program, so `routes_and_files` may keep some of them after the vector is gone. A path built
// at run time would break that. The path also decides more than the match: under "/static" it
// takes that one address away from the static folder, and under a root such as "/api/admin" or
// "/api/mobile" it keeps the row out of local mode, whatever section it is listed in. The ingest
// limit leaves room: a 6 MiB page that doubles to 12 MiB stays below 16 MiB.
std::vector<Route> route_table() {
    using namespace routes;
    // clang-format off
    return {
        // Sign-in and session
        {"POST", "/auth/login-stream", login_stream},
        {"GET", "/auth/handoff", handoff},
        {"GET", "/auth/logout", logout},
        {"POST", "/api/session/ping", session_ping},
        {"GET", "/api/whoami", whoami},
        {"GET", "/api/user/campus", campus_vote},

        // Pages
        {"GET", "/", login_page},
        {"GET", "/planning", planning_page},
        {"GET", "/admin", admin_page},
        {"GET", "/sw.js", service_worker},

        // Timetable
        {"GET", "/api/planning/events", planning_events},
        {"GET", "/api/event/detail", event_detail},
        {"GET", "/api/event/roster", event_roster},
        {"POST", "/api/events/batch", events_batch, events_batch_body_limit},
        {"GET", "/api/scan/status", scan_status},

        // Calendar feeds
        {"GET", "/api/ical/feed", get_ical_feed},
        {"POST", "/api/ical/feed", set_ical_feed},
        {"POST", "/api/ical/feed/forget", forget_ical_feed},
        {"POST", "/api/ical/discover", discover_ical_feed},
        {"GET", "/api/ical/token", get_ical_token},
        {"POST", "/api/ical/revoke", revoke_ical_token},
        {"GET", "/ical/{token}", serve_ical_subscription},

        // Grades
        {"GET", "/grades", grades_page},
        {"GET", "/api/grades", grades_report},
        {"GET", "/sync", sync_page},
        {"GET", "/static/sync-bookmarklet.js", sync_bookmarklet_script},
        {"POST", "/api/sync/ingest", sync_ingest, sync_ingest_body_limit},
        {"GET", "/api/sync/grades", sync_grades},

        // Directory
        {"GET", "/annuaire", annuaire_page},
        {"GET", "/api/annuaire/search", annuaire_search},
        {"GET", "/api/annuaire/photo/{id_objet}", annuaire_photo},

        // Profile
        {"GET", "/profil", profile_page},
        {"GET", "/api/profile", get_profile},
        {"POST", "/api/profile/refresh", refresh_profile},

        // Attendance sheets
        {"GET", "/emargement", emargement_page},
        {"GET", "/api/emargement/weeks", emargement_weeks},
        {"POST", "/api/emargement/ue-pairing", emargement_ue_pairing, 4096},
        {"GET", "/api/emargement/{key}", emargement_sheet},
        {"GET", "/api/emargement/{key}/signature", emargement_signature_preview},

        // Signature
        {http::any_method, "/signature", signature_page},
        {http::any_method, "/api/signature", signature_api, signature_body_limit},
        {http::any_method, "/api/signature/{id}", delete_capture},

        // Rooms
        {"GET", "/carte", carte_page},
        {"GET", "/api/rooms/list", rooms_list},
        {"GET", "/api/rooms/map", rooms_map},
        {"POST", "/api/admin/rooms/map", admin_room_map},
        {"GET", "/api/mobile/rooms/map", mobile_rooms_map},
        {"GET", "/api/rooms/schedule", room_schedule},
        {"GET", "/api/rooms/free", free_rooms},

        // Statistics
        {"GET", "/stats", stats_page},
        {"GET", "/api/stats", stats_handler},
        {"GET", "/api/mobile/stats", mobile_stats},

        // Associations
        {"GET", "/api/assos", asso_list},
        {"GET", "/api/assos/events", asso_events},
        {"POST", "/api/admin/assos", admin_save_asso},
        {"DELETE", "/api/admin/assos/{slug}", admin_delete_asso},

        // Moodle, catalogue and course sheets
        {"GET", "/api/moodle/courses", moodle_courses},
        {"POST", "/api/admin/catalog", admin_seed_catalog},
        {"GET", "/api/fiches/ue/{code}", list_fiches},
        {"POST", "/api/fiches/ue/{code}", upload_fiche},
        {"GET", "/api/fiches/{id}", download_fiche},
        {"DELETE", "/api/fiches/{id}", delete_fiche},
        {"POST", "/api/fiches/{id}/flag", flag_fiche},

        // Pairing
        {"GET", "/pair", pair_page},
        {"GET", "/api/pair/poll", pair_poll},

        // Phone
        {"GET", "/api/mobile/annuaire", mobile_annuaire},
        {"GET", "/api/mobile/annuaire/photo/{id_objet}", mobile_annuaire_photo},
        {"POST", "/api/mobile/pair", mobile_pair},

        // Other programs
        {"POST", "/api/internal/signal-outbox", signal_outbox},

    };
    // clang-format on
}

}  // namespace kova::server
