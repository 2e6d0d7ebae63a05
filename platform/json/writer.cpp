/*
 * Appends JSON to one growing text, with no white space. Each value first calls `separate`, which
 * decides from the last byte whether a comma is due, so no count of elements is kept. Maps are
 * sorted by key, and records follow their declared or ascending order, which passes down to nested
 * records through `order_`. A member that turns out empty is written first and then cut off again.
 */
#include "platform/json/writer.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iterator>

#include <fmt/format.h>

#include "platform/text.hpp"

namespace kova::json {
namespace {

// Numbers whose decimal exponent lies in this range are written out in full. Stored digests depend on these bounds.
constexpr int min_plain_exponent = -5;
constexpr int max_plain_exponent = 15;

// Bytes from 0x80 up are included so that `string` takes such characters one at a time. The casts
// matter where `char` is signed, since those bytes would be negative there.
bool needs_attention(char byte) {
    return byte == '"' || byte == '\\' || static_cast<unsigned char>(byte) < 0x20 ||
           static_cast<unsigned char>(byte) >= 0x80;
}

void append_character(std::string& json, char32_t character) {
    switch (character) {
        case '"': json += "\\\""; return;
        case '\\': json += "\\\\"; return;
        case '\b': json += "\\b"; return;
        case '\t': json += "\\t"; return;
        case '\n': json += "\\n"; return;
        case '\f': json += "\\f"; return;
        case '\r': json += "\\r"; return;
        default: break;
    }
    if (character < ' ') {
        json += fmt::format("\\u{:04x}", std::uint32_t{character});
    } else {
        text::append(json, character);
    }
}

/// Appends the number whose first digit stands for units times ten to the `exponent`, without that exponent.
void append_plain(std::string& text, char first, std::string_view others, int exponent) {
    if (exponent < 0) {
        // For 1.5e-3 this puts two zeros after the point, giving `0.0015`.
        text.append("0.").append(-exponent - 1, '0').append(1, first).append(others);
        return;
    }
    const std::string_view whole = others.substr(0, exponent);
    const std::string_view fraction = others.substr(whole.size());
    // 1.25e1 splits its other digits into `2` and `5`, giving `12.5`. 1.2e3 runs out of digits and
    // is padded to `1200.0`, where the `.0` keeps it from being read back as an integer.
    text.append(1, first).append(whole).append(exponent - whole.size(), '0');
    text.append(".").append(fraction.empty() ? "0" : fraction);
}

// Judges by the written text. An optional that holds an empty string or list is still present, so
// for such a key only `null` counts.
bool counts_as_empty(std::string_view value, const Key& key) {
    return value == "null" || (!key.optional && (value == "\"\"" || value == "[]" || value == "{}"));
}

}  // namespace

void Writer::null() {
    separate();
    text_ += "null";
}

void Writer::boolean(bool value) {
    separate();
    text_ += value ? "true" : "false";
}

void Writer::integer(std::int64_t value) {
    separate();
    text_ += fmt::format_int(value).c_str();
}

void Writer::integer(std::uint64_t value) {
    separate();
    text_ += fmt::format_int(value).c_str();
}

void Writer::real(double value) {
    // JSON has no spelling for infinity or NaN. `null` does its own separating, so this must come
    // before the call below.
    if (!std::isfinite(value)) {
        null();
        return;
    }
    separate();
    // Unlike a comparison with zero, this keeps the sign of -0.0, written as `-0.0`.
    if (std::signbit(value)) text_ += '-';

    std::array<char, 32> buffer{};
    const auto written = std::to_chars(buffer.begin(), buffer.end(), std::abs(value), std::chars_format::scientific);
    const std::string_view scientific(buffer.begin(), written.ptr);
    const std::string_view mantissa = scientific.substr(0, scientific.find('e'));
    int exponent = 0;
    // `from_chars` accepts a minus but no plus, so a plus is stepped over along with the `e`.
    std::from_chars(mantissa.end() + (scientific.contains('+') ? 2 : 1), scientific.end(), exponent);

    // 1e15 is written as `1000000000000000.0`, but 1e16 as `1e+16`.
    if (exponent < min_plain_exponent || exponent > max_plain_exponent) {
        fmt::format_to(std::back_inserter(text_), "{}e{:+}", mantissa, exponent);
    } else {
        append_plain(text_, mantissa.front(), mantissa.size() > 1 ? mantissa.substr(2) : "", exponent);
    }
}

void Writer::string(std::string_view value) {
    separate();
    text_ += '"';
    while (!value.empty()) {
        const std::string_view plain(value.begin(), std::ranges::find_if(value, needs_attention));
        text_ += plain;
        value.remove_prefix(plain.size());
        if (!value.empty()) append_character(text_, text::pop_front(value));
    }
    text_ += '"';
}

void Writer::begin_list() {
    separate();
    text_ += '[';
}

void Writer::end_list() {
    text_ += ']';
}

void Writer::map(std::span<Entry> entries, Function value) {
    // Sorts the caller's own entries in place, so that the order they came in does not show in the
    // text.
    std::ranges::sort(entries, {}, &Entry::key);
    separate();
    text_ += '{';
    for (const Entry& entry : entries) {
        string(entry.key);
        text_ += ':';
        value(*this, entry.value);
    }
    text_ += '}';
}

void Writer::record(const void* source, const Record& record, const Tag* tag) {
    const Shape& shape = *record.shape;
    // Once an outer record is ascending, those inside it are too, whatever their shape says. The
    // old order is put back at the end for the siblings that follow.
    const bool ascending = order_ == KeyOrder::ascending || shape.order == KeyOrder::ascending;
    const KeyOrder outer_order = std::exchange(order_, ascending ? KeyOrder::ascending : KeyOrder::declared);
    separate();
    text_ += '{';
    for (std::size_t position = 0; position < shape.keys.size(); ++position) {
        const std::size_t index = ascending ? shape.ascending[position] : position;
        // In declared order the tag comes first; in ascending order it goes before the first
        // greater name, so `b` lands between `a` and `c`. The exchange clears `tag`, so it is
        // written once. A tag still left after the loop goes last.
        if (tag != nullptr && (!ascending || tag->key < shape.keys[index].name))
            tag_member(*std::exchange(tag, nullptr));
        member(source, shape.keys[index], record.members[index]);
    }
    if (tag != nullptr) tag_member(*tag);
    text_ += '}';
    order_ = outer_order;
}

// No value ends in one of these three bytes: a string that holds them is closed by its quote.
void Writer::separate() {
    if (text_.empty()) return;
    if (const char last = text_.back(); last != '[' && last != '{' && last != ':') text_ += ',';
}

// The name is copied without escaping, so it must hold nothing that needs it.
void Writer::plain_key(std::string_view name) {
    separate();
    text_ += '"';
    text_ += name;
    text_ += '"';
    text_ += ':';
}

void Writer::member(const void* source, const Key& key, Function value) {
    const std::size_t before_key = text_.size();
    plain_key(key.name);
    const std::size_t before_value = text_.size();
    value(*this, source);
    if (key.left_out_when_empty && counts_as_empty(std::string_view(text_).substr(before_value), key)) {
        // Cutting back to `before_key` also removes the comma that `plain_key` wrote. A nested
        // record whose members were all left out reads `{}` and can be dropped in the same way.
        text_.resize(before_key);
    }
}

void Writer::tag_member(const Tag& tag) {
    plain_key(tag.key);
    string(tag.name);
}

}  // namespace kova::json
