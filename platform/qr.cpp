/*
 * Draws text as a QR code in a square SVG, black on white. The symbol is laid out in module units,
 * and only the outer width and height are in pixels, so the path does not depend on the requested
 * size.
 */
#include "platform/qr.hpp"

#include <algorithm>
#include <string>

#include <fmt/core.h>
#include <qrcodegen/qrcodegen.hpp>

namespace kova::qr {
namespace {

constexpr int quiet_modules = 4;

}  // namespace

std::optional<std::string> svg_of(std::string_view text, int min_pixels) {
    std::optional<qrcodegen::QrCode> code;
    try {
        // Medium correction as asked, even where the symbol would have room for more.
        code = qrcodegen::QrCode::encodeSegments(qrcodegen::QrSegment::makeSegments(std::string(text).c_str()),
                                                 qrcodegen::QrCode::Ecc::MEDIUM, qrcodegen::QrCode::MIN_VERSION,
                                                 qrcodegen::QrCode::MAX_VERSION, -1, false);
    } catch (const qrcodegen::data_too_long&) {
        return std::nullopt;
    }
    // The quiet margin counts on both sides: 21 modules become 29.
    const int modules = code->getSize() + 2 * quiet_modules;
    // Rounds up to whole pixels a module: 29 modules and a minimum of 200 give 7, so 203 pixels. A
    // minimum of zero still gives 1.
    const int module_pixels = std::max(1, (min_pixels + modules - 1) / modules);
    const int pixels = modules * module_pixels;

    // One path of unit squares, scaled by the view box.
    std::string path;
    for (int y = 0; y < code->getSize(); ++y) {
        for (int x = 0; x < code->getSize(); ++x) {
            if (code->getModule(x, y)) path += fmt::format("M{},{}h1v1h-1z", x + quiet_modules, y + quiet_modules);
        }
    }
    return fmt::format(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 {0} {0}" width="{1}" height="{1}" )"
                       R"(shape-rendering="crispEdges"><rect width="100%" height="100%" fill="#fff"/>)"
                       R"(<path d="{2}" fill="#000"/></svg>)",
                       modules, pixels, path);
}

}  // namespace kova::qr
