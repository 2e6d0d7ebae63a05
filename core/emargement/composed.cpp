/*
 * Builds a sheet header from a student's profile and name, then wraps a header into a sheet with
 * borrowed course units. The helpers return either a value or the reason why there is none, and
 * compose_sheet_header gathers those reasons so that the caller learns of the gaps together. A
 * header comes back only when there is no gap. It can then go to composed_sheet, which adds the
 * units and marks the result.
 */
#include "core/emargement/composed.hpp"

#include <algorithm>

#include "core/emargement/sheet_files.hpp"
#include "platform/text.hpp"

namespace kova::emargement {
namespace {

constexpr std::size_t min_taf_characters = 2;

// The trimmed value of a field that one source settled.
std::expected<std::string, GapReason> settled_value(const ProfileField& field) {
    // The conflict is tested before the value, so a disagreement is reported as such even when a
    // reading is present.
    if (field.conflict) return std::unexpected(GapReason::sources_disagree);
    const std::string_view value = field.reading ? text::trim(field.reading->value) : std::string_view();
    if (value.empty()) return std::unexpected(GapReason::no_source);
    return std::string(value);
}

std::expected<std::string, GapReason> formation_of(const StudentProfile& profile) {
    auto value = settled_value(profile.year);
    if (!value) return value;
    std::string_view formation = *value;
    // Only the text after the last " - " counts: "A - B - C2" leaves "C2".
    if (const auto parts = text::rsplit_once(formation, " - ")) formation = parts->after;
    formation = text::trim(formation);
    if (!is_printed_formation(formation)) return std::unexpected(GapReason::not_as_printed);
    return std::string(formation);
}

std::expected<std::string, GapReason> taf_of(const StudentProfile& profile, std::string_view formation) {
    // back() needs a non-empty text, so this may be called only with what formation_of returned. A
    // formation ending in 2 reads `taf_a2`, one ending in 3 reads `taf_a3`, and another ending has
    // no source.
    const char level = formation.back();
    const ProfileField* field = level == '2' ? &profile.taf_a2 : level == '3' ? &profile.taf_a3 : nullptr;
    if (field == nullptr) return std::unexpected(GapReason::no_source);
    auto value = settled_value(*field);
    if (!value) return value;
    const std::string_view piece = taf_first_word(*value);
    // An empty piece would pass the all_of test, which holds when there are no characters; the
    // minimum length is what refuses it.
    const bool printable = text::character_count(piece) >= min_taf_characters &&
                           std::ranges::all_of(text::Characters(piece), text::is_alphanumeric);
    if (!printable) return std::unexpected(GapReason::not_as_printed);
    return text::upper(piece);
}

std::expected<std::string, GapReason> campus_of(const StudentProfile& profile) {
    auto value = settled_value(profile.campus);
    if (!value) return value;
    const std::string folded = text::strip_diacritics(*value);
    for (const std::string_view campus : sheet_campuses) {
        // Accents are ignored in the comparison, but the spelling in `sheet_campuses` is what goes
        // into the header.
        if (text::strip_diacritics(campus) == folded) return std::string(campus);
    }
    return std::unexpected(GapReason::not_as_printed);
}

}  // namespace

SiteNames site_info_names(const json::Value& site_info) {
    const auto name = [&](std::string_view key) {
        return std::string(text::trim(site_info[key].as_string().value_or("")));
    };
    return {name("firstname"), name("lastname")};
}

std::expected<SheetHeader, std::vector<HeaderGap>> compose_sheet_header(const StudentProfile& profile,
                                                                        std::string_view first_name,
                                                                        std::string_view last_name) {
    std::vector<HeaderGap> gaps;
    SheetHeader header;
    header.last_name = text::trim(last_name);
    header.first_name = text::trim(first_name);
    if (header.last_name.empty()) gaps.push_back({HeaderField::last_name, GapReason::no_source});
    if (header.first_name.empty()) gaps.push_back({HeaderField::first_name, GapReason::no_source});

    // The TAF depends on the year that the formation gives, so it is looked at only once that is known.
    if (auto formation = formation_of(profile)) {
        header.formation = std::move(*formation);
        if (auto taf = taf_of(profile, header.formation)) {
            header.taf = std::move(*taf);
        } else {
            gaps.push_back({HeaderField::taf, taf.error()});
        }
    } else {
        gaps.push_back({HeaderField::formation, formation.error()});
    }
    if (auto campus = campus_of(profile)) {
        header.campus = std::move(*campus);
    } else {
        gaps.push_back({HeaderField::campus, campus.error()});
    }
    if (!gaps.empty()) return std::unexpected(std::move(gaps));
    return header;
}

StudentSheet composed_sheet(SheetHeader header, const std::vector<SheetUe>* units) {
    // A null `units` and an empty list give the same sheet, with no units and `ue_shared` false.
    // The units are copied, so the caller keeps its own.
    StudentSheet sheet{.header = std::move(header),
                       .campus = {},
                       .filename = {},
                       .ue = units != nullptr ? *units : std::vector<SheetUe>(),
                       .ue_shared = units != nullptr && !units->empty(),
                       .unlabelled = {},
                       .composed = true};
    // `header` has been moved from by now, so the campus is read from the sheet.
    sheet.campus = sheet.header.campus;
    sheet.unlabelled = unlabelled_codes(sheet.ue);
    return sheet;
}

}  // namespace kova::emargement
