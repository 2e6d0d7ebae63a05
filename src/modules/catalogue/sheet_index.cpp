/*
 * Builds and caches the index used to match events with course units, from the portal's page for
 * each unit. On a cache miss it loads the catalogue, fetches the sheets two at a time, reduces
 * each to match tokens and stores the result. A sheet that cannot be fetched is left out, and the
 * index is then kept for a shorter time.
 */
#include "modules/catalogue/sheet_index.hpp"

#include <cstddef>
#include <optional>
#include <utility>

#include <fmt/core.h>

#include "cache/keys.hpp"
#include "core/catalogue/course_sheet.hpp"
#include "modules/catalogue/catalogue.hpp"
#include "platform/log.hpp"

namespace kova::catalogue {
namespace {

constexpr log::Target logger{"kova::modules::fpc"};
constexpr std::chrono::days index_lifetime{7};
constexpr std::size_t sheets_at_once = 2;

/// Empty when the portal fails. Its refusal of an element is an answer, and reads as a blank sheet.
std::optional<CourseSheet> fetch_course_sheet(const AppState& app, std::string_view element_id) {
    const auto reply = app.http.get(app.school.portal_origin + course_sheet_path(element_id));
    // Only a missing reply or a status from 500 up counts as failure; a 404 is parsed like any
    // page.
    if (!reply || reply->status >= 500) return std::nullopt;
    return parse_course_sheet(reply->text());
}

std::optional<FicheMatchDoc> course_sheet_doc(const AppState& app, const UeListEntry& entry) {
    const auto sheet = fetch_course_sheet(app, entry.element_id);
    if (!sheet) return std::nullopt;
    return FicheMatchDoc{.code = entry.code, .title = entry.title, .tokens = fiche_match_tokens(*sheet)};
}

// Failed sheets are dropped without a word. The caller notices them by comparing the size of the
// index with that of the catalogue.
FicheIndex build_index(const AppState& app, const Catalogue& units, const PriorityHandle& priority) {
    auto documents = parallel_map(units, sheets_at_once, [&](const UeListEntry& entry) {
        // Asked before each sheet and not once for the build, so that the student's requests can
        // go first throughout a long run.
        priority.yield_to_user();
        return course_sheet_doc(app, entry);
    });
    FicheIndex index;
    for (auto& document : documents) {
        if (document) index.push_back(std::move(*document));
    }
    return index;
}

}  // namespace

std::string course_sheet_path(std::string_view element_id) {
    return fmt::format(
        "/OPDotNet/ePlug/FPC/Offre/Utilisateur/eltFicheDyn.aspx?forceIEEdgeMode=true&intIdElement={}&intIDalias=0"
        "&strMode=Fiche",
        percent_encode(element_id));
}

PortalResult<std::shared_ptr<const FicheIndex>> load_fiche_index(const AppState& app, const UserSession& session,
                                                                 const PriorityHandle& priority) {
    if (auto cached = app.cache.get_json<FicheIndex>(keys::fiche_index)) return cached;
    const auto units = load_catalogue(app, session, priority);
    if (!units) return std::unexpected(units.error());
    // Asked before the build, which may outlast the mark.
    const bool units_missing = app.cache.get_json<bool>(keys::catalogue_incomplete) != nullptr;

    FicheIndex index = build_index(app, **units, priority);
    logger.info(fmt::format("Built FPC fiche index: {} UEs indexed", index.size()));
    // Both conditions are needed: the sizes can agree although the catalogue itself lacks units.
    // With 400 units and 398 documents the index is kept for 900 s, not for 7 days, and so is soon
    // built again.
    const bool complete = !units_missing && index.size() == (*units)->size();
    app.cache.set_json(keys::fiche_index, index, complete ? index_lifetime : incomplete_lifetime);
    return std::make_shared<const FicheIndex>(std::move(index));
}

}  // namespace kova::catalogue
