/*
 * Finds a student's attendance sheet among the files of a Moodle course, and derives the names and
 * keys that this search and the shared answers rely on. Course contents are flattened into a list
 * of files, each file's owner is read from its name, and owners are compared with the student's
 * name after folding case, accents, hyphens and underscores. `choose_sheet_file` narrows the list
 * to plausible owners, then lets `pick_sheet_file` and `rank_sheet_files` decide. When several
 * owners fit equally well it returns nothing rather than choosing. Campus and TAF are reduced to
 * slugs that form the storage key of a class.
 */
#include "core/emargement/sheet_files.hpp"

#include <algorithm>
#include <cstddef>
#include <set>

#include <fmt/core.h>

#include "platform/percent_encoding.hpp"
#include "platform/text.hpp"
#include "platform/url.hpp"

namespace kova::emargement {
namespace {

// Counted in bytes, so an accented letter in UTF-8 uses more than one.
constexpr std::size_t max_key_segment_bytes = 64;
constexpr std::size_t max_extension_characters = 5;

std::string_view trimmed_string(const json::Value& answer, std::string_view key) {
    return text::trim(answer[key].as_string().value_or(""));
}

// Characters that are not letters are ignored, but at least one letter is needed: "LE-GALL" passes
// and "2024" does not.
bool is_upper_case_word(std::string_view word) {
    bool letter = false;
    for (const char32_t c : text::Characters(word)) {
        if (!text::is_alphabetic(c)) continue;
        if (!text::is_uppercase(c)) return false;
        letter = true;
    }
    return letter;
}

// Only a short alphanumeric ending is cut: "sheet.pdf" gives "sheet", while in "M. Dupont" the
// part after the dot contains a space, so the name stays whole.
std::string_view without_extension(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return name;
    const std::string_view extension = name.substr(dot + 1);
    const bool short_word = !extension.empty() && extension.size() <= max_extension_characters &&
                            std::ranges::all_of(extension, [](char c) { return text::is_ascii_alnum(c); });
    return short_word ? name.substr(0, dot) : name;
}

// The words are views into `folded`, so the caller must keep that string alive as long as the set.
std::set<std::string_view> word_set(const std::string& folded) {
    const auto words = text::words(folded);
    return {words.begin(), words.end()};
}

// Returns strings of its own, unlike `word_set`, because the folded name is local and dies on
// return. Empty when the filename names no owner.
std::set<std::string> owner_words(const CourseFile& file) {
    const auto owner = sheet_owner_from_filename(file.filename);
    if (!owner) return {};
    const std::string folded = fold_name(*owner);
    const auto words = text::words(folded);
    return {words.begin(), words.end()};
}

// True when either name contains all the words of the other, in any order. `includes` needs both
// ranges sorted alike, which the sets guarantee. An empty owner is refused first, since an empty
// set is included in every other.
bool owner_matches_name(const std::set<std::string>& owner, const std::set<std::string_view>& name_words) {
    if (owner.empty()) return false;
    return std::ranges::includes(name_words, owner) || std::ranges::includes(owner, name_words);
}

bool owner_is_name(const std::set<std::string>& owner, const std::set<std::string_view>& name_words) {
    return std::ranges::equal(owner, name_words);
}

/// Whether files of two owners whose names say more than the student's known name are among `files`: that name
/// cannot tell which of them, if any, is the student's, as when Moodle gives a family name alone.
bool namesakes_left_apart(std::span<const CourseFile> files, const std::set<std::string_view>& name_words) {
    // A set of word sets, so several files of one owner count once. For the known name "dupont",
    // files of "jean dupont" and "marie dupont" give two entries, and the name cannot decide.
    std::set<std::set<std::string>> longer;
    for (const CourseFile& file : files) {
        auto owner = owner_words(file);
        if (owner.size() > name_words.size()) longer.insert(std::move(owner));
    }
    return longer.size() > 1;
}

}  // namespace

bool is_printed_formation(std::string_view value) {
    const auto shape = [&](std::string_view kind) {
        // The length is compared first, which keeps the indexes after it in range: "FIP A1" has 3
        // + 3 characters.
        return value.size() == kind.size() + 3 && value.starts_with(kind) && value[kind.size()] == ' ' &&
               value[kind.size() + 1] == 'A' && text::is_ascii_digit(value[kind.size() + 2]);
    };
    return shape("FIP") || shape("FISE");
}

std::vector<std::string> unlabelled_codes(std::span<const SheetUe> units) {
    std::vector<std::string> codes;
    for (const SheetUe& unit : units) {
        if (unit.label.empty() && !unit.code.empty()) codes.push_back(unit.code);
    }
    return codes;
}

// Decomposing splits an accented letter into its base and a mark, and the mark is then dropped:
// "Hélène-Marie" becomes "helene marie". Hyphens and underscores become spaces so that names from
// files and from Moodle split into the same words.
std::string fold_name(std::string_view name) {
    const std::string decomposed = text::decompose(name);
    std::string folded;
    for (const char32_t c : text::Characters(decomposed)) {
        if (text::is_combining_mark(c)) continue;
        if (c == '-' || c == '_') {
            folded += ' ';
            continue;
        }
        std::string character;
        text::append(character, c);
        folded += text::lower(character);
    }
    return text::collapse_whitespace(folded);
}

// Each other character gives its own dash, without merging: "a, b" becomes "a--b".
std::string slug_chars(std::string_view text) {
    std::string slug;
    for (const char32_t c : text::Characters(text)) {
        if (text::is_alphanumeric(c)) {
            text::append(slug, c);
        } else {
            slug += '-';
        }
    }
    return slug;
}

std::optional<std::string> key_segment(std::string_view text) {
    const std::string slug = slug_chars(text::lower(text::trim(text)));
    // Only the dashes at the ends go, so "(Brest)" gives "brest". Text without letters or digits
    // ends up empty and gives no segment; one that is too long is refused, not cut, as a cut could
    // make two keys equal.
    const std::string_view segment = text::trim(slug, "-");
    if (segment.empty() || segment.size() > max_key_segment_bytes) return std::nullopt;
    return std::string(segment);
}

std::string_view taf_first_word(std::string_view taf) {
    taf = text::trim(taf);
    for (std::string_view rest = taf; !rest.empty();) {
        // The offset is taken before the character is read, so the separator stays out of the
        // result: "abc (def)" gives "abc". A TAF that starts with a separator gives an empty word,
        // and so no class key.
        const std::size_t at = taf.size() - rest.size();
        const char32_t c = text::pop_front(rest);
        if (text::is_space(c) || c == '(' || c == ',' || c == '-' || c == '/' || c == ':') return taf.substr(0, at);
    }
    return taf;
}

std::optional<ClassKeyParts> class_key_parts(std::string_view campus, std::string_view taf) {
    auto campus_part = key_segment(campus);
    // Accents are stripped from the TAF alone; the campus keeps its own in the key.
    auto taf_part = key_segment(text::strip_diacritics(taf_first_word(taf)));
    if (!campus_part || !taf_part) return std::nullopt;
    return ClassKeyParts{std::move(*campus_part), std::move(*taf_part)};
}

std::optional<std::string> shared_ue_key(const StudentSheet& sheet) {
    const auto parts = class_key_parts(sheet.campus, sheet.header.taf);
    if (!parts) return std::nullopt;
    // The slugs contain no colon, since `slug_chars` turns it into a dash, so the parts of the key
    // cannot run into each other.
    return "emarg:ue-shared:" + parts->campus + ":" + parts->taf;
}

// Takes the words in capitals as the surname: "Anne LE GALL" gives "LE GALL". Without any, the
// first word is returned, and an empty name gives an empty string.
std::string surname_from_full_name(std::string_view full_name) {
    const auto words = text::words(full_name);
    std::vector<std::string_view> upper;
    std::ranges::copy_if(words, std::back_inserter(upper), is_upper_case_word);
    if (!upper.empty()) return text::join(upper, " ");
    return words.empty() ? std::string() : std::string(words.front());
}

std::string moodle_display_name(const json::Value& site_info) {
    const std::string_view first = trimmed_string(site_info, "firstname");
    const std::string_view last = trimmed_string(site_info, "lastname");
    // Joined only when both halves are present; a lone first or last name is passed over in favour
    // of the full name.
    if (!first.empty() && !last.empty()) return std::string(first) + " " + std::string(last);
    return std::string(trimmed_string(site_info, "fullname"));
}

std::optional<std::string> moodle_family_name(const json::Value& site_info) {
    if (const std::string_view last = trimmed_string(site_info, "lastname"); !last.empty()) return std::string(last);
    const auto full = site_info["fullname"].as_string();
    if (!full) return std::nullopt;
    std::string surname = surname_from_full_name(*full);
    if (surname.empty()) return std::nullopt;
    return surname;
}

std::optional<std::string_view> campus_in_text(std::string_view text) {
    const std::string folded = fold_name(text);
    const auto words = text::words(folded);
    // The order of `sheet_campuses` decides when the text names several, not their order in the
    // text. The result views that list's entry, so it stays valid after `text` is gone.
    for (const std::string_view campus : sheet_campuses) {
        if (std::ranges::find(words, fold_name(campus)) != words.end()) return campus;
    }
    return std::nullopt;
}

std::optional<std::string> sheet_owner_from_filename(std::string_view filename) {
    if (const auto slash = filename.rfind('/'); slash != std::string_view::npos) filename.remove_prefix(slash + 1);
    const auto parts = text::split(without_extension(filename), "_");
    const auto is = [](std::string_view part, std::string_view word) { return text::strip_diacritics(part) == word; };
    // "DUPONT_Jean_feuille_emargement.pdf" splits so that the two marker words sit at 2 and 3, and
    // the parts before them give "DUPONT_Jean". Writing the bound as `i + 1` avoids a wrap below
    // zero. The first marker pair decides, even when nothing precedes it.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        if (!is(parts[i], "feuille") || !is(parts[i + 1], "emargement")) continue;
        const std::string joined = text::join(std::span(parts).first(i), "_");
        const std::string_view owner = text::trim(text::trim(joined, "_"));
        if (owner.empty()) return std::nullopt;
        return std::string(owner);
    }
    return std::nullopt;
}

