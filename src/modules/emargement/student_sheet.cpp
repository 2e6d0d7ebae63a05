/*
 * Decides which sheet a student gets and what they are told when there is none. student_sheet asks
 * the Moodle lookup first and, only if that ran without yielding a readable sheet, composes one
 * from the cached profile, the names Moodle gives and the units stored for the class.
 * composed_student_sheet ends in one of three outcomes, which student_sheet turns into a sheet or
 * a refusal and sheet_status_from_lookup into a status.
 */
#include "modules/emargement/student_sheet.hpp"

#include "cache/keys.hpp"
#include "core/emargement/composed.hpp"
#include "modules/emargement/sheet_lookup.hpp"
#include "modules/moodle/courses.hpp"
#include "platform/log.hpp"

namespace kova::emargement {
namespace {

constexpr log::Target logger{"kova::routes::emargement"};

// Having no token or no answer gives empty names rather than a failure, and leaves
// compose_sheet_header to judge whether a header can still be made.
SiteNames moodle_names(const AppState& app, const UserSession& session) {
    if (session.moodle_token.empty()) return {};
    const auto site = moodle::call_web_service(app, session.moodle_token, "core_webservice_get_site_info");
    return site ? site_info_names(*site) : SiteNames{};
}

}  // namespace

SheetResolution composed_student_sheet(const AppState& app, const UserSession& session) {
    const auto profile = app.cache.get_json<StudentProfile>(keys::profile(session.user_id));
    // Checked before moodle_names, so that a student without a profile costs no Moodle request.
    if (!profile) return NoProfileYet{};
    const SiteNames names = moodle_names(app, session);
    auto header = compose_sheet_header(*profile, names.first, names.last);
    if (!header) return std::move(header.error());
    const auto key = class_units_key(header->campus, header->taf);
    // Null when the class has no key or no stored list; composed_sheet takes that as a pointer, so
    // a missing list does not stop the composition.
    const auto units = key ? app.cache.get_json<std::vector<SheetUe>>(*key) : nullptr;
    return composed_sheet(std::move(*header), units.get());
}

std::expected<StudentSheet, SheetRefusal> student_sheet(const AppState& app, const UserSession& session) {
    auto lookup = cached_sheet_lookup(app, session);
    // Ends here instead of composing: when the search could not be made, the student may well have
    // a sheet of their own in Moodle.
    if (!lookup) {
        logger.warn("emargement: sheet lookup failed", {{"error", lookup.error().message}});
        return std::unexpected(SheetRefusal{http::Status::bad_gateway,
                                            session.moodle_token.empty()
                                                ? "Session sans accès Moodle : reconnecte-toi pour récupérer ta fiche"
                                                : "Moodle injoignable"});
    }
    if (auto* sheet = std::get_if<StudentSheet>(&*lookup)) return std::move(*sheet);

    auto composed = composed_student_sheet(app, session);
    if (auto* sheet = std::get_if<StudentSheet>(&composed)) return std::move(*sheet);
    // Gaps are answered with 404 and named to the student. What remains after this is
    // NoProfileYet, answered with 503 because a later try can succeed.
    if (const auto* gaps = std::get_if<std::vector<HeaderGap>>(&composed))
        return std::unexpected(SheetRefusal{http::Status::not_found, header_missing_message(*gaps)});
    return std::unexpected(SheetRefusal{http::Status::service_unavailable,
                                        "Ton dossier VELD n'a pas encore été lu — réessaie dans une minute"});
}

// Takes the outcome of composed_student_sheet, not a SheetLookup.
SheetStatus sheet_status_from_lookup(const SheetResolution& resolution) {
    if (const auto* sheet = std::get_if<StudentSheet>(&resolution)) {
        return HeaderComposed{.campus = sheet->campus,
                              .taf = sheet->header.taf,
                              .formation = sheet->header.formation,
                              .ue_shared = sheet->ue_shared,
                              .ue_empty = sheet->ue.empty()};
    }
    if (const auto* gaps = std::get_if<std::vector<HeaderGap>>(&resolution)) {
        HeaderRefused refused;
        for (const HeaderGap gap : *gaps) refused.missing.push_back(header_gap_text(gap));
        return refused;
    }
    return NoProfile{};
}

}  // namespace kova::emargement
