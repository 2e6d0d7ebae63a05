#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/json/json.hpp"

namespace kova::json {

class Value;
using Array = std::vector<Value>;
using Object = std::map<std::string, Value, std::less<>>;

/// Any JSON value: for documents whose form is not ours, and for answers too small to deserve a record.
///
///     json::read<json::Value>(body)            answer["data"]["name"].as_string().value_or("")
///     json::write(json::Object{{"ok", false}, {"error", text}})
class Value {
public:
    // Implicit, so that objects and arrays can be written as literals.
    Value();
    Value(std::nullptr_t);
    Value(std::int64_t number);
    Value(std::uint64_t number);
    Value(double number);
    Value(const char* text);
    Value(std::string_view text);
    Value(std::string text);
    Value(Array elements);
    Value(Object members);

    /// A template, or every pointer would convert to a value.
    template <std::same_as<bool> T>
    Value(T truth) : content_(truth) {}

    template <std::integral T>
        requires(!std::same_as<T, bool>)
    Value(T number) : Value(typename Codec<T>::Wide{number}) {}

    // Defined once, to spare every user the compiling of a recursive variant.
    Value(const Value& other);
    Value(Value&& other) noexcept;
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    ~Value();
    bool operator==(const Value& other) const;

    [[nodiscard]] bool is_null() const;

    /// The content, if it is of that kind. A number written with a point or an exponent is never an integer, whereas
    /// every number is a double.
    [[nodiscard]] std::optional<bool> as_bool() const;
    [[nodiscard]] std::optional<std::int64_t> as_int64() const;
    [[nodiscard]] std::optional<std::uint64_t> as_uint64() const;
    [[nodiscard]] std::optional<double> as_double() const;
    [[nodiscard]] std::optional<std::string_view> as_string() const;
    [[nodiscard]] const Array* as_array() const;
    [[nodiscard]] const Object* as_object() const;

    /// The elements of an array; none for any other value.
    [[nodiscard]] std::span<const Value> elements() const;

    /// The member of that name; null if there is none, or if this is no object.
    [[nodiscard]] const Value* find(std::string_view key) const;

    /// Like `find`, with JSON's null standing in for a missing member, so that look-ups can be chained.
    [[nodiscard]] const Value& operator[](std::string_view key) const;

private:
    friend struct Codec<Value>;

    // An integer is held as signed only when it is negative, so that equal numbers compare equal.
    std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, double, std::string, Array, Object> content_;
};

template <>
struct Codec<Value> {
    static void write(Writer& writer, const Value& value);
    static bool read(Reader& reader, Value& value);
};

/// A record or list as a value, to be placed in an `Object`. A `KOVA_SORTED_RECORD` gives the same text for less.
template <class T>
[[nodiscard]] Value to_value(const T& source) {
    return read<Value>(write(source)).value();
}

/// A record or list read from a value. The position in an error is one in the value's compact text.
template <class T>
[[nodiscard]] std::expected<T, Error> from_value(const Value& value) {
    return read<T>(write(value));
}

}  // namespace kova::json
