#include "core/annuaire/grid_page.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <unordered_set>
#include <utility>

#include "platform/html.hpp"
#include "platform/regex.hpp"
#include "platform/text.hpp"

namespace kova::annuaire {
namespace {

constexpr std::string_view open_call = "ouvrirDossierObjet(";
constexpr std::string_view pager_name = "_dataGridPager";
// The pager writes its last page within this many bytes of its name.
constexpr std::size_t pager_window_bytes = 100;
constexpr std::uint64_t highest_page = 9999;
constexpr std::string_view photo_route = "/api/annuaire/photo/";
constexpr std::string_view staff_directory = "133";

struct Selectors {
    html::Selector rows{"tr"};
    html::Selector cells{"td"};
    html::Selector links{"a"};
    html::Selector hidden_inputs{"input[type=hidden]"};
    html::Selector photo{"#imgUcImage1, img[id*=imgUcImage]"};
    html::Selector images{"img"};
};

const Selectors& selectors() {
    static const Selectors compiled;
    return compiled;
}

/// The digits after the first "ouvrirDossierObjet(" of a link's script, empty when there are none.
std::string_view opened_object(const html::Element& link) {
    const std::string_view script = link.attribute("onclick").value_or("");
    const auto call = text::split_once(script, open_call);
    return call ? text::leading_digits(call->after) : std::string_view();
}

bool mentions_open_call(const html::Element& row) {
    for (const auto& piece : row.text_pieces()) {
        if (piece.contains("ouvrirDossierObjet")) return true;
    }
    std::vector<html::Element> pending{row};
    while (!pending.empty()) {
        const html::Element element = pending.back();
        pending.pop_back();
        for (const auto& attribute : element.attributes()) {
            if (attribute.value.contains("ouvrirDossierObjet")) return true;
        }
        std::ranges::move(element.children(), std::back_inserter(pending));
    }
    return false;
}

/// Whether the row's links agree on whom they open.
bool opens_one_object(const html::Element& row) {
    std::string_view seen;
    for (const auto& link : row.select(selectors().links)) {
        const std::string_view object = opened_object(link);
        if (object.empty()) continue;
        if (!seen.empty() && object != seen) return false;
        seen = object;
    }
    return true;
}

// Accounts that the portal keeps for trials and closures. "TEST" must stand alone: TESTARD is a family.
bool is_placeholder_account(std::string_view name) {
    static const Regex test_word("\\bTEST\\b");
    const std::string upper = text::upper(name);
    return upper.contains("SUPPRIMER") || test_word.find(upper).has_value();
}

std::optional<AnnuaireEntry> read_row(const html::Element& row) {
    const auto cells = row.select(selectors().cells);
    if (cells.size() < 2 || !mentions_open_call(row) || !opens_one_object(row)) return std::nullopt;

    std::string id;
    std::string first_text;
    std::string second_text;
    std::string email;
    for (const auto& cell : cells) {
        const auto links = cell.select(selectors().links);
        for (const auto& link : links) {
            const std::string_view object = opened_object(link);
            if (object.empty()) continue;
            if (id.empty()) id = object;
            std::string label(text::trim(link.text()));
            if (label.empty()) continue;
            if (first_text.empty()) {
                first_text = std::move(label);
            } else if (second_text.empty()) {
                second_text = std::move(label);
            }
        }
        for (const auto& link : links) {
            const std::string_view address = link.attribute("href").value_or("");
            if (address.size() >= 7 && address.starts_with("mailto:")) email = text::trim(link.text());
        }
    }
    if (id.empty()) return std::nullopt;

    std::string name = second_text.empty() ? first_text : second_text + " " + first_text;
    if (name.empty() || text::equals_ignoring_ascii_case(first_text, "nom") || is_placeholder_account(name)) {
        return std::nullopt;
    }
    return AnnuaireEntry{.id_objet = std::move(id), .name = std::move(name), .email = std::move(email)};
}

bool more_than_half_with_email(const Entries& entries) {
    const auto with_email = std::ranges::count_if(entries, [](const auto& entry) { return !entry.email.empty(); });
    return static_cast<std::size_t>(with_email) * 2 > entries.size();
}

/// Canonical decomposition, without its marks, in lower case, for any text.
std::string fold_slowly(std::string_view text) {
    const std::string decomposed = text::decompose(text);
    std::string bare;
    for (const char32_t c : text::Characters(decomposed)) {
        if (!text::is_combining_mark(c)) text::append(bare, c);
    }
    return text::lower(bare);
}

// The accented Latin letters of French names, folded once: a search folds every name of the directory.
constexpr char32_t first_latin = U'\u00C0';
constexpr char32_t last_latin = U'\u017F';

const std::array<std::string, last_latin - first_latin + 1>& folded_latin() {
    static const auto table = [] {
        std::array<std::string, last_latin - first_latin + 1> folded;
        for (char32_t c = first_latin; c <= last_latin; ++c) {
            std::string letter;
            text::append(letter, c);
            folded[c - first_latin] = fold_slowly(letter);
        }
        return folded;
    }();
    return table;
}

/// The same as `fold_slowly`, letter by letter where that gives the same.
std::string fold(std::string_view text) {
    if (text::is_ascii(text)) return text::ascii_lower(text);
    std::string folded;
    folded.reserve(text.size());
    for (std::string_view rest = text; !rest.empty();) {
        const char32_t c = text::pop_front(rest);
        if (c < 0x80) {
            folded += static_cast<char>(c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c);
        } else if (c >= first_latin && c <= last_latin) {
            folded += folded_latin()[c - first_latin];
        } else {
            // Marks and other scripts may depend on what stands around them.
            return fold_slowly(text);
        }
    }
    return folded;
}

bool is_family_word(std::string_view word) {
    return std::ranges::all_of(text::Characters(word), [](char32_t c) {
        return (c >= U'A' && c <= U'Z') || (c > U'\u00BF' && text::is_uppercase(c));
    });
}

std::string email_part(const std::vector<std::string_view>& words) {
    const std::string folded = fold(text::join(words, "-"));
    std::string part;
    for (const char32_t c : text::Characters(folded)) {
        if ((c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9')) {
            part += static_cast<char>(c);
        } else if (c == U' ' || c == U'\'' || c == U'-' || c == U'_') {
            part += '-';
        }
    }
    return part;
}

}  // namespace

std::string_view verdict_name(PageVerdict verdict) {
    switch (verdict) {
        case PageVerdict::usable: return "Usable";
        case PageVerdict::empty: return "Empty";
        case PageVerdict::foreign: return "Foreign";
        case PageVerdict::wrong_page: return "WrongPage";
        case PageVerdict::unreadable: return "Unreadable";
    }
    return "";
}

std::optional<Entries> parse_directory_rows(std::string_view page) {
    const auto document = html::Document::parse(page);
    if (!document) return std::nullopt;
    Entries entries;
    for (const auto& row : document->select(selectors().rows)) {
        if (auto entry = read_row(row)) entries.push_back(std::move(*entry));
    }
    dedup_directory_entries(entries);
    return entries;
}

std::optional<std::uint64_t> extract_total_pages(std::string_view page) {
    std::uint64_t highest = 1;
    for (std::size_t at = page.find(pager_name); at != std::string_view::npos;
         at = page.find(pager_name, at + pager_name.size())) {
        const std::string_view rest = page.substr(at);
        std::string_view window = rest.substr(0, text::floor_boundary(rest, pager_name.size() + pager_window_bytes));
        while (!window.empty()) {
            const std::string_view digits = text::first_digit_run(window);
            if (digits.empty()) break;
            const auto value = text::parse<std::uint64_t>(digits);
            if (value && *value >= 1 && *value <= highest_page) highest = std::max(highest, *value);
            window.remove_prefix(static_cast<std::size_t>(digits.data() - window.data()) + digits.size());
        }
    }
    if (highest > 1) return highest;
    return std::nullopt;
}

std::optional<std::uint64_t> current_grid_page(std::string_view page) {
    const auto mark = text::split_once(page, "DataGridPagerCurrentPage");
    const auto opened = mark ? text::split_once(mark->after, ">") : std::nullopt;
    if (!opened) return std::nullopt;
    const std::string_view digits = text::leading_digits(opened->after);
    return digits.empty() ? std::nullopt : text::parse<std::uint64_t>(digits);
}

GridShape grid_shape(const Entries& entries, std::uint64_t total_pages) {
    return {.total_pages = std::max<std::uint64_t>(total_pages, 1), .emails_shown = more_than_half_with_email(entries)};
}

PageVerdict judge_page(const Entries& entries, std::optional<std::uint64_t> total_pages, const GridShape& first_page) {
    if (entries.empty()) return PageVerdict::empty;
    if (total_pages && *total_pages > first_page.total_pages) return PageVerdict::foreign;
    if (more_than_half_with_email(entries) != first_page.emails_shown) return PageVerdict::foreign;
    return PageVerdict::usable;
}

std::optional<FormFields> read_hidden_fields(std::string_view page) {
    const auto document = html::Document::parse(page);
    if (!document) return std::nullopt;
    FormFields fields;
    for (const auto& input : document->select(selectors().hidden_inputs)) {
        const std::string_view name = input.attribute("name").value_or("");
        if (!name.empty()) fields.emplace_back(name, input.attribute("value").value_or(""));
    }
    return fields;
}

void strip_search_fields(FormFields& fields) {
    std::erase_if(fields, [](const auto& field) {
        return field.first == "ddlAnnuaires" || field.first == "txtRecherche" || field.first == "btnRecherche";
    });
}

Entries finish_directory_entries(Entries entries, std::string_view directory_id, std::string_view mail_domain) {
    for (auto& entry : entries) {
        entry.photo_url = std::string(photo_route) + entry.id_objet;
        if (directory_id == staff_directory && entry.email.empty())
            entry.email = email_from_name(entry.name, mail_domain);
    }
    return entries;
}

std::string email_from_name(std::string_view name, std::string_view mail_domain) {
    std::vector<std::string_view> given;
    std::vector<std::string_view> family;
    const auto words = text::words(name);
    if (words.size() < 2) return {};
    for (const auto word : words) (is_family_word(word) ? family : given).push_back(word);
    if (given.empty() || family.empty()) return {};
    const std::string given_part = email_part(given);
    const std::string family_part = email_part(family);
    if (given_part.empty() || family_part.empty()) return {};
    return given_part + "." + family_part + "@" + std::string(mail_domain);
}

void dedup_directory_entries(Entries& entries) {
    std::unordered_set<std::string> seen;
    seen.reserve(entries.size());
    std::erase_if(entries, [&](const AnnuaireEntry& entry) { return !seen.insert(entry.id_objet).second; });
}

EntryMatcher::EntryMatcher(std::string_view query) {
    for (const auto word : text::words(query)) words_.push_back(fold(word));
}

bool EntryMatcher::operator()(const AnnuaireEntry& entry) const {
    if (words_.empty()) return true;
    const std::string haystack = fold(text::trim(entry.name + " " + entry.email));
    return std::ranges::all_of(words_, [&](const std::string& word) { return haystack.contains(word); });
}

bool entry_matches(const AnnuaireEntry& entry, std::string_view query) {
    return EntryMatcher(query)(entry);
}

std::optional<std::string> photo_src_of_dossier(std::string_view page) {
    const auto document = html::Document::parse(page);
    if (!document) return std::nullopt;
    for (const auto& image : document->select(selectors().photo)) {
        const std::string_view source = image.attribute("src").value_or("");
        if (!source.empty()) return std::string(source);
    }
    for (const auto& image : document->select(selectors().images)) {
        const std::string_view source = image.attribute("src").value_or("");
        if (source.contains("DataOp/Outils/Annuaire") || source.contains("/DataOp/")) return std::string(source);
    }
    return std::string();
}

}  // namespace kova::annuaire
