#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/json/shape.hpp"

namespace kova::json {

/// Builds compact JSON, putting in the commas itself. This is the part of writing that knows no types; `Codec`
/// supplies them as functions.
class Writer {
public:
    using Function = void (*)(Writer&, const void* source);

    struct Record {
        const Shape* shape;
        std::span<const Function> members;
    };

    /// The member that names the case of a tagged choice.
    struct Tag {
        std::string_view key;
        std::string_view name;
    };

    /// One member of a map.
    struct Entry {
        std::string_view key;
        const void* value;
    };

    explicit Writer(KeyOrder order = KeyOrder::declared) : order_(order) {}

    void null();
    void boolean(bool value);
    void integer(std::int64_t value);
    void integer(std::uint64_t value);

    /// The shortest form that reads back, always with a point or an exponent; null if the value is not finite.
    void real(double value);

    /// Bytes that are not UTF-8 are written as U+FFFD.
    void string(std::string_view value);

    void begin_list();
    void end_list();

    /// Sorts the entries by key, and writes them.
    void map(std::span<Entry> entries, Function value);

    void record(const void* source, const Record& record, const Tag* tag = nullptr);

    [[nodiscard]] std::string take() { return std::move(text_); }

private:
    void separate();
    void plain_key(std::string_view name);
    void member(const void* source, const Key& key, Function value);
    void tag_member(const Tag& tag);

    std::string text_;
    KeyOrder order_;
};

}  // namespace kova::json
