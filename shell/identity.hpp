#pragma once

#include <string_view>

/// Who the program is to the desktop.
namespace kova::shell {

constexpr std::string_view product_name = "KOVA";
constexpr std::string_view version = "0.1.0";
/// Names the program's folders, its credential-store entries and its notifications.
constexpr std::string_view application_id = "example.norvane.kova";
/// The folder that an installation puts the program's files in, under lib/.
constexpr std::string_view package_name = "kova";

}  // namespace kova::shell
