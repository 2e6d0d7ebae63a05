#include "modules/assos/assos.hpp"

#include <fmt/core.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cache/keys.hpp"
#include "support/captured_log.hpp"
#include "support/stand_in_school.hpp"

namespace kova::assos {
namespace {

using testing::ElementsAre;
using testing::Field;
using testing::HasSubstr;
using testing::IsEmpty;
using TextMap = StandInSchool::TextMap;

TEST(AssoRules, SlugsAndColours) {
    // The accepted length runs from 2 to 32 characters, made of lower-case letters, digits and
    // hyphens. "all" fits that shape and is still refused, because the word is reserved.
    const std::pair<std::string, bool> slugs[] = {{"bde", true},
                                                  {"--", true},
                                                  {"2024", true},
                                                  {"all", false},
                                                  {"a", false},
                                                  {std::string(32, 'a'), true},
                                                  {std::string(33, 'a'), false},
                                                  {"b_e", false},
                                                  {"b.e", false},
                                                  {"Bde", false},
                                                  {"bdé", false},
                                                  {"", false}};
    for (const auto& [slug, valid] : slugs) EXPECT_EQ(is_valid_slug(slug), valid) << slug;
    // A '#' and exactly six hex digits of either case. Nothing is trimmed, so a leading space is
    // enough for a refusal.
    const std::pair<std::string_view, bool> colors[] = {{"#A0b1C2", true}, {"#12345", false},   {"#1234567", false},
                                                        {"123456", false}, {" #123456", false}, {"#12345g", false}};
    for (const auto& [color, valid] : colors) EXPECT_EQ(is_hex_color(color), valid) << color;
}

const std::string calendar_url = "https://cal.outside.example/bde.ics";

// One event whose start is the only part that varies. A trailing Z in `start` means UTC; without
// it the time is read as local.
std::string calendar(std::string_view start) {
    return fmt::format(
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:1\r\nSUMMARY:Gala\r\nDTSTART:{}\r\nEND:VEVENT\r\n"
        "END:VCALENDAR\r\n",
        start);
}

struct Associations : testing::Test, SchoolApp<> {
    const Cache& cache = app.cache;

