/*
 * Sorts cache keys by their leading text into classes of sharing, and shortens those that carry a
 * secret before they are logged. Both functions scan constant prefix tables through one helper and
 * keep no state, so a key's spelling alone decides.
 */
#include "cache/key_classes.hpp"

#include <algorithm>
#include <optional>
#include <span>

namespace kova {
namespace {

constexpr std::string_view local_prefixes[] = {"session:", "rl:",      "scan:", "annuaire_scan", "bridgerevive",
                                               "pair:",    "handoff:", "sync:", "ical:dead",     "signature:"};
constexpr std::string_view personal_prefixes[] = {
    "grades:",      "profile:", "syncgrades:", "ical_feed:", "ical_token:",  "ical_user:",   "ical:",
    "events:user:", "uecodes:", "sched:",      "evown:",     "campusvotes:", "campusvoted:", "moodle:"};
constexpr std::string_view shared_prefixes[] = {
    "detail:", "rooms", "roombusycalc:", "ects:", "fpc:", "annuaire", "photo_url:", "asso:", "assos:", "events:"};

constexpr std::string_view secret_prefixes[] = {
    "session:", "handoff:", "bridgerevive:", "ical_token:", "ical:dead:", "pair:", "sync:", "syncgrades:", "syncmeta:"};

// The first match in table order wins, and the returned view points at the constant table, not
// into `key`.
std::optional<std::string_view> prefix_among(std::span<const std::string_view> prefixes, std::string_view key) {
    const auto found =
        std::ranges::find_if(prefixes, [key](std::string_view prefix) { return key.starts_with(prefix); });
    return found == prefixes.end() ? std::nullopt : std::optional(*found);
}

}  // namespace

ShareClass share_class(std::string_view key) {
    // The lists overlap, and the more private one wins: "events:user:" is not shared although "events:" is.
    if (key.contains("lock") || prefix_among(local_prefixes, key)) return ShareClass::local;
    if (prefix_among(personal_prefixes, key)) return ShareClass::personal;
    // A key that no table names stays local: "roomsched:" is shared because it starts with
    // "rooms", while "roombusy2:" matches nothing and is local.
    return prefix_among(shared_prefixes, key) ? ShareClass::shared : ShareClass::local;
}

std::string_view loggable_key(std::string_view key) {
    return prefix_among(secret_prefixes, key).value_or(key);
}

}  // namespace kova
