#include "platform/secret_text.hpp"

#include <sodium.h>

namespace kova {

void detail::wipe_memory(void* bytes, std::size_t size) noexcept {
    sodium_memzero(bytes, size);
}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
    if (this != &other) {
        wipe();
        text_ = std::move(other.text_);
        other.wipe();
    }
    return *this;
}

void SecretText::wipe() noexcept {
    // The whole of the storage, for a text that was longer before, or is kept inside the object.
    text_.resize(text_.capacity());
    detail::wipe_memory(text_.data(), text_.size());
    text_.clear();
}

}  // namespace kova