    // Ends in value(), so a refused association stops the test here instead of letting it go on
    // with nothing stored.
    Asso save(std::string slug, std::string name, std::string_view admin = "1", std::int64_t now = 10) const {
        return save_asso(
                   cache,
                   {.slug = std::move(slug), .name = std::move(name), .color = "#112233", .ical_url = calendar_url},
                   admin, now)
            .value();
    }
    // Replaces what the calendar address answers from now on; events already in the cache are
    // untouched until their entry expires.
    void serve(int status, std::string body, TextMap headers = {}) const {
        school.publish({.url = calendar_url, .status = status, .headers = std::move(headers), .body = std::move(body)});
    }
};

TEST_F(Associations, AreListedByNameAndKeepTheirFirstRegistration) {
    // The slug is trimmed and lower-cased before it is stored, so this one is listed, and later
    // deleted, as "zeta".
    save(" ZETA ", "zeta");
    save("alpha", "Alpha");
    save("beta", "beta", "2", 20);
    // Saving an existing slug updates it: the name changes, but the admin "2" and time 20 of the
    // first save stay, not "3" and 30.
    const Asso again = save("beta", "Beta", "3", 30);
    EXPECT_EQ(again.added_by, "2");
    EXPECT_EQ(again.added_at, 20);
    EXPECT_THAT(list_assos(cache),
                ElementsAre(Field(&Asso::slug, "alpha"), Field(&Asso::slug, "beta"), Field(&Asso::slug, "zeta")));

    // The index is safe from a slug that would name it.
    EXPECT_EQ(
        save_asso(cache, {.slug = "ALL", .name = "x", .color = "#112233", .ical_url = calendar_url}, "1", 1).error(),
        "Invalid slug");
    delete_asso(cache, "zeta");
    EXPECT_THAT(list_assos(cache), ElementsAre(Field(&Asso::slug, "alpha"), Field(&Asso::slug, "beta")));
}

TEST_F(Associations, TellTheFirstFieldThatIsRefused) {
    // Goes straight to the error, so it is meant only for bodies that save_asso refuses.
    const auto refusal = [&](AssoUpsertBody body) { return save_asso(cache, body, "1", 1).error(); };
    const AssoUpsertBody good{.slug = "bde", .name = "BDE", .color = "#112233", .ical_url = calendar_url};
    // Fields are checked in the order slug, name, colour, address. Here all four are wrong and
    // only the slug is reported; the following cases put right one more field at a time.
    EXPECT_EQ(refusal({.slug = "b", .name = "", .color = "", .ical_url = ""}), "Invalid slug");
    EXPECT_EQ(refusal({.slug = "bde", .name = "   ", .color = "", .ical_url = ""}), "Invalid name");
    // The limit of 120 counts the surrounding spaces: 1 + 119 + 1 = 121 is refused, though the
    // trimmed name would fit. The 120 letters saved at the end of the test are accepted.
    EXPECT_EQ(refusal({.slug = "bde", .name = " " + std::string(119, 'n') + " ", .color = good.color}), "Invalid name");
    EXPECT_EQ(refusal({.slug = "bde", .name = "BDE", .color = "112233"}), "Invalid color (use #RRGGBB)");
    EXPECT_EQ(refusal({.slug = "bde", .name = "BDE", .color = "#112233", .ical_url = "http://cal.example.org/"}),
              "Invalid iCal URL");
    EXPECT_TRUE(save_asso(
        cache, {.slug = "bde", .name = std::string(120, 'n'), .color = "#112233", .ical_url = calendar_url}, "1", 1));
}

TEST_F(Associations, EventsComeFromTheCalendarInParisTimeAndAreKeptAnHour) {
    save("bde", "BDE");
    // 07:15 UTC in January is 08:15 in Paris, which is one hour ahead in winter.
    serve(200, calendar("20250113T071500Z"));
    EXPECT_THAT(fetch_asso_events(app, "bde"),
                ElementsAre(AllOf(Field(&AssoEvent::start, "08:15:00"), Field(&AssoEvent::asso_name, "BDE"))));
    // The calendar now says 09:15, without a Z and so already in Paris time. The kept 08:15 must
    // still be answered until the hour has passed.
    serve(200, calendar("20250113T091500"));
    EXPECT_EQ(fetch_asso_events(app, "bde").at(0).start, "08:15:00");
    clock.advance(std::chrono::hours(1));
    EXPECT_EQ(fetch_asso_events(app, "bde").at(0).start, "09:15:00");

    // Switching the association off keeps it stored but takes its events out of the combined list.
    save_asso(cache, {.slug = "bde", .name = "BDE", .color = "#112233", .ical_url = calendar_url, .active = false}, "1",
              1)
        .value();
    EXPECT_THAT(all_asso_events(app), IsEmpty());
}

TEST_F(Associations, AFailedDownloadIsNotKept) {
    save("bde", "BDE");
    // The body served with each of these is a readable calendar, so only the status or the
    // redirect target can explain an empty result. The redirects lead to local host names written
    // with a final dot, or from https down to http.
    const std::pair<int, TextMap> failures[] = {
        {404, {}},
        {302, {{"location", "https://localhost./x.ics"}}},
        {302, {{"location", "https://cal.internal./x.ics"}}},
        {301, {{"location", "http://cal.outside.example/x.ics"}}},
    };
    for (const auto& [status, headers] : failures) {
        // Created anew in each round, so that the message looked for comes from this failure and
        // not from an earlier one.
        const CapturedLog log;
        serve(status, calendar("20250113T071500"), headers);
        EXPECT_THAT(fetch_asso_events(app, "bde"), IsEmpty()) << status;
        EXPECT_THAT(log.text(), HasSubstr("asso bde: fetch failed")) << status;
        EXPECT_FALSE(cache.exists(keys::asso_events("bde"))) << status;
    }

    std::string huge = calendar("20250113T071500");
    // The padding alone is 8 × 1,048,576 = 8,388,608 bytes, so the whole reply goes past 8 MiB and
    // is refused despite its status 200.
    huge.insert(huge.find("END:VEVENT"), std::string(std::size_t{8} << 20, 'x'));
    serve(200, huge);
    EXPECT_THAT(fetch_asso_events(app, "bde"), IsEmpty());
    EXPECT_FALSE(cache.exists(keys::asso_events("bde")));

    // The clock has not moved since the failures. Had one of them been kept as an empty list, this
    // fetch would still return it.
    serve(200, calendar("20250113T071500"));
    EXPECT_THAT(fetch_asso_events(app, "bde"), ElementsAre(Field(&AssoEvent::start, "07:15:00")));
    EXPECT_TRUE(cache.exists(keys::asso_events("bde")));
}

}  // namespace
}  // namespace kova::assos
