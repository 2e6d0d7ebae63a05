#include "modules/profile/profile.hpp"

#include <functional>
#include <tuple>

#include <gmock/gmock.h>

#include "cache/keys.hpp"
#include "modules/annuaire/grid_client.hpp"
#include "platform/json/json.hpp"
#include "records/sheets.hpp"
#include "support/captured_log.hpp"
#include "support/stand_in_school.hpp"

namespace kova::profile {
namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::Field;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Optional;
using testing::SizeIs;
using testing::StartsWith;

struct ProfileReading : testing::Test, SchoolApp<> {
    // Work started by the sign-in must finish before the reset. Otherwise its requests could
    // arrive later and be counted among those of the profile.
    [[nodiscard]] SignedInUser settled_sign_in(const std::string& login) const {
        SignedInUser signed_in = sign_in(login);
        app.tasks.wait_until_idle();
        school.reset();
        return signed_in;
    }

    /// The profile that a first visit leads to, read in the background.
    [[nodiscard]] std::shared_ptr<const StudentProfile> read(const SignedInUser& user) const {
        // Works only while no profile is stored for the user, as the first load must come back
        // empty. The result is then taken from the cache, and is null when the reading stored
        // nothing.
        EXPECT_FALSE(load_profile(app, *user.session));
        app.tasks.wait_until_idle();
        return app.cache.get_json<StudentProfile>(keys::profile(user.session->user_id));
    }

    [[nodiscard]] std::vector<std::string> portal_paths() const {
        std::vector<std::string> paths;
        for (const auto& request : school.requests("veld.")) paths.push_back(request.path);
        return paths;
    }

    // A field without a reading gives an empty optional, which keeps a missing value distinct from
    // an empty text.
    [[nodiscard]] static std::optional<std::string> value_of(const ProfileField& field) {
        return field.reading ? std::optional(field.reading->value) : std::nullopt;
    }
};

TEST_F(ProfileReading, ReadsTheThreeTabsOfTheRecordThatItsEntryNames) {
    const auto user = settled_sign_in("demo");
    const auto profile = read(user);
    ASSERT_TRUE(profile);
    // Fixes the number of pages as well as their order: the entry page, then the three tabs.
    EXPECT_THAT(portal_paths(), ElementsAre(EndsWith("accueil.aspx"), EndsWith("Parcours.aspx"),
                                            EndsWith("NRVA_DossierEtudiant.opx"), EndsWith("NRVA_export_ics.opx")));
    EXPECT_EQ(value_of(profile->formation), "Cycle ingénieur - FISE");
    EXPECT_THAT(value_of(profile->year), Optional(EndsWith(" - A3")));
    EXPECT_THAT(profile->inscriptions, SizeIs(3));
    EXPECT_EQ(value_of(profile->campus), "Valmor");
    EXPECT_EQ(value_of(profile->lv2), "Espagnol");
    EXPECT_EQ(value_of(profile->taf_a2), "Robotique");
    EXPECT_EQ(value_of(profile->cursus), "Classes préparatoires");
    EXPECT_THAT(profile->ics_address, Optional(HasSubstr("/veldcal/getics?login=demo&check=")));
    // The calendar address must also be cached under the user's feed key, apart from the profile.
    EXPECT_EQ(app.cache.get_json<std::string>(keys::feed_url("42")) != nullptr, true);
    EXPECT_THAT(profile->built_at, EndsWith("+00:00"));
    // A reading carries the time of the profile it was built with, not a time of its own.
    EXPECT_EQ(profile->campus.reading->read_at, profile->built_at);
    EXPECT_TRUE(load_profile(app, *user.session));
}

TEST_F(ProfileReading, FindsTheRecordThroughTheDirectoryWhenItsEntryDoesNotNameIt) {
    const auto user = settled_sign_in("demo2");
    const auto profile = read(user);
    ASSERT_TRUE(profile);
    EXPECT_THAT(portal_paths(), SizeIs(1 + 5 + 1 + 3));
    EXPECT_EQ(value_of(profile->lv2), std::nullopt);
    // A field that stays empty still names the document searched, so a value not found differs
    // from one never looked for.
    EXPECT_THAT(profile->lv2.sources_tried, ElementsAre(DocKind::dossier_scolarite));
    EXPECT_EQ(profile->ics_address, std::nullopt);

    // While the student's grid is in use, its frameset is open already and must not be opened again.
    school.reset();
    ASSERT_TRUE(annuaire::prime_directory(app, user.session->auth->cookie_header_str));
    // Holding this lock is what marks the grid as in use. The hold must stay in scope until the
    // reading is over.
    const auto grid = app.cache.try_hold(keys::grid_lock(user.session->user_id), 900s);
    reread_profile(app, *user.session);
    app.tasks.wait_until_idle();
    EXPECT_TRUE(app.cache.exists(keys::profile(user.session->user_id)));
    // Nine pages against ten in the first reading. The count starts at the reset, so it includes
    // any page that prime_directory asks for.
    EXPECT_THAT(portal_paths(), SizeIs(4 + 1 + 1 + 3));
}

TEST_F(ProfileReading, TheSheetGivesTheNamesAndMayDisagreeOnTheTaf) {
    const auto user = settled_sign_in("demo");
    const SheetLookup sheet = StudentSheet{
        .header = {.last_name = "LE GUÉRIN", .first_name = "Camille", .formation = "FISE A2", .taf = "Data"}};
    // The sheet must be in the cache before the profile is read, since the reading merges it in.
    app.cache.set_json(keys::sheet_lookup("42"), sheet, 1h);
    const auto profile = read(user);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->first_name, "Camille");
    EXPECT_EQ(profile->last_name, "LE GUÉRIN");
    // The portal's value wins for this field, and the sheet's "Data" is kept beside it as the
    // conflict.
    EXPECT_EQ(value_of(profile->taf_a2), "Robotique");
    EXPECT_THAT(profile->taf_a2.conflict, Optional(Field(&FieldReading::value, "Data")));
}

