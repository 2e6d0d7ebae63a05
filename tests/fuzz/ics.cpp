// Calendars that the school and the associations publish.
#include <cstdint>
#include <tuple>

#include "core/ical/reader.hpp"
#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kova;
    const std::string_view calendar = fuzz::as_text(data, size);
    // The answer does not decide what follows, so the parsers also get text that does not look
    // like a calendar.
    std::ignore = ical::looks_like_ics(calendar);
    std::ignore = ical::count_ics_events(calendar);
    std::ignore = ical::parse_feed_events(calendar);
    const Asso asso{.slug = "bde", .name = "BDE", .color = "#123456"};
    // Each event is moved into the conversion, hence the loop by non-const reference over a list
    // that nothing uses afterwards.
    for (auto& event : ical::parse_ics_events(calendar))
        std::ignore = ical::asso_event_from_ics(asso, std::move(event));
    return 0;
}
