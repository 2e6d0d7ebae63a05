#include "platform/crypto.hpp"

#include <algorithm>
#include <stdexcept>

#include <sodium.h>

namespace kova::crypto {
namespace {

constexpr std::size_t tag_size = crypto_aead_xchacha20poly1305_ietf_ABYTES;
static_assert(nonce_size == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(Key::size == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);

void initialise() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("no secure random source");
}

// Never null, not even for an empty view: libsodium declares that it takes no null.
const unsigned char* input(std::string_view bytes) {
    return reinterpret_cast<const unsigned char*>(bytes.empty() ? "" : bytes.data());
}

unsigned char* output(std::string& bytes) {
    return reinterpret_cast<unsigned char*>(bytes.data());
}

int variant_of(Base64 form) {
    switch (form) {
        case Base64::standard: return sodium_base64_VARIANT_ORIGINAL;
        case Base64::standard_unpadded: return sodium_base64_VARIANT_ORIGINAL_NO_PADDING;
        case Base64::url_safe: return sodium_base64_VARIANT_URLSAFE;
        case Base64::url_safe_unpadded: return sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    }
    throw std::invalid_argument("unknown base64 form");
}

}  // namespace

std::string random_bytes(std::size_t count) {
    initialise();
    std::string bytes(count, '\0');
    randombytes_buf(bytes.data(), bytes.size());
    return bytes;
}

std::string random_uuid_bytes() {
    std::string bytes = random_bytes(16);
    bytes[6] = static_cast<char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<char>((bytes[8] & 0x3F) | 0x80);
    return bytes;
}

std::string random_uuid() {
    std::string uuid = random_hex_token();
    for (const std::size_t hyphen : {8, 13, 18, 23}) uuid.insert(hyphen, 1, '-');
    return uuid;
}

std::string random_hex_token() {
    return to_hex(random_uuid_bytes());
}

std::string random_base64_token() {
    return to_base64(random_uuid_bytes(), Base64::standard_unpadded);
}

bool secrets_equal(std::string_view a, std::string_view b) {
    return a.size() == b.size() && sodium_memcmp(input(a), input(b), a.size()) == 0;
}

void wipe(std::string& secret) {
    // The whole of the storage: the text may have been longer before, or lie inside the string itself.
    secret.resize(secret.capacity());
    sodium_memzero(secret.data(), secret.size());
    secret.clear();
}

std::string sha256(std::string_view bytes) {
    std::string digest(crypto_hash_sha256_BYTES, '\0');
    crypto_hash_sha256(output(digest), input(bytes), bytes.size());
    return digest;
}

std::string to_hex(std::string_view bytes) {
    std::string text(bytes.size() * 2, '\0');
    sodium_bin2hex(text.data(), text.size() + 1, input(bytes), bytes.size());
    return text;
}

std::optional<std::string> from_hex(std::string_view text) {
    std::string bytes(text.size() / 2, '\0');
    if (text.empty()) return bytes;
    if (sodium_hex2bin(output(bytes), bytes.size(), text.data(), text.size(), nullptr, nullptr, nullptr) != 0) {
        // What was decoded before the failure may be most of a key.
        wipe(bytes);
        return std::nullopt;
    }
    return bytes;
}

std::string to_base64(std::string_view bytes, Base64 form) {
    const std::size_t terminated_size = sodium_base64_encoded_len(bytes.size(), variant_of(form));
    std::string text(terminated_size - 1, '\0');
    sodium_bin2base64(text.data(), terminated_size, input(bytes), bytes.size(), variant_of(form));
    return text;
}

std::optional<std::string> from_base64(std::string_view text, Base64 form) {
    std::string bytes(text.size(), '\0');
    if (text.empty()) return bytes;
    std::size_t length = 0;
    if (sodium_base642bin(output(bytes), bytes.size(), text.data(), text.size(), nullptr, &length, nullptr,
                          variant_of(form)) != 0) {
        wipe(bytes);
        return std::nullopt;
    }
    bytes.resize(length);
    return bytes;
}

Key Key::random() {
    initialise();
    Key key;
    randombytes_buf(key.bytes_.data(), size);
    return key;
}

std::optional<Key> Key::from_bytes(std::string_view bytes) {
    if (bytes.size() != size) return std::nullopt;
    Key key;
    std::ranges::copy(bytes, key.bytes_.begin());
    return key;
}

Key::~Key() {
    sodium_memzero(bytes_.data(), size);
}

std::string seal(const Key& key, std::string_view plaintext, std::string_view context) {
    std::string sealed = random_bytes(nonce_size);
    sealed.resize(nonce_size + plaintext.size() + tag_size);
    crypto_aead_xchacha20poly1305_ietf_encrypt(output(sealed) + nonce_size, nullptr, input(plaintext), plaintext.size(),
                                               input(context), context.size(), nullptr, input(sealed),
                                               input(key.bytes()));
    return sealed;
}

std::optional<std::string> open(const Key& key, std::string_view sealed, std::string_view context) {
    initialise();
    if (sealed.size() < nonce_size + tag_size) return std::nullopt;
    const std::string_view ciphertext = sealed.substr(nonce_size);
    std::string plaintext(ciphertext.size() - tag_size, '\0');
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(output(plaintext), nullptr, nullptr, input(ciphertext),
                                                   ciphertext.size(), input(context), context.size(), input(sealed),
                                                   input(key.bytes())) != 0) {
        return std::nullopt;
    }
    return plaintext;
}

}  // namespace kova::crypto
