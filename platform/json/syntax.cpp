/*
 * Explains a failed read in three steps: the text is walked again to find where the last good
 * token ends, the grammar is followed from there to the byte at fault, and that place is turned
 * into a line and column. `syntax_error` joins the steps. The walk's one moving state is an
 * offset, which the `take_` functions push past what they accept, and its stopping point gives the
 * position to report. The walk relies on the tokenizer having refused the text at this very place.
 */
#include "platform/json/syntax.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <vector>

#include <fmt/core.h>
#include <unicode/utf16.h>

#include "platform/text.hpp"

namespace kova::json {
namespace {

using Kind = Token::Kind;

constexpr std::string_view digits = "0123456789";
constexpr std::string_view lone_surrogate = "lone leading surrogate in hex escape";

/// Walks from the end of the last good token to the byte that is at fault.
class Diagnosis {
public:
    Diagnosis(std::string_view text, std::size_t at) : text_(text), at_(at) {}

    Error after(std::span<const Token> tokens) {
        if (tokens.empty()) return in_value();
        const Kind last = tokens.back().kind;
        // In `01` the token is `0` and a digit follows at once. This comes before white space is
        // skipped, or `[0 1` would be called a bad number instead of a missing comma.
        if (last == Kind::integer && take_one_of(digits)) return error_at(at_, "invalid number");
        skip_white_space();
        const auto container = innermost_open(tokens);
        if (!container) return fault("trailing characters");
        const bool in_object = container == Kind::object_begin;
        if (at_end()) return early_end(in_object ? "an object" : "a list");
        if (last == Kind::key) return take_one_of(":") ? in_value() : fault("expected `:`");
        // Right after an opening bracket `last` equals `container` and no comma is due. Otherwise
        // a value has ended and needs one: in `[1,]` the comma is taken and the `]` is reported at
        // column 4.
        if (last != container) {
            if (!take_one_of(",")) return fault(in_object ? "expected `,` or `}`" : "expected `,` or `]`");
            skip_white_space();
            if (at_end()) return early_end("a value");
            if (text_[at_] == (in_object ? '}' : ']')) return fault("trailing comma");
        }
        return in_object && text_[at_] != '"' ? fault("key must be a string") : in_value();
    }

private:
    // Replays the brackets on a stack, whose top is the innermost one still open. A closing token
    // pops without a test, so the tokens must be properly nested.
    static std::optional<Kind> innermost_open(std::span<const Token> tokens) {
        std::vector<Kind> open;
        for (const Token& token : tokens) {
            if (token.kind == Kind::array_begin || token.kind == Kind::object_begin) open.push_back(token.kind);
            if (token.kind == Kind::array_end || token.kind == Kind::object_end) open.pop_back();
        }
        return open.empty() ? std::nullopt : std::optional(open.back());
    }

    Error in_value() {
        skip_white_space();
        if (at_end()) return early_end("a value");
        switch (text_[at_]) {
            case '"': return in_string();
            case 'n': return in_literal("null");
            case 't': return in_literal("true");
            case 'f': return in_literal("false");
            case '[':
            // An opening bracket would have become a token here, had the nesting not reached the
            // tokenizer's limit.
            case '{': return fault("recursion limit exceeded");
            default: return text_[at_] == '-' || digits.contains(text_[at_]) ? in_number() : fault("expected value");
        }
    }

    Error in_literal(std::string_view literal) {
        while (!literal.empty() && take_one_of(literal.substr(0, 1))) literal.remove_prefix(1);
        // `nul` ends too early, whereas `nulx` is at fault in its fourth byte.
        return at_end() ? early_end("a value") : fault("expected ident");
    }

    Error in_number() {
        take_one_of("-");
        bool sound = take_digits();
        if (sound && take_one_of(".")) sound = take_digits();
        if (sound && take_one_of("eE")) {
            take_one_of("+-");
            sound = take_digits();
        }
        // The spelling is sound to the last digit, so the number was refused for its size.
        if (sound) return error_at(at_, "number out of range");
        return at_end() ? early_end("a value") : fault("invalid number");
    }

    Error in_string() {
        ++at_;
        // The loop has no exit at a closing quote, because it is meant for a string that breaks
        // off before one.
        while (!at_end()) {
            if (static_cast<unsigned char>(text_[at_]) < ' ') {
                return fault(R"(control character (\u0000-\u001F) found while parsing a string)");
            }
            if (take_one_of("\\")) {
                if (auto error = in_escape()) return *error;
                continue;
            }
            if (!take_character()) return fault("invalid unicode code point");
        }
        return early_end("a string");
    }

