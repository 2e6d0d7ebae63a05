// The portal's week page and the detail page of one of its events.
#include <cstdint>
#include <tuple>

#include "core/agenda/detail_page.hpp"
#include "core/agenda/week_page.hpp"
#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kova;
    const std::string_view page = fuzz::as_text(data, size);
    std::ignore = agenda::parse_agenda_week(page);
    std::ignore = agenda::parse_event_detail(page);
    return 0;
}
