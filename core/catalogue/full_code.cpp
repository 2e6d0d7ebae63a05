/*
 * Finds the course-unit code by cutting the full code at its hyphens, dropping a closing year and
 * searching the rest from the right, with the first part left out while another remains.
 */
#include "core/catalogue/full_code.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/text.hpp"

namespace kova::catalogue {
namespace {

std::vector<std::string_view> parts_without_year(std::string_view full_code) {
    std::vector<std::string_view> parts;
    for (const std::string_view part : text::split(full_code, "-")) {
        if (!text::is_blank(part)) parts.push_back(text::trim(part));
    }
    // A year standing alone is kept, since the cut needs at least two parts.
    if (parts.size() >= 2 && parts.back().size() == 4 && text::is_digits(parts.back())) parts.pop_back();
    return parts;
}

// The other parts are initials: of a programme, a campus or a group.
bool looks_like_code(std::string_view part) {
    return part.size() > 3 || std::ranges::any_of(part, text::is_ascii_digit);
}

}  // namespace

std::string_view code_from_full_code(std::string_view full_code) {
    const auto parts = parts_without_year(full_code);
    if (parts.size() < 2) return parts.empty() ? std::string_view() : parts.front();

    for (std::size_t index = parts.size() - 1; index > 0; --index) {
        if (looks_like_code(parts[index])) return parts[index];
    }
    // No part after the first looked like a code, so position decides: "AB-CD-EF-G" gives "EF",
    // while "AB-CD-E-F" gives "CD" because a single letter is passed over.
    if (parts.size() <= 3) return parts[1];
    const std::string_view before_last = parts[parts.size() - 2];
    return before_last.size() == 1 ? parts[parts.size() - 3] : before_last;
}

}  // namespace kova::catalogue
