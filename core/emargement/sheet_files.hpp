#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/value.hpp"
#include "records/moodle.hpp"
#include "records/sheets.hpp"

/// Finding one student's file among the attendance sheets of a Moodle course, whose names begin with their owner's.
namespace kova::emargement {

/// The campuses that a sheet's folder may name, in the order they are looked for.
constexpr auto sheet_campuses = std::to_array<std::string_view>({"KERLO", "VALMOR", "DURAIS"});

/// "FIP A1" or "FISE A2", exactly as sheets print a formation.
[[nodiscard]] bool is_printed_formation(std::string_view value);

/// The codes of the units that have no title, in order.
[[nodiscard]] std::vector<std::string> unlabelled_codes(std::span<const SheetUe> units);

/// Without accents, in lower case, with "-" and "_" as blanks and single blanks between words.
[[nodiscard]] std::string fold_name(std::string_view name);

/// The letters and digits of `text`, of any script, with one "-" in place of every other character.
[[nodiscard]] std::string slug_chars(std::string_view text);

/// A text fit for one segment of a cache key, lower-cased, with "-" for anything else than a letter or a digit.
/// Empty when nothing, or more than 64 bytes, would be left.
[[nodiscard]] std::optional<std::string> key_segment(std::string_view text);

/// The TAF up to its first blank or one of "(,-/:": what a header composed from the profile prints of it, in
/// capitals.
[[nodiscard]] std::string_view taf_first_word(std::string_view taf);

/// How the records that the students of one campus and TAF share name that class: each part a `key_segment`, the TAF
/// by its first word without accents, so that a printed sheet ("Réseaux & Sécurité") and a header composed from the
/// profile ("RÉSEAUX") name the same one. None when either part comes out empty or too long.
struct ClassKeyParts {
    std::string campus;
    std::string taf;
};
[[nodiscard]] std::optional<ClassKeyParts> class_key_parts(std::string_view campus, std::string_view taf);

/// The key of the course-unit answers shared by the students of the sheet's campus and TAF.
[[nodiscard]] std::optional<std::string> shared_ue_key(const StudentSheet& sheet);

/// The upper-case words of a full name ("LE GALL" in "Anne LE GALL"), else its first word.
[[nodiscard]] std::string surname_from_full_name(std::string_view full_name);

/// From Moodle's site information: first and last name, else the full name, else nothing.
[[nodiscard]] std::string moodle_display_name(const json::Value& site_info);
[[nodiscard]] std::optional<std::string> moodle_family_name(const json::Value& site_info);

/// The first of `sheet_campuses` that stands as a whole word in `text`.
[[nodiscard]] std::optional<std::string_view> campus_in_text(std::string_view text);

/// "DUPONT_Jean" in "DUPONT_Jean_feuille_emargement_FIP_A1.pdf".
[[nodiscard]] std::optional<std::string> sheet_owner_from_filename(std::string_view filename);

[[nodiscard]] bool has_pdf_extension(std::string_view filename);

/// The files whose owner is `name`, or begins with it, best first: exact matches before others, PDFs first within.
[[nodiscard]] std::vector<CourseFile> rank_sheet_files(std::span<const CourseFile> files, std::string_view name);

/// The best file for the whole name, else for the only word of it that matches any file.
[[nodiscard]] std::optional<CourseFile> pick_sheet_file(std::span<const CourseFile> files, std::string_view name);

/// The student's file, picked by family name and then by full name, among the files whose owner's words are all in
/// the full name or hold all of its words, and among those that bear exactly the name when there are any. None when
/// the name cannot tell two owners apart: a namesake's sheet is never chosen.
[[nodiscard]] std::optional<CourseFile> choose_sheet_file(std::span<const CourseFile> files,
                                                          std::string_view family_name, std::string_view full_name);

/// Where the file is downloaded with the student's token, which goes to the Moodle origin alone: empty for a file
/// that the listing places anywhere else.
[[nodiscard]] std::optional<std::string> sheet_download_address(std::string_view fileurl,
                                                                std::string_view moodle_origin, std::string_view token);

/// The listing in Moodle's order, from its course contents: sections, activities, files.
[[nodiscard]] std::vector<CourseFile> course_files_from_contents(const json::Array& sections);

/// The non-empty folder names, each once, in the order first met.
[[nodiscard]] std::vector<std::string> distinct_folders(std::span<const CourseFile> files);

}  // namespace kova::emargement
