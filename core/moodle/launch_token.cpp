#include "core/moodle/launch_token.hpp"

#include "platform/crypto.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"
#include "platform/url.hpp"

namespace kova::moodle {
namespace {

constexpr log::Target logger{"kova::modules::moodle"};

constexpr std::size_t min_launch_token_bytes = 21;
constexpr std::size_t logged_address_characters = 100;

std::string_view up_to_any(std::string_view text, std::string_view terminators) {
    return text.substr(0, text.find_first_of(terminators));
}

/// What follows the first `marker`, if it is long enough to be a launch token.
std::optional<std::string_view> candidate_after(std::string_view text, std::string_view marker,
                                                std::string_view terminators) {
    const auto halves = text::split_once(text, marker);
    const std::string_view candidate = halves ? up_to_any(halves->after, terminators) : "";
    if (candidate.size() < min_launch_token_bytes) return std::nullopt;
    return candidate;
}

std::optional<std::string> from_any_base64(std::string encoded) {
    if (auto bytes = crypto::from_base64(encoded)) return bytes;
    if (auto bytes = crypto::from_base64(encoded, crypto::Base64::url_safe)) return bytes;
    encoded.append((4 - encoded.size() % 4) % 4, '=');
    return crypto::from_base64(encoded);
}

std::optional<std::string> token_from_launch_address(std::string_view page) {
    const std::size_t start = text::find_ignoring_ascii_case(page, "moodlemobile://");
    if (start == std::string_view::npos) return std::nullopt;

    const std::string_view address = up_to_any(page.substr(start), " \"\n'<");
    logger.info("Moodle SSO: found moodlemobile URL: " +
                std::string(text::first_characters(loggable_url(address), logged_address_characters)));
    const auto halves = text::split_once(address, "token=");
    return halves ? decode_launch_token(halves->after) : std::nullopt;
}

}  // namespace

std::optional<std::string> decode_launch_token(std::string_view raw) {
    std::string encoded(text::trim_end(raw, "/"));
    for (const auto& [escape, character] : {std::pair("%3D", "="), {"%2F", "/"}, {"%2B", "+"}}) {
        encoded = text::replace_all(encoded, escape, character);
    }
    const auto decoded = from_any_base64(std::move(encoded));
    if (!decoded || !text::is_valid_utf8(*decoded)) return std::nullopt;

    const auto parts = text::split(*decoded, ":::");
    if (parts.size() < 2 || parts[1].empty()) return std::nullopt;
    logger.info("Moodle SSO: decoded token successfully!");
    return std::string(parts[1]);
}

std::optional<std::string> token_from_text(std::string_view text) {
    for (const std::string_view marker : {"moodlemobile://token=", "token="}) {
        const auto candidate = candidate_after(text, marker, " \"&'<\\");
        if (auto token = candidate ? decode_launch_token(*candidate) : std::nullopt) return token;
    }
    return std::nullopt;
}

std::optional<std::string> token_from_page(std::string_view page) {
    if (auto token = token_from_launch_address(page)) return token;

    const auto candidate = candidate_after(page, "://token=", " \"'<\\\n");
    if (!candidate) return std::nullopt;
    logger.info("Moodle SSO: found token string");
    return decode_launch_token(*candidate);
}

}  // namespace kova::moodle
