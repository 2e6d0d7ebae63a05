#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/grades/credit_table.hpp"
#include "records/grades.hpp"

/// The grade report that the portal's report viewer exports as HTML: a table whose header rows name a course unit and
/// whose other rows are its evaluations, re-sits in blocks of their own.
namespace kova::grades {

/// What a unit that `credits` does not know counts for.
inline constexpr double default_credits = 3.0;

/// The units in the order of the page, then those that only a re-sit names, with their averages, letters and the
/// credit-weighted totals. A page without grade rows gives no unit. Empty only for a page that cannot be read at all,
/// being nested far beyond any report.
[[nodiscard]] std::optional<GradesReport> parse_grades_page(std::string_view page, const CreditMap& credits);

/// The codes that the page names, each once, read from its raw text without parsing it: so that credits can be
/// gathered first.
[[nodiscard]] std::vector<std::string> report_ue_codes(std::string_view page);

/// Those of `codes` that `credits` lacks, in their order.
[[nodiscard]] std::vector<std::string_view> codes_without_credits(std::span<const std::string> codes,
                                                                  const CreditMap& credits);

/// The code of a block's heading, "Evaluation INF110 - ..." or "Rattrapage INF110 ...".
[[nodiscard]] std::optional<std::string> parse_ue_header(std::string_view text);
/// A mark or a coefficient as the report writes it: "12,5", "1.5", "-2e1". Anything else, "ABS" included, is none.
[[nodiscard]] std::optional<double> parse_grade_number(std::string_view text);

}  // namespace kova::grades
