/*
 * Supplies settings from the process environment or from a map in memory that can be chained in
 * front of another source.
 */
#include "state/settings.hpp"

#include <cstdlib>
#include <utility>

#include "platform/text.hpp"

namespace kova {

std::optional<std::string> environment_variable(std::string_view name) {
    // `getenv` needs a terminated string, which a string view does not promise, hence the copy.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr || !text::is_valid_utf8(value)) return std::nullopt;
    return value;
}

Settings settings_from(std::map<std::string, std::string, std::less<>> values, Settings fallback) {
    return [values = std::move(values),
            fallback = std::move(fallback)](std::string_view name) -> std::optional<std::string> {
        // A name that is present with an empty value is answered here and does not reach the
        // fallback.
        if (const auto found = values.find(name); found != values.end()) return found->second;
        // Calling an empty `std::function` would throw, so the fallback is tested first.
        return fallback ? fallback(name) : std::nullopt;
    };
}

}  // namespace kova
