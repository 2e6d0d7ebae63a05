/*
 * Checks what is told about a user: the campus with the most votes, and whether a calendar feed is
 * known. Votes are written straight into the cache as text, so the tests also cover counts that
 * cannot be read as numbers. They build up on one another within a test, which makes the order of
 * the calls matter.
 */
#include "modules/telemetry.hpp"

#include <gmock/gmock.h>

#include "cache/keys.hpp"
#include "support/test_app.hpp"

namespace kova {
namespace {

struct Telemetry : testing::Test, TestApp {
    void vote(std::string_view campus, std::string_view count) const {
        app.cache.hset(keys::campus_votes("42"), campus, count);
    }
};

TEST_F(Telemetry, TheCampusWithMostVotesLeadsAndOfTiesTheLastOne) {
    EXPECT_EQ(user_campus(app, "42"), std::nullopt);

    // The hash gives its fields in this order.
    vote("durais", "x");
    // The leading space makes this count unreadable, like the "x" before it.
    vote("kerlo", " 7");
    EXPECT_EQ(user_campus(app, "42"), std::nullopt) << "no count can be read";
    vote("valmor", "+1");
    EXPECT_EQ(user_campus(app, "42"), "valmor");
    vote("durais", "3");
    vote("kerlo", "-5");
    EXPECT_EQ(user_campus(app, "42"), "durais");
    // Now durais and valmor both have 3, and the later field of the hash wins.
    vote("valmor", "3");
    EXPECT_EQ(user_campus(app, "42"), "valmor");
}

TEST_F(Telemetry, AFeedCountsOnlyWhenItHasAnAddress) {
    UserSession session{.user_id = "42"};
    EXPECT_FALSE(telemetry_tags(app, session).has_ical);
    // An empty address in the cache counts as no feed.
    app.cache.set_json(keys::feed_url("42"), std::string(), 60s);
    EXPECT_FALSE(telemetry_tags(app, session).has_ical);
    session.ical_url = "https://cal.norvane.example/feed";
    vote("kerlo", "1");
    const TelemetryTags tags = telemetry_tags(app, session);
    EXPECT_EQ(std::tuple(tags.campus, tags.has_ical, tags.push, tags.present), std::tuple("kerlo", true, false, true));
}

}  // namespace
}  // namespace kova
