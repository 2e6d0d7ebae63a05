#include "core/moodle/launch_token.hpp"

#include <gtest/gtest.h>

#include "platform/crypto.hpp"
#include "platform/percent_encoding.hpp"
#include "support/captured_log.hpp"

namespace kova::moodle {
namespace {

using crypto::Base64;
using crypto::to_base64;

// Its base64 form has a "/", a "+" and padding.
constexpr std::string_view launch = "???~~~:::service-token:::x";

TEST(LaunchToken, DecodesInEveryFormInWhichMoodleWritesIt) {
    for (const std::string& raw : {to_base64(launch) + "//", percent_encode(to_base64(launch)),
                                   to_base64(launch, Base64::url_safe), to_base64(launch, Base64::standard_unpadded)}) {
        EXPECT_EQ(decode_launch_token(raw), "service-token") << raw;
    }
    for (const char* decoded : {"no separator", "a::::::b", "a:::\xFF"}) {
        EXPECT_FALSE(decode_launch_token(to_base64(decoded))) << decoded;
    }
}

TEST(LaunchToken, IsFoundInAnAddressOrAPageAndNeverLogged) {
    const CapturedLog log;
    const std::string raw = to_base64(launch);
    EXPECT_EQ(token_from_text("?token=1 <a href='moodlemobile://token=" + raw + "&x'>"), "service-token");
    EXPECT_EQ(token_from_text("app://token=" + raw), "service-token");
    EXPECT_FALSE(token_from_text("token=" + to_base64("a:::twenty-long")));
    EXPECT_EQ(token_from_page("?token=1 MoodleMobile://token=" + raw + "\n"), "service-token");
    EXPECT_EQ(token_from_page("moodlemobile:// other://token=" + raw + "\\n"), "service-token");

    EXPECT_FALSE(log.text().contains(raw.substr(0, 8))) << log.text();
    EXPECT_FALSE(log.text().contains("service-token"));
}

}  // namespace
}  // namespace kova::moodle
