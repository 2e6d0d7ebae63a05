#include "modules/emargement/letterhead.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <new>
#include <variant>
#include <vector>

#include <fmt/core.h>

#include "assets/embedded.hpp"
#include "platform/log.hpp"
#include "platform/pdf_pages.hpp"
#include "platform/process.hpp"

namespace kova::emargement {
namespace {

using namespace std::chrono_literals;

constexpr log::Target logger{"kova::modules::emargement::letterhead"};

// Stamping a real sheet takes some tens of megabytes and milliseconds; a few kilobytes of a hostile one can ask the
// reader for gigabytes, as it opens the document.
constexpr std::size_t child_memory_growth = std::size_t{512} << 20;
constexpr auto child_time_limit = 10s;
// The document as it came, the two pictures and the pages' new drawing, which is at most the limit above.
constexpr std::size_t max_stamped_bytes = std::size_t{64} << 20;

// How the child ends. Any other end (a signal, the report of a sanitizer that ran out of memory) is a document that
// took the child past its limits too.
constexpr int stamped_exit = EXIT_SUCCESS;
constexpr int unstampable_exit = 3;
constexpr int too_heavy_exit = 4;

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

std::optional<std::string> unstamped(std::string pdf) {
    logger.warn("emargement: en-tête et pied non apposés, feuille rendue telle quelle");
    return pdf;
}

}  // namespace

std::optional<std::string> stamp_letterhead(std::string pdf) {
    const auto program = process::own_executable();
    if (!program) return unstamped(std::move(pdf));
    auto finished =
        process::run(*program, {std::string(stamp_letterhead_argument)}, pdf, child_time_limit, max_stamped_bytes);
    if (!finished) {
        // Nothing has read the document then.
        if (finished.error() == process::ChildFailure::not_started) return unstamped(std::move(pdf));
        logger.info("emargement: tamponnage arrêté", {{"reason", process::name_of(finished.error())}});
        return std::nullopt;
    }
    switch (finished->exit_code) {
        case stamped_exit: return std::move(finished->output);
        case unstampable_exit: return unstamped(std::move(pdf));
        case too_heavy_exit: return std::nullopt;
        default:
            logger.info("emargement: tamponnage arrêté", {{"exit_code", finished->exit_code}});
            return std::nullopt;
    }
}

int run_stamp_letterhead() {
    // Memory that the child may not have is the document's weight, not a fault of the child.
    std::set_new_handler([] { std::_Exit(too_heavy_exit); });
    if (!process::limit_memory_growth(child_memory_growth)) return EXIT_FAILURE;
    const auto pdf = process::read_standard_input(max_engine_pdf_bytes);
    if (!pdf) return EXIT_FAILURE;
    const std::vector<pdf::Image> images{{header.name, asset(header.file), header.width, header.height},
                                         {footer.name, asset(footer.file), footer.width, footer.height}};
    const auto stamped = pdf::wrap_pages(*pdf, images, a4, letterhead_for, max_letterhead_content_bytes);
    if (const auto* document = std::get_if<std::string>(&stamped))
        return process::write_standard_output(*document) ? stamped_exit : EXIT_FAILURE;
    return std::get<pdf::WrapFailure>(stamped) == pdf::WrapFailure::too_large ? too_heavy_exit : unstampable_exit;
}

}  // namespace kova::emargement
