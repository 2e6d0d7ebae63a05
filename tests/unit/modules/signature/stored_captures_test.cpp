#include "modules/signature/stored_captures.hpp"

#include <algorithm>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "cache/keys.hpp"
#include "core/signature/capture.hpp"
#include "support/redis_server.hpp"
#include "support/test_app.hpp"

namespace kova::signature {
namespace {

const std::string old_key(64, 'a');
const std::string current_key(64, 'b');

/// A distinct capture for each `n`; validity does not matter here.
StoredCapture stored(int n, std::int64_t captured_at, std::int64_t lifetime = 1000) {
    return {.capture = {.pointer_type = "pen", .strokes = {{.points = {{.x = static_cast<double>(n)}}}}},
            .captured_at = captured_at,
            .expires_at = captured_at + lifetime};
}

std::vector<std::string> digests(const std::vector<StoredCapture>& captures) {
    std::vector<std::string> ids;
    for (const auto& capture : captures) ids.push_back(gesture_digest(capture.capture));
    return ids;
}

struct StoredCaptures : testing::Test {
    const TestApp test{test_options({{"KOVA_SIGNATURE_KEY", current_key}})};
    const AppState& app = test.app;
    const std::int64_t now = app.clock.unix_seconds();
    const std::string key = keys::signature_trace("42");

