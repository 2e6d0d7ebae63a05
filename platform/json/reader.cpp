/*
 * Walks a flat list of tokens, made beforehand from a JSON text or from name and value pairs, and
 * fills typed targets through functions that the caller supplies. One cursor, `next_`, is shared
 * by all the methods: reading a value successfully leaves it just after that value, and a failure
 * is noted at the token it stands on. Readers of compound values call those functions on the same
 * Reader for their parts. While a failure unwinds, each enclosing level adds its own step to the
 * error's path, so the reason has to be noted first. Choices between record types may move the
 * cursor back and read the same tokens again.
 */
#include "platform/json/reader.hpp"

#include <algorithm>
#include <bitset>
#include <charconv>
#include <limits>

#include <fmt/format.h>

#include "platform/json/syntax.hpp"
#include "platform/json/writer.hpp"

namespace kova::json {
namespace {

using Kind = Token::Kind;

// A number outside the range of `Number` gives false and leaves `target` as it was. For an
// unsigned `Number` a minus sign gives false too.
template <class Number>
bool convert(std::string_view token, Number& target) {
    return std::from_chars(token.begin(), token.end(), target).ec == std::errc{};
}

/// Whether a number that no double can hold is too close to zero, rather than too far from it.
bool is_tiny(std::string_view number) {
    const std::string_view digits = number.substr(0, number.find_first_of("eE"));
    const auto point = static_cast<std::int64_t>(std::min(digits.find('.'), digits.size()));
    const auto first_significant = static_cast<std::int64_t>(digits.find_first_of("123456789"));
    // Starts the exponent after its letter and any plus sign, which `from_chars` would not accept.
    // Without an exponent this is empty, the conversion fails and `power` stays 0.
    const std::string_view exponent =
        number.substr(std::min(number.find_first_not_of("eE+", digits.size()), number.size()));
    std::int64_t power = 0;
    convert(exponent, power);
    // Compares the exponent with the place of the first nonzero digit: `0.001e-400` has its point
    // at 1 and that digit at 4, and -400 < 3 makes it tiny, while `1e400` gives 400 < -1, which is
    // false. A leading minus shifts both places equally, so it changes nothing.
    return power < first_significant - point;
}

// A number too close to zero becomes a zero of the same sign, so `-1e-400` gives -0.0. Nothing is
// returned for one that is too large.
std::optional<double> to_double(std::string_view number) {
    if (double value = 0; convert(number, value)) return value;
    if (!is_tiny(number)) return std::nullopt;
    return number.starts_with('-') ? -0.0 : 0.0;
}

std::string_view kind_name(Kind kind) {
    switch (kind) {
        case Kind::boolean: return "boolean";
        case Kind::integer: return "integer";
        case Kind::real: return "floating point";
        case Kind::string: return "string";
        case Kind::array_begin: return "sequence";
        case Kind::object_begin: return "map";
        default: return "null";
    }
}

/// What an error message adds to the kind of a value that it did not expect.
std::string quotation(Kind kind, std::string_view text) {
    Writer writer;
    switch (kind) {
        case Kind::boolean:
        case Kind::integer: return fmt::format(" `{}`", text);
        // A real is quoted as the Writer spells its value, not as the text did. `fail_type` has
        // already turned away reals that are out of range, so the fallback of 0 only keeps the
        // expression total.
        case Kind::real: writer.real(to_double(text).value_or(0)); return fmt::format(" `{}`", writer.take());
        case Kind::string: writer.string(text); return " " + writer.take();
        default: return {};
    }
}

// Two names give "`a` or `b`", three give "one of `a`, `b`, `c`".
std::string enumerate(std::span<const std::string_view> names) {
    if (names.size() <= 2) return fmt::format("`{}`", fmt::join(names, "` or `"));
    return fmt::format("one of `{}`", fmt::join(names, "`, `"));
}

/// Members nearly always come in the order they were written in, so the one after the last is tried first.
std::size_t find_key(std::span<const Key> keys, std::string_view name, std::size_t likely) {
    // `likely` may lie beyond the last key, hence the bounds check. An unknown name gives
    // `keys.size()`.
    if (likely < keys.size() && keys[likely].name == name) return likely;
    return std::ranges::find(keys, name, &Key::name) - keys.begin();
}

// Produces the tokens an object of strings would have, so that the same reading code serves both
// sources. The offsets are not places in a text but count names and values alternately: member 3
// has its name at 6 and its value at 7.
Tokens object_tokens(std::span<const std::pair<std::string_view, std::string_view>> members) {
    Tokens tokens{.members = members};
    const auto add = [&](Kind kind, std::size_t offset = 0) { tokens.list.emplace_back(kind, offset, 0); };
    add(Kind::object_begin);
    for (std::size_t index = 0; index < members.size(); ++index) {
        add(Kind::key, 2 * index);
        add(Kind::string, 2 * index + 1);
    }
    add(Kind::object_end);
    add(Kind::end);
    return tokens;
}

}  // namespace

// `next_` points into `tokens_.list`, so `tokens_` must be declared, and thereby initialised,
// before it, and the list must not grow afterwards.
Reader::Reader(std::string_view text) : text_(text), tokens_(tokenize(text)), next_(tokens_.list.data()) {}

// `text_` stays empty here, which is how `fail` knows that there is no position to give.
Reader::Reader(std::span<const std::pair<std::string_view, std::string_view>> members)
    : tokens_(object_tokens(members)), next_(tokens_.list.data()) {}

bool Reader::whole(void* target, Function value) {
    return value(*this, target) && (next_->kind == Kind::end || fail_syntax("trailing characters"));
}

bool Reader::take_null() {
    return take(Kind::null);
}

bool Reader::boolean(bool& target) {
    if (next_->kind != Kind::boolean) return fail_type("a boolean");
    target = peek_text() == "true";
    ++next_;
    return true;
}

bool Reader::string(std::string& target) {
    if (next_->kind != Kind::string) return fail_type("a string");
    target.assign(peek_text());
    ++next_;
    return true;
}

bool Reader::string(SecretText& target) {
    if (next_->kind != Kind::string) return fail_type("a string");
    target = SecretText(peek_text());
    ++next_;
    return true;
}

// An integer token is accepted as well, so `3` reads as 3.0.
bool Reader::real(double& target) {
    if (next_->kind != Kind::real && next_->kind != Kind::integer) return fail_type("f64");
    const auto value = to_double(peek_text());
    if (!value) return fail_syntax("number out of range");
    target = *value;
    ++next_;
    return true;
}

// `bits` must be from 1 to 64, or the shift is undefined. With 8 bits the maximum is shifted by
// 56, which gives 127, and the lower bound is then -128. A number that fits 64 bits but not `bits`
// has already been stored in `target` when this fails.
bool Reader::integer(std::int64_t& target, int bits) {
    const std::int64_t largest = std::numeric_limits<std::int64_t>::max() >> (64 - bits);
    const bool fits =
        next_->kind == Kind::integer && convert(peek_text(), target) && target <= largest && target >= -largest - 1;
    return fits ? take(Kind::integer) : fail_integer('i', bits);
}

// With 8 bits the limit is 255. A negative number fails in `convert` and is reported as an invalid
// value, not as an invalid type.
bool Reader::integer(std::uint64_t& target, int bits) {
    const std::uint64_t largest = std::numeric_limits<std::uint64_t>::max() >> (64 - bits);
    const bool fits = next_->kind == Kind::integer && convert(peek_text(), target) && target <= largest;
    return fits ? take(Kind::integer) : fail_integer('u', bits);
}

// Besides the plain string, an object with the name as its only key and null as its value is
// accepted: `"plain"` and `{"plain": null}` give the same index.
bool Reader::enumerator(std::size_t& index, std::span<const std::string_view> names) {
    if (next_->kind == Kind::string) return one_of(index, names);
    if (!take(Kind::object_begin) || next_->kind != Kind::key) return fail_syntax("expected value");
    if (!one_of(index, names)) return false;
    if (!take_null()) return fail_type("unit");
    return take(Kind::object_end) || fail_syntax("expected value");
}

// `element` reads one element and stores it in `target` itself; here elements are only counted,
// for the path of an error. Those stored before a failure are not removed.
bool Reader::list(void* target, Function element) {
    if (!take(Kind::array_begin)) return fail_type("a sequence");
    for (std::size_t index = 0; !take(Kind::array_end); ++index) {
        if (!element(*this, target)) return fail_inside(index);
    }
    return true;
}

// An array that is too short is a data error naming the length found, while one that is too long
// fails in `close_array` as a syntax error.
bool Reader::tuple(void* target, std::span<const Function> elements) {
    const auto expected = [&] { return fmt::format("a tuple of size {}", elements.size()); };
    if (!take(Kind::array_begin)) return fail_type(expected());
    for (std::size_t index = 0; index < elements.size(); ++index) {
        if (next_->kind == Kind::array_end) {
            return fail_data(fmt::format("invalid length {}, expected {}", index, expected()));
        }
        if (!elements[index](*this, target)) return fail_inside(index);
    }
    return close_array();
}

// Repeated keys are not looked for here: `entry` is called for each of them in the order of the
// text.
bool Reader::map(void* target, EntryFunction entry) {
    if (!take(Kind::object_begin)) return fail_type("a map");
    while (next_->kind == Kind::key) {
        const std::string_view key = peek_text();
        ++next_;
        if (!entry(*this, key, target)) return fail_inside(key);
    }
    return take(Kind::object_end) || fail_syntax("key must be a string");
}

bool Reader::record(void* target, const Record& record) {
    if (take(Kind::object_begin)) return members_by_name(target, record);
    if (take(Kind::array_begin)) return members_by_position(target, record);
    return fail_type(fmt::format("struct {}", record.shape->name));
}

// `case_names` and `cases` run in parallel, since the index found in one is used in the other. In
// the array form the tag comes first and the record's members follow it by position.
bool Reader::tagged(void* target, std::string_view name, std::string_view tag,
                    std::span<const std::string_view> case_names, std::span<const Case> cases) {
    std::size_t index = 0;
    if (take(Kind::array_begin)) {
        if (next_->kind == Kind::array_end) return fail_data(fmt::format("missing field `{}`", tag));
        if (next_->kind != Kind::string) return fail_type("variant identifier");
        return one_of(index, case_names) && members_by_position(cases[index].select(target), cases[index].record);
    }
    if (!take(Kind::object_begin)) return fail_type(fmt::format("internally tagged enum {}", name));
    const Token* const first_member = next_;
    if (!find_tag(index, tag, case_names)) return false;
    // The tag may stand anywhere in the object, so a first pass finds it and a second reads the
    // members from the start. The second pass skips the tag as an unknown member, unless the
    // record has a key of that name.
    next_ = first_member;
    return members_by_name(cases[index].select(target), cases[index].record);
}

// The order of `alternatives` matters, as the first that fits wins: with a real before an integer,
// `1` is read as a real. Skipping the value beforehand reports malformed text as such, instead of
// as a value that matched nothing. A failed alternative may leave its traces in `target` and in
// `error_`, even when a later one succeeds.
bool Reader::untagged(void* target, std::string_view name, std::span<const Function> alternatives) {
    const Token* const start = next_;
    if (!skip_value()) return false;
    for (const Function alternative : alternatives) {
        next_ = start;
        if (alternative(*this, target)) return true;
    }
    const std::string message = fmt::format("data did not match any variant of untagged enum {}", name);
    error_ = {.kind = Error::Kind::data, .message = message, .redacted = message};
    return false;
}

bool Reader::take(Kind kind) {
    if (next_->kind != kind) return false;
    ++next_;
    return true;
}

// The cursor must stand at the start of a value. A scalar ends the loop after one token, whereas
// `[1,[2]]` takes the depth through 1, 2 and 1 back to 0.
bool Reader::skip_value() {
    for (int depth = 0; next_->kind != Kind::fault;) {
        const Kind kind = next_++->kind;
        if (kind == Kind::array_begin || kind == Kind::object_begin) ++depth;
        if (kind == Kind::array_end || kind == Kind::object_end) --depth;
        if (depth == 0) return true;
    }
    return fail_syntax("expected value");
}

// Looks only at the text of the next token, so it serves for keys as well as strings; callers
// check the kind. On failure `index` equals `names.size()` and must not be used.
bool Reader::one_of(std::size_t& index, std::span<const std::string_view> names) {
    index = std::ranges::find(names, peek_text()) - names.begin();
    if (index == names.size()) {
        const std::string expected = enumerate(names);
        return fail(Error::Kind::data, fmt::format("unknown variant `{}`, expected {}", peek_text(), expected),
                    "unknown variant, expected " + expected);
    }
    ++next_;
    return true;
}

// Expects the opening brace to be passed already. `record.members` must match the keys one for
// one, and their number must not exceed `max_members`, because the bitset's `[]` checks no bounds.
bool Reader::members_by_name(void* target, const Record& record) {
    const std::span<const Key> keys = record.shape->keys;
    std::bitset<max_members> seen;
    for (std::size_t index = 0; next_->kind == Kind::key; ++index) {
        // `index` doubles as the guess for the next member. After an unknown name it runs past the
        // keys, and the next known name sets it right again.
        index = find_key(keys, peek_text(), index);
        if (index == keys.size()) {
            ++next_;
            if (!skip_value()) return false;
            continue;
        }
        if (seen[index]) return fail_data(fmt::format("duplicate field `{}`", keys[index].name));
        seen[index] = true;
        ++next_;
        if (!record.members[index](*this, target)) return fail_inside(keys[index].name);
    }
    // Runs before the closing brace is taken, so a missing field is reported at that brace. If the
    // loop above stopped at malformed text instead, `fail` puts the syntax error in place of this
    // one.
    for (std::size_t index = 0; index < keys.size(); ++index) {
        if (seen[index] || keys[index].has_default || keys[index].optional) continue;
        return fail_data(fmt::format("missing field `{}`", keys[index].name));
    }
    return take(Kind::object_end) || fail_syntax("key must be a string");
}

// When the array ends early, the cursor stays on its end and the remaining keys are checked for
// defaults. With three keys of which only the last has one, two elements are enough, but one gives
// "invalid length 1". Being optional does not excuse a member here, as it does when reading by
// name.
bool Reader::members_by_position(void* target, const Record& record) {
    const std::span<const Key> keys = record.shape->keys;
    for (std::size_t index = 0; index < keys.size(); ++index) {
        if (next_->kind != Kind::array_end) {
            if (!record.members[index](*this, target)) return fail_inside(index);
        } else if (!keys[index].has_default) {
            return fail_data(fmt::format("invalid length {}, expected struct {} with {} element{}", index,
                                         record.shape->name, keys.size(), keys.size() == 1 ? "" : "s"));
        }
    }
    return close_array();
}

bool Reader::close_array() {
    return take(Kind::array_end) || fail_syntax("trailing characters");
}

// Goes on to the end of the object even after the tag is found, so that a second tag is refused
// wherever it stands. The cursor is left at the closing brace.
bool Reader::find_tag(std::size_t& index, std::string_view tag, std::span<const std::string_view> case_names) {
    bool found = false;
    while (next_->kind == Kind::key) {
        const bool is_tag = peek_text() == tag;
        if (is_tag && std::exchange(found, true)) return fail_data(fmt::format("duplicate field `{}`", tag));
        ++next_;
        if (is_tag && next_->kind != Kind::string) return fail_type("variant identifier");
        if (!(is_tag ? one_of(index, case_names) : skip_value())) return false;
    }
    return found || fail_data(fmt::format("missing field `{}`", tag));
}

// Nothing accepts the `fault` token, so a malformed text always ends up here, whatever was wanted in its place.
bool Reader::fail(Error::Kind kind, std::string_view message, std::string_view redacted) {
    const std::span<const Token> before(tokens_.list.data(), next_);
    if (text_ && next_->kind == Kind::fault) {
        error_ = syntax_error(*text_, before);
        return false;
    }
    error_ = {.kind = kind, .message = std::string(message), .redacted = std::string(redacted)};
    if (text_) {
        // Includes the failing token itself, hence the size plus one. A data error is placed at
        // the end of that token, a syntax error just past its beginning.
        const Extent extent = locate_last(*text_, {before.data(), before.size() + 1});
        const std::string position = position_suffix(*text_, error_.is_data() ? extent.end : extent.begin + 1);
        error_.message += position;
        error_.redacted += position;
    }
    return false;
}

bool Reader::fail_data(std::string_view message) {
    return fail(Error::Kind::data, message, message);
}

bool Reader::fail_syntax(std::string_view message) {
    return fail(Error::Kind::syntax, message, message);
}

// A real that no double can hold is reported as out of range whatever type was wanted, which also
// keeps it out of `quotation`.
bool Reader::fail_type(std::string_view expected) {
    if (next_->kind == Kind::real && !to_double(peek_text())) return fail_syntax("number out of range");
    const std::string_view found = kind_name(next_->kind);
    return fail(Error::Kind::data,
                fmt::format("invalid type: {}{}, expected {}", found, quotation(next_->kind, peek_text()), expected),
                fmt::format("invalid type: {}, expected {}", found, expected));
}

bool Reader::fail_integer(char signedness, int bits) {
    const std::string expected = fmt::format("{}{}", signedness, bits);
    if (next_->kind != Kind::integer) return fail_type(expected);
    return fail(Error::Kind::data, fmt::format("invalid value: integer `{}`, expected {}", peek_text(), expected),
                "invalid value: integer, expected " + expected);
}

// Steps arrive from the innermost outwards and are put in front: "code", then "[2]", then "items"
// give "items[2].code". Only a data error has a path, so a syntax error passes through unchanged.
bool Reader::fail_inside(std::string_view step) {
    if (!error_.is_data()) return false;
    const bool before_name = !error_.path.empty() && !error_.path.starts_with('[');
    error_.path = fmt::format("{}{}{}", step, before_name ? "." : "", error_.path);
    return false;
}

bool Reader::fail_inside(std::size_t index) {
    return fail_inside(fmt::format("[{}]", index));
}

}  // namespace kova::json
