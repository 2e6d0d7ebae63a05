#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "state/settings.hpp"

/// kova.toml: the few settings that a desktop installation may need, as lines of `key = "value"`. The program only
/// reads it.
namespace kova::shell {

constexpr std::string_view settings_file_name = "kova.toml";

/// What `key` is worth: `current`, the variable's own value, when it is not blank, or else the first line of `file`
/// that gives the key a quoted value that is not blank. Both come back trimmed.
[[nodiscard]] std::optional<std::string> settings_value(std::optional<std::string_view> file,
                                                        std::optional<std::string_view> current, std::string_view key);

/// The variables that kova.toml in `folder` fills, by pairs: the shared cache's address and token, the sheet engine's
/// address and token. A pair is given whole or not at all. A file that is missing, unreadable or not UTF-8 counts as
/// none, which leaves what `environment` holds.
[[nodiscard]] std::map<std::string, std::string, std::less<>> load_settings_file(const std::filesystem::path& folder,
                                                                                 const Settings& environment);

}  // namespace kova::shell
