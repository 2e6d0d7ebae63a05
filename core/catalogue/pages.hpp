#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "records/catalogue.hpp"

/// The portal's catalogue pages, read as plain text. A page of another shape gives fewer entries, or none.
namespace kova::catalogue {

using Catalogue = std::vector<UeListEntry>;

/// The domains of catalogue `number` that its page links to, in their order, each once.
[[nodiscard]] std::vector<std::uint32_t> parse_domain_links(std::string_view page, std::uint32_t number);

/// The course units that a domain's result page lists, in their order, repeats included.
[[nodiscard]] Catalogue parse_domain_page(std::string_view page);

/// Gives a list from elsewhere the codes that the pages would have given, and drops what is no course unit.
[[nodiscard]] Catalogue normalise_catalogue(Catalogue catalogue);

}  // namespace kova::catalogue
