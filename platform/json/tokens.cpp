#include "platform/json/tokens.hpp"

#include <algorithm>
#include <functional>
#include <limits>
#include <utility>

#include <boost/json/basic_parser_impl.hpp>

namespace kova::json {
namespace {

using Kind = Token::Kind;
using Piece = boost::json::string_view;
using Code = boost::json::error_code;

constexpr std::size_t max_depth = 127;

// Our records take about ten bytes a token, so their list seldom has to grow.
constexpr std::size_t bytes_per_token = 8;
// Past this, the list is made the right size at once: growing it would hold the old list and the new together.
constexpr std::size_t counted_text_size = std::size_t{1} << 20;
// Offsets reach the unescaped texts past the end of the text.
constexpr std::size_t max_text_size = std::size_t{1} << 31;

/// No more than the tokens of `text`: each ends at a mark of these, or at the end.
std::size_t most_tokens(std::string_view text) {
    const std::size_t marks = std::ranges::count_if(text, [](char byte) {
        return byte == ',' || byte == ':' || byte == '[' || byte == ']' || byte == '{' || byte == '}';
    });
    return marks + 2;
}

/// Takes down what Boost's parser meets. Numbers stay text, because its conversion to double is not exact.
class Recorder {
public:
    static constexpr std::size_t max_string_size = Tokens::max_token_size;
    static constexpr std::size_t max_key_size = max_string_size;
    static constexpr std::size_t max_array_size = std::numeric_limits<std::size_t>::max();
    static constexpr std::size_t max_object_size = max_array_size;

    explicit Recorder(std::string_view text) : text_(text) {
        tokens_.text = text;
        tokens_.list.reserve(text.size() < counted_text_size ? text.size() / bytes_per_token + 2 : most_tokens(text));
    }

    Tokens finish(Kind last) {
        tokens_.list.emplace_back(last, 0, 0);
        return std::move(tokens_);
    }

    static bool on_document_begin(Code&) { return true; }
    static bool on_document_end(Code&) { return true; }
    static bool on_comment_part(Piece, Code&) { return true; }
    static bool on_comment(Piece, Code&) { return true; }
    bool on_array_begin(Code&) { return add(Kind::array_begin, 0, 1); }
    bool on_array_end(std::size_t, Code&) { return add(Kind::array_end, 0, 1); }
    bool on_object_begin(Code&) { return add(Kind::object_begin, 0, 1); }
    bool on_object_end(std::size_t, Code&) { return add(Kind::object_end, 0, 1); }
    bool on_key_part(Piece piece, std::size_t, Code& code) { return gather(piece, code); }
    bool on_key(Piece piece, std::size_t, Code& code) { return add_last_piece(Kind::key, piece, code); }
    bool on_string_part(Piece piece, std::size_t, Code& code) { return gather(piece, code); }
    bool on_string(Piece piece, std::size_t, Code& code) { return add_last_piece(Kind::string, piece, code); }
    bool on_number_part(Piece piece, Code& code) { return gather(piece, code); }
    bool on_int64(std::int64_t, Piece piece, Code& code) { return add_last_piece(Kind::integer, piece, code); }
    bool on_uint64(std::uint64_t, Piece piece, Code& code) { return add_last_piece(Kind::integer, piece, code); }
    bool on_double(double, Piece piece, Code& code) { return add_last_piece(Kind::real, piece, code); }
    // Their texts are known from their kind and size.
    bool on_bool(bool value, Code&) { return add(Kind::boolean, 0, value ? 4 : 5); }
    bool on_null(Code&) { return add(Kind::null, 0, 4); }

private:
    bool add(Kind kind, std::size_t offset, std::size_t size) {
        tokens_.list.emplace_back(kind, offset, size);
        return true;
    }

    bool add_last_piece(Kind kind, std::string_view piece, Code& code) {
        if (gathered_ == 0 && lies_in_text(piece)) {
            return fits(piece.size(), code) && add(kind, piece.data() - text_.data(), piece.size());
        }
        if (!gather(piece, code)) return false;
        const std::size_t size = std::exchange(gathered_, 0);
        used_ += size;
        return add(kind, text_.size() + used_ - size, size);
    }

    // Removing escapes never lengthens a text, so one buffer of its size will do, and never moves.
    bool gather(std::string_view piece, Code& code) {
        if (!fits(gathered_ + piece.size(), code)) return false;
        if (!tokens_.unescaped) tokens_.unescaped = std::make_unique_for_overwrite<char[]>(text_.size());
        std::ranges::copy(piece, tokens_.unescaped.get() + used_ + gathered_);
        gathered_ += piece.size();
        return true;
    }

    // Boost holds strings to the limit already, but not numbers.
    static bool fits(std::size_t size, Code& code) {
        if (size <= Tokens::max_token_size) return true;
        code = boost::json::error::string_too_large;
        return false;
    }

    [[nodiscard]] bool lies_in_text(std::string_view piece) const {
        return std::less_equal{}(text_.data(), piece.data()) && std::less{}(piece.data(), text_.data() + text_.size());
    }

    std::string_view text_;
    Tokens tokens_;
    std::size_t used_ = 0;
    std::size_t gathered_ = 0;
};

}  // namespace

std::string_view Tokens::text_of(const Token& token) const {
    switch (token.kind) {
        case Kind::array_begin: return "[";
        case Kind::array_end: return "]";
        case Kind::object_begin: return "{";
        case Kind::object_end: return "}";
        case Kind::null: return "null";
        case Kind::boolean: return token.size == 4 ? "true" : "false";
        case Kind::end:
        case Kind::fault: return {};
        default: break;
    }
    if (!members.empty()) {
        const auto& [name, value] = members[token.offset / 2];
        return token.offset % 2 == 0 ? name : value;
    }
    if (token.offset < text.size()) return text.substr(token.offset, token.size);
    return {unescaped.get() + (token.offset - text.size()), token.size};
}

Tokens tokenize(std::string_view text) {
    if (text.size() >= max_text_size) return Recorder(text.substr(0, 0)).finish(Kind::fault);
    boost::json::parse_options options;
    options.max_depth = max_depth;
    boost::json::basic_parser<Recorder> parser(options, text);
    Code failure;
    const bool well_formed =
        !text.empty() && parser.write_some(false, text.data(), text.size(), failure) == text.size() && !failure;
    return parser.handler().finish(well_formed ? Kind::end : Kind::fault);
}

}  // namespace kova::json
