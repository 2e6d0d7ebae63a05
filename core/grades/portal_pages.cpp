/*
 * Searches raw page text for fixed markers, without parsing any HTML. Its three public functions
 * are independent of each other and share no state beyond the constants below. The credit search
 * has two stages: the labelled field decides if it holds a plausible number, and only otherwise
 * are the words that speak of credits tried, each with a small window of text around it. A search
 * that finds nothing gives an empty optional.
 */
#include "core/grades/portal_pages.hpp"

#include <cstddef>
#include <string>
#include <vector>

#include "core/grades/report.hpp"
#include "platform/text.hpp"

namespace kova::grades {
namespace {

// Ends with the quote that opens the JSON value, so the value runs from here to the next quote.
constexpr std::string_view export_marker = R"("ExportUrlBase":")";
constexpr std::string_view json_ampersand = "\\u0026";
constexpr std::string_view element_marker = "AfficheElement('";
/// How far after its link a search result's line may name the code.
constexpr std::size_t result_window_bytes = 500;

// The label is "Crédits (ECTS)"; its accented start is left out of the match.
constexpr std::string_view credits_label = "dits (ECTS)";
constexpr std::string_view field_value = "valeur_champ";
// In lower case, since they are sought in the folded page. Their order is a priority: an
// acceptable number near any "ects" wins over one near "crédit", wherever the two stand.
constexpr std::string_view credit_words[] = {"ects", "crédit", "credit"};
constexpr std::size_t bytes_before_word = 20;
constexpr std::size_t bytes_after_word = 60;
constexpr double max_credits = 30;

// Moves forward past UTF-8 continuation bytes (10xxxxxx) to the start of a character. An offset at
// or past the end comes back unchanged.
std::size_t ceil_boundary(std::string_view text, std::size_t offset) {
    while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) ++offset;
    return offset;
}

// Each search starts where the one before ended, so label, field, ">" and "<" must follow in that
// order. A labelled 0 is accepted here, unlike a 0 found near a word.
std::optional<double> labelled_credits(std::string_view page) {
    const std::size_t label = page.find(credits_label);
    if (label == std::string_view::npos) return std::nullopt;
    const std::size_t field = page.find(field_value, label);
    if (field == std::string_view::npos) return std::nullopt;
    const std::size_t open = page.find('>', field);
    if (open == std::string_view::npos) return std::nullopt;
    const std::size_t close = page.find('<', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    const auto credits = parse_grade_number(page.substr(open + 1, close - open - 1));
    if (!credits || *credits < 0 || *credits > max_credits) return std::nullopt;
    return credits;
}

/// The first number in `window`, such as "6" in "(6 ECTS)" or "4,5" in "ECTS : 4,5".
std::optional<double> first_number(std::string_view window) {
    // Separators count only once a digit has been seen, and a comma becomes a point: "(4,5 ECTS"
    // collects "4", "4.", "4.5" and stops at the space. A sign before the number is skipped.
    std::string number;
    for (const char c : window) {
        if (text::is_ascii_digit(c)) {
            number += c;
        } else if (!number.empty() && (c == ',' || c == '.')) {
            number += '.';
        } else if (!number.empty()) {
            break;
        }
    }
    return text::parse<double>(number);
}

/// A page in lower case, which remembers where each of its bytes came from, since lower case may be longer or shorter.
struct LoweredPage {
    explicit LoweredPage(std::string_view page) {
        folded.reserve(page.size());
        origins.reserve(page.size() + 1);
        for (std::string_view rest = page; !rest.empty();) {
            const std::size_t origin = page.size() - rest.size();
            const std::string_view before = rest;
            text::pop_front(rest);
            const std::string_view character = before.substr(0, before.size() - rest.size());
            // Pages are mostly ASCII, which needs no call into the Unicode tables.
            const std::string lowered =
                character.size() == 1 ? std::string(1, text::to_ascii_lower(character[0])) : text::lower(character);
            // Each lowered byte points to the start of its source character: if a two-byte "É" at
            // offset 3 becomes a two-byte "é", both bytes map to 3.
            folded += lowered;
            origins.insert(origins.end(), lowered.size(), origin);
        }
        // Lets `credits_near_words` look up the byte after a word that ends the page.
        origins.push_back(page.size());
    }

    std::string folded;
    /// One more than the bytes of `folded`: the end of the page.
    std::vector<std::size_t> origins;
};

std::optional<double> credits_near_words(std::string_view page) {
    const LoweredPage lowered(page);
    for (const std::string_view word : credit_words) {
        for (std::size_t found = lowered.folded.find(word); found != std::string::npos;
             found = lowered.folded.find(word, found + 1)) {
            // Offsets found in the folded text are turned back into page offsets before the window
            // is cut from the page.
            const std::size_t at = lowered.origins[found];
            const std::size_t end = lowered.origins[found + word.size()];
            // The comparison keeps the unsigned subtraction from wrapping near the start of the
            // page.
            const std::size_t from = ceil_boundary(page, at > bytes_before_word ? at - bytes_before_word : 0);
            const std::size_t to = text::floor_boundary(page, end + bytes_after_word);
            const auto credits = first_number(page.substr(from, to - from));
            // A number out of range, or 0, does not end the search: the next occurrence of the
            // word is tried, then the next word.
            if (credits && *credits > 0 && *credits <= max_credits) return credits;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> export_url_base(std::string_view viewer_page) {
    const auto after = text::split_once(viewer_page, export_marker);
    if (!after) return std::nullopt;
    const auto value = text::split_once(after->after, "\"");
    if (!value) return std::nullopt;
    return text::replace_all(value->before, json_ampersand, "&");
}

std::optional<std::string> find_catalogue_element_id(std::string_view search_page, std::string_view code) {
    const std::string wanted = text::upper(code);
    for (std::size_t at = search_page.find(element_marker); at != std::string_view::npos;
         at = search_page.find(element_marker, at + 1)) {
        const std::string_view rest = search_page.substr(at + element_marker.size());
        const auto id = text::split_once(rest, "'");
        // Without a closing quote there is no id to return, so the search moves on to the next
        // marker.
        if (!id) continue;
        const std::size_t end = text::floor_boundary(search_page, at + result_window_bytes);
        if (text::upper(search_page.substr(at, end - at)).contains(wanted)) return std::string(id->before);
    }
    return std::nullopt;
}

std::optional<double> sheet_credits(std::string_view sheet_page) {
    if (const auto labelled = labelled_credits(sheet_page)) return labelled;
    return credits_near_words(sheet_page);
}

}  // namespace kova::grades
