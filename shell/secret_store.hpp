#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kova::shell {

/// Why the credential store gave no answer. Only `missing` says that the entry is not there.
enum class SecretFailure : std::uint8_t { missing, locked, unavailable };

/// The system's credential store, as the program sees it: secret texts under an entry name, in the program's own
/// service. Entries outlive the program. Any thread may call; a call may block while the store asks the user.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    /// The caller's to wipe.
    [[nodiscard]] virtual std::expected<std::string, SecretFailure> read(std::string_view entry) const = 0;
    /// Replaces whatever the entry held. False when it could not be stored.
    [[nodiscard]] virtual bool write(std::string_view entry, std::string_view secret) const = 0;
};

/// The desktop's own store, over the session bus, with entries kept under the service name `service`.
[[nodiscard]] std::unique_ptr<SecretStore> make_credential_store(std::string service);

}  // namespace kova::shell
