#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/json/error.hpp"
#include "platform/json/shape.hpp"
#include "platform/json/tokens.hpp"
#include "platform/secret_text.hpp"

namespace kova::json {

/// Reads one value after another from a text that must outlive it. An operation that returns false has left its
/// reason for `take_error`. This is the part of reading that knows no types; `Codec` supplies them as functions.
class Reader {
public:
    using Function = bool (*)(Reader&, void* target);
    using EntryFunction = bool (*)(Reader&, std::string_view key, void* target);

    struct Record {
        const Shape* shape;
        std::span<const Function> members;
    };

    /// One case of a tagged choice; `select` makes the choice hold an empty record of this case, and returns that.
    struct Case {
        Record record;
        void* (*select)(void* choice);
    };

    explicit Reader(std::string_view text);

    /// Reads names and texts as if they were the members of an object. Errors carry no position.
    explicit Reader(std::span<const std::pair<std::string_view, std::string_view>> members);

    /// Reads a value, and requires that nothing follows it.
    [[nodiscard]] bool whole(void* target, Function value);

    [[nodiscard]] const Token& peek() const { return *next_; }
    [[nodiscard]] std::string_view peek_text() const { return tokens_.text_of(*next_); }

    /// Passes the next value if it is null, and says whether it was.
    [[nodiscard]] bool take_null();

    [[nodiscard]] bool boolean(bool& target);
    [[nodiscard]] bool string(std::string& target);
    /// A string that is copied nowhere but into `target`, provided that it holds no escape.
    [[nodiscard]] bool string(SecretText& target);
    [[nodiscard]] bool real(double& target);
    [[nodiscard]] bool integer(std::int64_t& target, int bits);
    [[nodiscard]] bool integer(std::uint64_t& target, int bits);

    /// Reads one of `names`, and gives its index.
    [[nodiscard]] bool enumerator(std::size_t& index, std::span<const std::string_view> names);

    [[nodiscard]] bool list(void* target, Function element);
    [[nodiscard]] bool tuple(void* target, std::span<const Function> elements);
    [[nodiscard]] bool map(void* target, EntryFunction entry);
    [[nodiscard]] bool record(void* target, const Record& record);
    [[nodiscard]] bool tagged(void* target, std::string_view name, std::string_view tag,
                              std::span<const std::string_view> case_names, std::span<const Case> cases);
    [[nodiscard]] bool untagged(void* target, std::string_view name, std::span<const Function> alternatives);

    [[nodiscard]] Error take_error() { return std::move(error_); }

private:
    bool take(Token::Kind kind);
    bool skip_value();
    bool one_of(std::size_t& index, std::span<const std::string_view> names);
    bool members_by_name(void* target, const Record& record);
    bool members_by_position(void* target, const Record& record);
    bool close_array();
    bool find_tag(std::size_t& index, std::string_view tag, std::span<const std::string_view> case_names);

    // Each of these notes a failure at the next token, and returns false.
    bool fail(Error::Kind kind, std::string_view message, std::string_view redacted);
    bool fail_data(std::string_view message);
    bool fail_syntax(std::string_view message);
    bool fail_type(std::string_view expected);
    bool fail_integer(char signedness, int bits);
    bool fail_inside(std::string_view step);
    bool fail_inside(std::size_t index);

    std::optional<std::string_view> text_;
    Tokens tokens_;
    const Token* next_;
    Error error_;
};

}  // namespace kova::json
