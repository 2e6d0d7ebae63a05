#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/json/error.hpp"
#include "platform/json/tokens.hpp"

// Tokens carry no position and the tokenizer gives no reasons, which keeps reading quick. Once a read has failed,
// these functions go over the text again to say where and why.
namespace kova::json {

struct Extent {
    std::size_t begin = 0;
    std::size_t end = 0;
};

/// Where in `text` the last of `tokens` stands, given that they are its first tokens.
[[nodiscard]] Extent locate_last(std::string_view text, std::span<const Token> tokens);

/// " at line 1 column 2", for the last of the first `length` bytes of `text`.
[[nodiscard]] std::string position_suffix(std::string_view text, std::size_t length);

/// Why `text` stops being JSON after `tokens`.
[[nodiscard]] Error syntax_error(std::string_view text, std::span<const Token> tokens);

}  // namespace kova::json
