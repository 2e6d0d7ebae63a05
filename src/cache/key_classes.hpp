#pragma once

#include <cstdint>
#include <string_view>

namespace kova {

enum class ShareClass : std::uint8_t {
    /// Sessions, tokens, locks, counters, and every key that no rule names.
    local,
    /// The same for every student of a group or of the school. Nothing else reaches the shared cache service.
    shared,
    /// One student's data.
    personal,
};

[[nodiscard]] ShareClass share_class(std::string_view key);

/// `key` as it may be logged: only its prefix when the rest is a bearer secret.
[[nodiscard]] std::string_view loggable_key(std::string_view key);

}  // namespace kova
