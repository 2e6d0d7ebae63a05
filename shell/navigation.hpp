#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/url.hpp"

/// Where the windows may go. The main window stays on the program's own server; other web addresses leave for the
/// user's browser, and the server's documents open in file windows that share the main window's cookies.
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

/// Where a download named `suggested` goes in `folder`: under the last part of that name, numbered as "name (2).ext"
/// and so on when `exists` says that the name is taken.
[[nodiscard]] std::filesystem::path download_destination(
    const std::filesystem::path& folder, std::string_view suggested,
    const std::function<bool(const std::filesystem::path&)>& exists);

}  // namespace kova::shell
