#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/url.hpp"

/// Where the windows may go. The main window stays on the program's own server; other web addresses, and plain e-mail
/// addresses, leave for the user's own programs, and the server's documents open in file windows that share the main
/// window's cookies.
namespace kova::shell {

/// An http address of 127.0.0.1 that names `port`, the server's: not https, not "localhost", not another port.
[[nodiscard]] bool is_local_url(const Url& url, std::uint16_t port);

enum class Navigation : std::uint8_t { stay, open_outside, refuse };

/// For an address that the main window is about to load.
[[nodiscard]] Navigation navigation_decision(std::string_view address, std::uint16_t port);

enum class NewWindow : std::uint8_t { file_window, load_in_main, open_outside, refuse };

/// For an address that a page of the main window asks to open in a new window.
[[nodiscard]] NewWindow new_window_decision(std::string_view address, std::uint16_t port);

/// "file-0", then "file-1" and so on, for as long as the process lives. A number is never given twice. Any thread may
/// call.
[[nodiscard]] std::string next_file_window_label();

/// "mailto:" and one address, with no header fields ("?subject=..."), no fragment and no list of recipients: the only
/// e-mail address that is handed to the user's mail program.
[[nodiscard]] bool is_plain_mail_address(const Url& url);

/// Whether something is at a path, or why that could not be told.
using PathProbe = std::function<std::expected<bool, std::error_code>(const std::filesystem::path&)>;

/// The longest file name, in bytes, of the usual Linux file systems.
constexpr std::size_t usual_longest_file_name = 255;

/// Where a download named `suggested` goes in `folder`: under the last part of that name, cut to `longest_name` bytes,
/// and numbered as "name (2).ext" and so on while `exists` finds the name taken. The first error of `exists` is the
/// answer: a folder that cannot be looked into takes no download.
[[nodiscard]] std::expected<std::filesystem::path, std::error_code> download_destination(
    const std::filesystem::path& folder, std::string_view suggested, std::size_t longest_name, const PathProbe& exists);

}  // namespace kova::shell
