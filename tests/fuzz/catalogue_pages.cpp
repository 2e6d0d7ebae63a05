// The portal's catalogue pages and course-unit sheets, and the codes worked out from the texts they give.
#include <cstdint>
#include <tuple>

#include "core/catalogue/course_sheet.hpp"
#include "core/catalogue/pages.hpp"
#include "core/catalogue/unit_codes.hpp"
#include "core/profile/object_id.hpp"
#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kova;
    const std::string_view page = fuzz::as_text(data, size);
    std::ignore = catalogue::parse_domain_links(page, 3);
    const catalogue::Catalogue units = catalogue::normalise_catalogue(catalogue::parse_domain_page(page));
    std::ignore = catalogue::find_known_ue_code(page, catalogue::known_ue_codes(units));
    std::ignore = catalogue::is_valid_ue_code(page);
    std::ignore = catalogue::parse_course_sheet(page);
    std::ignore = profile::hub_object_id(page, "12");
    return 0;
}