    std::optional<Error> in_escape() {
        if (take_one_of(R"("\/bfnrt)")) return std::nullopt;
        const auto unit = take_one_of("u") ? take_code_unit() : std::nullopt;
        if (!unit) return fault_in_string("invalid escape");
        if (U16_IS_TRAIL(*unit)) return error_at(at_, lone_surrogate);
        if (!U16_IS_LEAD(*unit)) return std::nullopt;

        if (!take_one_of("\\") || !take_one_of("u")) return fault_in_string("unexpected end of hex escape");
        const auto second = take_code_unit();
        if (!second) return fault_in_string("invalid escape");
        return U16_IS_TRAIL(*second) ? std::nullopt : std::optional(error_at(at_, lone_surrogate));
    }

    std::optional<std::uint32_t> take_code_unit() {
        const std::string_view hex = text_.substr(at_, 4);
        std::uint32_t unit = 0;
        // On `12G4` two digits are read and the offset stops at `G`, which is then the byte
        // reported. Near the end of the text `hex` is shorter than four bytes and fails the same
        // length test.
        const auto length = std::from_chars(hex.begin(), hex.end(), unit, 16).ptr - hex.begin();
        at_ += length;
        return length == 4 ? std::optional(unit) : std::nullopt;
    }

    [[nodiscard]] bool at_end() const { return at_ >= text_.size(); }

    bool take_one_of(std::string_view bytes) {
        if (at_end() || !bytes.contains(text_[at_])) return false;
        ++at_;
        return true;
    }

    bool take_character() {
        std::string_view rest = text_.substr(at_);
        text::pop_front(rest);
        // What `pop_front` took off `rest` is the character. The offset moves only if it is valid,
        // so a fault points at its first byte.
        const std::string_view character(text_.begin() + at_, rest.begin());
        if (!text::is_valid_utf8(character)) return false;
        at_ += character.size();
        return true;
    }

    bool take_digits() {
        const std::size_t begin = at_;
        at_ = std::min(text_.find_first_not_of(digits, at_), text_.size());
        return at_ > begin;
    }

    void skip_white_space() { at_ = std::min(text_.find_first_not_of(" \t\n\r", at_), text_.size()); }

    [[nodiscard]] Error error_at(std::size_t length, std::string_view what,
                                 Error::Kind kind = Error::Kind::syntax) const {
        const std::string message = std::string(what) + position_suffix(text_, length);
        // Both messages may be the same, since they hold fixed phrases and a position but nothing
        // of the document.
        return {.kind = kind, .message = message, .redacted = message};
    }

    // The byte at fault has not been taken yet, hence the one more. Callers that have already
    // taken it use `error_at(at_, ...)`.
    [[nodiscard]] Error fault(std::string_view what) const { return error_at(at_ + 1, what); }

    [[nodiscard]] Error fault_in_string(std::string_view what) const {
        return at_end() ? early_end("a string") : fault(what);
    }

    [[nodiscard]] Error early_end(std::string_view inside) const {
        return error_at(text_.size(), fmt::format("EOF while parsing {}", inside), Error::Kind::end_of_input);
    }

    std::string_view text_;
    std::size_t at_;
};

// Skips two bytes at a backslash, so that an escaped quote does not end the string. There is no
// test for the end of the text: the string must be a complete one.
std::size_t end_of_string(std::string_view text, std::size_t opening_quote) {
    std::size_t at = opening_quote + 1;
    while (text[at] != '"') at += text[at] == '\\' ? 2 : 1;
    return at + 1;
}

}  // namespace

Extent locate_last(std::string_view text, std::span<const Token> tokens) {
    Extent extent;
    for (const Token& token : tokens) {
        extent.begin = text.find_first_not_of(" \t\n\r,:", extent.end);
        // A string's `size` counts its unescaped text, so its end in the source has to be searched
        // for. In `{"a": 12` the three tokens span 0 to 1, 1 to 4 and 6 to 8.
        const bool quoted = token.kind == Kind::string || token.kind == Kind::key;
        extent.end = quoted ? end_of_string(text, extent.begin) : extent.begin + token.size;
    }
    return extent;
}

std::string position_suffix(std::string_view text, std::size_t length) {
    const std::string_view read = text.substr(0, length);
    // Without a line break `rfind` gives `npos`, and adding one wraps it to 0, the start of the
    // text. Columns count bytes, not characters.
    const std::size_t line_start = read.rfind('\n') + 1;
    return fmt::format(" at line {} column {}", std::ranges::count(read, '\n') + 1, read.size() - line_start);
}

// `tokens` must leave out the closing `fault` mark, which `after` would take for a finished value.
// With no tokens the diagnosis starts at offset 0.
Error syntax_error(std::string_view text, std::span<const Token> tokens) {
    return Diagnosis(text, locate_last(text, tokens).end).after(tokens);
}

}  // namespace kova::json
