/*
 * Keeps header fields in one vector and finds them by a linear search that ignores the case of
 * names. The getters return views into the stored strings, so a later add, set or remove can leave
 * them dangling.
 */
#include "platform/http/headers.hpp"

#include <algorithm>
#include <utility>

#include "platform/text.hpp"

namespace kova::http {
namespace {

// The predicate holds only a view, so the name must outlive it.
auto named(std::string_view name) {
    return [name](const Header& field) { return text::equals_ignoring_ascii_case(field.name, name); };
}

bool is_readable(std::string_view value) {
    return text::is_ascii(value) && is_valid_header_value(value);
}

std::string_view without_blanks_after(std::string_view value) {
    return text::trim_end(value, " \t");
}

}  // namespace

std::optional<std::string_view> Headers::get(std::string_view name) const {
    const auto value = get_as_sent(name);
    return value ? std::optional(without_blanks_after(*value)) : std::nullopt;
}

std::vector<std::string_view> Headers::get_all(std::string_view name) const {
    std::vector<std::string_view> values;
    for (const Header& field : fields_) {
        // An unreadable value is skipped here and the search goes on.
        if (named(name)(field) && is_readable(field.value)) values.emplace_back(without_blanks_after(field.value));
    }
    return values;
}

std::optional<std::string_view> Headers::get_bytes(std::string_view name) const {
    const auto found = std::ranges::find_if(fields_, named(name));
    if (found == fields_.end()) return std::nullopt;
    return without_blanks_after(found->value);
}

std::optional<std::string_view> Headers::get_as_sent(std::string_view name) const {
    const auto found = std::ranges::find_if(fields_, named(name));
    // Only the first match counts: if it is unreadable, a readable one further on is not tried.
    if (found == fields_.end() || !is_readable(found->value)) return std::nullopt;
    return found->value;
}

void Headers::add(std::string name, std::string value) {
    fields_.push_back({std::move(name), std::move(value)});
}

void Headers::set(std::string name, std::string value) {
    // Removal needs the name intact, so it comes before the move. The new field goes to the end,
    // not to the old one's place.
    remove(name);
    add(std::move(name), std::move(value));
}

void Headers::remove(std::string_view name) {
    std::erase_if(fields_, named(name));
}

bool is_valid_header_value(std::string_view value) {
    // As unsigned char, bytes from 0x80 up compare above the space and pass; is_readable rules
    // them out separately.
    return std::ranges::all_of(value, [](unsigned char byte) { return byte == '\t' || (byte >= ' ' && byte != 0x7F); });
}

}  // namespace kova::http