bool has_pdf_extension(std::string_view filename) {
    const auto dot = filename.rfind('.');
    return dot != std::string_view::npos && text::equals_ignoring_ascii_case(filename.substr(dot + 1), "pdf");
}

std::vector<CourseFile> rank_sheet_files(std::span<const CourseFile> files, std::string_view name) {
    const std::string wanted = fold_name(name);
    if (wanted.empty()) return {};
    std::vector<std::pair<int, CourseFile>> ranked;
    for (const CourseFile& file : files) {
        const auto owner = sheet_owner_from_filename(file.filename);
        if (!owner) continue;
        const std::string folded = fold_name(*owner);
        int rank = 0;
        if (folded == wanted) {
            // The space makes the match end at a word: "dupont" accepts "dupont jean" but not
            // "dupontel".
            rank = 0;
        } else if (folded.starts_with(wanted + " ")) {
            rank = 2;
        } else {
            continue;
        }
        // Gives 0 for an exact PDF, 1 for an exact name of another type, then 2 and 3 for names
        // that go on. An exact name thus beats a PDF of a longer one.
        ranked.emplace_back(rank + (has_pdf_extension(file.filename) ? 0 : 1), file);
    }
    // Stable, so files of equal rank keep the order of the course.
    std::ranges::stable_sort(ranked, {}, &std::pair<int, CourseFile>::first);
    std::vector<CourseFile> sorted;
    sorted.reserve(ranked.size());
    for (auto& entry : ranked) sorted.push_back(std::move(entry.second));
    return sorted;
}

