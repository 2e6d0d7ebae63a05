/*
 * Works out which course units a set of timetable events belongs to. The catalogue is first
 * reduced to its well-formed codes, and each event's texts are searched for one of them. When that
 * fails, the title alone is tried against the catalogue by acronym and semester, then against the
 * index of course sheets. The results land in a set, so events of one unit give a single code.
 */
#include "core/catalogue/unit_codes.hpp"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include <fmt/core.h>

#include "core/catalogue/sheet_matching.hpp"
#include "platform/regex.hpp"
#include "platform/text.hpp"

namespace kova::catalogue {
namespace {

bool is_capital_or_digit(char32_t c) {
    return text::is_ascii_upper(c) || text::is_ascii_digit(c);
}

/// "LANG Anglais S7" is the first unit whose code begins with LANG and whose title ends with S7.
std::optional<std::string> code_by_acronym(std::string_view title, std::span<const UeListEntry> catalogue) {
    static const Regex acronym_pattern(R"(^([A-Z]{3,6})\b)");
    static const Regex semester_pattern(R"(\bS(\d+)\b)");
    const auto acronym = acronym_pattern.find(title);
    const auto semester = acronym ? semester_pattern.find(title) : std::nullopt;
    if (!acronym || !semester) return std::nullopt;

    const auto unit = std::ranges::find_if(catalogue, [&](const UeListEntry& entry) {
        // The whole "S7" is compared, not the number 7, and the code needs only to begin with the
        // acronym: "LANG" accepts "LANG701".
        return entry.code.starts_with((*acronym)[1]) && text::trim_end(entry.title).ends_with((*semester)[0]);
    });
    if (unit == catalogue.end()) return std::nullopt;
    return unit->code;
}

}  // namespace

bool is_valid_ue_code(std::string_view code) {
    if (text::is_ascii(code)) {
        return code.size() >= 4 && code.size() <= 12 && text::is_ascii_upper(code.front()) &&
               std::ranges::all_of(code, is_capital_or_digit);
    }
    // Letters must still be A to Z here, so a non-ASCII character can pass only as a digit.
    static const Regex with_digits_of_any_script(R"(\A[A-Z]{2,5}\d{2,4}\z)");
    return with_digits_of_any_script.find(code).has_value();
}

std::optional<std::string> parse_ue_code(std::string_view typed) {
    constexpr std::size_t max_size = 32;
    std::string code = text::upper(text::trim(typed));
    const bool valid = !code.empty() && code.size() <= max_size && std::ranges::all_of(code, [](unsigned char c) {
        return text::is_ascii_upper(c) || text::is_ascii_digit(c) || c == '-' || c == '_';
    });
    return valid ? std::optional(std::move(code)) : std::nullopt;
}

CodeSet known_ue_codes(std::span<const UeListEntry> catalogue) {
    CodeSet known;
    for (const UeListEntry& entry : catalogue) {
        if (is_valid_ue_code(entry.code)) known.insert(entry.code);
    }
    return known;
}

std::optional<std::string> find_known_ue_code(std::string_view phrase, const CodeSet& known) {
    static const Regex candidate(R"(\b([A-Z]{2,5})\s?(\d{2,4})\b)");
    for (const Regex::Match& match : candidate.find_all(phrase)) {
        std::string code = std::string(match[1]).append(match[2]);
        // With INF110 known, "INF112" fails at first, then passes with its last digit set to 0.
        // The digit check matters because the last byte may belong to a longer character, which
        // must not be overwritten in part.
        if (!known.contains(code) && text::is_ascii_digit(code.back())) code.back() = '0';
        if (known.contains(code)) return code;
    }
    return std::nullopt;
}

std::optional<std::string> find_known_ue_code(const AgendaEvent& event, const CodeSet& known) {
    return find_known_ue_code(fmt::format("{} {} {}", event.title, event.subtitle, event.event_type), known);
}

CodeSet resolve_event_codes(std::span<const AgendaEvent> events, std::span<const UeListEntry> catalogue,
                            std::span<const FicheMatchDoc> index) {
    const CodeSet known = known_ue_codes(catalogue);
    CodeSet codes;
    // A year has few distinct titles, and each costs a pass over the catalogue and the index.
    std::unordered_set<std::string_view> titles_tried;
    for (const AgendaEvent& event : events) {
        auto code = find_known_ue_code(event, known);
        // The text search runs for each event because subtitles and types vary, whereas the
        // fallbacks depend on the title alone: a title seen again would add nothing new to
        // `codes`.
        if (!code && titles_tried.insert(event.title).second) {
            code = code_by_acronym(event.title, catalogue);
            if (!code) code = match_fiche_index(event.title, index);
        }
        if (code) codes.insert(std::move(*code));
    }
    return codes;
}

}  // namespace kova::catalogue
