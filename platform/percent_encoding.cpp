/*
 * Writes and reads percent escapes and form fields, byte by byte. Encoders measure their output
 * first and then fill one buffer, with the same test deciding in both passes which bytes stay.
 * Form decoding splits the raw text into pairs, undoes the escapes in each half, and repairs the
 * result if it is not valid UTF-8. Templates let the same steps fill ordinary strings or secret
 * text.
 */
#include "platform/percent_encoding.hpp"

#include <algorithm>
#include <charconv>

#include "platform/text.hpp"

namespace kova {
namespace {

constexpr std::string_view hex_digits = "0123456789ABCDEF";
constexpr std::string_view kept_in_paths = "-._~";
// A blank is kept too, and then written as "+".
constexpr std::string_view kept_in_forms = "*-._ ";

bool is_kept(char byte, std::string_view kept_punctuation) {
    return text::is_ascii_alnum(byte) || kept_punctuation.contains(byte);
}

// An escape takes three bytes in place of one: "a b" in a path needs 3 + 2 = 5, for "a%20b". The
// punctuation must be the same as in `append_escaped`, or the reserved buffer may be too small and
// grow, leaving a copy behind.
std::size_t escaped_size(std::string_view bytes, std::string_view kept_punctuation) {
    const auto escaped = std::ranges::count_if(bytes, [&](char byte) { return !is_kept(byte, kept_punctuation); });
    return bytes.size() + 2 * static_cast<std::size_t>(escaped);
}

void append_escaped(std::string& escaped, std::string_view bytes, std::string_view kept_punctuation) {
    for (const char byte : bytes) {
        if (is_kept(byte, kept_punctuation)) {
            escaped += byte;
            continue;
        }
        // `char` may be signed, and a negative value would give a wrong index; 0xC3 must give
        // "C3".
        const auto code = static_cast<unsigned char>(byte);
        escaped += '%';
        escaped += hex_digits[code >> 4];
        escaped += hex_digits[code & 0xF];
    }
}

void append_form_field(std::string& encoded, std::string_view text) {
    const std::size_t start = encoded.size();
    append_escaped(encoded, text, kept_in_forms);
    // A plus sign in the text is already "%2B" here, so each blank left is a real one: "1+1 2"
    // ends as "1%2B1+2".
    std::ranges::replace(encoded.begin() + static_cast<std::ptrdiff_t>(start), encoded.end(), ' ', '+');
}

// The decoders write into text of either kind: a secret must never pass through a temporary.

template <class Text>
void append_percent_decoded(Text& bytes, std::string_view text, bool plus_is_blank) {
    while (!text.empty()) {
        auto byte = static_cast<unsigned char>(text.front());
        text.remove_prefix(1);
        // Both tests look at the raw byte, and a decoded one is never looked at again: "%2B" stays
        // a plus sign, and "%2541" gives "%41", not "A".
        if (byte == '+' && plus_is_blank) {
            byte = ' ';
        } else if (byte == '%' && text.size() >= 2 && text::is_ascii_hex(text[0]) && text::is_ascii_hex(text[1])) {
            std::from_chars(text.begin(), text.begin() + 2, byte, 16);
            text.remove_prefix(2);
        }
        bytes.push_back(static_cast<char>(byte));
    }
}

/// As `text::to_valid_utf8` repairs it, copying what is valid as it stands.
template <class Text>
void append_valid_utf8(Text& repaired, std::string_view bytes) {
    while (!bytes.empty()) {
        const std::string_view rest = bytes;
        const bool broken = text::pop_front(bytes) == text::replacement_character;
        // The bytes taken are those in `rest` but no longer in `bytes`. A U+FFFD that was already
        // in the text also counts as broken, and is replaced by itself.
        repaired.append(broken ? "\uFFFD" : rest.substr(0, rest.size() - bytes.size()));
    }
}

template <class Text>
Text decode_field(std::string_view encoded) {
    Text bytes;
    // Decoding never lengthens a text, and a broken byte becomes at most three: neither buffer ever grows.
    bytes.reserve(encoded.size());
    append_percent_decoded(bytes, encoded, true);
    // Escapes can spell any bytes, so validity can be judged only after decoding.
    if (text::is_valid_utf8(std::string_view(bytes))) return bytes;
    Text repaired;
    // For example, "%FF" decodes to one broken byte, which then takes the three bytes of U+FFFD.
    repaired.reserve(3 * bytes.size());
    append_valid_utf8(repaired, std::string_view(bytes));
    return repaired;
}

template <class Fields>
Fields decode_fields(std::string_view text) {
    using Text = typename Fields::value_type::first_type;
    // Splitting comes before decoding, so that an escaped separator stays inside its value:
    // "a=1%262" is one field with the value "1&2".
    const std::vector<std::string_view> pairs = text::split(text, "&");
    Fields fields;
    // The number of pairs is an upper limit, as empty ones are skipped; with the room reserved,
    // decoded fields are not moved by growth.
    fields.reserve(pairs.size());
    for (const std::string_view pair : pairs) {
        if (pair.empty()) continue;
        // A pair without "=" is a name with an empty value.
        const auto [name, value] = text::split_once(pair, "=").value_or(text::Halves{.before = pair});
        fields.emplace_back(decode_field<Text>(name), decode_field<Text>(value));
    }
    return fields;
}

}  // namespace

std::string percent_encode(std::string_view bytes) {
    std::string escaped;
    escaped.reserve(escaped_size(bytes, kept_in_paths));
    append_escaped(escaped, bytes, kept_in_paths);
    return escaped;
}

std::string percent_decode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    // A plus sign stands for a blank only in forms, so here it stays as it is.
    append_percent_decoded(bytes, text, false);
    return bytes;
}

std::string encode_form(const FormFields& fields) {
    std::vector<std::pair<std::string_view, std::string_view>> views;
    views.reserve(fields.size());
    for (const auto& [name, value] : fields) views.emplace_back(name, value);
    // The views point into `fields`, which outlives this call; their type selects the overload
    // that does the writing.
    return encode_form(views);
}

std::string encode_form(FormFieldViews fields) {
    // One "&" fewer than there are fields; without the test, no fields would wrap round to a huge
    // size. "a=b+c&d=" counts 1 for the "&", 5 for the first field and 2 for the second.
    std::size_t size = fields.empty() ? 0 : fields.size() - 1;
    for (const auto& [name, value] : fields) {
        size += escaped_size(name, kept_in_forms) + 1 + escaped_size(value, kept_in_forms);
    }
    std::string encoded;
    encoded.reserve(size);
    // Empty before the first field, so the text does not start with "&".
    std::string_view gap;
    for (const auto& [name, value] : fields) {
        encoded.append(gap);
        append_form_field(encoded, name);
        encoded += '=';
        append_form_field(encoded, value);
        gap = "&";
    }
    return encoded;
}

FormFields decode_form(std::string_view text) {
    return decode_fields<FormFields>(text);
}

SecretFormFields decode_secret_form(std::string_view text) {
    // The pairs are views into `text`, so the encoded form stays in the caller's buffer, which is
    // not wiped here.
    return decode_fields<SecretFormFields>(text);
}

}  // namespace kova
