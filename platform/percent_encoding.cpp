#include "platform/percent_encoding.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>

#include <fmt/core.h>

#include "platform/text.hpp"

namespace kova {
namespace {

std::string escape_all_but(std::string_view kept_punctuation, std::string_view bytes) {
    std::string escaped;
    escaped.reserve(bytes.size());
    for (const char byte : bytes) {
        if (text::is_ascii_alnum(byte) || kept_punctuation.contains(byte)) {
            escaped += byte;
        } else {
            fmt::format_to(std::back_inserter(escaped), "%{:02X}", static_cast<unsigned char>(byte));
        }
    }
    return escaped;
}

std::string encode_field(std::string_view text) {
    std::string encoded = escape_all_but("*-._ ", text);
    std::ranges::replace(encoded, ' ', '+');
    return encoded;
}

std::string decode_field(std::string_view text) {
    return text::to_valid_utf8(percent_decode(text::replace_all(text, "+", " ")));
}

}  // namespace

std::string percent_encode(std::string_view bytes) {
    return escape_all_but("-._~", bytes);
}

std::string percent_decode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    while (!text.empty()) {
        auto byte = static_cast<unsigned char>(text.front());
        text.remove_prefix(1);
        if (byte == '%' && text.size() >= 2 && text::is_ascii_hex(text[0]) && text::is_ascii_hex(text[1])) {
            std::from_chars(text.begin(), text.begin() + 2, byte, 16);
            text.remove_prefix(2);
        }
        bytes += static_cast<char>(byte);
    }
    return bytes;
}

std::string encode_form(const FormFields& fields) {
    std::vector<std::string> pairs;
    pairs.reserve(fields.size());
    for (const auto& [name, value] : fields) pairs.push_back(encode_field(name) + '=' + encode_field(value));
    return text::join(pairs, "&");
}

FormFields decode_form(std::string_view text) {
    FormFields fields;
    for (const std::string_view pair : text::split(text, "&")) {
        if (pair.empty()) continue;
        const auto [name, value] = text::split_once(pair, "=").value_or(text::Halves{.before = pair});
        fields.emplace_back(decode_field(name), decode_field(value));
    }
    return fields;
}

}  // namespace kova
