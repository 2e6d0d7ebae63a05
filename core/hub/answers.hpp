#pragma once

#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/hub.hpp"

/// The answers of the hub's API, in which a number may come as a text and a text as a number.
namespace kova::hub {

/// The bearer token that the login gives.
[[nodiscard]] std::optional<std::string> parse_hub_token(std::string_view body);

/// The course units, in the hub's order. Entries without a code, and those of school events, are left out.
[[nodiscard]] std::expected<std::vector<HubUe>, HubResultsError> parse_hub_results(std::string_view body);

/// The calendar address that the hub's locator answers for a login, trimmed; empty when it names none.
[[nodiscard]] std::string parse_hub_calendar_answer(std::string_view body);

/// The highest credits that each code has earned. A code that carries none is absent.
[[nodiscard]] std::map<std::string, double> hub_credit_map(std::span<const HubUe> units);

}  // namespace kova::hub
