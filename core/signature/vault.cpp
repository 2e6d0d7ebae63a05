#include "core/signature/vault.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "platform/text.hpp"
#include "records/capture_store.hpp"

namespace kova::signature {
namespace {

using Kind = VaultError::Kind;

// Every stored record depends on these two labels.
constexpr std::string_view key_id_label = "kova-signature-vault-keyid-v1";
constexpr std::string_view record_label = "kova-signature-vault-v1:";

constexpr std::uint32_t envelope_version = 1;
constexpr std::size_t key_id_bytes = 8;

std::string context_of(std::string_view record_id) {
    return std::string(record_label).append(record_id);
}

std::optional<std::string> decode_key(std::string_view text) {
    if (text.size() == 2 * crypto::Key::size) {
        if (auto bytes = crypto::from_hex(text)) return bytes;
    }
    if (auto bytes = crypto::from_base64(text)) return bytes;
    return crypto::from_base64(text, crypto::Base64::standard_unpadded);
}

std::unexpected<VaultError> malformed() {
    return std::unexpected(VaultError{Kind::malformed, "enveloppe mal formée"});
}

std::unexpected<VaultError> refused() {
    return std::unexpected(VaultError{Kind::refused, "déchiffrement refusé"});
}

}  // namespace

std::expected<crypto::Key, std::string> parse_vault_key(std::string_view text) {
    if (text::is_blank(text)) return std::unexpected("clé absente");
    auto bytes = decode_key(text::trim(text));
    if (!bytes) return std::unexpected("clé illisible : ni base64 ni hexadécimal");

    const auto length = bytes->size();
    const auto key = crypto::Key::from_bytes(*bytes);
    crypto::wipe(*bytes);
    if (!key) return std::unexpected(fmt::format("clé de {} octets au lieu de {}", length, crypto::Key::size));
    return *key;
}

std::string vault_key_id(const crypto::Key& key) {
    auto labelled = std::string(key_id_label).append(key.bytes());
    const auto digest = crypto::sha256(labelled);
    crypto::wipe(labelled);
    return crypto::to_hex(digest.substr(0, key_id_bytes));
}

SignatureVault::SignatureVault(const crypto::Key& current, const std::vector<crypto::Key>& previous)
    : keys_{{vault_key_id(current), current}} {
    for (const auto& key : previous) {
        auto id = vault_key_id(key);
        if (std::ranges::find(keys_, id, &VaultKey::id) == keys_.end()) keys_.push_back({std::move(id), key});
    }
}

SealedRecord SignatureVault::seal(std::string_view record_id, std::string_view plaintext) const {
    const auto& current = keys_.front();
    const auto sealed = crypto::seal(current.key, plaintext, context_of(record_id));
    return {.v = envelope_version,
            .k = current.id,
            .n = crypto::to_base64(std::string_view(sealed).substr(0, crypto::nonce_size)),
            .c = crypto::to_base64(std::string_view(sealed).substr(crypto::nonce_size))};
}

std::expected<SignatureVault::Opened, VaultError> SignatureVault::open(std::string_view record_id,
                                                                       const SealedRecord& record) const {
    if (record.v != envelope_version) {
        return std::unexpected(VaultError{Kind::unsupported_version, fmt::format("enveloppe de version {}, attendue {}",
                                                                                 record.v, envelope_version)});
    }
    const auto nonce = crypto::from_base64(record.n);
    const auto ciphertext = crypto::from_base64(record.c);
    if (!nonce || nonce->size() != crypto::nonce_size || !ciphertext) return malformed();
    const auto open_with = [&](const VaultKey& entry) {
        return crypto::open(entry.key, *nonce + *ciphertext, context_of(record_id));
    };

    if (!record.k) {
        for (const auto& entry : keys_) {
            if (auto plaintext = open_with(entry)) return Opened{.plaintext = std::move(*plaintext)};
        }
        return refused();
    }
    if (record.k->size() != 2 * key_id_bytes || !crypto::from_hex(*record.k)) return malformed();
    const auto id = text::ascii_lower(*record.k);
    const auto named = std::ranges::find(keys_, id, &VaultKey::id);
    if (named == keys_.end()) {
        return std::unexpected(
            VaultError{Kind::unknown_key, fmt::format("scellée par la clé {}, absente du trousseau", id)});
    }
    auto plaintext = open_with(*named);
    if (!plaintext) return refused();
    return Opened{.plaintext = std::move(*plaintext), .sealed_with_current_key = named == keys_.begin()};
}

}  // namespace kova::signature
