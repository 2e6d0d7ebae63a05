#include "server/children.hpp"

#include <string_view>

#include "modules/emargement/extraction.hpp"
#include "modules/emargement/letterhead.hpp"
#include "modules/grades/posted_report.hpp"
#include "platform/html/readers.hpp"

namespace kova::server {

std::optional<int> run_as_child(std::span<const char* const> arguments) {
    if (arguments.size() < 2) return std::nullopt;
    const std::string_view mode = arguments[1];
    const auto rest = arguments.subspan(2);
    // These two take nothing from the arguments that follow.
    if (mode == emargement::extract_sheet_argument) return emargement::run_extract_sheet();
    if (mode == emargement::stamp_letterhead_argument) return emargement::run_stamp_letterhead();
    if (mode == grades::read_posted_report_argument) return grades::run_read_posted_report(rest);
    if (mode == html::page_reader_argument) return html::run_page_reader(rest);
    return std::nullopt;
}

}  // namespace kova::server
