#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace kova::json {

struct Token {
    enum class Kind : std::uint8_t {
        null,
        boolean,
        integer,  ///< A whole number that fits 64 bits, signed or unsigned.
        real,     ///< Any other number.
        string,
        key,
        array_begin,
        array_end,
        object_begin,
        object_end,
        end,    ///< The text is well formed, and ends here.
        fault,  ///< The text stops being JSON here.
    };

    // Not a string_view, which would make each token half as large again.
    const char* data;
    std::uint32_t size;
    Kind kind;

    /// A string or key without its quotes and escapes; anything else as it is spelt.
    [[nodiscard]] std::string_view text() const { return {data, size}; }
};

/// The tokens of a text, the last of which is `end` or `fault`. They point into that text and into `unescaped`.
struct Tokens {
    std::vector<Token> list;
    std::unique_ptr<char[]> unescaped;
};

/// Cuts a text into tokens for as long as it is UTF-8 and JSON, nested no deeper than 127 levels.
[[nodiscard]] Tokens tokenize(std::string_view text);

}  // namespace kova::json
