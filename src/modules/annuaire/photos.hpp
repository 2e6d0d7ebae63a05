#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "state/app_state.hpp"

/// The portraits of the directory. Their addresses come from each person's page on the portal and are kept for every
/// user; the images are not kept.
namespace kova::annuaire {

struct Photo {
    /// A raster image type, since the image is served from our own origin.
    std::string content_type;
    std::string bytes;
};

enum class NoPhoto : std::uint8_t {
    /// There is none, or it cannot be had: 404.
    missing,
    /// It could not be read whole: 502.
    unreadable,
    /// The portal session is gone.
    session_lost,
};

/// The photo of person `id_objet`, all ASCII digits, looked up with the portal cookies of `cookie_header`.
[[nodiscard]] std::expected<Photo, NoPhoto> load_photo(const AppState& app, std::string_view cookie_header,
                                                       std::string_view id_objet);

}  // namespace kova::annuaire
