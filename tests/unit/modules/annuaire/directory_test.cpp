/*
 * Tests the directory of students and staff, and the portraits of the people in it. A search is
 * answered from the stored list if there is one; otherwise it reads from the portal, and without a
 * term it also starts a background scan that pages through the grid. Tests therefore wait for the
 * tasks to end before they look at what was stored. One lock per user keeps two conversations with
 * the grid apart, and a separate freshness mark decides when a stored list is read again. The
 * phone's list and the photo addresses have cache keys of their own.
 */
#include <algorithm>
#include <functional>
#include <string>

#include <gmock/gmock.h>

#include "cache/keys.hpp"
#include "modules/annuaire/phone_directory.hpp"
#include "modules/annuaire/photos.hpp"
#include "modules/annuaire/scan.hpp"
#include "modules/annuaire/search.hpp"
#include "support/captured_log.hpp"
#include "support/markup.hpp"
#include "support/stand_in_school.hpp"

namespace kova::annuaire {
namespace {

using testing::Contains;
using testing::Each;
using testing::Field;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::SizeIs;

// As the stand-in school lists them, 20 to a page, without its test and closed accounts.
constexpr std::size_t students = 2701;
// Pages count the rows that the portal lists, including accounts that are left out: the first page
// gives 19 people for its 20 rows.
constexpr std::uint64_t student_pages = 136;
constexpr std::size_t staff = 300;
// 300 people at 20 to a page fill exactly 15 pages.
constexpr std::uint64_t staff_pages = 15;

struct Directory : testing::Test, SchoolApp<> {
    /// Lets the sign-in's own tasks end first, so that a test sees only its own requests.
    [[nodiscard]] SignedInUser settled_sign_in() const {
        SignedInUser signed_in = sign_in();
        app.tasks.wait_until_idle();
        school.reset();
        return signed_in;
    }

    [[nodiscard]] DirectorySearchAnswer search(std::string_view directory, std::string_view term = "") const {
        return search_people(app, *user.session, directory, term).value();
    }

    // Null as long as no list is stored, so tests check it before they look inside.
    [[nodiscard]] std::shared_ptr<const Entries> stored(std::string_view directory) const {
        return app.cache.get_json<Entries>(keys::directory(directory));
    }

    // The first page comes by GET and each later one by POST, so a full scan makes one post fewer
    // than there are pages.
    [[nodiscard]] std::size_t pager_posts() const {
        return std::ranges::count(school.requests("Contenu.aspx"), "POST", &StandInSchool::Request::method);
    }

    /// Whether `key` is still stored a second before `lifetime` from now, and gone a second after.
    [[nodiscard]] bool expires_after(std::string_view key, std::chrono::seconds lifetime) const {
        // For six hours it looks at 5:59:59 and at 6:00:01. The clock stays there, so whatever
        // else ends within that time is gone for the rest of the test.
        clock.advance(lifetime - 1s);
        const bool lived = app.cache.exists(key);
        clock.advance(2s);
        return lived && !app.cache.exists(key);
    }

    /// Fails the pager's answers for `page` of the staff directory.
    void fail_page(int page, std::string action, int times) const {
        school.fault({.path = "Contenu.aspx",
                      .body = "__EVENTARGUMENT=" + std::to_string(page),
                      .action = std::move(action),
                      .status = 500,
                      .times = times});
    }

