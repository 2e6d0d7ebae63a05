/*
 * Compares the words of a title with the words of course sheets and returns the code of the best
 * match. Both sides go through the same cleaning, to ASCII letters and digits in lower case
 * without repeats, but with different stop words. The index must hold tokens made that way, as
 * fiche_match_tokens makes them, because they are compared whole and exactly.
 */
#include "core/catalogue/sheet_matching.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <unordered_set>

#include "platform/text.hpp"

namespace kova::catalogue {
namespace {

// Entries must be in lower case and without accents, as they are compared with cleaned words.
constexpr auto title_stop_words = std::to_array<std::string_view>(
    {"pour", "avec", "leur", "dans", "cours", "cette", "avance", "avancee", "avances", "avancees"});

constexpr auto sheet_stop_words = std::to_array<std::string_view>(
    {"pour",   "cours",       "avance",  "avancee",   "avances", "avancees", "groupe", "promo", "micro",
     "projet", "preparation", "entiere", "personnel", "travail", "dans",     "cette",  "plus",  "sont",
     "avec",   "aussi",       "comme",   "tous",      "toutes",  "leurs",    "leur",   "notre", "votre"});

// An accented letter cuts its word in two, in titles and in sheets alike, so the pieces still meet.
std::string alnum_or_space(std::string_view phrase) {
    std::string ascii;
    for (const char32_t c : text::Characters(phrase)) ascii += text::is_ascii_alnum(c) ? static_cast<char>(c) : ' ';
    return ascii;
}

std::vector<std::string> fiche_tokens(std::string_view phrase, std::span<const std::string_view> stop_words) {
    constexpr std::size_t min_word_bytes = 4;
    const std::string cleaned = text::ascii_lower(alnum_or_space(phrase));
    // The set begins as the stop words and then also collects the words taken, so one insertion
    // refuses both stop words and repeats. Its views point into `cleaned`, which must outlive it.
    std::unordered_set<std::string_view> unwanted(stop_words.begin(), stop_words.end());
    std::vector<std::string> tokens;
    for (const std::string_view word : text::words(cleaned)) {
        if (word.size() >= min_word_bytes && unwanted.insert(word).second) tokens.emplace_back(word);
    }
    return tokens;
}

std::size_t count_shared(std::span<const std::string> tokens, const FicheMatchDoc& sheet) {
    return std::ranges::count_if(
        tokens, [&](const std::string& token) { return std::ranges::find(sheet.tokens, token) != sheet.tokens.end(); });
}

}  // namespace

std::vector<std::string> fiche_match_tokens(const CourseSheet& sheet) {
    const auto fields = std::to_array<std::string_view>(
        {sheet.title, sheet.keywords, sheet.contents, sheet.learning_outcomes, sheet.stakes});
    return fiche_tokens(text::join(fields, " "), sheet_stop_words);
}

std::optional<std::string> match_fiche_index(std::string_view title, std::span<const FicheMatchDoc> index) {
    // Some titles begin with a serial number.
    const auto tokens = fiche_tokens(title.substr(text::leading_digits(title).size()), title_stop_words);

    const FicheMatchDoc* best = nullptr;
    std::size_t most_shared = 0;
    for (const FicheMatchDoc& sheet : index) {
        if (const std::size_t shared = count_shared(tokens, sheet); shared > most_shared) {
            best = &sheet;
            most_shared = shared;
        }
    }
    // Of five tokens, three shared pass (15 against 15) and two fail (10 against 15). A title
    // without tokens leaves `best` null.
    if (best == nullptr || most_shared * 5 < tokens.size() * 3) return std::nullopt;
    return best->code;
}

}  // namespace kova::catalogue
