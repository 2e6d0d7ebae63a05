#include "modules/annuaire/grid_client.hpp"

#include <string>
#include <utility>

#include <fmt/core.h>

#include "modules/portal_requests.hpp"
#include "platform/http/status_text.hpp"
#include "platform/log.hpp"

namespace kova::annuaire {
namespace {

constexpr log::Target logger{"kova::modules::annuaire"};

// The first two paths are written in lower case by the portal itself.
constexpr std::string_view entry_path =
    "/OpDotNet/eplug/Annuaire/Accueil.aspx?IdApplication=142&TypeAcces=Utilisateur&IdLien=242&groupe=31";
constexpr std::string_view frame_paths[] = {"/OpDotNet/eplug/Annuaire/AnnTop.aspx",
                                            "/OpDotNet/Eplug/Annuaire/Navigation/OngletsNavigation.aspx",
                                            "/OpDotNet/Eplug/Annuaire/Navigation/NavigationBase.aspx"};
constexpr std::string_view search_path = "/OpDotNet/Eplug/Annuaire/Navigation/Recherche.aspx";
constexpr std::string_view results_path = "/OpDotNet/Eplug/Annuaire/Navigation/Contenu.aspx";
constexpr std::string_view pager_target = "objets$Objets$_dataGridPager";
constexpr int attempts = 3;

constexpr PageReading unread{.lost = LostSessionTest::none};

// Said of a page that the readers refused: it may well hold people, so it must not pass for a grid that has none.
ServiceError unreadable_page() {
    return ServiceError::service("la page de l'annuaire est illisible");
}

Portal portal_of(const AppState& app, std::string_view cookie_header) {
    return {app, std::string(cookie_header)};
}

PortalResult<std::string> read_pager_answer(const Portal& portal, std::uint64_t number,
                                            const FormFields& hidden_fields) {
    FormFields form = hidden_fields;
    form.emplace_back("__EVENTTARGET", pager_target);
    form.emplace_back("__EVENTARGUMENT", std::to_string(number));
    auto page = portal.post(results_path, form);
    if (!page) return std::unexpected(std::move(page.error()));
    return std::move(page->text);
}

/// Searches the grid again, which brings it back to its first page. Empty when that failed.
PortalResult<std::optional<FormFields>> reestablish_grid(const AppState& app, const GridState& state,
                                                         const PriorityHandle* gate) {
    if (gate != nullptr) gate->yield_to_user();
    if (!submit_directory_search(app, state.cookie_header, state.directory_id, "")) return std::nullopt;
    const auto first = fetch_directory_results(app, state.cookie_header);
    if (!first) {
        if (first.error().is_session_lost()) return std::unexpected(first.error());
        return std::nullopt;
    }
    return read_hidden_fields(*first);
}

}  // namespace

PortalResult<void> prime_directory(const AppState& app, std::string_view cookie_header) {
    const Portal portal = portal_of(app, cookie_header);
    if (auto entry = portal.get(entry_path, unread); !entry) return std::unexpected(std::move(entry.error()));
    for (const std::string_view path : frame_paths) {
        if (auto frame = portal.get(path, unread); !frame) return std::unexpected(std::move(frame.error()));
    }
    logger.debug("annuaire frameset primed");
    return {};
}

PortalResult<void> submit_directory_search(const AppState& app, std::string_view cookie_header,
                                           std::string_view directory_id, std::string_view term) {
    const Portal portal = portal_of(app, cookie_header);
    const auto form_page = portal.get(search_path, unread);
    if (!form_page) return std::unexpected(form_page.error());
    auto form = read_hidden_fields(form_page->text);
    if (!form) return std::unexpected(unreadable_page());
    strip_search_fields(*form);
    form->emplace_back("ddlAnnuaires", fmt::format("{}|30", directory_id));
    form->emplace_back("txtRecherche", term);
    form->emplace_back("btnRecherche", "Chercher");
    if (auto posted = portal.post(search_path, *form, unread); !posted) return std::unexpected(posted.error());
    return {};
}

PortalResult<std::string> fetch_directory_results(const AppState& app, std::string_view cookie_header) {
    auto page = portal_of(app, cookie_header).get(results_path);
    if (!page) return std::unexpected(std::move(page.error()));
    // An error page holds no rows, and would pass for a search that found nobody.
    if (!page->ok()) {
        return std::unexpected(
            ServiceError::service(fmt::format("VELD a répondu {} à l'annuaire", http::status_text(page->status))));
    }
    return std::move(page->text);
}

PortalResult<Entries> read_directory_rows(std::string_view page) {
    auto entries = parse_directory_rows(page);
    if (!entries) return std::unexpected(unreadable_page());
    return std::move(*entries);
}

PortalResult<GridState> open_directory(const AppState& app, std::string cookie_header, std::string directory_id,
                                       bool prime_first) {
    if (prime_first) {
        if (auto primed = prime_directory(app, cookie_header); !primed) return std::unexpected(primed.error());
    }
    if (auto searched = submit_directory_search(app, cookie_header, directory_id, ""); !searched) {
        return std::unexpected(searched.error());
    }
    const auto page = fetch_directory_results(app, cookie_header);
    if (!page) return std::unexpected(page.error());

    auto entries = parse_directory_rows(*page);
    auto hidden_fields = read_hidden_fields(*page);
    if (!entries || !hidden_fields) return std::unexpected(unreadable_page());
    const std::uint64_t total_pages = extract_total_pages(*page).value_or(1);
    const GridShape shape = grid_shape(*entries, total_pages);
    logger.info(
        fmt::format("Annuaire dir={} page 1: {} entries, {} total pages", directory_id, entries->size(), total_pages));
    *entries = finish_directory_entries(std::move(*entries), directory_id, app.school.mail_domain);
    return GridState{.cookie_header = std::move(cookie_header),
                     .directory_id = std::move(directory_id),
                     .hidden_fields = std::move(*hidden_fields),
                     .entries = std::move(*entries),
                     .shape = shape};
}

PageOutcome fetch_grid_page(const AppState& app, const GridState& state, std::uint64_t number,
                            const PriorityHandle* gate) {
    using Kind = PageOutcome::Kind;
    const Portal portal = portal_of(app, state.cookie_header);
    FormFields fields = state.hidden_fields;
    std::optional<FormFields> fresh_fields;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const auto answer = read_pager_answer(portal, number, fields);
        if (!answer && answer.error().is_session_lost()) return {.kind = Kind::session_lost};
        if (answer) {
            auto rows = parse_directory_rows(*answer);
            PageVerdict verdict =
                rows ? judge_page(*rows, extract_total_pages(*answer), state.shape) : PageVerdict::unreadable;
            const auto shown = current_grid_page(*answer);
            if (verdict == PageVerdict::usable && shown && *shown != number) verdict = PageVerdict::wrong_page;
            if (verdict == PageVerdict::usable) {
                return {
                    .kind = Kind::rows,
                    .entries = finish_directory_entries(std::move(*rows), state.directory_id, app.school.mail_domain),
                    .fresh_fields = std::move(fresh_fields)};
            }
            logger.debug("page rejected", {{"dir", state.directory_id},
                                           {"page_num", number},
                                           {"attempt", attempt},
                                           {"verdict", verdict_name(verdict)}});
        }
        if (attempt == attempts - 1) break;

        auto fresh = reestablish_grid(app, state, gate);
        if (!fresh) return {.kind = Kind::session_lost};
        if (*fresh) {
            fields = **fresh;
            fresh_fields = std::move(*fresh);
        }
    }
    return {.kind = Kind::failed};
}

}  // namespace kova::annuaire
