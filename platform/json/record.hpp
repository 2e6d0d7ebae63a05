#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>

/// Gives the struct `Type` its JSON form: an object of the members listed, in that order. It stands after the struct,
/// in the same namespace. A member is required unless it is a `std::optional` or carries one of `json::marks`:
///
///     KOVA_RECORD(Note, title, tags | may_be_missing, link | left_out_when_empty, is_new | renamed("new"));
#define KOVA_RECORD(Type, ...) KOVA_JSON_RECORD(Type, declared, __VA_ARGS__)

/// Like `KOVA_RECORD`, but the record and all that it holds are written with their keys in ascending order.
#define KOVA_SORTED_RECORD(Type, ...) KOVA_JSON_RECORD(Type, ascending, __VA_ARGS__)

/// Gives an enumeration its JSON form: the enumerator's name as a string.
///
///     KOVA_ENUM(Tone, plain, very_loud | renamed("VeryLoud"));
#define KOVA_ENUM(Type, ...)                                                                                   \
    [[maybe_unused]] constexpr auto kova_enum(::std::type_identity<Type>) {                                    \
        using namespace ::kova::json::marks;                                                                   \
        return ::kova::json::detail::enumerators(::std::type_identity<Type>()                                  \
                                                     KOVA_JSON_EACH(KOVA_JSON_ENUMERATOR, Type, __VA_ARGS__)); \
    }                                                                                                          \
    static_assert(true)

/// Gives a `std::variant` of records its JSON form: the record it holds, with one more member that names the case.
///
///     KOVA_TAGGED(Outcome, "status", "done", "failed");
#define KOVA_TAGGED(Type, tag, ...)                                                                           \
    [[maybe_unused]] constexpr auto kova_tagged(::std::type_identity<Type>) {                                 \
        return ::kova::json::detail::Tagging{#Type, tag, ::std::to_array<::std::string_view>({__VA_ARGS__})}; \
    }                                                                                                         \
    static_assert(true)

/// Lets a `std::variant` be read as the first of its alternatives that fits. Writing one needs no declaration.
#define KOVA_UNTAGGED(Type)                                                                   \
    [[maybe_unused]] constexpr ::std::string_view kova_untagged(::std::type_identity<Type>) { \
        return #Type;                                                                         \
    }                                                                                         \
    static_assert(true)

namespace kova::json {

/// One member of a record as JSON sees it.
struct Key {
    std::string_view name;
    bool has_default = false;
    bool left_out_when_empty = false;
    bool optional = false;
};

enum class KeyOrder { declared, ascending };

namespace marks {

/// A missing member keeps its initial value. Null is still refused.
inline constexpr Key may_be_missing{.has_default = true};

/// The member is not written while it is an absent optional or an empty text, list or map, and may be missing.
inline constexpr Key left_out_when_empty{.has_default = true, .left_out_when_empty = true};

/// The member or enumerator goes by another name in JSON.
constexpr Key renamed(std::string_view name) {
    return {.name = name};
}

}  // namespace marks

namespace detail {

/// A pointer to a member, or an enumerator, with the marks gathered so far.
template <class Subject>
struct Marked {
    Subject subject;
    Key key;

    constexpr Marked operator|(Key mark) const {
        return {subject,
                {.name = mark.name.empty() ? key.name : mark.name,
                 .has_default = key.has_default || mark.has_default,
                 .left_out_when_empty = key.left_out_when_empty || mark.left_out_when_empty}};
    }
};

/// An entry of a list as it is spelt, marks included. It starts the chain of marks and supplies the default name.
struct Spelling {
    std::string_view text;

    template <class Subject>
    constexpr Marked<Subject> operator|(Subject subject) const {
        return {subject, {.name = text.substr(0, text.find_first_of(" |"))}};
    }
};

template <class Pointer>
inline constexpr bool points_to_optional = false;

template <class Record, class T>
inline constexpr bool points_to_optional<T Record::*> = requires(T member) { member.has_value(); };

template <auto pointer>
struct Member {
    Key key;
};

template <auto... pointers>
struct Description {
    std::string_view name;
    KeyOrder order;
    std::array<Key, sizeof...(pointers)> keys;
};

template <auto... pointers>
constexpr Description<pointers...> describe(std::string_view name, KeyOrder order, Member<pointers>... members) {
    ((members.key.optional = points_to_optional<decltype(pointers)>), ...);
    return {name, order, {members.key...}};
}

template <class Enum, std::size_t count>
struct Enumerators {
    std::array<Enum, count> values;
    std::array<std::string_view, count> names;
};

template <class Enum, class... Entries>
constexpr Enumerators<Enum, sizeof...(Entries)> enumerators(std::type_identity<Enum>, Entries... entries) {
    return {{entries.subject...}, {entries.key.name...}};
}

template <std::size_t count>
struct Tagging {
    std::string_view name;
    std::string_view tag;
    std::array<std::string_view, count> cases;
};

template <std::size_t count>
Tagging(std::string_view, std::string_view, std::array<std::string_view, count>) -> Tagging<count>;

}  // namespace detail
}  // namespace kova::json

#define KOVA_JSON_RECORD(Type, order, ...)                                                             \
    [[maybe_unused]] constexpr auto kova_record(::std::type_identity<Type>) {                          \
        using namespace ::kova::json::marks;                                                           \
        return ::kova::json::detail::describe(                                                         \
            #Type, ::kova::json::KeyOrder::order KOVA_JSON_EACH(KOVA_JSON_MEMBER, Type, __VA_ARGS__)); \
    }                                                                                                  \
    static_assert(true)

#define KOVA_JSON_MARKED(spelling, entry) (::kova::json::detail::Spelling{spelling} | entry)
#define KOVA_JSON_ENUMERATOR(Type, entry) KOVA_JSON_MARKED(#entry, Type::entry)
#define KOVA_JSON_MEMBER(Type, entry)                                          \
    ::kova::json::detail::Member<KOVA_JSON_MARKED("", &Type::entry).subject> { \
        KOVA_JSON_MARKED(#entry, &Type::entry).key                             \
    }

// A macro cannot call itself, so each step leaves the next one for a later scan. There are scans for 40 entries.
#define KOVA_JSON_EACH(macro, Type, ...) __VA_OPT__(KOVA_JSON_SCAN_40(KOVA_JSON_STEP(macro, Type, __VA_ARGS__)))
#define KOVA_JSON_STEP(macro, Type, entry, ...) \
    , macro(Type, entry) __VA_OPT__(KOVA_JSON_NEXT_STEP KOVA_JSON_CALL(macro, Type, __VA_ARGS__))
#define KOVA_JSON_NEXT_STEP() KOVA_JSON_STEP
#define KOVA_JSON_CALL ()
#define KOVA_JSON_SCAN_40(...) KOVA_JSON_SCAN_13(KOVA_JSON_SCAN_13(KOVA_JSON_SCAN_13(__VA_ARGS__)))
#define KOVA_JSON_SCAN_13(...) KOVA_JSON_SCAN_4(KOVA_JSON_SCAN_4(KOVA_JSON_SCAN_4(__VA_ARGS__)))
#define KOVA_JSON_SCAN_4(...) KOVA_JSON_SCAN(KOVA_JSON_SCAN(KOVA_JSON_SCAN(__VA_ARGS__)))
#define KOVA_JSON_SCAN(...) __VA_ARGS__
