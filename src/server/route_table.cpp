#include "server/route_table.hpp"

#include "platform/http/router.hpp"

namespace kova::server {

std::vector<Route> route_table() {
    using namespace routes;
    // clang-format off
    return {
        // Sign-in and session

        // Pages

        // Timetable

        // Calendar feeds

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
