#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kova::grades {

/// Credits (ECTS) by course-unit code.
using CreditMap = std::map<std::string, double, std::less<>>;

/// The course units whose credits are known without asking the school.
[[nodiscard]] const CreditMap& builtin_ects_map();
[[nodiscard]] std::optional<double> builtin_ects(std::string_view code);

}  // namespace kova::grades
