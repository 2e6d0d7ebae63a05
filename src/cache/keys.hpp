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
inline std::string session_pings(std::string_view session_id) {
    return make("session:ping:", session_id);
}
inline std::string bridge_touch(std::string_view session_id) {
    return make("session:veldtouch:", session_id);
}
inline std::string bridge_revival(std::string_view session_id) {
    return make("bridgerevive:", session_id);
}

// Sign-in

inline std::string login_attempts(std::string_view client_ip) {
    return make("rl:login:", client_ip);
}
inline std::string hand_off(std::string_view token) {
    return make("handoff:", token);
}
inline std::string hub_results(std::string_view user_id) {
    return make("hub:ue:", user_id);
}
inline std::string moodle_courses(std::string_view user_id) {
    return make("moodle:", user_id);
}

// Agenda

inline std::string campus_votes(std::string_view user_id) {
    return make("campusvotes:", user_id);
}
/// Held at the shared service while one instance loads the value of `key`.
inline std::string flight(std::string_view key) {
    return make("flight:", key);
}

// Feeds

inline std::string feed_url(std::string_view user_id) {
    return make("ical_feed:", user_id);
}
inline std::string feed_events(std::string_view user_id) {
    return make("ical:", user_id);
}
inline std::string subscription(std::string_view token) {
    return make("ical_token:", token);
}
inline std::string subscription_token(std::string_view user_id) {
    return make("ical_user:", user_id);
}
inline std::string dead_subscription(std::string_view token) {
    return make("ical:dead:", token);
}

// Catalogue

constexpr std::string_view catalogue_seed = "fpc:catalog:seed";
constexpr std::string_view catalogue = "fpc:full_catalog";
/// Lives as long as a catalogue that misses pages.
constexpr std::string_view catalogue_incomplete = "fpc:full_catalog:incomplete";
constexpr std::string_view fiche_index = "fpc:fiche_index";

inline std::string code_recording_lock(std::string_view group_id) {
    return make("lock:record_codes:", group_id);
}
inline std::string group_codes(std::string_view group_id) {
    return make("fpc:codes:group:", group_id);
}
inline std::string group_ue_list(std::string_view group_id) {
    return make("fpc:ue_list:group:", group_id);
}

// Grades

inline std::string grades_report(std::string_view user_id) {
    return make("grades:report:", user_id);
}

// Directory

// Profile

// Attendance

// Signature

// Rooms

// Statistics

// Associations

// Course sheets

// Pairing

// Other programs

constexpr std::string_view signal_outbox = "signal:outbox";

}  // namespace kova::keys
