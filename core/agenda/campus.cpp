/*
 * Maps room labels to campuses through a fixed table, and lets the rooms of a list of events vote
 * for one campus.
 */
#include "core/agenda/campus.hpp"

#include <algorithm>
#include <cstddef>
#include <map>

#include "platform/text.hpp"

namespace kova::agenda {
namespace {

struct CampusCode {
    std::string_view code;
    std::string_view campus;
};

constexpr CampusCode campus_codes[] = {{"KE", "kerlo"},  {"KX", "kerlo"},  {"VA", "valmor"},
                                       {"DQ", "durais"}, {"DT", "durais"}, {"DZ", "durais"}};

}  // namespace

std::optional<std::string_view> campus_of_code(std::string_view location) {
    // "ke-104" is cut at the dash and raised to "KE". The whole head must equal a code, so "KE104"
    // finds none.
    const auto code = text::upper(location.substr(0, location.find_first_of("- ")));
    const auto* known = std::ranges::find(campus_codes, code, &CampusCode::code);
    if (known == std::end(campus_codes)) return std::nullopt;
    return known->campus;
}

std::optional<std::string_view> main_campus(std::span<const AgendaEvent> events) {
    std::map<std::string_view, std::size_t> counts;
    for (const auto& event : events) {
        if (const auto campus = campus_of_code(event.location)) ++counts[*campus];
    }
    if (counts.empty()) return std::nullopt;
    // On a tie the first name in the map's order wins, so "durais" comes before "kerlo".
    return std::ranges::max_element(counts, {}, [](const auto& entry) { return entry.second; })->first;
}

}  // namespace kova::agenda
