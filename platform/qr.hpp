#pragma once

#include <optional>
#include <string>
#include <string_view>

/// QR codes, drawn as SVG. Any thread may call.
namespace kova::qr {

/// `text` as a QR code of medium error correction and the smallest version that holds it, with a quiet zone of four
/// modules, in black on white and at least `min_pixels` wide. Empty when the text is too long for any version.
[[nodiscard]] std::optional<std::string> svg_of(std::string_view text, int min_pixels);

}  // namespace kova::qr
