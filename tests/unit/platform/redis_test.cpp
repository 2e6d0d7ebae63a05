#include "platform/redis.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <malloc.h>

#include "support/redis_server.hpp"

namespace kova::redis {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' allocator, which takes the place of glibc's, counts for itself.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

/// What the whole process holds of the heap, hiredis's own blocks included.
std::size_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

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

// A connection waits in the pool between calls: were it to keep the buffer of the large value that it read last, a
// shared host's pool would hold megabytes per connection, and more of them the longer it runs.
TEST(RedisClient, KeepsNoLargeBufferOnAnIdleConnection) {
    const RedisServer server;
    const Client client(Address::parse(server.url()).value());
    constexpr std::size_t value_bytes = std::size_t{4} << 20;
    ASSERT_TRUE(client.call({"SET", "large", std::string(value_bytes, 'x')}));
    ASSERT_TRUE(client.call({"SET", "small", "x"}));

    const std::size_t before = heap_in_use();
    EXPECT_EQ(client.call({"GET", "large"}).value().text->size(), value_bytes);
    const std::size_t after = heap_in_use();
    EXPECT_LT(after, before + value_bytes / 16) << "in use before " << before << ", after " << after;
    EXPECT_EQ(client.call({"GET", "small"}).value().text, "x");
}

}  // namespace
}  // namespace kova::redis
