#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// Randomness, digests, sealing and the text forms of bytes. Bytes travel in strings. Any thread may call.
namespace kova::crypto {

[[nodiscard]] std::string random_bytes(std::size_t count);
/// The 16 bytes of a version-4 UUID.
[[nodiscard]] std::string random_uuid_bytes();
/// A version-4 UUID in its usual form, lower case with hyphens.
[[nodiscard]] std::string random_uuid();
/// A version-4 UUID as 32 hexadecimal digits.
[[nodiscard]] std::string random_hex_token();
/// A version-4 UUID as 22 characters of base64.
[[nodiscard]] std::string random_base64_token();

/// Compares in a time that depends on the lengths alone. Every comparison of a secret goes through here, which
/// scripts/check-secret-comparisons holds the sources to.
[[nodiscard]] bool secrets_equal(std::string_view a, std::string_view b);
/// Overwrites all the storage of `secret`, and empties it, in a way that the compiler cannot leave out.
void wipe(std::string& secret);

/// The 32 bytes of the digest.
[[nodiscard]] std::string sha256(std::string_view bytes);

/// Lower case.
[[nodiscard]] std::string to_hex(std::string_view bytes);
[[nodiscard]] std::optional<std::string> from_hex(std::string_view text);

enum class Base64 : std::uint8_t { standard, standard_unpadded, url_safe, url_safe_unpadded };

[[nodiscard]] std::string to_base64(std::string_view bytes, Base64 form = Base64::standard);
/// Empty unless the whole of `text` is in exactly that form.
[[nodiscard]] std::optional<std::string> from_base64(std::string_view text, Base64 form = Base64::standard);

/// A sealing key. Each copy wipes itself when it goes.
class Key {
public:
    static constexpr std::size_t size = 32;

    [[nodiscard]] static Key random();
    /// Empty unless there are exactly `size` bytes.
    [[nodiscard]] static std::optional<Key> from_bytes(std::string_view bytes);

    Key(const Key&) = default;
    Key& operator=(const Key&) = default;
    ~Key();

    [[nodiscard]] std::string_view bytes() const { return {bytes_.data(), bytes_.size()}; }

private:
    Key() = default;

    std::array<char, size> bytes_{};
};

constexpr std::size_t nonce_size = 24;

/// XChaCha20-Poly1305 under a fresh nonce: the nonce, then the ciphertext with its tag. `context` is authenticated
/// but not included.
[[nodiscard]] std::string seal(const Key& key, std::string_view plaintext, std::string_view context = {});
/// Empty when `sealed` is damaged, or was made with another key or context.
[[nodiscard]] std::optional<std::string> open(const Key& key, std::string_view sealed, std::string_view context = {});

}  // namespace kova::crypto
