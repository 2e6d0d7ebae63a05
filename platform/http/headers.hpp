#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kova::http {

struct Header {
    std::string name;
    /// As it was sent, with the blanks that followed it on its line, which HTTP lets a reader drop and the getters
    /// below leave out.
    std::string value;
};

/// The header fields of a message, in their order. Names match whatever their case.
class Headers {
public:
    Headers() = default;
    Headers(std::initializer_list<Header> fields) : fields_(fields) {}

    /// The first value under `name`. It counts as absent when it holds anything but tabs and visible ASCII.
    [[nodiscard]] std::optional<std::string_view> get(std::string_view name) const;
    /// Every value under `name` that passes the same test.
    [[nodiscard]] std::vector<std::string_view> get_all(std::string_view name) const;
    /// The first value under `name`, whatever bytes it holds.
    [[nodiscard]] std::optional<std::string_view> get_bytes(std::string_view name) const;
    /// Like `get`, with the blanks that followed the value kept, for a token that must match as it was sent.
    [[nodiscard]] std::optional<std::string_view> get_as_sent(std::string_view name) const;
    [[nodiscard]] bool contains(std::string_view name) const { return get_bytes(name).has_value(); }

    void add(std::string name, std::string value);
    /// Replaces every value under `name`.
    void set(std::string name, std::string value);
    void remove(std::string_view name);

    [[nodiscard]] auto begin() const { return fields_.begin(); }
    [[nodiscard]] auto end() const { return fields_.end(); }

private:
    std::vector<Header> fields_;
};

/// Whether `value` can be sent: it holds no control character but tabs.
[[nodiscard]] bool is_valid_header_value(std::string_view value);

}  // namespace kova::http
