#include "routes/admin.hpp"

#include <chrono>
#include <vector>

#include <fmt/core.h>

#include "cache/keys.hpp"
#include "core/catalogue/pages.hpp"
#include "platform/html.hpp"
#include "routes/page.hpp"

namespace kova::routes {
namespace {

using namespace std::chrono_literals;

constexpr Page admin{.file = "admin/page.html",
                     .path = "/admin",
                     .title = "Admin",
                     .theme_color = teal_theme,
                     .installation = Installation::none,
                     .brand = "KOVA — Admin"};

constexpr Cache::Lifetime seed_lifetime = 60 * 24h;
constexpr std::size_t max_seed_entries = 5000;
constexpr log::Target logger{"kova::routes::api"};

struct Seeded {
    std::uint64_t seeded = 0;
};
KOVA_RECORD(Seeded, seeded);

}  // namespace

Response admin_page(const AppState& app, Request& request) {
    const auto user = session_from_request(app, request);
    if (!user || !app.config.is_admin(user->session->user_id)) return redirect("/");
    return framed_page(app, request, admin, *user);
}

Response admin_seed_catalog(const AppState& app, Request& request) {
    if (!has_bearer_token(request, app.config.signal_outbox_token)) {
        const auto user = session_from_request(app, request);
        if (!user) return Status::unauthorized;
        if (!app.config.is_admin(user->session->user_id)) return Status::forbidden;
    }
    auto entries = read_json<std::vector<UeListEntry>>(request);
    if (!entries) return entries.error();
    const std::size_t count = entries->size();
    if (count == 0 || count > max_seed_entries) return text_answer(Status::bad_request, "catalogue vide ou trop gros");

    catalogue::Catalogue seed = catalogue::normalise_catalogue(std::move(*entries));
    for (UeListEntry& entry : seed) entry.title = html::decode_html_entities(entry.title);
    app.cache.set_json(keys::catalogue_seed, seed, seed_lifetime);
    // Both are rebuilt from the seed.
    app.cache.del(keys::catalogue);
    app.cache.del(keys::fiche_index);
    logger.info(fmt::format("FPC catalog seeded: {} entries", count));
    return json_answer(Seeded{count});
}

}  // namespace kova::routes
