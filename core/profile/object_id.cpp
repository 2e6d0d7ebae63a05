#include "core/profile/object_id.hpp"

#include <fmt/core.h>

#include "platform/regex.hpp"
#include "platform/text.hpp"

namespace kova::profile {

std::optional<std::string> hub_object_id(std::string_view page, std::string_view object_id) {
    static const Regex guid("(?i)GObjet=([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})");
    // Without the ampersand, object 1 would answer to object 12's call.
    const std::string parameter = fmt::format("IdObjet={}&", object_id);
    for (const std::string_view call : text::split(page, "addFrame(")) {
        if (!call.contains(parameter)) continue;
        if (const auto match = guid.find(call)) return std::string((*match)[1]);
    }
    return std::nullopt;
}

}  // namespace kova::profile
