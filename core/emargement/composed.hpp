#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/emargement/header_gap.hpp"
#include "platform/json/value.hpp"
#include "records/profile.hpp"
#include "records/sheets.hpp"

/// A sheet for a student whose own cannot be used, from what their profile and Moodle say: never an invented field.
namespace kova::emargement {

struct SiteNames {
    std::string first;
    std::string last;
};

/// Moodle's "firstname" and "lastname", trimmed; empty where they are not texts.
[[nodiscard]] SiteNames site_info_names(const json::Value& site_info);

/// The header, or every field that it would have to invent, with the reason.
[[nodiscard]] std::expected<SheetHeader, std::vector<HeaderGap>> compose_sheet_header(const StudentProfile& profile,
                                                                                      std::string_view first_name,
                                                                                      std::string_view last_name);

/// A sheet marked as composed, with the course units that classmates' sheets gave, if any.
[[nodiscard]] StudentSheet composed_sheet(SheetHeader header, const std::vector<SheetUe>* units);

}  // namespace kova::emargement
