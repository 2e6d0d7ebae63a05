/*
 * Classifies, measures, cuts, converts and repairs UTF-8 text. The ASCII helpers work byte by
 * byte, which cannot mistake part of a longer character for a letter or digit, because UTF-8
 * builds those characters from bytes of 0x80 and above. Everything that needs whole characters
 * decodes through pop_sequence, mostly by way of pop_front and Characters, while case mapping and
 * decomposition go to ICU through transformed. The cutting functions return views, so the text
 * behind their argument must outlive the result. No state is kept between calls, and they can come
 * in any order.
 */
#include "platform/text.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <ranges>

#include <unicode/casemap.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "platform/icu_status.hpp"

namespace kova::text {
namespace {

// Below this value a character is a single byte, and several tests answer from plain comparisons
// without asking ICU.
constexpr char32_t first_non_ascii = 0x80;

bool is_continuation(char byte) {
    return U8_IS_TRAIL(byte);
}

bool same_ascii_letter(char a, char b) {
    return to_ascii_lower(a) == to_ascii_lower(b);
}

bool has_property(char32_t c, UProperty property) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), property) != 0;
}

bool in_category(char32_t c, std::uint32_t mask) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & mask) != 0;
}

/// Like pop_front, but negative for a broken sequence.
UChar32 pop_sequence(std::string_view& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    // No UTF-8 sequence is longer than four bytes. The cap also lets the size of a very long text
    // fit the 32-bit length that ICU's macro takes.
    const auto available = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), U8_MAX_LENGTH));
    std::int32_t length = 0;
    UChar32 c = 0;
    // Moves length past a broken sequence too, by at least one byte, so loops that pop until the
    // text is empty come to an end. It reads a byte before any check, which is why text must not
    // be empty.
    U8_NEXT(bytes, length, available, c);
    text.remove_prefix(static_cast<std::size_t>(length));
    return c;
}

icu::StringPiece piece_of(std::string_view text) {
    return {text.data(), static_cast<std::int32_t>(text.size())};
}

/// Runs one of ICU's UTF-8 to UTF-8 transformations.
std::string transformed(std::string_view text, auto transform) {
    std::string result;
    // The size is only a hint for the first allocation, as a result can outgrow its source: "İ"
    // takes two bytes and its lower case, "i" with a combining dot, three.
    icu::StringByteSink<std::string> sink(&result, static_cast<std::int32_t>(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    transform(piece_of(text), sink, status);
    throw_on_failure(status);
    return result;
}

// Takes the result of find or rfind as it is, npos included. For "a=b", position 1 and separator
// size 1 give "a" and "b".
std::optional<Halves> halves_at(std::string_view text, std::size_t position, std::size_t separator_size) {
    if (position == std::string_view::npos) return std::nullopt;
    return Halves{text.substr(0, position), text.substr(position + separator_size)};
}

}  // namespace

bool is_ascii(std::string_view text) {
    return std::ranges::all_of(text, [](unsigned char byte) { return byte < first_non_ascii; });
}

bool is_digits(std::string_view text) {
    // all_of holds for an empty range, so the empty text has to be ruled out separately.
    return !text.empty() && std::ranges::all_of(text, is_ascii_digit);
}

bool is_uuid_shaped(std::string_view text) {
    constexpr std::size_t uuid_length = 36;
    return text.size() == uuid_length && std::ranges::all_of(text, [](char c) { return is_ascii_hex(c) || c == '-'; });
}

std::string_view leading_digits(std::string_view text) {
    // When all of the text is digits the search gives npos, which substr takes as "up to the end".
    return text.substr(0, text.find_first_not_of("0123456789"));
}

std::string ascii_lower(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = to_ascii_lower(c);
    return result;
}

std::string ascii_upper(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = to_ascii_upper(c);
    return result;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    // Texts of different length are unequal, and bytes outside ASCII must match exactly, so "É"
    // and "é" differ here.
    return std::ranges::equal(a, b, same_ascii_letter);
}

bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix) {
    // substr stops at the end of the text, so a text shorter than the prefix yields a shorter
    // piece and compares unequal.
    return equals_ignoring_ascii_case(text.substr(0, prefix.size()), prefix);
}

std::size_t find_ignoring_ascii_case(std::string_view text, std::string_view needle, std::size_t from) {
    // substr would throw for a start beyond the end. A start exactly at the end is allowed and
    // finds only an empty needle.
    if (from > text.size()) return std::string_view::npos;
    const auto found = std::ranges::search(text.substr(from), needle, same_ascii_letter);
    // A failed search returns an empty range, whose size differs from that of the needle. An empty
    // needle matches at once, at from.
    if (found.size() != needle.size()) return std::string_view::npos;
    // Counted from the start of the whole text: "b" in "abab" from 2 is found at 3, not at 1.
    return static_cast<std::size_t>(found.begin() - text.begin());
}

bool is_space(char32_t c) {
    return c < first_non_ascii ? c == ' ' || (c >= '\t' && c <= '\r') : has_property(c, UCHAR_WHITE_SPACE);
}

