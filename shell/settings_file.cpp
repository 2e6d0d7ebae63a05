/*
 * Collects service addresses and tokens from a folder's settings file and the environment. Loading
 * reads the file once, then looks up each address and its token by one rule: the environment's
 * value first, otherwise a scan of the file's lines. The result is keyed by variable name, not by
 * the key used in the file.
 */
#include "settings_file.hpp"

#include <array>
#include <utility>

#include "platform/files.hpp"
#include "platform/text.hpp"

namespace kova::shell {
namespace {

struct SettingsPair {
    std::string_view url_key;
    std::string_view token_key;
    std::string_view url_variable;
    std::string_view token_variable;
};

constexpr std::array pairs{
    SettingsPair{"cache_api_url", "cache_token", "KOVA_CACHE_API_URL", "KOVA_CACHE_TOKEN"},
    SettingsPair{"sheet_engine_url", "sheet_engine_token", "SHEET_ENGINE_URL", "SHEET_ENGINE_TOKEN"},
};

/// The quoted value of one line, when the line gives one to `key`. There are no escapes: a value ends at its second
/// quote.
std::optional<std::string_view> line_value(std::string_view line, std::string_view key) {
    const auto halves = text::split_once(line, "=");
    // The whole left side must equal the key, so `# cache_token = "x"` gives nothing: its left
    // side is `# cache_token`.
    if (!halves || text::trim(halves->before) != key) return std::nullopt;
    const auto quoted = text::strip_prefix(text::trim(halves->after), "\"");
    if (!quoted) return std::nullopt;
    const auto closed = text::split_once(*quoted, "\"");
    if (!closed || text::is_blank(closed->before)) return std::nullopt;
    return text::trim(closed->before);
}

}  // namespace

std::optional<std::string> settings_value(std::optional<std::string_view> file, std::optional<std::string_view> current,
                                          std::string_view key) {
    if (current && !text::is_blank(*current)) return std::string(text::trim(*current));
    if (!file) return std::nullopt;
    for (auto line : text::split(*file, "\n")) {
        if (line.ends_with('\r')) line.remove_suffix(1);
        // A line whose value is blank or unquoted does not end the search; a later line may still
        // give the key.
        if (const auto value = line_value(line, key)) return std::string(*value);
    }
    return std::nullopt;
}

std::map<std::string, std::string, std::less<>> load_settings_file(const std::filesystem::path& folder,
                                                                   const Settings& environment) {
    // A failed read becomes empty text, which the next line turns into no file at all, so the
    // lookups below still consult the environment.
    std::optional<std::string> file = files::read(folder / settings_file_name).value_or(std::string());
    if (file->empty() || !text::is_valid_utf8(*file)) file.reset();

    std::map<std::string, std::string, std::less<>> found;
    for (const auto& pair : pairs) {
        auto url = settings_value(file, environment(pair.url_variable), pair.url_key);
        if (!url) continue;
        auto token = settings_value(file, environment(pair.token_variable), pair.token_key);
        // The two halves may come from different places: an address from the environment and a
        // token from the file make a whole pair.
        if (!token) continue;
        found.emplace(pair.url_variable, std::move(*url));
        found.emplace(pair.token_variable, std::move(*token));
    }
    return found;
}

}  // namespace kova::shell
