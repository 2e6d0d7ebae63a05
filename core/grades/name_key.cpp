/*
 * Turns a name into the sorted list of its words, so that names with the same words in another
 * order get equal keys.
 */
#include "core/grades/name_key.hpp"

#include <algorithm>

#include "platform/text.hpp"

namespace kova::grades {

std::vector<std::string> normalise_cell_text(std::string_view name) {
    std::string plain = text::strip_diacritics(name);
    // Joined parts become separate words: "Jean-Pierre" counts as "Jean" and "Pierre".
    for (const std::string_view joiner : {"'", "’", "-"}) plain = text::replace_all(plain, joiner, " ");

    const auto words = text::words(plain);
    std::vector<std::string> key(words.begin(), words.end());
    std::ranges::sort(key);
    return key;
}

}  // namespace kova::grades
