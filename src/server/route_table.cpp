#include "server/route_table.hpp"

#include "platform/http/router.hpp"
#include "routes/feeds.hpp"
#include "routes/home_pages.hpp"

namespace kova::server {

std::vector<Route> route_table() {
    using namespace routes;
    // clang-format off
    return {
        // Sign-in and session

        // Pages
        {"GET", "/", login_page},
        {"GET", "/planning", planning_page},
        {"GET", "/sw.js", service_worker},

        // Timetable

        // Calendar feeds
        {"GET", "/api/ical/feed", get_ical_feed},
        {"POST", "/api/ical/feed", set_ical_feed},
        {"POST", "/api/ical/feed/forget", forget_ical_feed},
        {"POST", "/api/ical/discover", discover_ical_feed},

        // Grades

        // Directory

        // Profile

        // Attendance sheets

        // Signature

        // Rooms

        // Statistics

        // Associations

        // Moodle, catalogue and course sheets

        // Pairing

        // Phone

        // Other programs

    };
    // clang-format on
}

}  // namespace kova::server
