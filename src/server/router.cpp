/*
 * Builds the handler that answers the whole site, from the route table, the static folder and the
 * middleware. A request passes compression, timing, CSP, session store, CSRF and no-store in that
 * order, then reaches a file or a route; in local mode `local_middleware` stands before them all.
 * Local mode also loses its shared-only routes here, when the router is filled and not at each
 * request.
 */
#include "server/router.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/http/static_files.hpp"
#include "platform/text.hpp"
#include "server/middleware.hpp"
#include "server/route_table.hpp"

namespace kova::server {
namespace {

constexpr std::string_view shared_only_roots[] = {"/api/push",   "/api/pair",  "/api/sync", "/api/mobile",
                                                  "/api/fiches", "/api/assos", "/api/admin"};

/// The rest of `path`, when it is `root` or lies below it.
std::optional<std::string_view> below(std::string_view root, std::string_view path) {
    const auto rest = text::strip_prefix(path, root);
    // Only whole path segments count: under "/api/sync", "/api/sync/grades" leaves "/grades",
    // while "/api/synced" leaves "ed" and is refused.
    return rest && (rest->empty() || rest->starts_with('/')) ? rest : std::nullopt;
}

http::Handler routes_and_files(const AppState& app, std::filesystem::path static_folder) {
    http::Router router;
    // A few files under /static are made by a handler, from the server's settings.
    std::vector<std::string_view> made_files;
    for (const Route& route : route_table()) {
        if (app.local && !local_route_allowed(route.path)) continue;
        router.add(route.method, route.path, std::bind_front(route.handler, std::cref(app)), route.body_limit);
        if (below("/static", route.path)) made_files.push_back(route.path);
    }
    return [router = std::move(router), made_files = std::move(made_files),
            folder = std::move(static_folder)](http::Request& request) {
        const auto file = below("/static", request.path);
        // Paths made by a handler go to the router even though they lie under /static; other files
        // may be cached for 604,800 seconds, a week.
        if (!file || std::ranges::find(made_files, request.path) != made_files.end()) return router(request);
        return http::serve_file(folder, *file, request).with_header("cache-control", "public, max-age=604800");
    };
}

http::Handler wrap(const AppState& app, Middleware* layer, http::Handler inner) {
    return [&app, layer, inner = std::move(inner)](http::Request& request) { return layer(app, request, inner); };
}

}  // namespace

bool local_route_allowed(std::string_view path) {
    path = text::before(path, "?");
    // This meets route patterns as well as real paths: "/ical/{token}" is refused, while
    // "/api/ical/feed" does not start with "/ical/" and stays.
    if (text::trim_end(path, "/").ends_with("/reviews") || path.starts_with("/ical/")) return false;
    return std::ranges::none_of(shared_only_roots, [path](auto root) { return below(root, path).has_value(); });
}

http::Handler build_router(const AppState& app, std::filesystem::path static_folder) {
    http::Handler site = routes_and_files(app, std::move(static_folder));
    // From the inside out.
    for (Middleware* layer : {no_store_middleware, csrf_middleware, session_store_middleware, csp_middleware,
                              timing_middleware, compression_middleware}) {
        site = wrap(app, layer, std::move(site));
    }
    return app.local ? wrap(app, local_middleware, std::move(site)) : site;
}

}  // namespace kova::server
