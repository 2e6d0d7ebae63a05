#pragma once

#include <span>
#include <string>
#include <vector>

#include "records/directory.hpp"

namespace kova::agenda {

/// One member for each distinct name of `learners`, in alphabetical order. Names are compared whatever their case,
/// accents and word order, and a member has an `id_objet` only when a single person of `directory` bears the name.
[[nodiscard]] std::vector<PersonRef> match_roster_to_directory(std::span<const std::string> learners,
                                                               std::span<const AnnuaireEntry> directory);

}  // namespace kova::agenda
