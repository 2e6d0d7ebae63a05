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

/// Takes down what Boost's parser meets. Numbers stay text, because its conversion to double is not exact.
class Recorder {
public:
    static constexpr std::size_t max_string_size = std::numeric_limits<std::uint32_t>::max();
    static constexpr std::size_t max_key_size = max_string_size;
    static constexpr std::size_t max_array_size = std::numeric_limits<std::size_t>::max();
    static constexpr std::size_t max_object_size = max_array_size;

    explicit Recorder(std::string_view text) : text_(text) { tokens_.list.reserve(text.size() / bytes_per_token + 2); }

    Tokens finish(Kind last) {
        add(last, "");
        return std::move(tokens_);
    }

    static bool on_document_begin(Code&) { return true; }
    static bool on_document_end(Code&) { return true; }
    static bool on_comment_part(Piece, Code&) { return true; }
    static bool on_comment(Piece, Code&) { return true; }
    bool on_array_begin(Code&) { return add(Kind::array_begin, "["); }
    bool on_array_end(std::size_t, Code&) { return add(Kind::array_end, "]"); }
    bool on_object_begin(Code&) { return add(Kind::object_begin, "{"); }
    bool on_object_end(std::size_t, Code&) { return add(Kind::object_end, "}"); }
    bool on_key_part(Piece piece, std::size_t, Code&) { return gather(piece); }
    bool on_key(Piece piece, std::size_t, Code&) { return add_last_piece(Kind::key, piece); }
    bool on_string_part(Piece piece, std::size_t, Code&) { return gather(piece); }
    bool on_string(Piece piece, std::size_t, Code&) { return add_last_piece(Kind::string, piece); }
    bool on_number_part(Piece piece, Code&) { return gather(piece); }
    bool on_int64(std::int64_t, Piece piece, Code&) { return add_last_piece(Kind::integer, piece); }
    bool on_uint64(std::uint64_t, Piece piece, Code&) { return add_last_piece(Kind::integer, piece); }
    bool on_double(double, Piece piece, Code&) { return add_last_piece(Kind::real, piece); }
    bool on_bool(bool value, Code&) { return add(Kind::boolean, value ? "true" : "false"); }
    bool on_null(Code&) { return add(Kind::null, "null"); }

private:
    bool add(Kind kind, std::string_view text) {
        tokens_.list.emplace_back(text.data(), static_cast<std::uint32_t>(text.size()), kind);
        return true;
    }

    bool add_last_piece(Kind kind, std::string_view piece) {
        if (gathered_ == 0 && lies_in_text(piece)) return add(kind, piece);
        gather(piece);
        const std::string_view whole(tokens_.unescaped.get() + used_, std::exchange(gathered_, 0));
        used_ += whole.size();
        return add(kind, whole);
    }

    // Removing escapes never lengthens a text, so one buffer of its size will do, and never moves.
    bool gather(std::string_view piece) {
        if (!tokens_.unescaped) tokens_.unescaped = std::make_unique_for_overwrite<char[]>(text_.size());
        std::ranges::copy(piece, tokens_.unescaped.get() + used_ + gathered_);
        gathered_ += piece.size();
        return true;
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

Tokens tokenize(std::string_view text) {
    boost::json::parse_options options;
    options.max_depth = max_depth;
    boost::json::basic_parser<Recorder> parser(options, text);
    Code failure;
    const bool well_formed =
        !text.empty() && parser.write_some(false, text.data(), text.size(), failure) == text.size() && !failure;
    return parser.handler().finish(well_formed ? Kind::end : Kind::fault);
}

}  // namespace kova::json
