#include "core/signature/signing.hpp"

#include "core/signature/raster.hpp"
#include "core/signature/variation.hpp"
#include "platform/png.hpp"

namespace kova::signature {

std::expected<emargement::SignatureImage, GestureError> render_variant(const GestureModel& model, std::uint64_t seed) {
    const auto variant = vary_gesture_default(model, seed);
    if (!variant) return std::unexpected(variant.error());
    const auto image = rasterize_gesture(decimate_gesture(*variant), {.seed = seed});
    if (!image || is_all_zero(*image)) return std::unexpected(EmptyVariantError{});
    auto png = encode_png(*image);
    if (!png) return std::unexpected(EmptyVariantError{});
    return emargement::SignatureImage{.png = std::move(*png), .width = image->width, .height = image->height};
}

std::expected<void, GestureError> check_signable(const SignatureCapture& capture) {
    const auto model = model_gesture(capture);
    if (!model) return std::unexpected(model.error());
    for (const auto seed : probe_seeds) {
        if (auto image = render_variant(*model, seed); !image) return std::unexpected(image.error());
    }
    return {};
}

}  // namespace kova::signature
