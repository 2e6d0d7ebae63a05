#pragma once

#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "cache/keys.hpp"
#include "modules/agenda/portal_client.hpp"
#include "modules/agenda/stored_events.hpp"
#include "modules/feeds/user_feed.hpp"
#include "records/catalogue.hpp"
#include "support/stand_in_school.hpp"

namespace kova::agenda {

/// The stand-in school, without the catalogue's long walks.
struct AgendaFixture : testing::Test, SchoolApp<> {
    explicit AgendaFixture(StandInSchool::SettingValues settings = {}) : SchoolApp(std::move(settings)) {
        // One blank entry and a held lock for group 7 last 24 hours; a test that moves the clock
        // further loses both.
        app.cache.set_json(keys::catalogue_seed, std::vector<UeListEntry>(1), 24h);
        app.cache.set_nx_ex(keys::code_recording_lock("7"), 24h);
    }

    [[nodiscard]] Scope scope_of(const SignedInUser& user) const {
        return {*user.session, *feeds::feed_events_for_user(app, *user.session)};
    }

    /// As the week page shows them, without details.
    [[nodiscard]] Events portal_events(const SignedInUser& user, Date day) const {
        return read_agenda_week(app, *user.session, date_key(day), user_calendar(user.session->user_id)).value().events;
    }

    // Read from the base's clock, and needed by monday_key below it.
    const Date monday = monday_of(clock.local_today());
    const std::string monday_key = date_key(monday);
};

}  // namespace kova::agenda
