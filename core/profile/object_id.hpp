#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kova::profile {

/// The GUID of the object numbered `object_id` on a portal page that lists its objects in "addFrame(" calls.
[[nodiscard]] std::optional<std::string> hub_object_id(std::string_view page, std::string_view object_id);

}  // namespace kova::profile
