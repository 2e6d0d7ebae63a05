/*
 * Chooses the JSON form of a C++ type at compile time, by exact type or by concept, and expresses
 * it as calls on `Writer` and `Reader`. Composite types pass functions that take a `void*`,
 * through which the reader and the writer come back to the `Codec` of each member, element or
 * case. A `read` that fails returns false, and the codecs around it pass that on, while the error
 * waits in the reader until `read_whole` takes it.
 */
#pragma once

#include <array>
#include <concepts>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "platform/json/reader.hpp"
#include "platform/json/writer.hpp"

// Most source files instantiate these templates, so they only connect types to the reader and the writer, which do
// the work.
namespace kova::json {

/// The JSON form of `T`: `static void write(Writer&, const T&)` and `static bool read(Reader&, T&)`. If the compiler
/// finds it incomplete, a struct lacks its `KOVA_RECORD`. Specialise it only for a form that is irregular.
template <class T>
struct Codec;

namespace detail {

template <class T>
concept Text = std::convertible_to<const T&, std::string_view> && !std::is_null_pointer_v<T>;

template <class T>
concept Map = requires { typename T::mapped_type; };

template <class T>
concept Tuple = requires { std::tuple_size<T>::value; };

// The exclusions keep the specialisations of `Codec` apart. Strings, maps and `std::array` have
// `begin` and `end` too, and would otherwise match two of them, with neither preferred.
template <class T>
concept List = !Text<T> && !Map<T> && !Tuple<T> && requires(const T& list) { list.begin() != list.end(); };

// The `type_identity` argument needs no object of `T`, yet has the compiler search the namespace
// of `T` for `kova_record`. The two concepts below work alike.
template <class T>
concept Record = requires { kova_record(std::type_identity<T>{}); };

template <class T>
concept Enum = requires { kova_enum(std::type_identity<T>{}); };

template <class T>
concept Tagged = requires { kova_tagged(std::type_identity<T>{}); };

// Gives the codec of any `T` the same signature, so that the writer can call it without being a
// template. `source` must point to exactly a `T`, as nothing checks the cast.
template <class T>
void write_erased(Writer& writer, const void* source) {
    Codec<T>::write(writer, *static_cast<const T*>(source));
}

template <class T>
bool read_erased(Reader& reader, void* target) {
    return Codec<T>::read(reader, *static_cast<T*>(target));
}

// `source` is the whole record, not the member. The member pointer is a template argument, so each
// member has a function of its own and the tables need hold no offsets.
template <class T, auto pointer>
void write_member(Writer& writer, const void* source) {
    const auto& member = static_cast<const T*>(source)->*pointer;
    Codec<std::remove_cvref_t<decltype(member)>>::write(writer, member);
}

template <class T, auto pointer>
bool read_member(Reader& reader, void* target) {
    auto& member = static_cast<T*>(target)->*pointer;
    return Codec<std::remove_cvref_t<decltype(member)>>::read(reader, member);
}

template <class T, auto... pointers>
consteval std::array<Writer::Function, sizeof...(pointers)> list_writers(const Description<pointers...>&) {
    return {write_member<T, pointers>...};
}

template <class T, auto... pointers>
consteval std::array<Reader::Function, sizeof...(pointers)> list_readers(const Description<pointers...>&) {
    // Only the reader's table has this limit, so a record that is only written may exceed it.
    static_assert(sizeof...(pointers) <= max_members);
    return {read_member<T, pointers>...};
}

// A key's place is the number of names smaller than its own: "b", "c", "a" have ranks 1, 2, 0,
// which gives the indices 2, 0, 1. Names must differ, since equal ones would share a place and
// leave another at its initial 0.
template <std::size_t count>
consteval std::array<std::size_t, count> ascending_indices(const std::array<Key, count>& keys) {
    std::array<std::size_t, count> indices{};
    for (std::size_t index = 0; index != count; ++index) {
        std::size_t rank = 0;
        for (const Key& other : keys) rank += other.name < keys[index].name ? 1 : 0;
        indices[rank] = index;
    }
    return indices;
}

// Separate variables, so that a record which is only written never has its reader compiled, nor the reverse.
template <class T>
inline constexpr auto description = kova_record(std::type_identity<T>{});
template <class T>
inline constexpr auto ascending = ascending_indices(description<T>.keys);
template <class T>
inline constexpr Shape shape{description<T>.name, description<T>.order, description<T>.keys, ascending<T>};
template <class T>
inline constexpr auto member_writers = list_writers<T>(description<T>);
template <class T>
inline constexpr auto member_readers = list_readers<T>(description<T>);
// Pointing to `shape<T>` is sound because it is a variable of static storage, one for each `T`,
// which the reader's record below shares.
template <class T>
inline constexpr Writer::Record record_writer{&shape<T>, member_writers<T>};
template <class T>
inline constexpr Reader::Record record_reader{&shape<T>, member_readers<T>};

}  // namespace detail

template <detail::Record T>
struct Codec<T> {
    static void write(Writer& writer, const T& value) { writer.record(&value, detail::record_writer<T>); }
    static bool read(Reader& reader, T& value) { return reader.record(&value, detail::record_reader<T>); }
};

// Has no `read`: a record with such a member can be written, and fails to compile only where it is
// read.
template <>
struct Codec<std::nullptr_t> {
    static void write(Writer& writer, std::nullptr_t) { writer.null(); }
};

template <>
struct Codec<bool> {
    static void write(Writer& writer, bool value) { writer.boolean(value); }
    static bool read(Reader& reader, bool& value) { return reader.boolean(value); }
};

template <>
struct Codec<double> {
    static void write(Writer& writer, double value) { writer.real(value); }
    static bool read(Reader& reader, double& value) { return reader.real(value); }
};

// `bool` is integral too, but its full specialisation above takes precedence.
template <std::integral T>
struct Codec<T> {
    using Wide = std::conditional_t<std::is_signed_v<T>, std::int64_t, std::uint64_t>;

