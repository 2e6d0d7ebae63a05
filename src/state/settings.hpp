#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kova {

/// Gives the value of a setting by its variable's name, or nothing when it is unset.
using Settings = std::function<std::optional<std::string>(std::string_view name)>;

/// The process environment. A value that is not UTF-8 counts as unset.
[[nodiscard]] std::optional<std::string> environment_variable(std::string_view name);

/// Settings handed over in memory. Names that `values` lacks go to `fallback`, when there is one.
[[nodiscard]] Settings settings_from(std::map<std::string, std::string, std::less<>> values, Settings fallback = {});

}  // namespace kova
