#include "modules/catalogue/catalogue.hpp"

#include <algorithm>

#include <fmt/core.h>
#include <gmock/gmock.h>

#include "cache/keys.hpp"
#include "modules/catalogue/code_recording.hpp"
#include "modules/catalogue/sheet_index.hpp"
#include "support/captured_log.hpp"
#include "support/stand_in_school.hpp"

namespace kova::catalogue {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::Field;
using testing::FieldsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;
using testing::StartsWith;
using testing::UnorderedElementsAre;

constexpr std::size_t school_units = 80;

struct CatalogueLoading : testing::Test, SchoolApp<> {
    [[nodiscard]] Catalogue load() const { return *load_catalogue(app, *user.session).value(); }
    [[nodiscard]] FicheIndex load_index() const { return *load_fiche_index(app, *user.session, {}).value(); }

    /// Whether `key` is still stored a second before `lifetime` from now, and gone a second after.
    [[nodiscard]] bool expires_after(std::string_view key, std::chrono::seconds lifetime) const {
        // Looks at lifetime - 1 s, then at lifetime + 1 s: for 24 h, at 23:59:59 and 24:00:01. The
        // clock stays advanced afterwards, so shorter-lived entries are gone too.
        clock.advance(lifetime - 1s);
        const bool lived = app.cache.exists(key);
        clock.advance(2s);
        return lived && !app.cache.exists(key);
    }

    void seed_two_units() const {
        // The code is left blank because loading works it out from the full code:
        // "ING-INF110-2025" gives INF110 and "ING-SIG110" gives SIG110.
        const Catalogue seed{{"", "ING-INF110-2025", "Algorithmique", "42600"}, {"", "ING-SIG110", "Signal", "43000"}};
        app.cache.set_json(keys::catalogue_seed, seed, 24h * 30);
    }

