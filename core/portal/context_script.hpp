#pragma once

#include <optional>
#include <string>
#include <string_view>

// The portal's context script tells who is signed in, as statements of the form `Op.CurrentUserId='42';`.
// The values returned point into the script.
namespace kova {

constexpr std::string_view context_user_id = "Op.CurrentUserId";
constexpr std::string_view context_group_id = "Op.CurrentGroupId";

[[nodiscard]] std::string portal_context_url(std::string_view portal_origin);

/// What is first assigned to `name`, without its quotes. It may be empty, and needs no closing ";".
[[nodiscard]] std::optional<std::string_view> context_assignment(std::string_view script, std::string_view name);
/// The stricter reading of the sign-in: the statement must be closed, and "" and "0" count as no value.
[[nodiscard]] std::optional<std::string_view> assigned_value(std::string_view script, std::string_view name);

}  // namespace kova
