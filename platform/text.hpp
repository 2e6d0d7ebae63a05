#pragma once

#include <charconv>
#include <concepts>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// UTF-8 text. Nothing here depends on the locale, and a broken sequence reads as U+FFFD.
/// Functions that return views point into their argument.
namespace kova::text {

constexpr char32_t replacement_character = U'\uFFFD';

// ASCII

constexpr bool is_ascii_digit(char32_t c) {
    return c >= '0' && c <= '9';
}
constexpr bool is_ascii_upper(char32_t c) {
    return c >= 'A' && c <= 'Z';
}
constexpr bool is_ascii_lower(char32_t c) {
    return c >= 'a' && c <= 'z';
}
constexpr bool is_ascii_alpha(char32_t c) {
    return is_ascii_upper(c) || is_ascii_lower(c);
}
constexpr bool is_ascii_alnum(char32_t c) {
    return is_ascii_alpha(c) || is_ascii_digit(c);
}
constexpr bool is_ascii_hex(char32_t c) {
    return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
constexpr char to_ascii_lower(char c) {
    return is_ascii_upper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char to_ascii_upper(char c) {
    return is_ascii_lower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}

[[nodiscard]] bool is_ascii(std::string_view text);
/// One or more ASCII digits and nothing else.
[[nodiscard]] bool is_digits(std::string_view text);
/// 36 hexadecimal digits of either case or "-": what the tokens that we hand out look like, hyphens anywhere.
[[nodiscard]] bool is_uuid_shaped(std::string_view text);
/// The ASCII digits that `text` begins with, if any.
[[nodiscard]] std::string_view leading_digits(std::string_view text);
[[nodiscard]] std::string ascii_lower(std::string_view text);
[[nodiscard]] std::string ascii_upper(std::string_view text);
[[nodiscard]] bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);
[[nodiscard]] bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix);
[[nodiscard]] std::size_t find_ignoring_ascii_case(std::string_view text, std::string_view needle,
                                                   std::size_t from = 0);

// Characters, by their Unicode properties

[[nodiscard]] bool is_space(char32_t c);
[[nodiscard]] bool is_alphabetic(char32_t c);
[[nodiscard]] bool is_numeric(char32_t c);
[[nodiscard]] bool is_alphanumeric(char32_t c);
[[nodiscard]] bool is_uppercase(char32_t c);
[[nodiscard]] bool is_control(char32_t c);
[[nodiscard]] bool is_combining_mark(char32_t c);

// Encoding

/// Removes the first character from `text`, which must not be empty, and returns it.
char32_t pop_front(std::string_view& text);
void append(std::string& text, char32_t c);

/// The characters of a text, for range-based loops and range algorithms.
class Characters {
public:
    class Iterator {
    public:
        using value_type = char32_t;
        using difference_type = std::ptrdiff_t;

        Iterator() = default;
        explicit Iterator(std::string_view text) : rest_(text) { ++*this; }

        char32_t operator*() const { return *current_; }
        Iterator& operator++() {
            current_ = rest_.empty() ? std::nullopt : std::optional(pop_front(rest_));
            return *this;
        }
        void operator++(int) { ++*this; }
        bool operator==(std::default_sentinel_t) const { return !current_; }

    private:
        std::string_view rest_;
        std::optional<char32_t> current_;
    };