    void put(std::string text) const { app.cache.set_ex(key, std::move(text), std::chrono::hours(1)); }
    [[nodiscard]] std::string held() const { return app.cache.get(key).value_or(""); }
};

TEST_F(StoredCaptures, KeepFiveInOrderAndDropWhatLapses) {
    CaptureBook book;
    for (int n = 0; n < 5; ++n) EXPECT_EQ(add_capture(book.captures, stored(n, now - n)), AddOutcome::accepted);
    EXPECT_EQ(add_capture(book.captures, stored(3, now)), AddOutcome::accepted);
    EXPECT_EQ(add_capture(book.captures, stored(5, now)), AddOutcome::too_many);
    ASSERT_EQ(book.captures.size(), 5U);
    EXPECT_EQ(book.captures.front().captured_at, now - 4);

    auto same_second = std::vector{stored(7, now), stored(8, now)};
    auto ids = digests(same_second);
    std::ranges::sort(ids);
    std::vector<StoredCapture> ordered;
    for (auto& capture : same_second) ASSERT_EQ(add_capture(ordered, capture), AddOutcome::accepted);
    EXPECT_EQ(digests(ordered), ids);

    book.captures.front().expires_at = now;
    book.captures.back().expires_at = now + 1;
    ASSERT_TRUE(store_captures(app, "42", book));
    EXPECT_NE(held().find(R"("k":")"), std::string::npos);
    const auto read = edit_stored_captures(app, "42");
    EXPECT_EQ(read.expired, 1U);
    EXPECT_EQ(read.captures.size(), 4U);
    EXPECT_EQ(add_capture(book.captures, stored(5, now)), AddOutcome::too_many);

    remove_capture(book.captures, "no such id");
    EXPECT_EQ(book.captures.size(), 5U);
    for (const auto& id : digests(book.captures)) remove_capture(book.captures, id);
    ASSERT_TRUE(store_captures(app, "42", book));
    EXPECT_FALSE(app.cache.exists(key));
}

TEST_F(StoredCaptures, LiveAsLongAsTheirLastCapture) {
    ASSERT_TRUE(store_captures(app, "42", {.captures = {stored(1, now, 1), stored(2, now - 10, 5)}}));
    test.clock.advance(std::chrono::milliseconds(999));
    EXPECT_TRUE(app.cache.exists(key));
    test.clock.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(app.cache.exists(key));
}

TEST_F(StoredCaptures, SealAPlainRecordAtItsFirstReadAndOnlyThen) {
    put(json::write(CaptureList{{stored(1, now)}}));
    EXPECT_EQ(edit_stored_captures(app, "42").captures.size(), 1U);
    const auto sealed = held();
    EXPECT_NE(sealed.find(R"("v":1)"), std::string::npos);
    EXPECT_EQ(edit_stored_captures(app, "42").captures.size(), 1U);
    EXPECT_EQ(held(), sealed);

    put(json::write(stored(2, now)));
    EXPECT_EQ(edit_stored_captures(app, "42").captures.size(), 1U);
    EXPECT_NE(held().find(R"("n":")"), std::string::npos);
}

TEST_F(StoredCaptures, StillReadWhatAPreviousKeySealedAndSealItAfresh) {
    const TestApp before{test_options({{"KOVA_SIGNATURE_KEY", old_key}})};
    const auto envelope =
        json::write(seal_capture_record(&*before.app.config.signature_vault, "42", {{stored(1, now)}}));

    const TestApp rotated{
        test_options({{"KOVA_SIGNATURE_KEY", current_key}, {"KOVA_SIGNATURE_KEY_PREVIOUS", old_key}})};
    rotated.app.cache.set_ex(key, envelope, std::chrono::hours(1));
    EXPECT_EQ(edit_stored_captures(rotated.app, "42").captures.size(), 1U);
    EXPECT_NE(rotated.app.cache.get(key), envelope);
    EXPECT_EQ(edit_stored_captures(rotated.app, "42").captures.size(), 1U);

    // Without the old key, its envelope is locked, and stays as it is.
    put(envelope);
    const auto locked = edit_stored_captures(app, "42");
    EXPECT_TRUE(locked.locked);
    EXPECT_TRUE(locked.captures.empty());
    EXPECT_EQ(store_captures(app, "42", locked).error(), StoreRefusal::no_key);
    EXPECT_EQ(held(), envelope);
}

// A read's write-back could otherwise put back what a save or an erase had just replaced.
TEST_F(StoredCaptures, ChangeInTurns) {
    put(json::write(CaptureList{{stored(1, now)}}));
    std::optional<CaptureBook> read;
    auto turn = hold_captures(app, "42");
    ASSERT_TRUE(turn);
    std::jthread reader([&] { read = read_stored_captures(app, "42"); });
    ASSERT_TRUE(store_captures(app, "42", {.captures = {stored(1, now), stored(2, now)}}));
    app.cache.del(key);
    EXPECT_FALSE(read);
    turn.reset();
    reader.join();
    // Its turn came after the erase, so it found nothing, and wrote nothing back.
    EXPECT_EQ(read.value().captures.size(), 0U);
    EXPECT_FALSE(app.cache.exists(key));
}

TEST_F(StoredCaptures, NeverOpenAnotherUsersEnvelope) {
    ASSERT_TRUE(store_captures(app, "43", {.captures = {stored(1, now)}}));
    put(app.cache.get(keys::signature_trace("43")).value());
    EXPECT_TRUE(edit_stored_captures(app, "42").locked);

    put("[1]");
    EXPECT_TRUE(edit_stored_captures(app, "42").locked);
}

TEST(StoredCapturesWithoutKey, KeepPlainListsAndLockSealedOnes) {
    const TestApp plain;
    const auto now = plain.app.clock.unix_seconds();
    const auto key = keys::signature_trace("42");
    plain.app.cache.set_ex(key, json::write(CaptureList{{stored(1, now), stored(2, now, 0)}}), std::chrono::hours(1));
    const auto book = edit_stored_captures(plain.app, "42");
    EXPECT_EQ(book.expired, 1U);
    EXPECT_EQ(plain.app.cache.get(key), json::write(CaptureList{{stored(1, now)}}));

    const TestApp sealing{test_options({{"KOVA_SIGNATURE_KEY", current_key}})};
    plain.app.cache.set_ex(key,
                           json::write(seal_capture_record(&*sealing.app.config.signature_vault, "42", book.captures)),
                           std::chrono::hours(1));
    EXPECT_TRUE(edit_stored_captures(plain.app, "42").locked);
}

// A store that fails is not an empty book: writing over it would lose every capture.
TEST(StoredCapturesOnAFailingStore, AreLockedAndRefuseToWrite) {
    RedisServer redis;
    const TestApp test{redis.backing(test_options({{"KOVA_SIGNATURE_KEY", current_key}}))};
    const auto now = test.app.clock.unix_seconds();
    ASSERT_TRUE(store_captures(test.app, "42", {.captures = {stored(1, now)}}));
    EXPECT_EQ(read_stored_captures(test.app, "42").captures.size(), 1U);

    redis.stop();
    const auto book = read_stored_captures(test.app, "42");
    EXPECT_TRUE(book.locked);
    EXPECT_TRUE(book.store_failed);
    EXPECT_TRUE(edit_stored_captures(test.app, "42").store_failed);
    EXPECT_EQ(store_captures(test.app, "42", {.captures = {stored(2, now)}}).error(), StoreRefusal::store_failed);
    EXPECT_EQ(store_captures(test.app, "42", {}).error(), StoreRefusal::store_failed);
}

}  // namespace
}  // namespace kova::signature
