#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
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

    /// `offset` and `size` must fit.
    Token(Kind kind, std::size_t offset, std::size_t size)
        : offset(static_cast<std::uint32_t>(offset)), size(static_cast<std::uint32_t>(size)), kind(kind) {}

    /// Where the token's text begins; `Tokens::text_of` knows in what.
    std::uint32_t offset;
    std::uint32_t size : 28;
    Kind kind : 4;
};
static_assert(sizeof(Token) == 8);

/// The tokens of a text, the last of which is `end` or `fault`. Eight bytes a token keep a large document's list a
/// few times the size of its text at most, since even `[[],[]]` spends a byte and a half on each token.
struct Tokens {
    static constexpr std::size_t max_token_size = (std::size_t{1} << 28) - 1;

    std::vector<Token> list;
    /// What the offsets point into: `text`, then `unescaped` after it; or, when there are `members`, their names
    /// and values in turn.
    std::string_view text;
    std::unique_ptr<char[]> unescaped;
    std::span<const std::pair<std::string_view, std::string_view>> members;

    /// A string or key without its quotes and escapes; anything else as it is spelt.
    [[nodiscard]] std::string_view text_of(const Token& token) const;
};

/// Cuts a text into tokens for as long as it is UTF-8 and JSON, nested no deeper than 127 levels, with no token
/// longer than `Tokens::max_token_size` and the text shorter than 2 GiB.
[[nodiscard]] Tokens tokenize(std::string_view text);

}  // namespace kova::json