bool is_alphabetic(char32_t c) {
    return c < first_non_ascii ? is_ascii_alpha(c) : has_property(c, UCHAR_ALPHABETIC);
}

bool is_numeric(char32_t c) {
    // The mask covers letter-like and other numbers besides decimal digits, so "Ⅷ" and "½" count.
    // Use is_digits for text that is to be parsed as a number.
    return c < first_non_ascii ? is_ascii_digit(c) : in_category(c, U_GC_N_MASK);
}

bool is_alphanumeric(char32_t c) {
    return is_alphabetic(c) || is_numeric(c);
}

bool is_uppercase(char32_t c) {
    return has_property(c, UCHAR_UPPERCASE);
}

bool is_control(char32_t c) {
    return in_category(c, U_GC_CC_MASK);
}

bool is_combining_mark(char32_t c) {
    return c >= first_non_ascii && in_category(c, U_GC_M_MASK);
}

char32_t pop_front(std::string_view& text) {
    const UChar32 c = pop_sequence(text);
    // A U+FFFD that really stands in the text looks the same to the caller. Code that must tell
    // the two apart uses pop_sequence, as is_valid_utf8 does.
    return c < 0 ? replacement_character : static_cast<char32_t>(c);
}

void append(std::string& text, char32_t c) {
    // U8_APPEND_UNSAFE checks nothing, so values that UTF-8 cannot express are replaced before it
    // runs.
    if (c > UCHAR_MAX_VALUE || U_IS_SURROGATE(c)) c = replacement_character;
    std::array<char, U8_MAX_LENGTH> bytes{};
    std::size_t length = 0;
    U8_APPEND_UNSAFE(bytes, length, c);
    text.append(bytes.data(), length);
}

bool is_valid_utf8(std::string_view bytes) {
    while (!bytes.empty()) {
        if (U8_IS_SINGLE(bytes.front())) {
            bytes.remove_prefix(1);
        } else if (pop_sequence(bytes) < 0) {
            return false;
        }
    }
    return true;
}

std::string to_valid_utf8(std::string bytes) {
    if (is_valid_utf8(bytes)) return bytes;
    std::string repaired;
    repaired.reserve(bytes.size());
    // U+FFFD takes three bytes, so a repaired text may grow beyond the reserved size.
    for (const char32_t c : Characters(bytes)) append(repaired, c);
    return repaired;
}

std::string from_charset(std::string bytes, std::string_view charset) {
    constexpr std::array<std::string_view, 4> western = {"iso-8859-1", "latin1", "us-ascii", "ascii"};
    std::string name = ascii_lower(trim(charset));
    if (name.empty() || name == "utf-8") return to_valid_utf8(std::move(bytes));
    // Windows-1252 assigns printable characters to most of the bytes that Latin-1 leaves to
    // control codes, 0x80 being "€", and agrees with it elsewhere.
    if (std::ranges::find(western, name) != western.end()) name = "windows-1252";

    UErrorCode status = U_ZERO_ERROR;
    const icu::LocalUConverterPointer converter(ucnv_open(name.c_str(), &status));
    const icu::UnicodeString decoded(bytes.data(), static_cast<std::int32_t>(bytes.size()), converter.getAlias(),
                                     status);
    // One check covers both steps, since the decoding does nothing once opening the converter has
    // failed. The bytes were only read until here and can still be moved into the fallback.
    if (U_FAILURE(status) != 0) return to_valid_utf8(std::move(bytes));
    std::string result;
    decoded.toUTF8String(result);
    return result;
}

std::size_t character_count(std::string_view text) {
    // Counts code points: an "e" followed by a combining accent is two, and a broken sequence one.
    return static_cast<std::size_t>(std::ranges::distance(Characters(text)));
}

std::string_view first_characters(std::string_view text, std::size_t count) {
    std::string_view rest = text;
    for (; count > 0 && !rest.empty(); --count) pop_front(rest);
    // What was popped is the difference in size: for two characters of "héllo" that is three
    // bytes, "hé". A count beyond the end gives the whole text.
    return text.substr(0, text.size() - rest.size());
}

std::size_t floor_boundary(std::string_view text, std::size_t offset) {
    if (offset >= text.size()) return text.size();
    while (offset > 0 && is_continuation(text[offset])) --offset;
    // In "aé" offset 2 is the second byte of "é", so the result is 1.
    return offset;
}

std::string lower(std::string_view text) {
    // ASCII letters have ASCII counterparts, so the common case avoids ICU.
    if (is_ascii(text)) return ascii_lower(text);
    return transformed(text, [](auto source, auto& sink, auto& status) {
        icu::CaseMap::utf8ToLower("", 0, source, sink, nullptr, status);
    });
}

std::string upper(std::string_view text) {
    if (is_ascii(text)) return ascii_upper(text);
    return transformed(text, [](auto source, auto& sink, auto& status) {
        icu::CaseMap::utf8ToUpper("", 0, source, sink, nullptr, status);
    });
}

