/*
 * Reads one event's detail out of a page whose script hands an HTML fragment to its parent as a
 * quoted string. parse_event_detail cuts out and unescapes that string, parses it, then lets
 * read_room search the links and read_cells walk the table cells. Both write into the same
 * EventDetail, where whatever finds no match stays empty.
 */
#include "core/agenda/detail_page.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/agenda/markup_limits.hpp"
#include "platform/html.hpp"
#include "platform/text.hpp"

namespace kova::agenda {
namespace {

using html::Element;

std::optional<std::string> payload_of(std::string_view page) {
    const auto opened = text::split_once(page, "parent.MajDet('");
    // The fragment's own handlers end in the same three characters.
    const auto closed = opened ? text::rsplit_once(opened->after, "');") : std::nullopt;
    if (!closed) return std::nullopt;

    constexpr std::pair<std::string_view, std::string_view> escapes[] = {
        {"\\/", "/"}, {"\\'", "'"}, {"\\n", "\n"}, {"\\\"", "\""}};
    std::string payload(closed->before);
    // The fragment is a script string literal, so its escapes must go before it is parsed:
    // "<\/td>" becomes "</td>".
    for (const auto& [escaped, plain] : escapes) payload = text::replace_all(payload, escaped, plain);
    return payload;
}

// `onclick` is only a view, so a link must not outlive the fragment it was read from. The label is
// owned and can be moved out.
struct Link {
    std::string label;
    std::string_view onclick;
};

/// The links below `element` that have a text.
std::vector<Link> links_in(Element element) {
    static const html::Selector anchors("a");
    std::vector<Link> links;
    for (const auto anchor : element.select(anchors)) {
        std::string label(text::trim(anchor.text()));
        if (!label.empty()) links.push_back({std::move(label), anchor.attribute("onclick").value_or("")});
    }
    return links;
}

// The first link that calls VisRes names the room, and the rest are ignored. "VisRes('412')" gives
// the id "412", once the quote before the digits is trimmed.
void read_room(Element fragment, EventDetail& detail) {
    for (auto& [label, onclick] : links_in(fragment)) {
        const auto call = text::split_once(onclick, "VisRes(");
        if (!call) continue;
        detail.location = std::move(label);
        detail.room_id = text::leading_digits(text::trim_start(call->after, "'\""));
        return;
    }
}

void read_teachers(Element cell, EventDetail& detail) {
    std::unordered_set<std::string> met;
    for (auto& [name, onclick] : links_in(cell)) {
        // A name linked twice counts once. The test comes before the name is moved away below.
        if (!met.insert(name).second) continue;
        const auto call = text::split_once(onclick, "VisUser(");
        detail.teachers.push_back(std::move(name));
        // An id is added for every teacher, empty if the link has no VisUser call, so that both
        // lists keep the same length and order.
        detail.teacher_ids.emplace_back(call ? text::leading_digits(call->after) : "");
    }
}

std::vector<std::string> learners_in(Element cell) {
    std::vector<std::string> names;
    for (auto& link : links_in(cell)) names.push_back(std::move(link.label));
    // Names that are links win. Only a cell without any is read as plain text, one name a line.
    if (!names.empty()) return names;

    const auto content = cell.text();
    for (const auto line : text::lines(content)) {
        if (!text::is_blank(line)) names.emplace_back(text::trim(line));
    }
    return names;
}

/// The "08:30" that `label` ends in.
std::optional<std::string_view> closing_time(std::string_view label) {
    // Trimming digits and colons off the end tells where the time begins: "Fin : 10:15" leaves six
    // characters, and the rest is "10:15". "Fin:10:15" is refused, since its tail ":10:15" has six
    // characters instead of five.
    const auto time = label.substr(text::trim_end(label, "0123456789:").size());
    if (time.size() != 5 || !time.contains(':') || std::ranges::none_of(time, text::is_ascii_digit))
        return std::nullopt;
    return time;
}

// An end is kept even without a start, but the description needs a start: "08:30 - 10:15" with
// both times, "Debut: 08:30" with the start alone.
void set_times(EventDetail& detail, const std::string& start, const std::string& end) {
    if (!end.empty()) detail.end = end + ":00";
    if (start.empty()) return;
    detail.start = start + ":00";
    detail.description = end.empty() ? "Debut: " + start : start + " - " + end;
}

/// People are listed in the cell after their label, whereas a time ends the cell of its label.
void read_cells(const std::vector<Element>& cells, EventDetail& detail) {
    std::string start;
    std::string end;
    for (std::size_t index = 0; index < cells.size(); ++index) {
        const std::string label(text::trim(cells[index].text()));
        if (index + 1 < cells.size()) {
            // Only a list that is still empty is filled, so the first labelled cell that yields
            // names wins. The last cell has no neighbour to read.
            if (detail.teachers.empty() && label.contains("Formateur")) read_teachers(cells[index + 1], detail);
            if (detail.learners.empty() && label.contains("Apprenant")) detail.learners = learners_in(cells[index + 1]);
        }
        const auto time = closing_time(label);
        // The portal writes both "Début" and "Debut".
        if (time && label.contains("but")) start = *time;
        // Unlike the names, a later match replaces an earlier one, for the start as for the end.
        if (time && label.contains("Fin") && !label.contains("Formateur")) end = *time;
    }
    set_times(detail, start, end);
}

}  // namespace

DetailPage parse_event_detail(std::string_view page) {
    static const html::Selector cells("td");
    const auto payload = payload_of(page);
    const auto fragment = payload ? html::Document::parse_fragment(*payload) : std::nullopt;
    // The depth is checked before anything is selected, as the readers take the text below each
    // cell and nested cells repeat that work.
    if (!fragment || fragment->depth() > max_markup_depth) return {};

    // `found` tells that a fragment was read, not that any field was filled.
    DetailPage read{.found = true};
    read_room(fragment->root(), read.detail);
    read_cells(fragment->select(cells), read.detail);
    return read;
}

}  // namespace kova::agenda
