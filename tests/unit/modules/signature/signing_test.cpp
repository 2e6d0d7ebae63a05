#include "modules/signature/signing.hpp"

#include <gtest/gtest.h>

#include "cache/keys.hpp"
#include "modules/signature/stored_captures.hpp"
#include "support/captured_log.hpp"
#include "support/pulse_gestures.hpp"
#include "support/redis_server.hpp"
#include "support/test_app.hpp"

namespace kova::signature {
namespace {

const std::string old_key(64, 'a');
const std::string current_key(64, 'b');
constexpr std::string_view week = "20260309";

const SignatureCapture own_gesture = pulse_signature(6, 0.15);
const SignatureCapture other_gesture = pulse_signature(7, 0.14);

struct SigningWeeks : testing::Test {
    const TestApp test{test_options({{"KOVA_SIGNATURE_KEY", current_key}, {"KOVA_SIGNATURE_USERS", "42,43"}})};
    const AppState& app = test.app;
    const std::int64_t now = app.clock.unix_seconds();

    void keep(const AppState& state, std::string_view user_id, SignatureCapture capture,
              std::int64_t lifetime = 3600) const {
        const StoredCapture stored{.capture = std::move(capture), .captured_at = now, .expires_at = now + lifetime};
        ASSERT_TRUE(store_captures(state, user_id, {.captures = {stored}}));
    }
};

TEST_F(SigningWeeks, RefuseInTheOrderTheyFindOut) {
    EXPECT_EQ(sign_week(app, "44", week, 3).error(), SignError::not_allowed);
    EXPECT_EQ(sign_week(app, "42", week, 0).error(), SignError::nothing_to_sign);
    EXPECT_EQ(sign_week(app, "42", week, 3).error(), SignError::no_capture);

    // The record may outlive its captures, as it does when a store keeps it a little longer than asked.
    const StoredCapture lapsed{.capture = own_gesture, .captured_at = now - 10, .expires_at = now};
    app.cache.set_ex(keys::signature_trace("42"),
                     json::write(seal_capture_record(&*app.config.signature_vault, "42", std::vector{lapsed})),
                     std::chrono::hours(1));
    EXPECT_EQ(sign_week(app, "42", week, 3).error(), SignError::expired);
    EXPECT_EQ(sign_week(app, "42", week, 3).error(), SignError::no_capture);

    const CapturedLog log;
    keep(app, "42", {.version = 1, .pointer_type = "pen", .strokes = {{.points = {{.x = 1, .y = 1}}}}});
    EXPECT_EQ(sign_week(app, "42", week, 3).error(), SignError::unreproducible);
    EXPECT_NE(log.text().find("the recorded gesture cannot be signed with"), std::string::npos);

    const TestApp nobody;
    EXPECT_EQ(sign_week(nobody.app, "42", week, 3).error(), SignError::not_allowed);
}

// What is drawn for a student comes from their own book, opened under their own name, and nothing else.
TEST_F(SigningWeeks, DrawOnlyTheStudentsOwnCaptures) {
    keep(app, "42", own_gesture);
    keep(app, "43", other_gesture);
    const auto own = sign_week(app, "42", week, 3).value();
    EXPECT_EQ(own.gestures, 1U);
    EXPECT_EQ(own.images, draw_signatures(std::vector{own_gesture}, "42", week, 3).value().images);
    EXPECT_EQ(sign_week(app, "43", week, 3).value().images,
              draw_signatures(std::vector{other_gesture}, "43", week, 3).value().images);

    // An envelope copied under another student's key does not open, so nothing is drawn from it.
    app.cache.set_ex(keys::signature_trace("42"), app.cache.get(keys::signature_trace("43")).value(),
                     std::chrono::hours(1));
    EXPECT_EQ(sign_week(app, "42", week, 3).error(), SignError::no_capture);
}

// The captures are still there once the store is back: the student must be told to try again, not to record one.
TEST_F(SigningWeeks, AStoreThatCannotBeReachedIsNoMissingCapture) {
    RedisServer redis;
    const TestApp on_redis{
        redis.backing(test_options({{"KOVA_SIGNATURE_KEY", current_key}, {"KOVA_SIGNATURE_USERS", "42"}}))};
    keep(on_redis.app, "42", own_gesture);
    ASSERT_TRUE(sign_week(on_redis.app, "42", week, 1));
    redis.stop();
    EXPECT_EQ(sign_week(on_redis.app, "42", week, 1).error(), SignError::store_unavailable);
}

TEST_F(SigningWeeks, KeepSigningAfterTheKeyChanges) {
    const TestApp before{test_options({{"KOVA_SIGNATURE_KEY", old_key}, {"KOVA_SIGNATURE_USERS", "*"}})};
    keep(before.app, "42", own_gesture);
    const auto signed_before = sign_week(before.app, "42", week, 2).value();

    const TestApp after{test_options({{"KOVA_SIGNATURE_KEY", current_key},
                                      {"KOVA_SIGNATURE_KEY_PREVIOUS", old_key},
                                      {"KOVA_SIGNATURE_USERS", "*"}}),
                        before.clock.now()};
    after.app.cache.set_ex(keys::signature_trace("42"), before.app.cache.get(keys::signature_trace("42")).value(),
                           std::chrono::hours(1));
    EXPECT_EQ(sign_week(after.app, "42", week, 2).value().images, signed_before.images);
    EXPECT_EQ(sign_week(after.app, "42", week, 2).value().images, signed_before.images);
}

}  // namespace
}  // namespace kova::signature
