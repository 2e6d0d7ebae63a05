#include <algorithm>
#include <chrono>
#include <string>

#include <gmock/gmock.h>

#include "cache/keys.hpp"
#include "modules/rooms/busy.hpp"
#include "support/stand_in_school.hpp"

namespace kova::rooms {
namespace {

using namespace std::chrono_literals;
using testing::Contains;
using testing::Field;
using testing::Not;

constexpr std::string_view good_room = "512";
constexpr std::string_view failing_room = "613";
// The map asks this often while anything is pending.
constexpr auto poll_interval = 2500ms;

struct FreeRooms : testing::Test, SchoolApp<> {
    FreeRooms() {
        app.cache.hset(keys::room_registry, good_room, "KE-C012");
        app.cache.hset(keys::room_registry, failing_room, "VA-D412");
    }

    /// As the map asks, once the computations it started have ended.
    FreeRoomsAnswer poll() const {
        auto answer = free_rooms(app, user, day, 0);
        app.tasks.wait_until_idle();
        return answer;
    }

    [[nodiscard]] std::size_t week_reads(std::string_view room) const {
        return std::ranges::count_if(school.requests("Agenda.asp"), [room](const StandInSchool::Request& request) {
            return request.body.contains("RES" + std::string(room));
        });
    }

    const SignedInUser user = sign_in();
    const std::string day = date_key(clock.local_today());
};

TEST_F(FreeRooms, ARoomThatKeepsFailingIsGivenUpAndTriedAgainAtABoundedRate) {
    school.fault({.path = "Agenda.asp", .body = "RES" + std::string(failing_room), .action = "status", .status = 500});
    EXPECT_EQ(poll().pending, 2U);
    // Until it has failed a few times in a row the room is waited for, and never claimed free.
    const auto waiting = poll();
    EXPECT_EQ(waiting.pending, 1U);
    EXPECT_THAT(waiting.free, Not(Contains(Field(&FreeRoomItem::id, failing_room))));

    const auto poll_for = [&](std::chrono::milliseconds span) {
        FreeRoomsAnswer last;
        for (auto waited = 0ms; waited < span; waited += poll_interval) {
            clock.advance(poll_interval);
            last = poll();
        }
        return last;
    };
    const auto given_up = poll_for(90s);
    EXPECT_EQ(given_up.pending, 0U);
    EXPECT_THAT(given_up.free, Not(Contains(Field(&FreeRoomItem::id, failing_room))));
    EXPECT_EQ(week_reads(failing_room), 3U);

    const auto last = poll_for(1h - 90s);
    EXPECT_EQ(last.pending, 0U);
    EXPECT_THAT(last.free, Not(Contains(Field(&FreeRoomItem::id, failing_room))));
    // Three tries half a minute apart, then one every quarter of an hour, against one every two minutes.
    EXPECT_LE(week_reads(failing_room), 3U + 4U);
    EXPECT_EQ(week_reads(good_room), 1U);

    school.clear_faults();
    clock.advance(15min);
    poll();
    EXPECT_TRUE(app.cache.get_json<BusyList>(keys::room_busy(failing_room, day)));
    EXPECT_FALSE(app.cache.exists(keys::room_busy_failures(failing_room, day)));
}

}  // namespace
}  // namespace kova::rooms
