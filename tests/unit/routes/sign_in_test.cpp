#include "routes/sign_in.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "support/freed_blocks.hpp"
#include "support/stand_in_school.hpp"

namespace kova::routes {
namespace {

using testing::StartsWith;

// In every form that the password takes on its way: as typed, encoded in a form, and half decoded. It ends each of
// the passwords below and never begins one, for emptying a text zeroes its first byte alone: a wipe that did no more
// would leave the needle whole.
constexpr std::string_view needle = "9QzTq4Pw";

struct LoginStream : testing::Test, SchoolApp<> {
    /// Signs in with `encoded`, a whole form, and gives the lines of the stream. Nothing here keeps a copy of the body.
    std::vector<std::string> sign_in_with(const char* encoded) {
        std::vector<std::string> lines;
        lines.reserve(8);
        Request request{.method = "POST",
                        .headers = {{"content-type", "application/x-www-form-urlencoded"}},
                        .body_source = [encoded](std::size_t) -> http::Body { return std::string(encoded); }};
        const http::Response response = login_stream(app, request);
        if (response.stream) response.stream([&](std::string_view piece) { lines.emplace_back(piece); });
        return lines;
    }
};

// A short password lives inside the strings that hold it, a long one in blocks of its own; both are wiped.
TEST_F(LoginStream, NoFreedBlockKeepsThePassword) {
    const std::pair<const char*, const char*> passwords[] = {
        {"& 9QzTq4Pw", "username=demo&password=%26+9QzTq4Pw"},
        {"a long one, + \xC3\xA9 and more 9QzTq4Pw",
         "password=a+long+one%2C+%2B+%C3%A9+and+more+9QzTq4Pw&username=demo"},
    };
    {
        const FreedBlockWatch watch(needle);
        {
            const std::string copy = std::string(40, ' ') + std::string(needle);
        }
        ASSERT_EQ(watch.blocks_holding_needle(), 1U) << "the watch would see no copy";
    }
    for (const auto& [password, encoded] : passwords) {
        school.control("PATCH", "/accounts/demo", json::Object{{"password", password}});
        std::vector<std::string> lines;
        {
            const FreedBlockWatch watch(needle);
            lines = sign_in_with(encoded);
            EXPECT_GT(watch.blocks_freed(), 1000U);
            EXPECT_EQ(watch.blocks_holding_needle(), 0U) << password;
        }
        EXPECT_THAT(lines.back(), StartsWith("data: done:")) << password;
        const auto credential_posts = std::ranges::count_if(school.requests(app.school.cas_host), [](const auto& r) {
            return r.method == "POST" && r.body.contains(needle);
        });
        EXPECT_EQ(credential_posts, 3) << "the portal, the hub and Moodle";
        school.reset();
    }
}

}  // namespace
}  // namespace kova::routes
