#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "platform/crypto.hpp"

namespace kova {
struct SealedRecord;
}

namespace kova::signature {

/// Reads a key written as 64 hexadecimal digits or in base64. The error is the French reason for the log.
[[nodiscard]] std::expected<crypto::Key, std::string> parse_vault_key(std::string_view text);

/// Names a key without giving it away: 16 hexadecimal digits.
[[nodiscard]] std::string vault_key_id(const crypto::Key& key);

struct VaultError {
    enum class Kind : std::uint8_t { unsupported_version, malformed, refused, unknown_key };

    Kind kind;
    /// In French, for the log.
    std::string message;
};

/// Keeps signature captures unreadable at rest. The current key seals and opens; previous keys only open, so that a key
/// can be replaced without losing what it sealed. Any thread may call.
class SignatureVault {
public:
    struct Opened {
        /// The caller's to wipe.
        std::string plaintext;
        /// When false, the record is worth sealing again.
        bool sealed_with_current_key = false;
    };

    /// A key that is given twice is kept once.
    explicit SignatureVault(const crypto::Key& current, const std::vector<crypto::Key>& previous = {});

    /// The result opens under the same `record_id` only.
    [[nodiscard]] SealedRecord seal(std::string_view record_id, std::string_view plaintext) const;
    [[nodiscard]] std::expected<Opened, VaultError> open(std::string_view record_id, const SealedRecord& record) const;

    [[nodiscard]] std::size_t previous_key_count() const { return keys_.size() - 1; }

private:
    struct VaultKey {
        std::string id;
        crypto::Key key;
    };

    /// The current one comes first.
    std::vector<VaultKey> keys_;
};

}  // namespace kova::signature