    SignedInUser user = sign_in();
};

TEST_F(CatalogueLoading, WalksThePortalOnceADay) {
    // An empty seed does not count as one, so the portal is still walked.
    app.cache.set_json(keys::catalogue_seed, Catalogue{}, 1h);
    const Catalogue units = load();
    EXPECT_THAT(units, SizeIs(school_units));
    EXPECT_TRUE(std::ranges::is_sorted(units, {}, &UeListEntry::code));
    EXPECT_THAT(
        units, Contains(FieldsAre("SHS110", StartsWith("ING-SHS110-"), "Économie & gestion de l'entreprise", "42500")));

    // Forgets the requests of the first walk, so that the empty list below shows the second load
    // came from the cache.
    school.reset();
    EXPECT_EQ(load(), units);
    EXPECT_THAT(school.requests(), IsEmpty());
    EXPECT_TRUE(expires_after(keys::catalogue, 24h));
}

TEST_F(CatalogueLoading, ASeedWinsOverThePortal) {
    seed_two_units();
    EXPECT_THAT(load(), ElementsAre(Field(&UeListEntry::code, "INF110"), Field(&UeListEntry::code, "SIG110")));
    EXPECT_THAT(school.requests(), IsEmpty());
}

TEST_F(CatalogueLoading, OnlyBackgroundWorkWaitsForTheUser) {
    const auto request = app.user_activity.mark_user_active(user.session->user_id);
    const auto start = clock.elapsed();
    EXPECT_THAT(load(), SizeIs(school_units));
    // Without a priority handle the load does not wait, even though the user is marked active.
    EXPECT_EQ(clock.elapsed(), start);

    // The first load filled the cache; unless it is emptied, the second would have no page to wait
    // for.
    app.cache.del(keys::catalogue);
    school.reset();
    EXPECT_TRUE(load_catalogue(app, *user.session, app.user_activity.priority_handle(user.session->user_id)));
    // Waiting adds at least 30 s for each request on the app's clock, so ten requests would take
    // 300 s or more. `start` still serves, as the first load took no time.
    EXPECT_GE(clock.elapsed() - start, 30s * school.requests().size());
}

TEST_F(CatalogueLoading, WhatMissesPagesIsKeptBriefly) {
    // A dropped connection may succeed later, so both the catalogue and the index built on it get
    // the short lifetime.
    school.fault({.path = "intIdDomaine=426", .action = "drop"});
    EXPECT_THAT(load_index(), SizeIs(school_units - 8));
    clock.advance(incomplete_lifetime + 1s);
    EXPECT_FALSE(app.cache.exists(keys::catalogue));
    EXPECT_FALSE(app.cache.exists(keys::fiche_index));

    school.reset();
    // All 80 units are found without this page, yet the result is kept briefly because the page
    // could have listed more.
    school.fault({.path = "catalogues.aspx", .action = "status", .status = 503});
    EXPECT_THAT(load(), SizeIs(school_units));
    EXPECT_TRUE(expires_after(keys::catalogue, incomplete_lifetime));

    school.reset();
    // A 404 is taken as a final answer: the 8 units are missing just as with the drop, but the
    // catalogue is kept for the full day.
    school.fault({.path = "intIdDomaine=426", .action = "status", .status = 404});
    EXPECT_THAT(load(), SizeIs(school_units - 8));
    EXPECT_TRUE(expires_after(keys::catalogue, 24h));
}

TEST_F(CatalogueLoading, ADeadPortalOrALostSessionStoresNoCatalogue) {
    // With no page readable the load still succeeds, with an empty catalogue that is not stored,
    // so the next load tries again.
    school.fault({.path = "/fpc/", .action = "drop"});
    EXPECT_THAT(load(), IsEmpty());
    EXPECT_FALSE(app.cache.exists(keys::catalogue));

    school.reset();
    // Losing the session on a single domain fails the whole load, where a dropped page only
    // shortens the catalogue.
    school.fault({.path = "intIdDomaine=496", .action = "lose-session"});
    EXPECT_EQ(load_catalogue(app, *user.session).error(), ServiceError::session_lost());
    EXPECT_FALSE(app.cache.exists(keys::catalogue));
}

TEST_F(CatalogueLoading, ReadsTwelveDomainsAtMostAndTheFirstCatalogueKeepsACode) {
    const std::string root = app.school.portal_origin + "/opdotnet/eplug/fpc/Offre/";
    std::string links;
    for (int domain = 1; domain <= 15; ++domain) {
        links += fmt::format("resultSearch.aspx?intIdCatalogue=281&intIdDomaine={} ", domain);
    }
    school.publish({.url = root + "Portail/catalogues.aspx?intIdCatalogue=281", .method = "GET", .body = links});
    // Both codes also exist in other catalogues. INF110 was already read from an earlier one and
    // keeps element 42600; ENE110 is met here first and keeps this title and element 2. Neither
    // adds a unit, so the total stays at 80.
    school.publish({.url = root + "PaveCatalogue/resultSearch.aspx?intIdCatalogue=281&intIdDomaine=1",
                    .method = "GET",
                    .body = "AfficheElement('1')>UE : X-INF110 - Après< AfficheElement('2')>UE : X-ENE110 - Avant<"});

    const CapturedLog log;
    const Catalogue units = load();
    EXPECT_THAT(units, SizeIs(school_units));
    EXPECT_THAT(units, Contains(Field(&UeListEntry::element_id, "42600")));
    EXPECT_THAT(units, Contains(FieldsAre("ENE110", "X-ENE110", "Avant", "2")));
    // 22 result pages in all: 12 of the 15 domains listed for catalogue 281, and 10 from the other
    // catalogues.
    EXPECT_THAT(school.requests("resultSearch"), SizeIs(6 + 12 + 4));
    EXPECT_THAT(log.text(), HasSubstr("FPC: catalogue 281, 15 domaines, seuls les 12 premiers sont lus"));
}

TEST_F(CatalogueLoading, TheIndexLastsAWeekUnlessASheetFailed) {
    seed_two_units();
    // A sheet answered with a 500 leaves its unit out of the index, which is then kept only
    // briefly so that it is soon tried again.
    school.fault({.path = "intIdElement=42600", .action = "status", .status = 500});
    EXPECT_THAT(load_index(), ElementsAre(FieldsAre("SIG110", "Signal", Contains("traitement"))));
    // Sheets are fetched without the user's session cookie.
    for (const auto& request : school.requests()) EXPECT_FALSE(request.headers.contains("cookie"));
    EXPECT_TRUE(expires_after(keys::fiche_index, incomplete_lifetime));

    school.reset();
    // With a 404 the unit stays in the index without its sheet, and the index counts as complete.
    school.fault({.path = "intIdElement=42600", .action = "status", .status = 404});
    EXPECT_THAT(load_index(), SizeIs(2));
    EXPECT_TRUE(expires_after(keys::fiche_index, 24h * 7));
}

TEST_F(CatalogueLoading, RecordsAGroupsCodesOnceAMinute) {
    seed_two_units();
    // No seeded unit is called INF 112; the title is recorded under INF110.
    const AgendaEvent coded[] = {{.title = "INF 112"}};
    // Holds no code at all, so SIG110 has to be recognised from the words of the title.
    const AgendaEvent named[] = {{.title = "Traitement du signal"}};
    const std::string codes = keys::group_codes(user.session->group_id);

    record_course_codes(app, *user.session, coded);
    // Comes within the same minute as the first recording and so adds nothing.
    record_course_codes(app, *user.session, named);
    EXPECT_THAT(app.cache.smembers(codes), ElementsAre("INF110"));

    clock.advance(61s);
    // The task runs in the background, hence the wait before reading the set. SIG110 joins INF110,
    // as recording adds to the group's codes and does not replace them.
    record_codes_task(app, *user.session, named);
    app.tasks.wait_until_idle();
    EXPECT_THAT(app.cache.smembers(codes), UnorderedElementsAre("INF110", "SIG110"));
}

}  // namespace
}  // namespace kova::catalogue
