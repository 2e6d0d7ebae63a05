#include "keyring.hpp"

#include <map>
#include <thread>
#include <vector>

#include <gmock/gmock.h>

#include "platform/text.hpp"
#include "state/config.hpp"

namespace kova::shell {
namespace {

/// A credential store in memory, which can be made to fail.
class FakeStore final : public SecretStore {
public:
    std::expected<std::string, SecretFailure> read(std::string_view entry) const override {
        ++reads;
        if (read_failure) return std::unexpected(*read_failure);
        const auto found = entries.find(entry);
        if (found == entries.end()) return std::unexpected(SecretFailure::missing);
        return found->second;
    }

    bool write(std::string_view entry, std::string_view secret) const override {
        if (refuses_writes) return false;
        entries.insert_or_assign(std::string(entry), std::string(secret));
        return true;
    }

    mutable std::map<std::string, std::string, std::less<>> entries;
    std::optional<SecretFailure> read_failure;
    bool refuses_writes = false;
    mutable std::atomic<int> reads = 0;
};

constexpr std::string_view stored_key = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

TEST(Keyring, AWellFormedEntryIsReadAndLeftAlone) {
    FakeStore store;
    for (const auto& text : {std::string(stored_key), text::upper(stored_key)}) {
        store.entries["k"] = text;
        const auto key = keyring_secret(store, "k");
        ASSERT_TRUE(key);
        EXPECT_EQ(hex_lower(key->bytes()), stored_key);
        EXPECT_EQ(store.entries["k"], text);
    }
}

TEST(Keyring, AMissingOrIllFormedEntryGetsANewKeyStoredInLowerCase) {
    const std::optional<std::string> entries[] = {std::nullopt,
                                                  std::string(stored_key.substr(1)),
                                                  std::string(stored_key) + "0",
                                                  std::string(stored_key.substr(2)) + "é",
                                                  std::string(stored_key.substr(1)) + "g",
                                                  ""};
    for (const auto& entry : entries) {
        FakeStore store;
        if (entry) store.entries["k"] = *entry;
        const auto key = keyring_secret(store, "k");
        ASSERT_TRUE(key) << entry.value_or("(missing)");
        EXPECT_EQ(store.entries["k"], hex_lower(key->bytes()));
        EXPECT_THAT(store.entries["k"], testing::MatchesRegex("[0-9a-f]{64}"));
    }
}

TEST(Keyring, AStoreThatFailsKeepsItsKeyAndGivesNone) {
    for (const auto failure : {SecretFailure::locked, SecretFailure::unavailable}) {
        FakeStore store;
        store.entries["k"] = stored_key;
        store.read_failure = failure;
        EXPECT_FALSE(keyring_secret(store, "k"));
        EXPECT_EQ(store.entries["k"], stored_key);
    }
    FakeStore refusing;
    refusing.refuses_writes = true;
    EXPECT_FALSE(keyring_secret(refusing, "k"));
}

TEST(Keyring, TheSignatureKeyIsPublishedInBase64ForEverybody) {
    FakeStore store;
    const auto first = signature_settings(store);
    ASSERT_EQ(first.size(), 2U);
    EXPECT_EQ(first.at("KOVA_SIGNATURE_USERS"), "*");
    EXPECT_THAT(first.at("KOVA_SIGNATURE_KEY"), testing::MatchesRegex("[A-Za-z0-9+/]{43}="));
    EXPECT_EQ(signature_settings(store), first);
    EXPECT_TRUE(Config::from_env(settings_from(first)).signature_vault);

    store.read_failure = SecretFailure::locked;
    EXPECT_TRUE(signature_settings(store).empty());
}

TEST(Keyring, TheSealKeyIsAskedForUntilItIsThereAndThenKept) {
    FakeStore store;
    store.read_failure = SecretFailure::locked;
    SealKeyProvider provider(store);
    EXPECT_FALSE(provider.session_seal_key());
    EXPECT_FALSE(provider.session_seal_key());
    EXPECT_EQ(store.reads, 2);

    store.read_failure.reset();
    std::vector<std::optional<crypto::Key>> keys(4, std::nullopt);
    {
        std::vector<std::jthread> callers;
        for (auto& key : keys) callers.emplace_back([&] { key = provider.session_seal_key(); });
    }
    EXPECT_EQ(store.reads, 3);
    for (const auto& key : keys) EXPECT_EQ(hex_lower(key.value().bytes()), store.entries.at("session-seal-key"));
}

}  // namespace
}  // namespace kova::shell
