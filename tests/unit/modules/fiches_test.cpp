/*
 * Checks how course sheets are recognised, titled, placed on disk, recorded, listed, flagged and
 * removed. The content's SHA-256 ties these together: it gives the file its path and leads to the
 * one record that owns the file, while sets in the cache list that record by unit and by user. The
 * free functions are tested first on plain values. The FicheStore tests then run against a
 * temporary folder and a test cache, and look at both sides after each operation.
 */
#include "modules/fiches/fiches.hpp"

#include <future>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cache/keys.hpp"
#include "platform/files.hpp"
#include "platform/text.hpp"
#include "support/temporary_folder.hpp"
#include "support/test_app.hpp"

namespace kova::fiches {
namespace {

using testing::ElementsAre;
using testing::Field;
using testing::IsEmpty;
using testing::StartsWith;

// The leading signature is what gets these bytes accepted. Tests append a digit when they need
// another content, and so another digest.
const std::string pdf = "%PDF-1.7 a course sheet";

TEST(FicheTypes, AreKnownByTheirFirstBytesAlone) {
    // Each signature is tried whole and one byte short or wrong. A WEBP needs twelve bytes: RIFF,
    // four bytes of any value, then WEBP, so the eleven-byte case is refused.
    const std::pair<std::string_view, std::optional<std::string_view>> files[] = {
        {"%PDF", std::nullopt},
        {"%PDF-", "application/pdf"},
        {"\x89PNG", "image/png"},
        {"\xFF\xD8\xFF", std::nullopt},
        {"\xFF\xD8\xFF\xE0", "image/jpeg"},
        {"RIFF\1\2\3\4WEBP", "image/webp"},
        {"RIFF\1\2\3\4WEBQ", std::nullopt},
        {"RIFF\1\2\3\4WEB", std::nullopt},
        {"", std::nullopt},
        {"<html>", std::nullopt},
    };
    for (const auto& [bytes, mime] : files) EXPECT_EQ(sniff_mime(bytes), mime) << bytes;
}

TEST(FicheTitles, AreTrimmedFreedOfControlsAndCut) {
    // Trimming comes before the controls are removed: in the second title the \x01 shields the
    // space after it, which therefore stays. A control is dropped and not replaced, so the tab
    // joins "Cours" and "de". No-break and em spaces are trimmed like plain ones.
    const std::pair<std::string_view, std::string> titles[] = {
        {"  Cours\tde maths \u00A0", "Coursde maths"},
        {"\x01 Algèbre", " Algèbre"},
        {" \u2003 ", ""},
        {"\x01\x7F\u0085", ""},
    };
    for (const auto& [title, cleaned] : titles) EXPECT_EQ(clean_title(title), cleaned) << title;
    std::string long_title;
    // Each é takes two bytes, so the title has 200 characters in 400 bytes. The limit of 160
    // counts characters, and a cut by bytes would fail here.
    for (int i = 0; i < 200; ++i) long_title += "é";
    EXPECT_EQ(text::character_count(clean_title(long_title)), 160U);
}

TEST(FichePaths, StayInsideTheRoot) {
    const TemporaryFolder root;
    const std::string digest(64, 'a');
    // The first two digits name a folder and the other 62 the file. The case of the digest is kept
    // as given, so upper and lower case lead to different paths.
    EXPECT_EQ(fiche_path(root.path(), digest).value(), root.path() / "aa" / std::string(62, 'a'));
    EXPECT_EQ(fiche_path(root.path(), std::string(64, 'B')).value(), root.path() / "BB" / std::string(62, 'B'));
    // One digit too few, one too many, and the right length with a letter that is not hexadecimal.
    for (const std::string& bad : {std::string(63, 'a'), std::string(65, 'a'), std::string(63, 'a') + "g"}) {
        EXPECT_EQ(fiche_path(root.path(), bad).error(), "invalid sha256") << bad;
    }
    EXPECT_THAT(fiche_path(root.path() / "missing", digest).error(), StartsWith("canonicalize root: "));

    const TemporaryFolder outside;
    // The digest is well formed and its folder lies under the root by name. Only following the
    // link shows that the file would land outside.
    std::filesystem::create_directory_symlink(outside.path(), root.path() / "cc");
    EXPECT_EQ(fiche_path(root.path(), std::string(64, 'c')).error(), "path escapes fiches root");
}

// Gives each test its own folder and cache. The reference to the cache is valid because the
// TestApp base is built before the members.
struct FicheStore : testing::Test, TestApp {
    TemporaryFolder root;
    const Cache& cache = app.cache;