    // The base classes are complete by now, so the sign-in can already use the app and the school.
    SignedInUser user = settled_sign_in();
};

TEST_F(Directory, AColdDirectoryAnswersItsFirstPageAndReadsTheRestBehind) {
    const auto first = search(students_directory);
    EXPECT_EQ(first.mode, "directory");
    EXPECT_FALSE(first.complete);
    EXPECT_EQ(first.total_pages, student_pages);
    EXPECT_THAT(first.entries, SizeIs(19));
    // The grid's pages give no e-mail addresses; a search by name does, as a later test shows.
    EXPECT_THAT(first.entries, Each(Field(&AnnuaireEntry::email, "")));

    app.tasks.wait_until_idle();
    const auto directory = stored(students_directory);
    ASSERT_TRUE(directory);
    EXPECT_THAT(*directory, SizeIs(students));
    EXPECT_THAT(*directory, Contains(Field(&AnnuaireEntry::name, "Lucas TESTARD")));
    // The name is kept as plain text with its markup characters, so a page that shows it has to
    // escape them.
    EXPECT_THAT(*directory, Contains(Field(&AnnuaireEntry::name, "<img src=x onerror=alert(1)> ROY & <b>FILS</b>")));
    EXPECT_THAT(*directory, Not(Contains(Field(&AnnuaireEntry::name, HasSubstr("Compte")))));
    // One pager postback per page and nothing else: the frameset, one search and its first page come before.
    EXPECT_EQ(pager_posts(), student_pages - 1);
    // 4 for the frameset, 2 for the search, 1 for the first page and 135 posts make 142.
    EXPECT_THAT(school.requests(), SizeIs(4 + 2 + 1 + student_pages - 1));
    // The partial list, the page count and the lock serve a running scan only; left behind, they
    // would make the directory look unfinished or busy.
    EXPECT_FALSE(app.cache.exists(keys::directory_so_far(students_directory)));
    EXPECT_FALSE(app.cache.exists(keys::directory_page_count(students_directory)));
    EXPECT_FALSE(app.cache.exists(keys::grid_lock(user.session->user_id)));
    EXPECT_TRUE(expires_after(keys::directory_fresh(students_directory), 6h));
}

TEST_F(Directory, WhileTheScanRunsTheSearchShowsWhatItHasRead) {
    school.fault({.path = "Contenu.aspx", .body = "__EVENTARGUMENT=6", .action = "hang"});
    EXPECT_FALSE(search(students_directory).complete);
    // The GET of page 1 and the posts for pages 2 to 6, the last of which hangs.
    school.await_requests("Contenu.aspx", 1 + 5);
    const auto partial = search(students_directory, "martin");
    EXPECT_EQ(partial.mode, "directory");
    EXPECT_FALSE(partial.complete);
    EXPECT_EQ(partial.total_pages, student_pages);
    // 99 people: 19 from page 1 and 20 from each of pages 2 to 5. The term does not narrow a list
    // that is still being read.
    EXPECT_THAT(partial.entries, SizeIs(19 + 4 * 20));
    school.clear_faults();
    app.tasks.wait_until_idle();
}

TEST_F(Directory, AColdSearchWithATermAsksThePortalAndStartsNoScan) {
    const auto found = search(staff_directory, "guéguen");
    EXPECT_EQ(found.mode, "search");
    EXPECT_TRUE(found.complete);
    EXPECT_EQ(found.notice, "Résultats demandés directement à VELD — l'annuaire complet n'est pas encore chargé.");
    EXPECT_THAT(found.entries, Not(IsEmpty()));
    EXPECT_THAT(found.entries, Each(Field(&AnnuaireEntry::name, HasSubstr("GUÉGUEN"))));
    EXPECT_THAT(found.entries, Each(Field(&AnnuaireEntry::email, HasSubstr("@norvane.example"))));
    // The session had not opened the frameset: the first search found nothing, and was tried once more.
    EXPECT_EQ(school.requests("Recherche.aspx").size(), 2 + 2);
    app.tasks.wait_until_idle();
    // No move to another page: results for a term are no directory, and none may be stored from
    // them.
    EXPECT_EQ(pager_posts(), 0);
    EXPECT_FALSE(stored(staff_directory));
    EXPECT_FALSE(app.cache.exists(keys::grid_lock(user.session->user_id)));
}

TEST_F(Directory, AResultsPageThatIsAnErrorOrUnreadableIsNoEmptyResult) {
    // People in a grid, which the readers refuse.
    const std::string too_deep =
        nested_too_deep(R"r(<table><tr><td><a onclick="ouvrirDossierObjet(1000,25)">MARTIN</a>)r"
                        R"r(<td><a onclick="ouvrirDossierObjet(1000,25)">Léa</a></tr></table>)r");
    const std::pair<std::function<void()>, std::string_view> pages[] = {
        {[&] { school.fault({.path = "Contenu.aspx", .action = "status", .status = 500}); },
         "Service error: VELD a répondu 500 Internal Server Error à l'annuaire"},
        {[&] {
             school.publish({.url = app.school.portal_origin + "/OpDotNet/Eplug/Annuaire/Navigation/Contenu.aspx",
                             .method = "GET",
                             .body = too_deep});
         },
         "Service error: la page de l'annuaire est illisible"},
    };
    for (const auto& [serve, message] : pages) {
        // Drops the page of the case before, which would otherwise still be served.
        school.reset();
        serve();
        // With a term the portal is searched, without one the directory's first page is read; both
        // must pass the error on.
        for (const std::string_view term : {"guéguen", ""}) {
            const auto found = search_people(app, *user.session, staff_directory, term);
            ASSERT_FALSE(found) << message << " " << term;
            EXPECT_EQ(found.error().message(), message);
        }
        // A failure has to release the lock too, or the next search would find the grid busy.
        EXPECT_FALSE(app.cache.exists(keys::grid_lock(user.session->user_id)));
        app.tasks.wait_until_idle();
        EXPECT_FALSE(stored(staff_directory)) << message;
    }
}

TEST_F(Directory, AStoredDirectoryAnswersSearchesAndIsRefreshedWhenStale) {
    const Entries people{{.id_objet = "1", .name = "Éloïse MARTIN", .email = "eloise.martin@norvane.example"},
                         {.id_objet = "2", .name = "Jean DUPONT"}};
    app.cache.set_json(keys::directory(staff_directory), people, 24h);
    // The mark is stored apart from the list: removing it below makes the list stale without
    // losing it.
    app.cache.set_json(keys::directory_fresh(staff_directory), 1, 1h);

    // Order, case, accents and the double space make no difference: this finds "Éloïse MARTIN" and
    // not "Jean DUPONT".
    const auto found = search(staff_directory, "martin  ELOISE");
    EXPECT_EQ(found.mode, "search");
    EXPECT_TRUE(found.complete);
    EXPECT_FALSE(found.refreshing);
    EXPECT_EQ(found.entries, Entries{people[0]});
    EXPECT_EQ(search(staff_directory).entries, people);
    EXPECT_THAT(school.requests(), IsEmpty());

    app.cache.del(keys::directory_fresh(staff_directory));
    // The first search after the mark is gone reports the refresh, and the one right behind it
    // does not. Fourteen posts in the end show that a single scan ran.
    EXPECT_TRUE(search(staff_directory).refreshing);
    EXPECT_FALSE(search(staff_directory).refreshing);
    app.tasks.wait_until_idle();
    EXPECT_THAT(*stored(staff_directory), SizeIs(staff));
    EXPECT_EQ(pager_posts(), staff_pages - 1);
}

TEST_F(Directory, TheGridLockMakesASecondConversationWait) {
    // Stands for another conversation of the same user, which holds the grid until it is released
    // below.
    auto held = app.cache.try_hold(keys::grid_lock(user.session->user_id), 900s);
    const auto busy = search(staff_directory, "martin");
    EXPECT_EQ(busy.mode, "busy");
    EXPECT_THAT(busy.entries, IsEmpty());
    // A busy grid is reported at once, without a request that could disturb the conversation under
    // way.
    EXPECT_THAT(school.requests(), IsEmpty());
    held.reset();
    EXPECT_EQ(search(staff_directory, "martin").mode, "search");
}

TEST_F(Directory, APageThatFailsIsReadAgainAfterTheOthers) {
    const CapturedLog log;
    // Three failures are not enough to lose the page: the scan comes back to it and ends with no
    // page missed.
    fail_page(7, "status", 3);
    EXPECT_FALSE(search(staff_directory).complete);
    app.tasks.wait_until_idle();
    const auto directory = stored(staff_directory);
    ASSERT_TRUE(directory);
    EXPECT_THAT(*directory, SizeIs(staff));
    EXPECT_THAT(log.text(), HasSubstr("pages_missed=0"));
    // Twice for page 7, and once more for page 8, as the fields of a grid searched since then are no longer valid.
    EXPECT_EQ(std::ranges::count(school.requests("Recherche.aspx"), "POST", &StandInSchool::Request::method),
              1 + 2 + 1);
}

TEST_F(Directory, AGridThatShowsAnotherPageIsSearchedAgain) {
    // The portal answers a stale viewstate with its error page, which has no rows.
    school.fault({.path = "Contenu.aspx", .body = "__EVENTARGUMENT=4", .action = "status", .status = 500, .times = 1});
    EXPECT_FALSE(search(staff_directory).complete);
    app.tasks.wait_until_idle();
    EXPECT_THAT(*stored(staff_directory), SizeIs(staff));
}

TEST_F(Directory, APartialCopyIsToldAsSuchUntilAWholeScanReplacesIt) {
    const CapturedLog log;
    const auto lose_session_at = [&](int page) {
        school.fault(
            {.path = "Contenu.aspx", .body = "__EVENTARGUMENT=" + std::to_string(page), .action = "lose-session"});
    };
    lose_session_at(4);
    EXPECT_FALSE(search(staff_directory).complete);
    app.tasks.wait_until_idle();
    EXPECT_THAT(log.text(), HasSubstr("directory scan stopped: the VELD session is gone"));
    // Pages 1 to 3 were read, which leaves 12 of the 15.
    EXPECT_THAT(log.text(), HasSubstr("pages_missed=12"));
    // Without a copy the partial list is better than nothing, for an hour, but it is not the directory.
    EXPECT_EQ(stored(staff_directory)->size(), 3 * 20);
    EXPECT_FALSE(search(staff_directory).complete);
    // A search by term says so too, since the person looked for may be on a page that was not
    // read.
    EXPECT_FALSE(search(staff_directory, "a").complete);
    // One hour instead of the six of a whole list. The clock now stands past it, so the next
    // search refreshes.
    EXPECT_TRUE(expires_after(keys::directory_fresh(staff_directory), 1h));

    // A later scan that gets further replaces it, and one that gets less far does not.
    user = settled_sign_in();
    lose_session_at(8);
    EXPECT_TRUE(search(staff_directory).refreshing);
    app.tasks.wait_until_idle();
    // Seven pages were read before the loss at page 8, more than the three of the stored copy.
    EXPECT_EQ(stored(staff_directory)->size(), 7 * 20);
    EXPECT_FALSE(search(staff_directory).complete);
    // Seven pages again, which is no further than the stored copy, so its single entry must not
    // replace the 140.
    store_directory_scan(app, staff_directory, {.entries = {{.id_objet = "2"}}, .pages_read = 7, .pages_missed = 8});
    EXPECT_EQ(stored(staff_directory)->size(), 7 * 20);

    // Lets the partial copy's hour run out, so the next search starts a scan.
    clock.advance(1h);
    user = settled_sign_in();
    EXPECT_TRUE(search(staff_directory).refreshing);
    app.tasks.wait_until_idle();
    EXPECT_EQ(stored(staff_directory)->size(), staff);
    EXPECT_TRUE(search(staff_directory).complete);

    // A whole copy is never replaced by a partial one, nor by nothing.
    const Entries whole(staff, AnnuaireEntry{.id_objet = "1"});
    app.cache.set_json(keys::directory(staff_directory), whole, 24h);
    // Fourteen pages out of fifteen are still not the whole, so the stored copy stays.
    store_directory_scan(app, staff_directory, {.entries = {{.id_objet = "2"}}, .pages_read = 14, .pages_missed = 1});
    EXPECT_EQ(*stored(staff_directory), whole);
    // A scan without a single page leaves the copy in place and only writes to the log.
    store_directory_scan(app, staff_directory, {});
    EXPECT_EQ(*stored(staff_directory), whole);
    EXPECT_TRUE(search(staff_directory).complete);
    EXPECT_THAT(log.text(), HasSubstr("directory scan brought nothing back"));
}

TEST(SharedDirectory, ACopyThatOnlyTheSharedServiceHoldsIsKept) {
    const StandInSchool school;
    ManualClock clock;
    const auto settings = school.shared_cache_settings();
    const AppState first(clock, school.options(settings));
    // Two instances of the server on one cache service. The second has not read the list itself,
    // so it holds no copy of its own.
    const AppState second(clock, school.options(settings));
    const Entries whole{{.id_objet = "1", .name = "Jean DUPONT"}, {.id_objet = "2", .name = "Léa MARTIN"}};
    first.cache.set_json(keys::directory(staff_directory), whole, 24h);

    // A partial scan of 10 pages out of 15. Before storing it, the second instance has to ask the
    // service, or it would overwrite the whole list of the first.
    store_directory_scan(second, staff_directory,
                         {.entries = {{.id_objet = "3"}}, .pages_read = 10, .pages_missed = 5});
    const auto kept = second.cache.get_json<Entries>(keys::directory(staff_directory));
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, whole);
}

struct Photos : Directory {
    [[nodiscard]] std::expected<Photo, NoPhoto> photo(std::string_view id) const {
        return load_photo(app, user.session->auth->cookie_header_str, id);
    }

