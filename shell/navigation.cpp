#include "navigation.hpp"

#include <algorithm>
#include <atomic>

#include <fmt/format.h>

#include "platform/percent_encoding.hpp"
#include "platform/text.hpp"

namespace kova::shell {
namespace {

constexpr std::string_view loopback_host = "127.0.0.1";
constexpr std::string_view unnamed_download = "document";
constexpr std::string_view mail_scheme = "mailto";
/// What a list of recipients, a display name, a quoted part or a route needs, and one address does not; and the marks
/// of header fields and of escapes, which a mail program that decodes the address first could still act on.
constexpr std::string_view outside_a_plain_address = ",;:<>\"()[]\\?%";

bool is_web(const Url& url) {
    return url.scheme() == "http" || url.scheme() == "https";
}

bool opens_outside(const Url& url) {
    return is_web(url) || is_plain_mail_address(url);
}

bool fits_in_a_plain_address(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte > ' ' && byte != 0x7f && !outside_a_plain_address.contains(c);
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

/// `stem`, cut on a character boundary so that the whole name fits in `longest_name` bytes, then `number` and
/// `extension`. An extension that leaves no room is kept as part of the stem.
std::string numbered_name(std::string stem, std::string extension, int number, std::size_t longest_name) {
    const std::string mark = number > 1 ? fmt::format(" ({})", number) : std::string();
    if (mark.size() + extension.size() >= longest_name) {
        stem += extension;
        extension.clear();
    }
    const auto taken = mark.size() + extension.size();
    const auto room = longest_name > taken ? longest_name - taken : 0;
    stem.resize(text::floor_boundary(stem, room));
    return stem + mark + extension;
}

}  // namespace

bool is_local_url(const Url& url, std::uint16_t port) {
    return url.scheme() == "http" && url.host() == loopback_host && url.port() == port;
}

Navigation navigation_decision(std::string_view address, std::uint16_t port) {
    const auto url = Url::parse(address);
    if (!url) return Navigation::refuse;
    if (is_local_url(*url, port)) return Navigation::stay;
    return opens_outside(*url) ? Navigation::open_outside : Navigation::refuse;
}

NewWindow new_window_decision(std::string_view address, std::uint16_t port) {
    const auto url = Url::parse(address);
    if (!url) return NewWindow::refuse;
    if (is_local_url(*url, port)) return names_a_file(*url) ? NewWindow::file_window : NewWindow::load_in_main;
    return opens_outside(*url) ? NewWindow::open_outside : NewWindow::refuse;
}

bool is_plain_mail_address(const Url& url) {
    if (url.scheme() != mail_scheme) return false;
    const auto written = std::string_view(url.text()).substr(mail_scheme.size() + 1);
    if (written.find_first_of("?#") != std::string_view::npos) return false;
    const std::string address = percent_decode(written);
    const auto at = address.find('@');
    if (at == 0 || at == std::string::npos || at + 1 == address.size()) return false;
    return address.find('@', at + 1) == std::string::npos && text::is_valid_utf8(address) &&
           std::ranges::all_of(address, fits_in_a_plain_address);
}

std::string next_file_window_label() {
    static std::atomic<std::size_t> next{0};
    return fmt::format("file-{}", next.fetch_add(1));
}

std::expected<std::filesystem::path, std::error_code> download_destination(const std::filesystem::path& folder,
                                                                           std::string_view suggested,
                                                                           std::size_t longest_name,
                                                                           const PathProbe& exists) {
    const std::filesystem::path name = file_name_part(suggested);
    const auto stem = name.stem().string();
    const auto extension = name.extension().string();
    for (int number = 1;; ++number) {
        auto candidate = folder / numbered_name(stem, extension, number, longest_name);
        const auto taken = exists(candidate);
        if (!taken) return std::unexpected(taken.error());
        if (!*taken) return candidate;
    }
}

}  // namespace kova::shell