    // A refusal makes value() throw and fails the test, so tests that expect one call store_fiche
    // directly.
    FicheMeta store(std::string_view code, std::string_view user, const std::string& bytes = pdf,
                    std::int64_t now = 100) const {
        return store_fiche(cache, root.path(), code, user, "Titre", bytes, now).value();
    }
    [[nodiscard]] std::filesystem::path file_of(const FicheMeta& fiche) const {
        return fiche_path(root.path(), fiche.sha256).value();
    }
};

TEST_F(FicheStore, KeepsOneRecordAndOneFileForOneContent) {
    const FicheMeta first = store("AB12", "42");
    EXPECT_EQ(first.mime, "application/pdf");
    EXPECT_EQ(first.size, pdf.size());
    EXPECT_EQ(files::read(file_of(first)).value(), pdf);

    // Another unit, user and time, but the same bytes: the first record comes back unchanged.
    const FicheMeta again = store("CD34", "43", pdf, 200);
    EXPECT_EQ(again, first);
    EXPECT_EQ(root.names().size(), 2U);  // the folder and the file, with nothing left beside it
    // The sheet is now listed under CD34 as well, though its record still names AB12, the unit it
    // was first stored for.
    EXPECT_THAT(fiches_for_ue(cache, "CD34", "43"), ElementsAre(Field(&FicheListEntry::ue_code, "AB12")));
    EXPECT_THAT(cache.smembers(keys::user_fiches("43")), ElementsAre(first.id));

    // A file that went missing is written again.
    std::filesystem::remove(file_of(first));
    EXPECT_EQ(store("AB12", "44"), first);
    EXPECT_EQ(files::read(file_of(first)).value(), pdf);
}

TEST_F(FicheStore, GivesOneRecordToTwoUploadsAtOnce) {
    const std::string png = "\x89PNG same bytes";
    // The async policy forces a thread for each upload. Either may win, but the loser must return
    // the winner's record instead of a second one for the same digest.
    auto one = std::async(std::launch::async, [&] { return store("AB12", "42", png); });
    auto other = std::async(std::launch::async, [&] { return store("AB12", "43", png); });
    EXPECT_EQ(one.get().id, other.get().id);
}

TEST_F(FicheStore, RefusesWhatItCannotStoreAndLeavesNothing) {
    EXPECT_EQ(store_fiche(cache, root.path(), "AB12", "42", "T", "GIF89a", 1).error().message,
              "Format non supporté (PDF, PNG, JPEG, WEBP uniquement)");
    EXPECT_THAT(store_fiche(cache, root.path() / "missing", "AB12", "42", "T", pdf, 1).error().message,
                StartsWith("canonicalize root: "));
    // Neither refusal may leave a folder, a partial file or an entry in the unit's list.
    EXPECT_THAT(root.names(), IsEmpty());
    EXPECT_THAT(cache.zrevrange(keys::unit_fiches("AB12")), IsEmpty());
}

TEST_F(FicheStore, ListsNewestFirstAndHidesWhatThreeUsersFlagged) {
    // Stored in the order 100, 300, 200, so that a list in order of insertion would not pass for
    // one sorted by time.
    const FicheMeta old = store("AB12", "42", pdf + "1", 100);
    const FicheMeta newest = store("AB12", "43", pdf + "2", 300);
    const FicheMeta middle = store("AB12", "43", pdf + "3", 200);
    const auto ids = [&](std::string_view user) {
        std::vector<std::string> listed;
        for (const auto& entry : fiches_for_ue(cache, "AB12", user)) listed.push_back(entry.id);
        return listed;
    };
    EXPECT_THAT(ids("9"), ElementsAre(newest.id, middle.id, old.id));

    EXPECT_TRUE(add_fiche_flag(cache, old.id, "7"));
    // A second flag by the same user returns false and adds nothing. The sheet therefore still
    // shows after users 7 and 8, and the third distinct user hides it, even though that user is
    // the uploader.
    EXPECT_FALSE(add_fiche_flag(cache, old.id, "7"));
    EXPECT_TRUE(add_fiche_flag(cache, old.id, "8"));
    EXPECT_THAT(ids("9"), ElementsAre(newest.id, middle.id, old.id));
    EXPECT_TRUE(add_fiche_flag(cache, old.id, "42"));
    EXPECT_THAT(ids("9"), ElementsAre(newest.id, middle.id));
    EXPECT_THAT(fiches_for_ue(cache, "AB12", "42").back(),
                AllOf(Field(&FicheListEntry::flags, 3U), Field(&FicheListEntry::mine, true)));

    // Only a strict decimal counts. The uploader sees the sheet whatever its count.
    const std::pair<std::string, std::uint64_t> counts[] = {{"+5", 5}, {"abc", 0}, {"-1", 0}, {"", 0}, {"+", 0}};
    for (const auto& [stored, count] : counts) {
        cache.set_ex(keys::fiche_flags(newest.id), stored, std::chrono::hours(1));
        // User 43 uploaded this sheet, so it stays listed even at a count of 5. It comes first
        // because its time, 300, is the latest.
        EXPECT_EQ(fiches_for_ue(cache, "AB12", "43").front().flags, count) << stored;
    }
}

TEST_F(FicheStore, FlagsOfOneUserAtOnceCountOnce) {
    const FicheMeta fiche = store("AB12", "42");
    std::vector<std::future<bool>> flags;
    for (int i = 0; i < 8; ++i) {
        // Testing for the user's mark and setting it must be one step. If two threads both found
        // it absent, both would return true and the count would pass 1.
        flags.push_back(std::async(std::launch::async, [&] { return add_fiche_flag(cache, fiche.id, "7"); }));
    }
    int counted = 0;
    for (auto& flag : flags) counted += flag.get() ? 1 : 0;
    EXPECT_EQ(counted, 1);
    EXPECT_EQ(cache.get(keys::fiche_flags(fiche.id)), "1");
    EXPECT_TRUE(cache.exists(keys::fiche_flag(fiche.id, "7")));
}

TEST_F(FicheStore, RemovesTheFileOnlyWithTheRecordThatOwnsIt) {
    const FicheMeta fiche = store("AB12", "42");
    add_fiche_flag(cache, fiche.id, "7");
    // The digest now leads to another record, so this one no longer owns the file. Removing it
    // must clear its record, listing and flags but leave the file.
    cache.set_json(keys::fiche_by_digest(fiche.sha256), std::string("another"), std::chrono::hours(1));
    remove_fiche(cache, root.path(), fiche);
    EXPECT_EQ(load_fiche(cache, fiche.id), nullptr);
    EXPECT_THAT(fiches_for_ue(cache, "AB12", "42"), IsEmpty());
    EXPECT_FALSE(cache.exists(keys::fiche_flags(fiche.id)));
    EXPECT_TRUE(std::filesystem::exists(file_of(fiche)));

    const FicheMeta renewed = store("AB12", "42");
    EXPECT_NE(renewed.id, fiche.id);
    // The new record has the same digest and so the same path. As it owns the file, its removal
    // deletes the file and the digest entry too.
    remove_fiche(cache, root.path(), renewed);
    EXPECT_FALSE(std::filesystem::exists(file_of(fiche)));
    EXPECT_FALSE(cache.exists(keys::fiche_by_digest(fiche.sha256)));
    EXPECT_THAT(cache.smembers(keys::user_fiches("42")), IsEmpty());
}

}  // namespace
}  // namespace kova::fiches
