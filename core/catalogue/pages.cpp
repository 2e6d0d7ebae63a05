/*
 * Pulls course units and domain numbers out of the portal's pages by searching for fixed markers,
 * without building a document tree. On a result page, an element marker leads to a label, the
 * label is cut into a full code and a title, and the code is derived from the full code. Whatever
 * does not fit is skipped rather than reported. Event entries are dropped both here and from lists
 * that come from elsewhere.
 */
#include "core/catalogue/pages.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

#include "core/catalogue/full_code.hpp"
#include "platform/html.hpp"
#include "platform/regex.hpp"
#include "platform/text.hpp"

namespace kova::catalogue {
namespace {

constexpr std::string_view element_marker = "AfficheElement('";

// Open days and other one-off events are listed among the course units.
bool is_event_code(std::string_view full_code) {
    return text::trim_start(full_code).starts_with("EVE-");
}

std::string_view first_bytes(std::string_view markup, std::size_t count) {
    return markup.substr(0, text::floor_boundary(markup, count));
}

/// The text of the link in whose opening tag `markup` starts.
std::string next_link_text(std::string_view markup) {
    constexpr std::size_t window_bytes = 600;
    constexpr int tags_tried = 4;
    std::string_view rest = first_bytes(markup, window_bytes);
    // The first ">" closes the tag that `markup` starts in. Further rounds step over nested tags,
    // so a link whose text sits inside a bold element is read in the second round.
    for (int tag = 0; tag < tags_tried; ++tag) {
        const auto halves = text::split_once(rest, ">");
        if (!halves) break;
        rest = text::trim_start(halves->after);
        const std::string_view content = text::trim_end(text::before(rest, "<"));
        if (!content.empty()) return html::decode_html_entities(content);
        if (rest.starts_with("</a")) break;
    }
    return {};
}

/// The text of the first link that opens after the start of `markup`, for pages that put the script on the row.
std::string inner_link_text(std::string_view markup) {
    constexpr std::size_t window_bytes = 500;
    constexpr int tags_tried = 2;
    std::string_view rest = first_bytes(markup, window_bytes);
    // The offset is capped at the length, because removing more than the whole view is undefined.
    // An empty `rest` then ends the loop in its first round.
    rest.remove_prefix(std::min(text::find_ignoring_ascii_case(rest, "<a "), rest.size()));
    for (int tag = 0; tag < tags_tried; ++tag) {
        const auto opened = text::split_once(rest, ">");
        const auto content = opened ? text::split_once(opened->after, "<") : std::nullopt;
        if (!content) break;
        if (!text::is_blank(content->before)) return html::decode_html_entities(text::trim(content->before));
        rest = content->after;
    }
    return {};
}

/// Reads "UE : ING-INF110-2025 - Algorithmique".
std::optional<UeListEntry> entry_from_label(std::string_view label) {
    const auto prefixed = text::split_once(text::trim(label), " : ");
    // The spaces around the hyphen matter: they keep the hyphens inside "ING-INF110-2025" from
    // ending the full code early.
    const auto halves = prefixed ? text::split_once(prefixed->after, " - ") : std::nullopt;
    if (!halves) return std::nullopt;
    const std::string_view full_code = text::trim(halves->before);
    const std::string_view title = text::trim(halves->after);
    if (full_code.empty() || title.empty() || full_code.contains(' ')) return std::nullopt;
    return UeListEntry{.code = std::string(code_from_full_code(full_code)),
                       .full_code = std::string(full_code),
                       .title = std::string(title)};
}

/// `markup` starts at an element marker.
std::optional<UeListEntry> read_element(std::string_view markup) {
    const std::string_view argument = markup.substr(element_marker.size());
    const auto quoted = text::split_once(argument, "'");
    if (!quoted) return std::nullopt;

    // The script may sit on the link itself or on the row around it, so the second reading is
    // tried when the first gives no usable label.
    auto entry = entry_from_label(next_link_text(argument));
    if (!entry) entry = entry_from_label(inner_link_text(markup));
    if (!entry || entry->code.empty() || is_event_code(entry->full_code)) return std::nullopt;
    entry->element_id = quoted->before;
    return entry;
}

}  // namespace

std::vector<std::uint32_t> parse_domain_links(std::string_view page, std::uint32_t number) {
    static const Regex link(R"(resultSearch\.aspx\?intIdCatalogue=(\d+)&(?:amp;)?intIdDomaine=(\d+))");
    std::vector<std::uint32_t> domains;
    std::unordered_set<std::uint32_t> seen;
    for (const Regex::Match& match : link.find_all(page)) {
        const auto domain = text::parse<std::uint32_t>(match[2]);
        // Links to another catalogue are skipped, and so are numbers that do not parse, since an
        // empty optional differs from `number`.
        if (!domain || text::parse<std::uint32_t>(match[1]) != number) continue;
        if (seen.insert(*domain).second) domains.push_back(*domain);
    }
    return domains;
}

Catalogue parse_domain_page(std::string_view page) {
    Catalogue entries;
    // The search resumes one byte after the marker, so an element that was refused does not hide
    // the next.
    for (std::size_t at = page.find(element_marker); at != std::string_view::npos;
         at = page.find(element_marker, at + 1)) {
        if (auto entry = read_element(page.substr(at))) entries.push_back(std::move(*entry));
    }
    return entries;
}

Catalogue normalise_catalogue(Catalogue catalogue) {
    std::erase_if(catalogue, [](const UeListEntry& entry) { return is_event_code(entry.full_code); });
    for (UeListEntry& entry : catalogue) {
        const std::string_view derived = code_from_full_code(entry.full_code);
        // Without a hyphen the derived code would be the full code itself, so the code that came
        // with the list is kept.
        if (entry.full_code.contains('-') && !derived.empty()) entry.code = derived;
    }
    return catalogue;
}

}  // namespace kova::catalogue
