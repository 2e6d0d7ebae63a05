#include "core/signature/vault.hpp"

#include <gtest/gtest.h>

#include "records/capture_store.hpp"

namespace kova::signature {
namespace {

TEST(VaultKey, ReadsHexadecimalAndBase64) {
    const std::string bytes(32, '\xFB');
    for (const auto& text : {" " + crypto::to_hex(bytes) + "\n", crypto::to_base64(bytes),
                             crypto::to_base64(bytes, crypto::Base64::standard_unpadded)}) {
        EXPECT_EQ(parse_vault_key(text).value().bytes(), bytes) << text;
    }
    const std::pair<std::string, std::string_view> refusals[] = {
        {" ", "clé absente"},
        {crypto::to_base64(bytes, crypto::Base64::url_safe), "clé illisible : ni base64 ni hexadécimal"},
        {crypto::to_base64(bytes.substr(16)), "clé de 16 octets au lieu de 32"},
        {std::string(64, 'z'), "clé de 48 octets au lieu de 32"}};
    for (const auto& [text, reason] : refusals) EXPECT_EQ(parse_vault_key(text).error(), reason);
}

// Stored records name their key by this id, so it must never change. The digest comes from sha256sum.
TEST(VaultKey, HasAStableId) {
    EXPECT_EQ(vault_key_id(*crypto::Key::from_bytes(std::string(32, '\0'))), "be35d1855d415877");
}

TEST(SignatureVault, StillOpensWhatAPreviousKeySealed) {
    const auto old_key = crypto::Key::random();
    const auto new_key = crypto::Key::random();
    const SignatureVault vault(new_key, {new_key, old_key, old_key});
    EXPECT_EQ(vault.previous_key_count(), 1U);

    for (const bool current : {true, false}) {
        auto record = SignatureVault(current ? new_key : old_key).seal("42", "strokes");
        EXPECT_EQ(vault.open("42", record).value().plaintext, "strokes");
        EXPECT_EQ(vault.open("42", record).value().sealed_with_current_key, current);
        record.k.reset();
        EXPECT_FALSE(vault.open("42", record).value().sealed_with_current_key);
    }
}

TEST(SignatureVault, TellsWhyARecordDoesNotOpen) {
    const SignatureVault vault(crypto::Key::random());
    const auto good = vault.seal("42", "strokes");
    const auto other = vault.seal("42", "strokes");
    const std::pair<SealedRecord, std::string_view> cases[] = {
        {{2, good.k, "?", "?"}, "enveloppe de version 2, attendue 1"},
        {{1, good.k, good.n.substr(16), good.c}, "enveloppe mal formée"},
        {{1, good.k, good.n, "?"}, "enveloppe mal formée"},
        {{1, good.k->substr(1), good.n, good.c}, "enveloppe mal formée"},
        {{1, "0123456789ABCDEF", good.n, good.c}, "scellée par la clé 0123456789abcdef, absente du trousseau"},
        {{1, good.k, good.n, ""}, "déchiffrement refusé"},
        {{1, good.k, good.n, other.c}, "déchiffrement refusé"},
        {{1, std::nullopt, other.n, good.c}, "déchiffrement refusé"},
        {vault.seal("43", "strokes"), "déchiffrement refusé"}};
    for (const auto& [record, message] : cases) {
        const auto opened = vault.open("42", record);
        ASSERT_FALSE(opened) << message;
        EXPECT_EQ(opened.error().message, message);
    }
}

}  // namespace
}  // namespace kova::signature
