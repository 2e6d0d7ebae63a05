#include "cache/store.hpp"

#include <algorithm>

namespace kova {

Decoded StoredText::decoded(const Decoder& decoder) const {
    // Decoding under the lock makes the readers who arrive meanwhile wait for the result instead of repeating the work.
    const std::lock_guard lock(mutex_);
    if (value_ && *value_type_ == *decoder.type) return value_;
    auto value = decoder.decode(text_);
    if (value) {
        value_type_ = decoder.type;
        value_ = *value;
    }
    return value;
}

Store::Lifetime Store::bounded(Lifetime lifetime, Lifetime room) {
    if (lifetime > room) return lifetime_past_the_clock;
    return std::max(lifetime, Lifetime::zero());
}

}  // namespace kova
