#include "modules/annuaire/search.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "cache/keys.hpp"
#include "modules/annuaire/scan.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"

namespace kova::annuaire {
namespace {

constexpr log::Target logger{"kova::routes::annuaire"};

constexpr auto lock_lifetime = std::chrono::seconds(900);
constexpr auto refresh_holds_off = std::chrono::hours(1);

constexpr std::string_view found_in_directory = "Résultats trouvés dans l'annuaire.";
constexpr std::string_view asked_the_portal =
    "Résultats demandés directement à VELD — l'annuaire complet n'est pas encore chargé.";
constexpr std::string_view grid_busy =
    "Ton compte VELD est déjà en train de lire l'annuaire. Cette page se remplit dès qu'il a fini.";

/// Starts a refresh unless one runs, or the user's grid is in use. True when it did.
bool refresh_stale_copy(const AppState& app, const UserSession& user, std::string_view directory_id) {
    if (app.cache.exists(keys::directory_fresh(directory_id))) return false;
    auto directory = app.cache.try_hold(keys::directory_lock(directory_id), lock_lifetime);
    if (!directory) return false;
    auto grid = app.cache.try_hold(keys::grid_lock(user.user_id), lock_lifetime);
    if (!grid) return false;
    app.cache.set_json(keys::directory_fresh(directory_id), 1, refresh_holds_off);
    spawn_directory_refresh(app, user, std::string(directory_id), {std::move(*directory), std::move(*grid)});
    return true;
}

DirectorySearchAnswer from_stored_copy(const AppState& app, const UserSession& user, std::string_view directory_id,
                                       std::string_view term, const Entries& stored) {
    DirectorySearchAnswer answer{
        .group_id = user.group_id, .complete = !is_stored_directory_partial(app, directory_id), .mode = "directory"};
    answer.refreshing = refresh_stale_copy(app, user, directory_id);
    if (term.empty()) {
        answer.entries = stored;
        return answer;
    }
    const EntryMatcher matches(term);
    std::ranges::copy_if(stored, std::back_inserter(answer.entries), matches);
    answer.mode = "search";
    answer.notice = found_in_directory;
    return answer;
}

PortalResult<DirectorySearchAnswer> read_first_page(const AppState& app, const UserSession& user,
                                                    std::string_view directory_id, CacheLock grid) {
    auto first = open_directory(app, user.auth->cookie_header_str, std::string(directory_id), true);
    if (!first) return std::unexpected(std::move(first.error()));
    DirectorySearchAnswer answer{.entries = first->entries, .group_id = user.group_id, .mode = "directory"};
    const std::uint64_t pages = first->shape.total_pages;
    if (pages < 2) {
        store_directory_scan(app, directory_id, {.entries = first->entries, .pages_read = 1});
        answer.complete = true;
        return answer;
    }
    answer.total_pages = pages;
    if (auto directory = app.cache.try_hold(keys::directory_lock(directory_id), lock_lifetime)) {
        app.cache.set_json(keys::directory_so_far(directory_id), first->entries, lock_lifetime);
        app.cache.set_ex(keys::directory_page_count(directory_id), std::to_string(pages), lock_lifetime);
        spawn_directory_scan(app, user, std::move(*first), {std::move(*directory), std::move(grid)});
    }
    return answer;
}

}  // namespace

PortalResult<Entries> search_directory(const AppState& app, std::string_view cookie_header,
                                       std::string_view directory_id, std::string_view term) {
    const auto search = [&]() -> PortalResult<Entries> {
        if (auto searched = submit_directory_search(app, cookie_header, directory_id, term); !searched) {
            return std::unexpected(std::move(searched.error()));
        }
        const auto page = fetch_directory_results(app, cookie_header);
        if (!page) return std::unexpected(page.error());
        return read_directory_rows(*page);
    };
    auto entries = search();
    if (entries && entries->empty()) {
        if (auto primed = prime_directory(app, cookie_header); !primed) return std::unexpected(primed.error());
        entries = search();
    }
    if (!entries) return entries;
    return finish_directory_entries(std::move(*entries), directory_id, app.school.mail_domain);
}

PortalResult<DirectorySearchAnswer> search_people(const AppState& app, const UserSession& user,
                                                  std::string_view directory_id, std::string_view term) {
    if (const auto stored = app.cache.get_json<Entries>(keys::directory(directory_id))) {
        return from_stored_copy(app, user, directory_id, term, *stored);
    }
    if (const auto so_far = app.cache.get_json<Entries>(keys::directory_so_far(directory_id))) {
        return DirectorySearchAnswer{.entries = *so_far,
                                     .group_id = user.group_id,
                                     .total_pages = text::parse<std::uint64_t>(
                                         app.cache.get(keys::directory_page_count(directory_id)).value_or("")),
                                     .mode = "directory"};
    }
    auto grid = app.cache.try_hold(keys::grid_lock(user.user_id), lock_lifetime);
    if (!grid) {
        logger.info("directory request deferred: this session already has the grid busy",
                    {{"user_id", user.user_id}, {"dir", directory_id}});
        return DirectorySearchAnswer{.group_id = user.group_id, .mode = "busy", .notice = std::string(grid_busy)};
    }
    if (term.empty()) return read_first_page(app, user, directory_id, std::move(*grid));

    auto found = search_directory(app, user.auth->cookie_header_str, directory_id, term);
    if (!found) return std::unexpected(std::move(found.error()));
    return DirectorySearchAnswer{.entries = std::move(*found),
                                 .group_id = user.group_id,
                                 .complete = true,
                                 .mode = "search",
                                 .notice = std::string(asked_the_portal)};
}

}  // namespace kova::annuaire
