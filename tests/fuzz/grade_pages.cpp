// The portal's grade report and the viewer that exports it, and the catalogue search and course sheet that give a
// unit's credits.
#include <cstdint>
#include <stdexcept>
#include <tuple>

#include "core/grades/name_key.hpp"
#include "core/grades/portal_pages.hpp"
#include "core/grades/report.hpp"
#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kova;
    const std::string_view page = fuzz::as_text(data, size);
    const auto codes = grades::report_ue_codes(page);
    // Two ways of asking about built-in credits must agree: a code that the list gives as lacking
    // them must not be found by `builtin_ects`.
    for (const std::string_view code : grades::codes_without_credits(codes, grades::builtin_ects_map())) {
        if (grades::builtin_ects(code)) throw std::logic_error("a known code is said to lack credits");
    }
    if (const auto report = grades::parse_grades_page(page, grades::builtin_ects_map())) {
        // The codes come from the report just read, so the search runs with codes that the input
        // itself chose. The fixed code further down runs it even when the page gives no report or
        // a report without units.
        for (const auto& unit : report->ues) std::ignore = grades::find_catalogue_element_id(page, unit.ue_code);
    }
    std::ignore = grades::parse_ue_header(page);
    std::ignore = grades::parse_grade_number(page);
    std::ignore = grades::normalise_cell_text(page);
    std::ignore = grades::export_url_base(page);
    std::ignore = grades::find_catalogue_element_id(page, "INF110");
    std::ignore = grades::sheet_credits(page);
    return 0;
}