    explicit Characters(std::string_view text) : text_(text) {}
    [[nodiscard]] Iterator begin() const { return Iterator(text_); }
    [[nodiscard]] static std::default_sentinel_t end() { return {}; }

private:
    std::string_view text_;
};

[[nodiscard]] bool is_valid_utf8(std::string_view bytes);
/// `bytes` with every broken sequence replaced by U+FFFD.
[[nodiscard]] std::string to_valid_utf8(std::string bytes);
/// Converts from the charset that a web page names. An unknown name counts as UTF-8, and Latin-1 as Windows-1252.
[[nodiscard]] std::string from_charset(std::string bytes, std::string_view charset);

[[nodiscard]] std::size_t character_count(std::string_view text);
[[nodiscard]] std::string_view first_characters(std::string_view text, std::size_t count);
/// The last character boundary at or before `offset`, which may lie beyond the end.
[[nodiscard]] std::size_t floor_boundary(std::string_view text, std::size_t offset);

// Case and normal forms

[[nodiscard]] std::string lower(std::string_view text);
[[nodiscard]] std::string upper(std::string_view text);
/// Canonical decomposition (NFD): "é" becomes "e" and a combining accent.
[[nodiscard]] std::string decompose(std::string_view text);
/// Trimmed, without accents and in lower case: the form in which names and titles are compared.
[[nodiscard]] std::string strip_diacritics(std::string_view text);

// Cutting. White space is Unicode's, so it includes the no-break space.

[[nodiscard]] std::string_view trim(std::string_view text);
[[nodiscard]] std::string_view trim_start(std::string_view text);
[[nodiscard]] std::string_view trim_end(std::string_view text);
/// Without any of the ASCII characters of `set` at either end.
[[nodiscard]] std::string_view trim(std::string_view text, std::string_view set);
[[nodiscard]] std::string_view trim_start(std::string_view text, std::string_view set);
[[nodiscard]] std::string_view trim_end(std::string_view text, std::string_view set);
[[nodiscard]] bool is_blank(std::string_view text);

[[nodiscard]] std::optional<std::string_view> strip_prefix(std::string_view text, std::string_view prefix);
[[nodiscard]] std::optional<std::string_view> strip_suffix(std::string_view text, std::string_view suffix);

struct Halves {
    std::string_view before;
    std::string_view after;
};

/// What stands on either side of the first `separator`.
[[nodiscard]] std::optional<Halves> split_once(std::string_view text, std::string_view separator);
/// What stands on either side of the last `separator`.
[[nodiscard]] std::optional<Halves> rsplit_once(std::string_view text, std::string_view separator);
/// Up to the first `separator`, or the whole text when it has none.
[[nodiscard]] std::string_view before(std::string_view text, std::string_view separator);

/// Every piece, empty ones included. `separator` must not be empty.
[[nodiscard]] std::vector<std::string_view> split(std::string_view text, std::string_view separator);
/// The runs between white space.
[[nodiscard]] std::vector<std::string_view> words(std::string_view text);
/// Lines without their LF or CRLF. A final line break starts no further line.
[[nodiscard]] std::vector<std::string_view> lines(std::string_view text);

// Building

template <class Pieces>
[[nodiscard]] std::string join(const Pieces& pieces, std::string_view separator) {
    std::string joined;
    std::string_view gap;
    for (const auto& piece : pieces) {
        joined.append(gap).append(piece);
        gap = separator;
    }
    return joined;
}

/// `from` must not be empty.
[[nodiscard]] std::string replace_all(std::string_view text, std::string_view from, std::string_view to);
/// The words of `text` with one blank between them.
[[nodiscard]] std::string collapse_whitespace(std::string_view text);

// Numbers

/// The first ASCII digit and those that follow it: "12" in "S12b3". Empty when there is none.
[[nodiscard]] std::string_view first_digit_run(std::string_view text);

/// The whole of `text` as a decimal number with an optional sign. Empty for anything else, white space and values out
/// of range included. Floating-point types also take "inf" and "nan".
template <class Number>
    requires std::integral<Number> || std::floating_point<Number>
[[nodiscard]] std::optional<Number> parse(std::string_view text) {
    if (text.starts_with('+') && !text.starts_with("+-")) text.remove_prefix(1);
    Number value{};
    const auto [end, error] = std::from_chars(text.begin(), text.end(), value);
    if (error != std::errc{} || end != text.end()) return std::nullopt;
    return value;
}

}  // namespace kova::text
