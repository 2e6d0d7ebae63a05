/*
 * Checks sealing with a key and a context, the strictness of the hex and base64 readers, and the
 * shape of random tokens.
 */
#include "platform/crypto.hpp"

#include <gmock/gmock.h>

namespace kova::crypto {
namespace {

TEST(Crypto, ASealOpensOnlyWholeAndWithItsKeyAndContext) {
    const Key key = Key::random();
    std::string sealed = seal(key, "secret", "user 42");
    EXPECT_EQ(open(key, sealed, "user 42"), "secret");
    EXPECT_NE(sealed, seal(key, "secret", "user 42"));
    EXPECT_FALSE(open(key, sealed, "user 43"));
    EXPECT_FALSE(open(Key::random(), sealed, "user 42"));
    EXPECT_FALSE(open(key, sealed.substr(0, 30), "user 42"));
    // Flips one bit of the first byte after the nonce.
    sealed[nonce_size] ^= 1;
    EXPECT_FALSE(open(key, sealed, "user 42"));
}

TEST(Crypto, TextFormsAreStrict) {
    EXPECT_EQ(to_hex(sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(from_hex("4bFF"), "K\xff");
    EXPECT_EQ(from_base64(to_base64("\xfb\xff")), "\xfb\xff");
    for (const auto* refused : {"4", "4g", "4b "}) EXPECT_FALSE(from_hex(refused)) << refused;
    // Refused are missing padding, text after the padding, and the URL alphabet: "-_8=" would be
    // "+/8=", the bytes fb ff, in the standard one.
    for (const auto* refused : {"QQ", "QQ==x", "-_8="}) EXPECT_FALSE(from_base64(refused)) << refused;
}

TEST(Crypto, TokensAreVersionFourUuids) {
    EXPECT_THAT(random_uuid(),
                testing::MatchesRegex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"));
    // Sixteen bytes take 22 base64 characters once the two padding signs are left off.
    EXPECT_THAT(random_base64_token(), testing::MatchesRegex("[A-Za-z0-9+/]{22}"));
}

}  // namespace
}  // namespace kova::crypto
