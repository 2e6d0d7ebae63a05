#include "navigation.hpp"

#include <atomic>

#include <fmt/format.h>

#include "platform/text.hpp"

namespace kova::shell {
namespace {

constexpr std::string_view loopback_host = "127.0.0.1";
constexpr std::string_view unnamed_download = "document";

bool is_web(const Url& url) {
    return url.scheme() == "http" || url.scheme() == "https";
}

bool names_a_file(const Url& url) {
    const auto path = text::ascii_lower(url.path());
    return path.ends_with(".pdf") || path.ends_with(".xlsx");
}

/// The name without any folder in front of it, so that no download lands outside the folder.
std::string file_name_part(std::string_view suggested) {
    const auto slash = suggested.find_last_of("/\\");
    const auto name = text::trim(slash == std::string_view::npos ? suggested : suggested.substr(slash + 1));
    if (name.empty() || name == "." || name == "..") return std::string(unnamed_download);
    return std::string(name);
}

}  // namespace

bool is_local_url(const Url& url, std::uint16_t port) {
    return url.scheme() == "http" && url.host() == loopback_host && url.port() == port;
}

Navigation navigation_decision(std::string_view address, std::uint16_t port) {
    const auto url = Url::parse(address);
    if (!url) return Navigation::refuse;
    if (is_local_url(*url, port)) return Navigation::stay;
    return is_web(*url) ? Navigation::open_outside : Navigation::refuse;
}

NewWindow new_window_decision(std::string_view address, std::uint16_t port) {
    const auto url = Url::parse(address);
    if (!url) return NewWindow::refuse;
    if (is_local_url(*url, port)) return names_a_file(*url) ? NewWindow::file_window : NewWindow::load_in_main;
    return is_web(*url) ? NewWindow::open_outside : NewWindow::refuse;
}

std::string next_file_window_label() {
    static std::atomic<std::size_t> next{0};
    return fmt::format("file-{}", next.fetch_add(1));
}

std::filesystem::path download_destination(const std::filesystem::path& folder, std::string_view suggested,
                                           const std::function<bool(const std::filesystem::path&)>& exists) {
    const std::filesystem::path name = file_name_part(suggested);
    auto candidate = folder / name;
    for (int number = 2; exists(candidate); ++number) {
        candidate = folder / fmt::format("{} ({}){}", name.stem().string(), number, name.extension().string());
    }
    return candidate;
}

}  // namespace kova::shell
