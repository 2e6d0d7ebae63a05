#include "server/route_table.hpp"

#include "platform/http/router.hpp"
#include "routes/admin.hpp"
#include "routes/agenda.hpp"
#include "routes/assos.hpp"
#include "routes/calendar_export.hpp"
#include "routes/feeds.hpp"
#include "routes/fiches.hpp"
#include "routes/home_pages.hpp"
#include "routes/moodle.hpp"
#include "routes/pairing.hpp"
#include "routes/session.hpp"
#include "routes/sign_in.hpp"
#include "routes/signal_outbox.hpp"

namespace kova::server {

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
        {"POST", "/api/events/batch", events_batch},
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

        // Directory

        // Profile

        // Attendance sheets

        // Signature

        // Rooms

        // Statistics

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
        {"POST", "/api/mobile/pair", mobile_pair},

        // Other programs
        {"POST", "/api/internal/signal-outbox", signal_outbox},

    };
    // clang-format on
}

}  // namespace kova::server