    static void write(Writer& writer, T value) { writer.integer(Wide{value}); }

    static bool read(Reader& reader, T& value) {
        Wide wide = 0;
        // The reader fills 64 bits whatever `T` is, and is told the width of `T`, such as 8 for a
        // one-byte type. The cast below relies on its refusing numbers that do not fit.
        if (!reader.integer(wide, sizeof(T) * 8)) return false;
        value = static_cast<T>(wide);
        return true;
    }
};

template <detail::Text T>
struct Codec<T> {
    static void write(Writer& writer, const T& value) { writer.string(value); }
    static bool read(Reader& reader, T& value) { return reader.string(value); }
};

/// Read only: a secret is never written out.
template <>
struct Codec<SecretText> {
    static bool read(Reader& reader, SecretText& value) { return reader.string(value); }
};

template <detail::Enum T>
struct Codec<T> {
    static constexpr auto enumerators = kova_enum(std::type_identity<T>{});

    // The bounds check of `at` ends the search for a value that has no name, with an exception at
    // run time or a compile error in a constant expression.
    static constexpr std::string_view name(T value) {
        std::size_t index = 0;
        while (enumerators.values.at(index) != value) ++index;
        return enumerators.names[index];
    }

    static void write(Writer& writer, T value) { writer.string(name(value)); }

    static bool read(Reader& reader, T& value) {
        std::size_t index = 0;
        // Names and values run in parallel, so the index of the name that was read also finds the
        // value.
        if (!reader.enumerator(index, enumerators.names)) return false;
        value = enumerators.values[index];
        return true;
    }
};

template <class T>
struct Codec<std::optional<T>> {
    static void write(Writer& writer, const std::optional<T>& value) {
        value ? Codec<T>::write(writer, *value) : writer.null();
    }

    static bool read(Reader& reader, std::optional<T>& value) {
        // Null must leave the optional empty whatever it held before. Only when there is no null
        // is a fresh `T` made and read in place, and it stays there, perhaps half filled, if that
        // read fails.
        value.reset();
        return reader.take_null() || Codec<T>::read(reader, value.emplace());
    }
};

/// Shared, not optional: a null pointer is written as null, but null does not read.
template <class T>
struct Codec<std::shared_ptr<const T>> {
    static void write(Writer& writer, const std::shared_ptr<const T>& value) {
        value ? Codec<T>::write(writer, *value) : writer.null();
    }

    static bool read(Reader& reader, std::shared_ptr<const T>& value) {
        // Read into a local first, because the shared object is const once made. On failure
        // `value` keeps what it pointed to.
        T content{};
        if (!Codec<T>::read(reader, content)) return false;
        value = std::make_shared<const T>(std::move(content));
        return true;
    }
};

/// Vectors and sets; for writing, any other range as well.
template <detail::List T>
struct Codec<T> {
    using Element = std::iter_value_t<decltype(std::declval<const T&>().begin())>;

    static void write(Writer& writer, const T& list) {
        writer.begin_list();
        for (const auto& element : list) Codec<Element>::write(writer, element);
        writer.end_list();
    }

    static bool read(Reader& reader, T& list) {
        // Elements are appended one at a time, so old ones would otherwise stay in front of the
        // new.
        list.clear();
        return reader.list(&list, read_element);
    }

private:
    static bool read_element(Reader& reader, void* target) {
        T& list = *static_cast<T*>(target);
        // Vectors have their elements read in place. Sets have no `emplace_back`, and that of
        // `std::vector<bool>` returns a proxy that does not bind to `bool&`, so both take the
        // other branch.
        if constexpr (requires { Codec<Element>::read(reader, list.emplace_back()); }) {
            return Codec<Element>::read(reader, list.emplace_back());
        } else {
            Element element{};
            if (!Codec<Element>::read(reader, element)) return false;
            // The position is exact for a vector and merely a hint for a set, which also drops an
            // element it already has.
            list.insert(list.end(), std::move(element));
            return true;
        }
    }
};

/// Maps whose keys are texts. Of a repeated key the last value counts.
template <detail::Map T>
struct Codec<T> {
    using Mapped = typename T::mapped_type;