std::optional<CourseFile> pick_sheet_file(std::span<const CourseFile> files, std::string_view name) {
    // The whole name is tried first; its words are tried singly only when it finds nothing, and
    // only if there are at least two.
    if (auto whole = rank_sheet_files(files, name); !whole.empty()) return std::move(whole.front());
    const auto words = text::words(name);
    if (words.size() < 2) return std::nullopt;
    std::optional<CourseFile> found;
    for (const std::string_view word : words) {
        auto ranked = rank_sheet_files(files, word);
        if (ranked.empty()) continue;
        // A single word decides only when no other word of the name matches a file.
        if (found) return std::nullopt;
        found = std::move(ranked.front());
    }
    return found;
}

// Works in two passes: filter by owner, then rank what is left. The family name is tried before
// the full name, since ranking looks at how the owner's name begins.
std::optional<CourseFile> choose_sheet_file(std::span<const CourseFile> files, std::string_view family_name,
                                            std::string_view full_name) {
    const std::string folded_name = fold_name(full_name.empty() ? family_name : full_name);
    const auto name_words = word_set(folded_name);
    std::vector<CourseFile> owned;
    std::vector<CourseFile> named_exactly;
    for (const CourseFile& file : files) {
        const auto owner = owner_words(file);
        if (!owner_matches_name(owner, name_words)) continue;
        owned.push_back(file);
        if (owner_is_name(owner, name_words)) named_exactly.push_back(file);
    }
    // A file that bears the student's whole known name, and no more, is theirs whatever else the course holds.
    if (!named_exactly.empty()) {
        owned = std::move(named_exactly);
    } else if (namesakes_left_apart(owned, name_words)) {
        return std::nullopt;
    }
    if (auto file = pick_sheet_file(owned, family_name)) return file;
    // With no other name to try, a second search would only repeat the first.
    if (full_name.empty() || full_name == family_name) return std::nullopt;
    return pick_sheet_file(owned, full_name);
}

