/*
 * Holds a JSON value of any kind in one variant and moves it to and from text. The accessors
 * answer with nothing when the content is of another kind, so callers can probe without testing
 * first. Integers have a single form, set in the constructor, on which the accessors and the
 * comparison both rely. Reading picks the alternative from the next token, and writing hands the
 * held one to its own codec, which leads back here for nested values.
 */
#include "platform/json/value.hpp"

#include <utility>

namespace kova::json {
namespace {

template <class T, class Content>
std::optional<T> held(const Content& content) {
    const T* value = std::get_if<T>(&content);
    return value != nullptr ? std::optional(*value) : std::nullopt;
}

// Reads into a fresh `T`, so `value` keeps its old content when the read fails.
template <class T>
bool read_as(Reader& reader, Value& value) {
    T content{};
    if (!Codec<T>::read(reader, content)) return false;
    value = Value(std::move(content));
    return true;
}

}  // namespace

Value::Value() = default;
Value::Value(std::nullptr_t) {}
Value::Value(std::uint64_t number) : content_(number) {}
Value::Value(double number) : content_(number) {}
Value::Value(const char* text) : content_(std::string(text)) {}
Value::Value(std::string_view text) : content_(std::string(text)) {}
Value::Value(std::string text) : content_(std::move(text)) {}
Value::Value(Array elements) : content_(std::move(elements)) {}
Value::Value(Object members) : content_(std::move(members)) {}

Value::Value(std::int64_t number) : content_(number) {
    // A signed 5 ends up as the unsigned 5, while -5 stays signed.
    if (number >= 0) content_ = static_cast<std::uint64_t>(number);
}

Value::Value(const Value& other) = default;
Value::Value(Value&& other) noexcept = default;
Value& Value::operator=(const Value& other) = default;
Value& Value::operator=(Value&& other) noexcept = default;
Value::~Value() = default;
// The alternatives must match before the contents are compared, so the integer 1 and the double
// 1.0 are unequal.
bool Value::operator==(const Value& other) const = default;

bool Value::is_null() const {
    return std::holds_alternative<std::nullptr_t>(content_);
}

std::optional<bool> Value::as_bool() const {
    return held<bool>(content_);
}

std::optional<std::int64_t> Value::as_int64() const {
    const auto number = as_uint64();
    // 9223372036854775808 is one too many for the signed type and yields nothing, as the line
    // below finds no signed content either.
    if (number && std::in_range<std::int64_t>(*number)) return static_cast<std::int64_t>(*number);
    return held<std::int64_t>(content_);
}

std::optional<std::uint64_t> Value::as_uint64() const {
    return held<std::uint64_t>(content_);
}

std::optional<double> Value::as_double() const {
    // The unsigned form goes first because it covers numbers beyond the signed range. Above 2^53
    // the conversion may round.
    if (const auto number = as_uint64()) return static_cast<double>(*number);
    if (const auto number = as_int64()) return static_cast<double>(*number);
    return held<double>(content_);
}

// The view points into this value and must not outlive it or a change to it.
std::optional<std::string_view> Value::as_string() const {
    const auto* text = std::get_if<std::string>(&content_);
    return text != nullptr ? std::optional<std::string_view>(*text) : std::nullopt;
}

const Array* Value::as_array() const {
    return std::get_if<Array>(&content_);
}

const Object* Value::as_object() const {
    return std::get_if<Object>(&content_);
}

std::span<const Value> Value::elements() const {
    const Array* array = as_array();
    return array != nullptr ? std::span(*array) : std::span<const Value>();
}

const Value* Value::find(std::string_view key) const {
    const Object* object = as_object();
    if (object == nullptr) return nullptr;
    const auto member = object->find(key);
    return member != object->end() ? &member->second : nullptr;
}

const Value& Value::operator[](std::string_view key) const {
    // One null shared by all misses, so the reference stays valid. Looking up a key in it misses
    // again, which lets a chain run on past the first gap; nothing is ever inserted.
    static const Value null;
    const Value* member = find(key);
    return member != nullptr ? *member : null;
}

void Codec<Value>::write(Writer& writer, const Value& value) {
    std::visit([&]<class T>(const T& content) { Codec<T>::write(writer, content); }, value.content_);
}

bool Codec<Value>::read(Reader& reader, Value& value) {
    if (reader.take_null()) {
        value = nullptr;
        return true;
    }
    const Token& next = reader.peek();
    switch (next.kind) {
        case Token::Kind::boolean: return read_as<bool>(reader, value);
        case Token::Kind::integer:
            // The token fits 64 bits in one of the two forms, and the sign tells which:
            // 18446744073709551615 needs the unsigned one.
            return reader.peek_text().starts_with('-') ? read_as<std::int64_t>(reader, value)
                                                       : read_as<std::uint64_t>(reader, value);
        case Token::Kind::real: return read_as<double>(reader, value);
        case Token::Kind::array_begin: return read_as<Array>(reader, value);
        case Token::Kind::object_begin: return read_as<Object>(reader, value);
        // Strings come here, and so does a token that begins no value, which is left to the string
        // codec to judge.
        default: return read_as<std::string>(reader, value);
    }
}

}  // namespace kova::json