    void publish(std::string path, int status, http::Headers headers = {}, std::string body = "x") const {
        StandInSchool::TextMap fields;
        for (const auto& [name, value] : headers) fields.emplace(name, value);
        school.publish({.url = std::move(path), .status = status, .headers = fields, .body = std::move(body)});
    }

    // Tells apart two kinds of absence: nullopt means that nothing was learned, an empty string
    // that the person's page shows no portrait.
    [[nodiscard]] std::optional<std::string> stored_address(std::string_view id) const {
        const auto address = app.cache.get_json<std::string>(keys::photo_url(id));
        return address ? std::optional(*address) : std::nullopt;
    }
};

TEST_F(Photos, FindsThePortraitOnThePersonsPageOnce) {
    for (const std::string id : {"1000", "1001", "1002"}) {
        const auto found = photo(id);
        ASSERT_TRUE(found) << id;
        EXPECT_EQ(found->content_type, "image/png");
        EXPECT_TRUE(found->bytes.starts_with("\x89PNG")) << id;
    }
    school.reset();
    // The address was remembered the first time, so the person's page is not asked for again.
    EXPECT_TRUE(photo("1000"));
    EXPECT_THAT(school.requests("Dossier.aspx"), IsEmpty());
}

TEST_F(Photos, RemembersOnlyWhatThePersonsPageSaid) {
    // A failed page says nothing about the portrait. If its answer were stored, a passing fault
    // would hide the photo for as long as the entry lasts.
    school.fault({.path = "Dossier.aspx?IdObjet=42&", .action = "status", .times = 1});
    EXPECT_EQ(photo("42").error(), NoPhoto::missing);
    EXPECT_EQ(stored_address("42"), std::nullopt);
    // A connection that dies unanswered is tried once more on a new one.
    school.fault({.path = "Dossier.aspx?IdObjet=42&", .action = "drop", .times = 2});
    EXPECT_EQ(photo("42").error(), NoPhoto::missing);
    EXPECT_EQ(stored_address("42"), std::nullopt);
    // Nor does a page that the readers refused, whatever it shows.
    publish(app.school.portal_origin + "/OpDotNet/eplug/Annuaire/Navigation/Dossier/Dossier.aspx", 200, {},
            nested_too_deep(R"(<img id="imgUcImage1" src="a.png">)"));
    EXPECT_EQ(photo("42").error(), NoPhoto::missing);
    EXPECT_EQ(stored_address("42"), std::nullopt);
    school.reset();

    EXPECT_EQ(photo("9001").error(), NoPhoto::missing);
    // The page was read and has no portrait. That is stored as an empty address, so the next call
    // answers without a request.
    EXPECT_EQ(stored_address("9001"), "");
    school.reset();
    EXPECT_EQ(photo("9001").error(), NoPhoto::missing);
    EXPECT_THAT(school.requests(), IsEmpty());
}

TEST_F(Photos, FetchesOnlyFromThePortalOrAPublicAddress) {
    const std::string outside = "https://pictures.outside.example";
    // Puts the address straight into the cache, so the person's page is skipped and only the
    // fetching of the picture is tested.
    const auto stored_as = [&](std::string id, std::string address) {
        app.cache.set_json(keys::photo_url(id), address, 1h);
        return photo(id);
    };
    publish(outside + "/a.svg", 200, {{"Content-Type", "image/svg+xml"}}, "<svg onload=alert(1)>");
    publish(outside + "/b.html", 200, {{"Content-Type", "text/html"}}, "<script>alert(1)</script>");
    publish(outside + "/c.gif", 200, {{"Content-Type", "IMAGE/GIF; x=1"}}, "GIF89a");
    // A declared type that is no accepted image type is replaced by image/jpeg, so a browser is
    // not told to open the answer as a document.
    EXPECT_EQ(stored_as("1", outside + "/a.svg")->content_type, "image/jpeg");
    EXPECT_EQ(stored_as("2", outside + "/b.html")->content_type, "image/jpeg");
    // The type is compared without regard to case and without its parameters: "IMAGE/GIF; x=1"
    // becomes "image/gif".
    EXPECT_EQ(stored_as("3", outside + "/c.gif")->content_type, "image/gif");

    // A loopback address, plain http, two host names without a domain and a local file: each is
    // refused before a request goes out.
    for (const std::string refused : {"https://127.0.0.1/a.png", "http://pictures.outside.example/a.png",
                                      "https://localhost/a.png", "https://redis/a.png", "file:///etc/passwd"}) {
        school.reset();
        EXPECT_EQ(stored_as("4", refused).error(), NoPhoto::missing) << refused;
        EXPECT_THAT(school.requests(), IsEmpty()) << refused;
    }
    // The target of a redirect is held to the same rule as the first address.
    publish(outside + "/hop.png", 302, {{"Location", "https://10.0.0.1/a.png"}});
    EXPECT_EQ(stored_as("5", outside + "/hop.png").error(), NoPhoto::missing);
    // 8,388,609 bytes, one more than 8 MiB. The picture exists but is too large, hence a different
    // error from a missing one.
    publish(outside + "/big.png", 200, {{"Content-Type", "image/png"}}, std::string((8 << 20) + 1, 'x'));
    EXPECT_EQ(stored_as("6", outside + "/big.png").error(), NoPhoto::unreadable);
    publish(outside + "/gone.png", 403);
    EXPECT_EQ(stored_as("7", outside + "/gone.png").error(), NoPhoto::missing);
    // A refusal by the picture's host does not erase the address, so a later call can try it
    // again.
    EXPECT_EQ(stored_address("7"), outside + "/gone.png");
}

TEST_F(Photos, ALostSessionIsToldApart) {
    school.fault({.path = "Dossier.aspx", .action = "lose-session"});
    // The caller can tell that the user has to sign in again. Nothing is stored, so the portrait
    // is looked up anew after that.
    EXPECT_EQ(photo("1000").error(), NoPhoto::session_lost);
    EXPECT_EQ(stored_address("1000"), std::nullopt);
}

TEST_F(Directory, APhonesPartialListIsReadAgainWithinTheHour) {
    const std::string cookie = user.session->auth->cookie_header_str;
    EXPECT_FALSE(phone_directory(app, cookie, staff_directory));
    // Nothing to give yet, as the first call only started the scan. The single search counted
    // below shows that this second call did not start another.
    EXPECT_FALSE(phone_directory(app, cookie, staff_directory));
    app.tasks.wait_until_idle();
    const auto whole = phone_directory(app, cookie, staff_directory);
    ASSERT_TRUE(whole);
    EXPECT_THAT(*whole, SizeIs(staff));
    EXPECT_EQ(std::ranges::count(school.requests("Recherche.aspx"), "POST", &StandInSchool::Request::method), 1);
    // This moves the clock past the list's 24 hours, so the next call finds nothing stored and
    // scans again.
    EXPECT_TRUE(expires_after(keys::phone_directory(staff_directory), 24h));

    const auto fresh = settled_sign_in();
    school.fault({.path = "Contenu.aspx", .body = "__EVENTARGUMENT=4", .action = "lose-session"});
    EXPECT_FALSE(phone_directory(app, fresh.session->auth->cookie_header_str, staff_directory));
    app.tasks.wait_until_idle();
    // The three pages before the loss are kept for the phone as well, but for one hour instead of
    // 24.
    EXPECT_THAT(*app.cache.get_json<Entries>(keys::phone_directory(staff_directory)), SizeIs(3 * 20));
    EXPECT_TRUE(expires_after(keys::phone_directory(staff_directory), 1h));
}

}  // namespace
}  // namespace kova::annuaire
