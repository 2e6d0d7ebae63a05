#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/crypto.hpp"
#include "secret_store.hpp"
#include "state/settings.hpp"

/// The keys that the program keeps in the credential store, each as 64 hexadecimal digits.
namespace kova::shell {

constexpr std::string_view signature_key_entry = "signature-key";
constexpr std::string_view session_seal_key_entry = "session-seal-key";

/// Two lower-case hexadecimal digits for each byte, in order.
[[nodiscard]] std::string hex_lower(std::string_view bytes);

/// The key stored under `entry`, or a new one, stored first, when the entry is missing or does not hold a key. When
/// the store fails in any other way there is no key, and whatever the entry holds is left alone.
[[nodiscard]] std::optional<crypto::Key> keyring_secret(const SecretStore& store, std::string_view entry);

/// The signature vault's key in base64, and "*" for its users, as the settings that `Config` reads; nothing without a
/// key. These go to `Config` in memory so that no other process inherits them.
[[nodiscard]] std::map<std::string, std::string, std::less<>> signature_settings(const SecretStore& store);

/// Gives the sealed session files their key, asking the store until it has one, then keeping it for good. Any thread
/// may call; the first fetch happens once, however many calls race for it.
class SealKeyProvider {
public:
    /// `store` must outlive the provider.
    explicit SealKeyProvider(const SecretStore& store) : store_(store) {}

    /// A copy, the caller's to drop.
    [[nodiscard]] std::optional<crypto::Key> session_seal_key();

private:
    const SecretStore& store_;
    std::mutex mutex_;
    std::optional<crypto::Key> key_;
};

}  // namespace kova::shell
