#include "modules/emargement/letterhead.hpp"

#include <algorithm>
#include <variant>
#include <vector>

#include <fmt/core.h>

#include "assets/embedded.hpp"
#include "platform/log.hpp"
#include "platform/pdf_pages.hpp"

namespace kova::emargement {
namespace {

constexpr log::Target logger{"kova::modules::emargement::letterhead"};

constexpr pdf::PageSize a4{595.28, 841.89};
constexpr double top_band = 52;
constexpr double bottom_band = 48;
constexpr double left_edge = 17;
constexpr double header_drop = 46;
constexpr double footer_lift = 8;

struct Picture {
    std::string_view name;
    std::string_view file;
    unsigned width;
    unsigned height;
    double height_pt;
};

constexpr Picture header{"KovaHead", "header.rgb.zz", 150, 99, 40.0};
constexpr Picture footer{"KovaFoot", "footer.rgb.zz", 563, 120, 32.0};

std::string_view asset(std::string_view name) {
    const auto found = std::ranges::find(embedded_assets(), name, &EmbeddedFile::name);
    return found == embedded_assets().end() ? std::string_view() : found->bytes;
}

std::string image_placement_ops(const Picture& picture, double y) {
    const double width = picture.width * picture.height_pt / picture.height;
    return fmt::format("q\n{} 0 0 {} {} {} cm\n/{} Do\nQ", width, picture.height_pt, left_edge, y, picture.name);
}

std::optional<pdf::Wrapping> letterhead_for(pdf::PageSize page) {
    const double available = page.height - top_band - bottom_band;
    if (available <= 0) return std::nullopt;
    const double scale = available / page.height;
    return pdf::Wrapping{
        .before = fmt::format("q\n{} 0 0 {} {} {} cm", scale, scale, page.width * (1 - scale) * 0.5, bottom_band),
        .after = "Q\n" + image_placement_ops(header, page.height - header_drop) + "\n" +
                 image_placement_ops(footer, footer_lift)};
}

}  // namespace

std::optional<std::string> stamp_letterhead(std::string pdf) {
    const std::vector<pdf::Image> images{{header.name, asset(header.file), header.width, header.height},
                                         {footer.name, asset(footer.file), footer.width, footer.height}};
    auto stamped = pdf::wrap_pages(pdf, images, a4, letterhead_for, max_letterhead_content_bytes);
    if (auto* document = std::get_if<std::string>(&stamped)) return std::move(*document);
    if (std::get<pdf::WrapFailure>(stamped) == pdf::WrapFailure::too_large) return std::nullopt;
    logger.warn("emargement: en-tête et pied non apposés, feuille rendue telle quelle");
    return pdf;
}

}  // namespace kova::emargement
