#include "routes/annuaire.hpp"

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "modules/agenda/portal_client.hpp"
#include "modules/annuaire/phone_directory.hpp"
#include "modules/annuaire/photos.hpp"
#include "modules/annuaire/search.hpp"
#include "platform/text.hpp"
#include "records/requests.hpp"
#include "routes/page.hpp"
#include "routes/portal_failure.hpp"

namespace kova::routes {
namespace {

constexpr Page directory_page{.file = "annuaire/page.html", .path = "/annuaire", .title = "Annuaire"};

// Long, as a photo seldom changes; private, as only signed-in users may see it.
constexpr std::string_view photo_cache_control = "private, max-age=604800";

Extracted<std::string> directory_of(const std::optional<std::string>& dir, std::string_view refusal) {
    std::string id = dir.value_or(std::string(annuaire::students_directory));
    if (id != annuaire::students_directory && id != annuaire::staff_directory) {
        return std::unexpected(text_answer(Status::bad_request, refusal));
    }
    return id;
}

Response photo_answer(annuaire::Photo photo) {
    return Response(Status::ok, photo.content_type, std::move(photo.bytes))
        .with_header("cache-control", std::string(photo_cache_control));
}

Response photo_refusal(annuaire::NoPhoto reason) {
    return reason == annuaire::NoPhoto::unreadable ? Status::bad_gateway : Status::not_found;
}

}  // namespace

Response annuaire_page(const AppState& app, Request& request) {
    return signed_in_page(app, request, directory_page);
}

Response annuaire_search(const AppState& app, Request& request) {
    const auto query = read_query<DirectorySearchQuery>(request);
    if (!query) return query.error();
    const auto user = session_from_request(app, request);
    if (!user) return Status::unauthorized;
    const auto directory = directory_of(query->dir, "Invalid directory ID");
    if (!directory) return directory.error();
    const std::string given = query->q.value_or("");
    const std::string_view term = text::trim(given);
    if (text::character_count(term) > annuaire::max_term_length) {
        return text_answer(Status::bad_request, "Search term too long");
    }
    const auto answer = annuaire::search_people(app, *user->session, *directory, term);
    return answer ? json_answer(*answer) : portal_failure(app, *user, answer.error());
}

Response annuaire_photo(const AppState& app, Request& request) {
    const std::string& id = request.parameter("id_objet");
    if (!text::is_digits(id)) return text_answer(Status::bad_request, "Invalid ID");
    const auto user = session_from_request(app, request);
    if (!user) return Status::unauthorized;
    auto photo = annuaire::load_photo(app, user->session->auth->cookie_header_str, id);
    if (photo) return photo_answer(std::move(*photo));
    if (photo.error() == annuaire::NoPhoto::session_lost) {
        return portal_failure(app, *user, ServiceError::session_lost());
    }
    return photo_refusal(photo.error());
}

Response mobile_annuaire(const AppState& app, Request& request) {
    const auto cookie = phone_cookie(request);
    if (!cookie) return text_answer(Status::bad_request, "missing X-Veld-Cookie");
    const auto query = read_query<std::map<std::string, std::string>>(request);
    if (!query) return query.error();
    const auto dir = query->find("dir");
    const auto directory = directory_of(dir == query->end() ? std::nullopt : std::optional(dir->second), "bad dir");
    if (!directory) return directory.error();
    if (!agenda::mobile_portal_user(app, *cookie)) return text_answer(Status::unauthorized, "invalid VELD session");
    const auto entries = annuaire::phone_directory(app, *cookie, *directory);
    if (entries) return json_answer(*entries);
    return json_text_answer(R"({"scanning":true})", Status::accepted);
}

Response mobile_annuaire_photo(const AppState& app, Request& request) {
    const std::string& id = request.parameter("id_objet");
    if (!text::is_digits(id)) return text_answer(Status::bad_request, "Invalid ID");
    const auto cookie = phone_cookie(request);
    if (!cookie) return text_answer(Status::bad_request, "missing X-Veld-Cookie");
    if (!agenda::mobile_portal_user(app, *cookie)) return text_answer(Status::unauthorized, "invalid VELD session");
    auto photo = annuaire::load_photo(app, *cookie, id);
    if (photo) return photo_answer(std::move(*photo));
    if (photo.error() == annuaire::NoPhoto::session_lost) {
        return text_answer(Status::unauthorized, "invalid VELD session");
    }
    return photo_refusal(photo.error());
}

}  // namespace kova::routes
