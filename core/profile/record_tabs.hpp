#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "records/profile.hpp"
#include "records/sheets.hpp"

/// The tabs of the student's own record on the portal, and what each of them tells the profile.
namespace kova::profile {

/// The values of the Dossier tab, each absent when the page has no such field or leaves it empty.
struct DossierFields {
    std::optional<std::string> campus;
    std::optional<std::string> entry_date;
    std::optional<std::string> exit_date;
    std::optional<std::string> lv2;
    std::optional<std::string> taf_a2;
    std::optional<std::string> taf_a3;
    std::optional<std::string> cursus;
};

[[nodiscard]] DossierFields parse_dossier_fields(std::string_view page);
/// Whether a page of the record came whole: the portal ends each one with its closing html tag.
[[nodiscard]] bool is_whole_page(std::string_view page);

/// The fields of a page that is the Dossier tab: one that shows at least one of them, even empty. None for any other
/// page, such as the portal's error page.
[[nodiscard]] std::optional<DossierFields> read_dossier_tab(std::string_view page);

/// The enrolments of the Parcours tab, most recent year first, and the one in force.
struct ParcoursInfo {
    std::optional<std::size_t> current;
    std::vector<Inscription> inscriptions;
};

/// `today` is written day/month/year, as the page writes its dates.
[[nodiscard]] ParcoursInfo parse_parcours(std::string_view page, std::string_view today);
/// The enrolments of a page that is the Parcours tab: one that names its process or lists a year. None for any other.
[[nodiscard]] std::optional<ParcoursInfo> read_parcours_tab(std::string_view page, std::string_view today);

/// Year, month and day of "05/03/2024" or "5/3/2024", with no test that such a day exists.
using SlashDate = std::tuple<std::uint16_t, std::uint8_t, std::uint8_t>;
[[nodiscard]] std::optional<SlashDate> parse_slash_date(std::string_view text);

/// A profile with nothing read yet.
[[nodiscard]] StudentProfile new_profile(std::string built_at);

// What each source contributes. They are offered in this order, which makes the first the one that counts.
void offer_parcours(StudentProfile& profile, const ParcoursInfo& info, std::string_view read_at);
void offer_dossier_fields(StudentProfile& profile, const DossierFields& fields, std::string_view read_at);
/// The names, and the TAF of the year that the sheet's programme names last, as in "FISE A2".
void offer_sheet_header(StudentProfile& profile, const SheetHeader* header, std::string_view read_at);

}  // namespace kova::profile
