#include "keyring.hpp"

#include <algorithm>

namespace kova::shell {
namespace {

constexpr std::size_t stored_key_length = 2 * crypto::Key::size;

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

/// Digits in either case, two for each byte.
std::optional<crypto::Key> parse_stored_key(std::string_view text) {
    if (text.size() != stored_key_length || !std::ranges::all_of(text, is_hex_digit)) return std::nullopt;
    auto bytes = crypto::from_hex(text);
    if (!bytes) return std::nullopt;
    auto key = crypto::Key::from_bytes(*bytes);
    crypto::wipe(*bytes);
    return key;
}

std::optional<crypto::Key> make_key(const SecretStore& store, std::string_view entry) {
    // Two version-4 UUIDs: what the key has always been made of, 244 random bits.
    std::string bytes = crypto::random_uuid_bytes() + crypto::random_uuid_bytes();
    std::string stored = hex_lower(bytes);
    auto key = crypto::Key::from_bytes(bytes);
    crypto::wipe(bytes);
    const bool written = store.write(entry, stored);
    crypto::wipe(stored);
    if (!written) return std::nullopt;
    return key;
}

}  // namespace

std::string hex_lower(std::string_view bytes) {
    return crypto::to_hex(bytes);
}

std::optional<crypto::Key> keyring_secret(const SecretStore& store, std::string_view entry) {
    auto stored = store.read(entry);
    if (!stored) {
        // A locked or unreachable store may well hold a good key: making another would lose what it sealed.
        if (stored.error() != SecretFailure::missing) return std::nullopt;
        return make_key(store, entry);
    }
    auto key = parse_stored_key(*stored);
    crypto::wipe(*stored);
    return key ? key : make_key(store, entry);
}

std::map<std::string, std::string, std::less<>> signature_settings(const SecretStore& store) {
    const auto key = keyring_secret(store, signature_key_entry);
    if (!key) return {};
    return {{"KOVA_SIGNATURE_KEY", crypto::to_base64(key->bytes())}, {"KOVA_SIGNATURE_USERS", "*"}};
}

std::optional<crypto::Key> SealKeyProvider::session_seal_key() {
    const std::scoped_lock lock(mutex_);
    if (!key_) key_ = keyring_secret(store_, session_seal_key_entry);
    return key_;
}

}  // namespace kova::shell
