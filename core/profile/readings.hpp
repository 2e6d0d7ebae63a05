#pragma once

#include <string>
#include <string_view>

#include "records/profile.hpp"

/// How the values that several sources give for one field of the profile are weighed.
namespace kova::profile {

/// Notes `source` as tried and, unless `value` is blank, takes it: as the field's reading when it has none, in place
/// of a hint's reading when it comes from a document, or as the field's one conflict when two documents disagree.
void offer_reading(ProfileField& field, std::string value, DocKind source, std::string_view read_at);
/// Notes `source` as tried, once.
void note_tried(ProfileField& field, DocKind source);

/// Whether two values say the same thing, as "Informatique" and "INFORMATIQUE (FISE)" do.
[[nodiscard]] bool readings_agree(std::string_view a, std::string_view b);
/// In capitals, with one blank between its words.
[[nodiscard]] std::string normalize_reading_value(std::string_view value);

}  // namespace kova::profile
