#pragma once

#include <string>
#include <string_view>

/// Every key of the cache. A key's prefix decides whether its value may reach the shared service and how much of it may
/// be logged: see key_classes.hpp before making up a new one.
namespace kova::keys {

/// `prefix`, which ends in a colon, then the identifiers with colons between them.
template <class... More>
[[nodiscard]] std::string make(std::string_view prefix, std::string_view first, const More&... more) {
    std::string key(prefix);
    key.append(first);
    (key.append(":").append(more), ...);
    return key;
}

// Sessions

inline std::string session(std::string_view session_id) {
    return make("session:", session_id);
}
inline std::string session_lock(std::string_view session_id) {
    return make("session:lock:", session_id);
}

// Sign-in

// Agenda

/// Held at the shared service while one instance loads the value of `key`.
inline std::string flight(std::string_view key) {
    return make("flight:", key);
}

// Feeds

// Catalogue

// Grades

// Directory

// Profile

// Attendance

// Signature

// Rooms

// Statistics

// Associations

// Course sheets

// Pairing

}  // namespace kova::keys
