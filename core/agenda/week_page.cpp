#include "core/agenda/week_page.hpp"

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/agenda/markup_limits.hpp"
#include "platform/html.hpp"
#include "platform/text.hpp"

namespace kova::agenda {
namespace {

using html::Element;

constexpr std::string_view hour_color = "#DDDDDD";
constexpr std::string_view free_color = "#EDEDED";
constexpr std::string_view detail_call = "DetEve(";

// Thousands of events. Images can share one title, so a small page could otherwise fill the memory.
constexpr std::size_t max_event_bytes = std::size_t{8} << 20;

/// "08:30:00" for a row that begins with the grey label "08h30".
std::optional<std::string> hour_of(Element row) {
    static const html::Selector cells("td");
    const auto first = row.select_first(cells);
    if (!first || first->attribute("bgcolor") != hour_color) return std::nullopt;
    const auto label = first->text();
    if (!label.contains('h')) return std::nullopt;
    return text::replace_all(text::trim(label), "h", ":") + ":00";
}

/// The call that shows an event's detail, from whichever handler of `image` makes it.
std::optional<std::string_view> detail_call_of(Element image) {
    for (const auto& [name, value] : image.attributes()) {
        const auto start = name.starts_with("on") ? value.find(detail_call) : std::string_view::npos;
        if (start != std::string_view::npos) return text::before(value.substr(start), ")");
    }
    return std::nullopt;
}

std::vector<std::string_view> quoted_arguments(std::string_view call) {
    const auto pieces = text::split(call, "'");
    std::vector<std::string_view> arguments;
    for (std::size_t index = 1; index + 1 < pieces.size(); index += 2) arguments.push_back(pieces[index]);
    return arguments;
}

/// The colour of the outermost event cell of `row` that holds `image`; empty when there is none.
std::string_view event_color_around(Element image, Element row) {
    std::string_view found;
    for (auto above = image.parent(); above != row; above = above->parent()) {
        const auto color = above->attribute("bgcolor").value_or("");
        if (above->name() == "td" && !color.empty() && color != free_color && color != hour_color) found = color;
    }
    return found;
}

/// Goes down the rows of a page, carrying the hour from one to the next.
class GridReader {
public:
    /// False once the page has given more than a timetable can hold.
    [[nodiscard]] bool read_row(Element row) {
        static const html::Selector images("img");
        if (auto hour = hour_of(row)) hour_ = std::move(*hour);
        // Above the first hour lie the headings, and the rows of the frame around the whole grid.
        if (hour_.empty() || hour_.starts_with(':')) return true;

        return std::ranges::all_of(row.select(images), [&](Element image) {
            if (const auto call = detail_call_of(image)) read_event(image, *call, event_color_around(image, row));
            return bytes_ <= max_event_bytes;
        });
    }

    [[nodiscard]] Events take_events() { return std::move(events_); }

private:
    void read_event(Element image, std::string_view call, std::string_view cell_color) {
        bytes_ += sizeof(AgendaEvent);
        if (cell_color.empty()) return;
        const Element holder = *image.parent();
        const std::string_view caption = caption_in(holder);
        if (caption.empty()) return;

        const auto arguments = quoted_arguments(call);
        const auto [title, subtitle] = text::split_once(caption, " - ").value_or(text::Halves{.before = caption});
        const auto alt = image.attribute("alt").value_or("");
        const auto color = holder.attribute("bgcolor").value_or(cell_color);
        bytes_ += call.size() + caption.size() + hour_.size() + alt.size() + color.size();
        events_.push_back({.id = std::string(arguments.empty() ? "" : arguments.front()),
                           .title = std::string(text::trim(title)),
                           .subtitle = std::string(text::trim(subtitle)),
                           .start = hour_,
                           .event_type = std::string(text::strip_prefix(alt, "Détail : ").value_or(alt)),
                           .color = std::string(color),
                           .date = std::string(arguments.size() < 2 ? "" : arguments.back())});
    }

    /// The first bold text of `holder`, which is searched once however many images it has.
    std::string_view caption_in(Element holder) {
        static const html::Selector bold("b");
        const auto [entry, is_new] = captions_.try_emplace(holder);
        if (const auto caption = is_new ? holder.select_first(bold) : std::nullopt) {
            entry->second = text::trim(caption->text());
        }
        return entry->second;
    }

    std::string hour_;
    std::map<Element, std::string> captions_;
    Events events_;
    std::size_t bytes_ = 0;
};

}  // namespace

std::optional<WeekPage> parse_agenda_week(std::string_view page) {
    static const html::Selector rows("tr");
    const auto document = html::Document::parse(page);
    if (!document || document->depth() > max_markup_depth) return std::nullopt;

    GridReader grid;
    for (const auto row : document->select(rows)) {
        if (!grid.read_row(row)) return std::nullopt;
    }
    WeekPage week{.events = grid.take_events(), .whole = page.contains("</html>") || page.contains("</HTML>")};
    // An event in a nested table is met from its own row and from every row around it.
    dedup_events(week.events);
    return week;
}

}  // namespace kova::agenda