TEST_F(ProfileReading, OneReadAtATimeAndNothingWrittenWhenTheSessionIsGone) {
    const CapturedLog log;
    const auto user = settled_sign_in("demo");
    // While this lock is held, both a load and a forced reread must return without asking the
    // school for a page.
    const auto running = app.cache.try_hold(keys::profile_lock("42"), 120s);
    EXPECT_FALSE(read(user));
    EXPECT_THAT(school.requests(), IsEmpty());

    school.fault({.host = "veld.norvane.example", .action = "lose-session"});
    reread_profile(app, *user.session);
    app.tasks.wait_until_idle();
    EXPECT_THAT(school.requests(), IsEmpty());
    // A duration of zero lets the lock lapse, so the next reading does run and meets the lost
    // session set up above.
    running->renew(0s);
    EXPECT_FALSE(read(user));
    EXPECT_THAT(log.text(), HasSubstr("profile: the VELD session is gone, nothing read"));
    EXPECT_THAT(log.text(), HasSubstr("profil : dossier VELD introuvable, rien lu"));
}

// One page of the portal gone wrong must not cost the student what was read before, nor store a profile of blanks.
TEST_F(ProfileReading, ATabThatFailsLeavesTheStoredProfileAsItWas) {
    const auto user = settled_sign_in("demo");
    ASSERT_TRUE(read(user));
    // The raw text is kept, so that the later comparisons catch a change in any byte, the build
    // time included.
    const std::string stored = app.cache.get(keys::profile("42")).value();
    const std::string tabs = "https://veld.norvane.example/OpDotNet/Eplug/";
    const StandInSchool::Fault dossier{.host = "veld.norvane.example", .path = "NRVA_DossierEtudiant"};
    auto failing = dossier;
    failing.action = "status";
    failing.status = 500;
    auto cut = dossier;
    cut.action = "cut";
    const StandInSchool::Answer error_page{
        .url = tabs + "FPC/Process/Annuaire/Parcours/Parcours.aspx",
        .body = "<html><head><title>VELD - Erreur</title></head><body><b>Erreur serveur</b></body></html>"};
    // Each with the number of pages asked, the failing one last.
    const std::tuple<std::string_view, std::function<void()>, std::size_t> failures[] = {
        {"Dossier answered 500", [&] { school.fault(failing); }, 3},
        {"Dossier cut short", [&] { school.fault(cut); }, 3},
        {"Parcours as the portal's error page", [&] { school.publish(error_page); }, 2},
    };
    for (const auto& [failure, strike, pages] : failures) {
        // The reset clears the previous fault and the request count, so it must come before the
        // next strike.
        school.reset();
        // With the clock moved on, a profile written again would carry another built_at and no
        // longer equal the stored text.
        clock.advance(1h);
        strike();
        reread_profile(app, *user.session);
        app.tasks.wait_until_idle();
        // The reading stops at the first page that fails. A bad Dossier comes third, after the
        // entry page and Parcours, so the calendar export is never requested.
        EXPECT_THAT(school.requests("veld."), SizeIs(pages)) << failure;
        EXPECT_EQ(app.cache.get(keys::profile("42")), stored) << failure;
    }

    // With nothing stored before, nothing is stored either.
    school.reset();
    // The stored profile has to go first, as read() expects its load to find nothing.
    app.cache.del(keys::profile("42"));
    school.fault(failing);
    EXPECT_FALSE(read(user));

    // A calendar export that cannot be read keeps the address read before; the rest is read afresh.
    school.reset();
    app.cache.set_ex(keys::profile("42"), stored, 1h);
    school.fault({.host = "veld.norvane.example", .path = "NRVA_export_ics", .action = "status", .status = 500});
    reread_profile(app, *user.session);
    app.tasks.wait_until_idle();
    const auto reread = app.cache.get_json<StudentProfile>(keys::profile("42"));
    ASSERT_TRUE(reread);
    // The clock has moved three hours since the stored profile was built, so a different time
    // proves that the rest was read again.
    EXPECT_NE(reread->built_at, json::read<StudentProfile>(stored)->built_at);
    EXPECT_EQ(reread->ics_address, json::read<StudentProfile>(stored)->ics_address);
    // Two missing addresses would also compare equal, so this makes sure that there is one.
    EXPECT_TRUE(reread->ics_address);
}

TEST(UtcTimestamps, ShowAsFewDigitsOfTheFractionAsNeeded) {
    const WallTime second = std::chrono::sys_days(std::chrono::year(2025) / 1 / 2) + 3h + 4min + 5s;
    // The fraction grows in groups of three digits: 120 ms shows as .120 and not .12, one
    // microsecond takes six digits and 7 ns takes nine. A whole second shows no fraction.
    const std::pair<std::chrono::nanoseconds, std::string_view> times[] = {
        {0ns, "2025-01-02T03:04:05+00:00"},
        {std::chrono::milliseconds(120), "2025-01-02T03:04:05.120+00:00"},
        {std::chrono::microseconds(1), "2025-01-02T03:04:05.000001+00:00"},
        {7ns, "2025-01-02T03:04:05.000000007+00:00"},
    };
    for (auto [fraction, text] : times) {
        // The cast fits the fraction to the clock's own tick. The 7 ns row needs a tick of one
        // nanosecond, as a coarser one would cut it to zero.
        EXPECT_EQ(utc_timestamp(second + std::chrono::duration_cast<WallTime::duration>(fraction)), text);
    }
}

}  // namespace
}  // namespace kova::profile