std::string decompose(std::string_view text) {
    if (is_ascii(text)) return std::string(text);
    return transformed(text, [](auto source, auto& sink, auto& status) {
        // On failure ICU returns null and sets the status, which transformed checks afterwards.
        // The instance belongs to ICU and must not be deleted.
        if (const auto* nfd = icu::Normalizer2::getNFDInstance(status))
            nfd->normalizeUTF8(0, source, sink, nullptr, status);
    });
}

std::string strip_diacritics(std::string_view text) {
    // Decomposing comes first, because only then is an accent a character of its own that the loop
    // can drop: "É" becomes "E" and a mark, and ends as "e". A letter without a decomposition,
    // such as "ø", stays.
    const std::string decomposed = decompose(trim(text));
    std::string stripped;
    for (const char32_t c : Characters(decomposed)) {
        if (is_combining_mark(c)) continue;
        // One by one, so that a letter's place in its word has no say in the result.
        std::string character;
        append(character, c);
        // Lowered as a whole, "ΟΔΟΣ" would end in the final form "ς"; alone, the last letter
        // becomes "σ" like any other.
        stripped += lower(character);
    }
    return stripped;
}

std::string_view trim(std::string_view text) {
    return trim_end(trim_start(text));
}

std::string_view trim_start(std::string_view text) {
    // text advances only after the popped character has proved to be white space, so the first
    // other character stays in it.
    for (std::string_view rest = text; !rest.empty() && is_space(pop_front(rest));) text = rest;
    return text;
}

std::string_view trim_end(std::string_view text) {
    while (!text.empty()) {
        const std::size_t start = floor_boundary(text, text.size() - 1);
        std::string_view last = text.substr(start);
        // Bytes left over after the pop mean that the text ends in a broken sequence. A blank
        // before a stray continuation byte is therefore kept, as it is not the last thing in the
        // text.
        if (!is_space(pop_front(last)) || !last.empty()) break;
        text = text.substr(0, start);
    }
    return text;
}

std::string_view trim(std::string_view text, std::string_view set) {
    return trim_end(trim_start(text, set), set);
}

std::string_view trim_start(std::string_view text, std::string_view set) {
    // The minimum turns npos, meaning that every character is in the set, into an empty view at
    // the end.
    return text.substr(std::min(text.find_first_not_of(set), text.size()));
}

std::string_view trim_end(std::string_view text, std::string_view set) {
    const std::size_t last = text.find_last_not_of(set);
    return text.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

bool is_blank(std::string_view text) {
    return trim_start(text).empty();
}

std::optional<std::string_view> strip_prefix(std::string_view text, std::string_view prefix) {
    if (!text.starts_with(prefix)) return std::nullopt;
    // A text equal to the prefix gives an empty view, which differs from nullopt for no match.
    return text.substr(prefix.size());
}

std::optional<std::string_view> strip_suffix(std::string_view text, std::string_view suffix) {
    if (!text.ends_with(suffix)) return std::nullopt;
    return text.substr(0, text.size() - suffix.size());
}

std::optional<Halves> split_once(std::string_view text, std::string_view separator) {
    return halves_at(text, text.find(separator), separator.size());
}

std::optional<Halves> rsplit_once(std::string_view text, std::string_view separator) {
    return halves_at(text, text.rfind(separator), separator.size());
}

std::string_view before(std::string_view text, std::string_view separator) {
    return text.substr(0, text.find(separator));
}

std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    // An empty separator would match at 0 each time without shortening the text, and the loop
    // would never end.
    while (const auto halves = split_once(text, separator)) {
        pieces.push_back(halves->before);
        text = halves->after;
    }
    // Added even when empty, so there is at least one piece: "a,,b" gives "a", "" and "b", and ""
    // gives one empty piece.
    pieces.push_back(text);
    return pieces;
}

std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> found;
    for (text = trim_start(text); !text.empty(); text = trim_start(text)) {
        std::string_view after_word = text;
        // after_word trails rest by one character and so stops before the white space that ends
        // the word. The text was trimmed, so each word has at least one character.
        for (std::string_view rest = text; !rest.empty() && !is_space(pop_front(rest));) after_word = rest;
        found.push_back(text.substr(0, text.size() - after_word.size()));
        text = after_word;
    }
    return found;
}

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> found;
    while (const auto halves = split_once(text, "\n")) {
        // Only one CR directly before the LF goes. "a\r\nb\r" gives "a" and "b\r".
        found.push_back(strip_suffix(halves->before, "\r").value_or(halves->before));
        text = halves->after;
    }
    if (!text.empty()) found.push_back(text);
    return found;
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    // Replacements are not searched again: replacing "aa" by "a" in "aaa" gives "aa".
    return join(split(text, from), to);
}

std::string collapse_whitespace(std::string_view text) {
    return join(words(text), " ");
}

std::string_view first_digit_run(std::string_view text) {
    const auto first = std::ranges::find_if(text, is_ascii_digit);
    // Without a digit both ends are the end of the text, which makes an empty view.
    return {first, std::find_if_not(first, text.end(), is_ascii_digit)};
}

}  // namespace kova::text
