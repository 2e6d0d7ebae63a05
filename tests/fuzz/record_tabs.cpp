// The tabs of a student's own record on the portal, as the profile reads them.
#include "core/profile/record_tabs.hpp"

#include <cstdint>
#include <tuple>

#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kova;
    const std::string_view page = fuzz::as_text(data, size);
    auto profile = profile::new_profile("2025-01-13T08:00:00Z");
    const auto parcours = profile::parse_parcours(page, "13/01/2025");
    profile::offer_parcours(profile, parcours, "2025-01-13T08:00:00Z");
    profile::offer_dossier_fields(profile, profile::parse_dossier_fields(page), "2025-01-13T08:00:00Z");
    std::ignore = profile::parse_slash_date(page);
    return 0;
}
