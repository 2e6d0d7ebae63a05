#include "platform/redis.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/redis_server.hpp"

namespace kova::redis {
namespace {

// The reader would allocate an array whole from its header alone, so every array of one reply counts.
TEST(RedisClient, RefusesAReplyOfMoreElementsThanAnyStoredValueHolds) {
    const RedisServer server;
    const Client client(Address::parse(server.url()).value());
    constexpr std::size_t most = std::size_t{1} << 20;
    Command push{"RPUSH", "long"};
    push.resize(push.size() + most + 1, "x");
    ASSERT_TRUE(client.call(push));

    const auto within = client.call({"LRANGE", "long", "0", std::to_string(most - 1)});
    ASSERT_TRUE(within);
    EXPECT_EQ(within->elements.size(), most);

    const auto whole = client.call({"LRANGE", "long", "0", "-1"});
    ASSERT_FALSE(whole);
    EXPECT_EQ(whole.error(), "reply of too many elements");

    const std::string half = std::to_string(most / 2);
    EXPECT_FALSE(client.transaction({{"LRANGE", "long", "0", half}, {"LRANGE", "long", "0", half}}));
    EXPECT_EQ(client.call({"LLEN", "long"}).value().integer, static_cast<std::int64_t>(most + 1));
}

}  // namespace
}  // namespace kova::redis
