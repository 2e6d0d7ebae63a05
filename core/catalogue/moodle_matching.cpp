/*
 * Matches a title to a Moodle course by counting the title's words in the course's names, with
 * both sides in lower case, and refuses a best score that is too low.
 */
#include "core/catalogue/moodle_matching.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/text.hpp"

namespace kova::catalogue {
namespace {

/// In lower case, repeats included.
std::vector<std::string> title_words(std::string_view title) {
    constexpr std::size_t min_word_bytes = 3;
    std::string spaced;
    for (const char32_t c : text::Characters(title)) text::append(spaced, text::is_alphanumeric(c) ? c : U' ');

    std::vector<std::string> words;
    for (const std::string_view word : text::words(spaced)) {
        if (word.size() >= min_word_bytes) words.push_back(text::lower(word));
    }
    return words;
}

}  // namespace

std::optional<std::string> match_moodle_course(std::string_view title, std::span<const MoodleCourse> courses) {
    const auto words = title_words(title);
    const MoodleCourse* best = nullptr;
    std::size_t most_found = 0;
    for (const MoodleCourse& course : courses) {
        const std::string names = text::lower(course.fullname + " " + course.shortname);
        // This looks for a substring, so "info" also counts inside "informatique".
        const std::size_t found = std::ranges::count_if(words, [&](const auto& word) { return names.contains(word); });
        if (found > most_found) {
            best = &course;
            most_found = found;
        }
    }
    // With five words, two found pass (10 against 10) and one fails (5 against 10); a title
    // without usable words leaves `best` null.
    if (best == nullptr || most_found * 5 < words.size() * 2) return std::nullopt;
    return best->viewurl;
}

}  // namespace kova::catalogue