    static void write(Writer& writer, const T& map) {
        // Gathered in one plain array, so that the writer need not know the map's type. The
        // entries point at the values inside `map`, which must stay unchanged until the call
        // returns.
        std::vector<Writer::Entry> entries(map.size());
        auto entry = entries.begin();
        for (const auto& [key, value] : map) *entry++ = {key, &value};
        writer.map(entries, detail::write_erased<Mapped>);
    }

    static bool read(Reader& reader, T& map) {
        map.clear();
        return reader.map(&map, read_entry);
    }

private:
    static bool read_entry(Reader& reader, std::string_view key, void* target) {
        Mapped& value = (*static_cast<T*>(target))[std::string(key)];
        // For a repeated key `[]` finds the earlier value. Without this reset, parts of it that
        // the later one does not mention could survive.
        value = Mapped{};
        return Codec<Mapped>::read(reader, value);
    }
};

/// Pairs, tuples and arrays: a JSON array of exactly that length.
template <detail::Tuple T>
struct Codec<T> {
    static void write(Writer& writer, const T& tuple) {
        writer.begin_list();
        // The fold over the comma operator runs from left to right, which puts the elements in the
        // tuple's order.
        std::apply([&]<class... Elements>(const Elements&... all) { (Codec<Elements>::write(writer, all), ...); },
                   tuple);
        writer.end_list();
    }

    static bool read(Reader& reader, T& tuple) {
        return [&]<std::size_t... indices>(std::index_sequence<indices...>) {
            // One function for each position, as the element types may differ. The table's size
            // tells the reader the length, and each function is given the whole tuple and picks
            // its own element.
            static constexpr std::array<Reader::Function, sizeof...(indices)> elements{read_element<indices>...};
            return reader.tuple(&tuple, elements);
        }(std::make_index_sequence<std::tuple_size_v<T>>{});
    }

private:
    template <std::size_t index>
    static bool read_element(Reader& reader, void* target) {
        return Codec<std::tuple_element_t<index, T>>::read(reader, std::get<index>(*static_cast<T*>(target)));
    }
};

template <class... Cases>
struct Codec<std::variant<Cases...>> {
    using Choice = std::variant<Cases...>;

    // Tries each case in turn, and only the one that is held writes anything. The case types must
    // be distinct, because `std::get_if` does not compile for a type that occurs twice.
    static void write(Writer& writer, const Choice& choice) { (write_if_held<Cases>(writer, choice), ...); }

    static bool read(Reader& reader, Choice& choice) {
        if constexpr (detail::Tagged<Choice>) {
            static constexpr auto tagging = kova_tagged(std::type_identity<Choice>{});
            // Pairs each record's description with the function that makes it the held case, in
            // the order of the variant's types. The names in `tagging.cases` must follow the same
            // order.
            static constexpr std::array cases{Reader::Case{detail::record_reader<Cases>, select<Cases>}...};
            return reader.tagged(&choice, tagging.name, tagging.tag, tagging.cases, cases);
        } else {
            // Without a tag nothing in the table tells the cases apart, so the reader gets one
            // complete read function for each, in the variant's order.
            static constexpr std::array<Reader::Function, sizeof...(Cases)> alternatives{read_as<Cases>...};
            return reader.untagged(&choice, kova_untagged(std::type_identity<Choice>{}), alternatives);
        }
    }

private:
    template <class Case>
    static void write_if_held(Writer& writer, const Choice& choice) {
        const Case* held = std::get_if<Case>(&choice);
        if (held == nullptr) return;
        if constexpr (detail::Tagged<Choice>) {
            static constexpr auto tagging = kova_tagged(std::type_identity<Choice>{});
            static_assert(tagging.cases.size() == sizeof...(Cases), "each case needs its name");
            // The variant's index picks the name: with the second type held, index 1 gives the
            // second entry of `tagging.cases`.
            const Writer::Tag tag{tagging.tag, tagging.cases[choice.index()]};
            writer.record(held, detail::record_writer<Case>, &tag);
        } else {
            Codec<Case>::write(writer, *held);
        }
    }

    // Destroys the case held before and puts a default one in its place. The address returned is
    // valid until the variant changes its case again.
    template <class Case>
    static void* select(void* choice) {
        return &static_cast<Choice*>(choice)->template emplace<Case>();
    }

    // Selecting first means that each attempt starts from a fresh value, with nothing left over
    // from another alternative.
    template <class Case>
    static bool read_as(Reader& reader, void* choice) {
        return detail::read_erased<Case>(reader, select<Case>(choice));
    }
};

namespace detail {

// Needs a `T` that can be made without arguments. The caller gets either a value whose read
// succeeded or the error, never a half-filled value, which is dropped here. The reader is this
// function's own, so the error has to be taken out before it goes.
template <class T>
std::expected<T, Error> read_whole(Reader reader) {
    T value{};
    if (!reader.whole(&value, read_erased<T>)) return std::unexpected(reader.take_error());
    return value;
}

}  // namespace detail
}  // namespace kova::json
