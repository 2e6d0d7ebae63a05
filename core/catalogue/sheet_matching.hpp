#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogue/course_sheet.hpp"
#include "records/catalogue.hpp"

/// Ties a title that names no code to a course unit, by the words of the unit's course sheet.
namespace kova::catalogue {

using FicheIndex = std::vector<FicheMatchDoc>;

/// The words that tell `sheet` from the others, in lower case and each once.
[[nodiscard]] std::vector<std::string> fiche_match_tokens(const CourseSheet& sheet);

/// The code of the first sheet that holds the most words of `title`, provided that it holds three in five.
[[nodiscard]] std::optional<std::string> match_fiche_index(std::string_view title,
                                                           std::span<const FicheMatchDoc> index);

}  // namespace kova::catalogue
