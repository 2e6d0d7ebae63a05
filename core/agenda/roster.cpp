/*
 * Matches the learners' names of an event to directory entries and returns them in alphabetical
 * order. Both sides go through name_key, so they meet on the normalised name, while the name
 * returned is the learner's own spelling with its spaces collapsed.
 */
#include "core/agenda/roster.hpp"

#include <map>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/grades/name_key.hpp"
#include "platform/text.hpp"

namespace kova::agenda {
namespace {

std::string name_key(std::string_view name) {
    return text::join(grades::normalise_cell_text(name), " ");
}

/// The `id_objet` of each name, which is empty for a name that two people share.
using NameIndex = std::unordered_map<std::string, std::string_view>;

// The index holds views of the ids, so `directory` must outlive it.
NameIndex name_key_index(std::span<const AnnuaireEntry> directory) {
    NameIndex index;
    for (const auto& person : directory) {
        auto key = name_key(person.name);
        if (person.id_objet.empty() || key.empty()) continue;
        auto& id = index.try_emplace(std::move(key), person.id_objet).first->second;
        // An emptied id stays empty: with the ids "7", "9", "9" under one name, "9" clears "7",
        // and the next "9" differs from the empty id and clears it again. The same id listed twice
        // does no harm.
        if (id != person.id_objet) id = {};
    }
    return index;
}

std::string roster_name_lookup(const NameIndex& index, const std::string& key) {
    const auto found = index.find(key);
    return found == index.end() ? std::string() : std::string(found->second);
}

}  // namespace

std::vector<PersonRef> match_roster_to_directory(std::span<const std::string> learners,
                                                 std::span<const AnnuaireEntry> directory) {
    const auto index = name_key_index(directory);
    std::unordered_set<std::string> met;
    // Sorting without accents puts "Élodie" among the E's. A multimap keeps both of two names that
    // differ only in accents but have different keys.
    std::multimap<std::string, PersonRef> by_plain_name;
    for (const auto& learner : learners) {
        const auto name = text::collapse_whitespace(learner);
        const auto key = name_key(name);
        // Two spellings with one key are one learner, and the first is kept.
        if (name.empty() || !met.insert(key).second) continue;
        // A learner whom the directory lacks, or whose name is shared, is still listed, with an
        // empty id.
        by_plain_name.emplace(text::strip_diacritics(name), PersonRef{name, roster_name_lookup(index, key)});
    }

    std::vector<PersonRef> members;
    members.reserve(by_plain_name.size());
    for (auto& [plain_name, member] : by_plain_name) members.push_back(std::move(member));
    return members;
}

}  // namespace kova::agenda