std::optional<std::string> sheet_download_address(std::string_view fileurl, std::string_view moodle_origin,
                                                  std::string_view token) {
    const auto url = Url::parse(fileurl);
    const auto moodle = Url::parse(moodle_origin);
    // The token is added only to an address with the same origin as Moodle and no credentials of
    // its own; one that does not parse gives nothing either.
    if (!url || !moodle || url->origin() != moodle->origin() || url->has_credentials()) return std::nullopt;
    // An address that already has a query gets "&", any other "?". Encoding keeps characters such
    // as "&" in the token from being read as part of the query.
    return fmt::format("{}{}token={}", fileurl, fileurl.contains('?') ? "&" : "?", percent_encode(token));
}

// Walks sections, then modules, then contents, and skips a level that is not an array instead of
// failing. The module's name becomes the folder, possibly empty, but a file needs both a name and
// an address.
std::vector<CourseFile> course_files_from_contents(const json::Array& sections) {
    std::vector<CourseFile> files;
    for (const json::Value& section : sections) {
        const json::Array* modules = section["modules"].as_array();
        if (modules == nullptr) continue;
        for (const json::Value& activity : *modules) {
            const std::string_view folder = activity["name"].as_string().value_or("");
            const json::Array* contents = activity["contents"].as_array();
            if (contents == nullptr) continue;
            for (const json::Value& content : *contents) {
                const std::string_view name = content["filename"].as_string().value_or("");
                const std::string_view url = content["fileurl"].as_string().value_or("");
                if (!name.empty() && !url.empty())
                    files.push_back({std::string(folder), std::string(name), std::string(url)});
            }
        }
    }
    return files;
}

std::vector<std::string> distinct_folders(std::span<const CourseFile> files) {
    std::vector<std::string> folders;
    for (const CourseFile& file : files) {
        // Searching the list itself keeps the folders in the order first met, which a sorted set
        // would lose.
        if (!file.folder.empty() && std::ranges::find(folders, file.folder) == folders.end())
            folders.push_back(file.folder);
    }
    return folders;
}

}  // namespace kova::emargement
