/*
 * Gives agenda events the unit codes that the sheet prints. `match_event_codes` turns the sheet's
 * units into candidates once, then `event_sheet_code` tries each event's own code before its
 * title. `best_title_code` compares titles by rank, and counts shared words only when no candidate
 * earns a rank. A tie for the best yields no code, so an ambiguous title is not settled by the
 * order of the sheet. Event titles and unit titles both pass through `title_tokens`, which must
 * stay common to both for them to compare equal.
 */
#include "core/emargement/title_match.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <unordered_set>
#include <utility>

#include "platform/text.hpp"

namespace kova::emargement {
namespace {

// Spelled without accents, like the other lists, because tokens are looked up after `fold_text`.
constexpr auto stop_words = std::to_array<std::string_view>(
    {"a", "and", "at", "au",  "aux", "avec", "d",  "dans", "de",   "des", "du",  "en", "et", "for", "in",
     "l", "la",  "le", "les", "of",  "on",   "or", "par",  "pour", "sur", "the", "to", "un", "une", "with"});

// Words that name a kind of activity, not a course.
constexpr auto generic_words = std::to_array<std::string_view>(
    {"cours", "divers", "examen", "projet", "atelier", "reunion", "controle", "evenement", "conference", "evenements",
     "rattrapage", "soutenance", "presentation", "td", "tp"});

constexpr auto group_words = std::to_array<std::string_view>({"groupe", "grp", "td", "tp", "gr"});

// The abbreviation search goes no deeper than this.
constexpr std::size_t max_acronym_words = 12;
constexpr std::size_t min_significant_characters = 3;
constexpr std::size_t min_abbreviated_words = 3;
constexpr std::size_t min_stem_bytes = 3;

bool listed(std::span<const std::string_view> list, std::string_view word) {
    return std::ranges::find(list, word) != list.end();
}

// Each character is popped from a copy, so `rest` still begins at the first non-letter when the
// loop stops: "td2" gives "td".
std::string_view leading_letters(std::string_view token) {
    std::string_view rest = token;
    while (!rest.empty()) {
        std::string_view next = rest;
        if (!text::is_alphabetic(text::pop_front(next))) break;
        rest = next;
    }
    return token.substr(0, token.size() - rest.size());
}

// One letter or a group word, followed by nothing but digits: "b", "b2", "td3" and "grp" qualify.
// A bare "2" has no letters and does not, so a course number at the end of a title is kept.
bool is_group_suffix(std::string_view token) {
    const std::string_view letters = leading_letters(token);
    const std::string_view rest = token.substr(letters.size());
    const bool marker = text::character_count(letters) == 1 || listed(group_words, letters);
    return marker && std::ranges::all_of(rest, [](char c) { return text::is_ascii_digit(c); });
}

bool is_significant_token(std::string_view token) {
    return !listed(stop_words, token) && text::character_count(token) >= min_significant_characters &&
           !listed(generic_words, token);
}

struct UeCandidate {
    std::string code;
    std::string code_key;
    std::vector<std::string> label_tokens;
};

// Units without a code are left out, as there would be nothing to assign. When two codes fold to
// the same key, the first line is kept with its title, even if that title is empty.
std::vector<UeCandidate> candidates_of(std::span<const SheetUe> sheet) {
    std::vector<UeCandidate> candidates;
    std::unordered_set<std::string> seen;
    for (const SheetUe& line : sheet) {
        std::string code(text::trim(line.code));
        std::string key = fold_text(code);
        if (key.empty() || !seen.insert(key).second) continue;
        candidates.push_back({std::move(code), std::move(key), title_tokens(line.label)});
    }
    return candidates;
}

// The stem is non-empty prefixes of at least three words in a row, beginning with the first one.
bool is_abbreviation(std::span<const std::string> words, std::string_view stem, std::size_t used) {
    // Once the stem is used up, the remaining words don't matter. For the stem "bada" and the
    // words "bases", "donnees", "avancees", taking "b" leaves "ada", which "donnees" cannot begin,
    // so the search goes back and takes "ba", "d", "a": three words, enough.
    if (stem.empty()) return used >= min_abbreviated_words;
    if (words.empty() || words.front().empty()) return false;
    const std::string& word = words.front();
    // Lengths are in bytes. The caller only passes an ASCII stem, so a prefix that cuts an
    // accented character in two cannot match it.
    for (std::size_t length = 1; length <= std::min(word.size(), stem.size()); ++length) {
        if (stem.starts_with(std::string_view(word).substr(0, length)) &&
            is_abbreviation(words.subspan(1), stem.substr(length), used + 1))
            return true;
    }
    return false;
}

// Each letter of some title word finds its own letter in the code.
bool fits_code_letters(std::span<const std::string> title, std::string_view code_key) {
    const std::size_t code_length = text::character_count(code_key);
    return std::ranges::any_of(title, [&](const std::string& token) {
        const std::size_t length = text::character_count(token);
        // The word must also cover at least half of the code: three letters suffice for a code of
        // six characters, not for one of seven.
        if (length < min_significant_characters || 2 * length < code_length) return false;
        std::u32string remaining;
        std::ranges::copy(text::Characters(code_key), std::back_inserter(remaining));
        for (const char32_t c : text::Characters(token)) {
            const auto found = std::ranges::find(remaining, c);
            if (found == remaining.end()) return false;
            // A letter is used up once matched, so "data" needs two "a" in the code.
            remaining.erase(found);
        }
        return true;
    });
}

// The order is the preference: `single_best` keeps the smallest value.
enum class Rank : std::uint8_t { exact, prefix, abbreviation };

// A unit with a title is judged on that title first and last: if it doesn't fit, the code's
// letters are not tried. Only units without a title are matched as an abbreviation of the event's
// title.
std::optional<Rank> match_rank(const UeCandidate& candidate, std::span<const std::string> title) {
    const auto& label = candidate.label_tokens;
    if (!label.empty()) {
        if (std::ranges::equal(label, title)) return Rank::exact;
        if (label.size() < title.size() && std::ranges::equal(label, title.first(label.size()))) {
            // A unit titled just "projet" would otherwise claim every title that begins with that
            // word. It must also fit by its code: with the key "prjweb", the title "projet web"
            // passes thanks to "web".
            const bool generic = label.size() == 1 && listed(generic_words, label.front());
            if (!generic || fits_code_letters(title, candidate.code_key)) return Rank::prefix;
        }
        return std::nullopt;
    }
    // Trailing digits are not part of the abbreviation: "bda2" is searched as "bda".
    std::string_view stem = text::trim_end(candidate.code_key, "0123456789");
    if (stem.size() < min_stem_bytes || !text::is_ascii(stem)) return std::nullopt;
    std::vector<std::string> words;
    for (const std::string& token : title) {
        if (words.size() == max_acronym_words) break;
        if (!listed(stop_words, token)) words.push_back(token);
    }
    // The abbreviation may begin at any word, so "bda" is still found in "projet bases donnees
    // avancees".
    for (std::size_t start = 0; start < words.size(); ++start) {
        if (is_abbreviation(std::span(words).subspan(start), stem, 0)) return Rank::abbreviation;
    }
    return std::nullopt;
}

// The candidate with the best score, unless another shares it.
template <class Score>
const UeCandidate* single_best(std::span<const UeCandidate> candidates, Score score) {
    // The pointer returned points into `candidates`, which must outlive it. Null means that no
    // candidate scored or that the best score is shared.
    const UeCandidate* best = nullptr;
    bool tied = false;
    // The call inside `decltype` is not evaluated, so an empty span does no harm here.
    decltype(score(candidates.front())) best_score{};
    for (const UeCandidate& candidate : candidates) {
        const auto value = score(candidate);
        if (!value) continue;
        if (best == nullptr || *value < *best_score) {
            best = &candidate;
            best_score = value;
            // A better score cancels a tie between worse ones: with 2, 2, 1 the third candidate
            // wins.
            tied = false;
        } else if (*value == *best_score) {
            tied = true;
        }
    }
    return tied ? nullptr : best;
}

std::optional<std::string> best_title_code(std::span<const std::string> title,
                                           std::span<const UeCandidate> candidates) {
    if (title.empty() || candidates.empty()) return std::nullopt;
    // One ranked candidate is enough to rule out the word count, even if the ranks then tie and no
    // code comes out.
    const bool ranked =
        std::ranges::any_of(candidates, [&](const auto& c) { return match_rank(c, title).has_value(); });
    const UeCandidate* best = nullptr;
    if (ranked) {
        best = single_best(candidates, [&](const UeCandidate& c) { return match_rank(c, title); });
    } else {
        // The views point into the title's tokens, which outlive this set. A word repeated in the
        // event's title counts once.
        std::unordered_set<std::string_view> significant;
        for (const std::string& token : title) {
            if (is_significant_token(token)) significant.insert(token);
        }
        // Scores are negated so that the smallest value is the best, as for ranks.
        best = single_best(candidates, [&](const UeCandidate& c) -> std::optional<std::ptrdiff_t> {
            const auto score = std::ranges::count_if(c.label_tokens, [&](const std::string& t) {
                return is_significant_token(t) && significant.contains(t);
            });
            // Sharing no significant word means no score at all, not a poor one; otherwise a lone
            // unrelated unit would win. Two shared words give -2, which beats -1.
            return score == 0 ? std::nullopt : std::optional(-score);
        });
    }
    return best != nullptr ? std::optional(best->code) : std::nullopt;
}

// An own code found on the sheet is returned in the sheet's spelling. One that the sheet doesn't
// have gives way to a match by title, and is kept, trimmed, only when the title settles nothing.
std::optional<std::string> event_sheet_code(const AgendaEvent& event, std::span<const UeCandidate> candidates) {
    const std::string_view own = text::trim(event.ue_code);
    if (const std::string own_key = fold_text(own); !own_key.empty()) {
        const auto same = std::ranges::find(candidates, own_key, &UeCandidate::code_key);
        if (same != candidates.end()) return same->code;
    }
    if (auto code = best_title_code(title_tokens(event.title), candidates)) return code;
    if (!own.empty()) return std::string(own);
    return std::nullopt;
}

}  // namespace

std::string fold_text(std::string_view text) {
    return text::strip_diacritics(text);
}

// Cuts at anything but letters and digits, then drops group markers from the end: "algebre td2 b"
// gives "algebre". The first token is always kept, so a title made only of markers, like "tp b",
// still gives "tp".
std::vector<std::string> title_tokens(std::string_view title) {
    const std::string folded = fold_text(title);
    std::vector<std::string> tokens;
    std::string token;
    for (const char32_t c : text::Characters(folded)) {
        if (text::is_alphabetic(c) || text::is_numeric(c)) {
            text::append(token, c);
        } else if (!token.empty()) {
            tokens.push_back(std::exchange(token, {}));
        }
    }
    if (!token.empty()) tokens.push_back(std::move(token));
    while (tokens.size() >= 2 && is_group_suffix(tokens.back())) tokens.pop_back();
    return tokens;
}

// Titles that differ only in accents, punctuation or group markers come out the same. Nothing is
// returned when the title has no letter or digit.
std::optional<std::string> normalize_title(std::string_view title) {
    const auto tokens = title_tokens(title);
    if (tokens.empty()) return std::nullopt;
    return text::join(tokens, " ");
}

// Works on a copy, with the events in the same number and order; only `ue_code` can change.
std::vector<AgendaEvent> match_event_codes(std::span<const AgendaEvent> events, std::span<const SheetUe> sheet) {
    const auto candidates = candidates_of(sheet);
    std::vector<AgendaEvent> matched(events.begin(), events.end());
    // Without any usable code on the sheet, the events go back untouched, their own codes not even
    // trimmed.
    if (candidates.empty()) return matched;
    for (AgendaEvent& event : matched) {
        if (auto code = event_sheet_code(event, candidates)) event.ue_code = std::move(*code);
    }
    return matched;
}

}  // namespace kova::emargement
