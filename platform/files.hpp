#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

/// Whole files, in and out. Any thread may call.
namespace kova::files {

constexpr auto owner_only = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
constexpr auto world_readable = owner_only | std::filesystem::perms::group_read | std::filesystem::perms::others_read;

[[nodiscard]] std::expected<std::string, std::error_code> read(const std::filesystem::path& path);

/// Writes beside `path`, syncs and renames, making missing folders on the way. Readers see the old content or the new,
/// whatever other writers or a power cut do, and a failure leaves nothing behind.
[[nodiscard]] std::expected<void, std::error_code> replace(const std::filesystem::path& path, std::string_view content,
                                                           std::filesystem::perms mode);

/// Whether `name` is that of the file that `replace` writes before renaming it, which a crash leaves behind.
[[nodiscard]] bool is_unfinished_replacement(std::string_view name);

}  // namespace kova::files
