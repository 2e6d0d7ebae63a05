#include "modules/annuaire/photos.hpp"

#include <algorithm>
#include <utility>

#include <fmt/core.h>

#include "cache/keys.hpp"
#include "core/annuaire/grid_page.hpp"
#include "core/ical/addresses.hpp"
#include "modules/portal_requests.hpp"
#include "platform/log.hpp"
#include "platform/text.hpp"
#include "platform/url.hpp"

namespace kova::annuaire {
namespace {

constexpr log::Target logger{"kova::modules::annuaire"};

constexpr auto address_lifetime = std::chrono::days(7);
constexpr auto no_photo_lifetime = std::chrono::days(1);
constexpr std::size_t max_photo_bytes = std::size_t{8} << 20;
constexpr unsigned max_redirects = 10;
constexpr std::string_view dossier_folder = "/OpDotNet/eplug/Annuaire/Navigation/Dossier/";
// The portal's stand-in for a portrait that nobody uploaded.
constexpr std::string_view placeholder_photo = "photo_defaut";
constexpr std::string_view raster_types[] = {"image/jpeg", "image/png",  "image/gif",
                                             "image/webp", "image/avif", "image/bmp"};

enum class Lookup : std::uint8_t { no_photo, failed, session_lost };

std::string absolute_photo_address(const AppState& app, std::string_view source) {
    if (source.size() > 3 && source.starts_with("http")) return std::string(source);
    if (source.starts_with('/')) return app.school.portal_origin + std::string(source);
    return app.school.portal_origin + std::string(dossier_folder) + std::string(source);
}

/// The photo's address on the person's page. Only a page that was read whole and says so means "no photo".
std::expected<std::string, Lookup> find_photo_url(const AppState& app, std::string_view cookie_header,
                                                  std::string_view id_objet) {
    const std::string address =
        fmt::format("{}Dossier.aspx?IdObjet={}&IdTypeObjet=25&IdApplication=142&TypeAcces=Utilisateur&IdAnn=134",
                    dossier_folder, id_objet);
    const auto page = Portal(app, std::string(cookie_header)).get(address);
    if (!page) return std::unexpected(page.error().is_session_lost() ? Lookup::session_lost : Lookup::failed);
    if (!page->ok()) return std::unexpected(Lookup::failed);
    const auto source = photo_src_of_dossier(page->text);
    if (!source) return std::unexpected(Lookup::failed);
    if (source->empty() || source->contains(placeholder_photo)) return std::unexpected(Lookup::no_photo);
    std::string photo = absolute_photo_address(app, *source);
    logger.debug(fmt::format("Photo URL for {}: {}", id_objet, loggable_url(photo)));
    return photo;
}

bool may_fetch(const AppState& app, const Url& address) {
    return address.origin() == app.school.portal_origin || ical::is_public_https_url(address.text());
}

/// Only raster images are served as what they are: anything else could run as a page of our own origin.
std::string served_type(const http::Reply& reply) {
    const std::string type =
        text::ascii_lower(text::trim(text::before(reply.headers.get("content-type").value_or(""), ";")));
    return std::ranges::find(raster_types, type) != std::end(raster_types) ? type : std::string("image/jpeg");
}

std::expected<Photo, NoPhoto> fetch_photo(const AppState& app, const std::string& address) {
    const auto url = Url::parse(address);
    if (!url || !may_fetch(app, *url)) return std::unexpected(NoPhoto::missing);
    auto reply =
        app.http.send({.url = address,
                       .redirects = http::Redirects{.limit = max_redirects,
                                                    .allows = [&app](const Url& hop) { return may_fetch(app, hop); }},
                       .max_body_bytes = max_photo_bytes});
    if (!reply) {
        using enum http::Failure::Kind;
        const bool cut = reply.error().kind == too_large || reply.error().kind == broken_body;
        return std::unexpected(cut ? NoPhoto::unreadable : NoPhoto::missing);
    }
    if (!reply->ok()) return std::unexpected(NoPhoto::missing);
    return Photo{.content_type = served_type(*reply), .bytes = std::move(reply->body)};
}

}  // namespace

std::expected<Photo, NoPhoto> load_photo(const AppState& app, std::string_view cookie_header,
                                         std::string_view id_objet) {
    const std::string key = keys::photo_url(id_objet);
    if (const auto stored = app.cache.get_json<std::string>(key)) {
        if (stored->empty()) return std::unexpected(NoPhoto::missing);
        return fetch_photo(app, *stored);
    }
    const auto address = find_photo_url(app, cookie_header, id_objet);
    if (address) {
        app.cache.set_json(key, *address, address_lifetime);
        return fetch_photo(app, *address);
    }
    if (address.error() == Lookup::session_lost) return std::unexpected(NoPhoto::session_lost);
    // A passing failure says nothing about the person, so it is not remembered.
    if (address.error() == Lookup::no_photo) app.cache.set_json(key, std::string(), no_photo_lifetime);
    return std::unexpected(NoPhoto::missing);
}

}  // namespace kova::annuaire
