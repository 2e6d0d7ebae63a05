#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/json/codec.hpp"
#include "platform/json/error.hpp"
#include "platform/json/record.hpp"

// JSON for records (see record.hpp), texts, numbers, booleans, optionals, lists, sets, maps with text keys, tuples,
// variants and `shared_ptr<const T>`. Any thread may call these functions.
namespace kova::json {

/// `value` as compact JSON, which is always valid UTF-8. Maps are written in the order of their keys, and with
/// `KeyOrder::ascending` so are records.
template <class T>
[[nodiscard]] std::string write(const T& value, KeyOrder order = KeyOrder::declared) {
    Writer writer(order);
    Codec<T>::write(writer, value);
    return writer.take();
}

/// The one value that `text` holds. A record's members may come in any order, or as an array in declaration order;
/// unknown ones are skipped and repeated ones refused.
template <class T>
[[nodiscard]] std::expected<T, Error> read(std::string_view text) {
    return detail::read_whole<T>(Reader(text));
}

/// The name that an enumerator has in JSON.
template <detail::Enum T>
[[nodiscard]] constexpr std::string_view name_of(T value) {
    return Codec<T>::name(value);
}

}  // namespace kova::json
