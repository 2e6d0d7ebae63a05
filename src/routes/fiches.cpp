#include "routes/fiches.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

#include <fmt/core.h>

#include "cache/keys.hpp"
#include "core/catalogue/unit_codes.hpp"
#include "modules/fiches/fiches.hpp"
#include "platform/http/multipart.hpp"
#include "platform/text.hpp"

namespace kova::routes {
namespace {

using namespace std::chrono_literals;

constexpr Cache::Lifetime upload_window = 24h;
constexpr std::uint64_t uploads_per_window = 10;
constexpr std::size_t max_id_size = 64;
constexpr std::string_view unreadable = "Error parsing `multipart/form-data` request";

struct FlagAnswer {
    bool newly_flagged = false;
};
KOVA_RECORD(FlagAnswer, newly_flagged);

/// What an upload's body holds. The file points into the body.
struct Upload {
    std::optional<std::string> title;
    std::optional<std::string_view> file;
};

Response unreadable_part(std::string_view where) {
    return text_answer(Status::bad_request, fmt::format("{}: {}", where, unreadable));
}

/// A text part, by the charset of its own content type unless a byte-order mark says otherwise.
std::string decode_text_part(const http::FormPart& part) {
    constexpr std::pair<std::string_view, std::string_view> marks[] = {
        {"\xEF\xBB\xBF", "utf-8"}, {"\xFF\xFE", "utf-16le"}, {"\xFE\xFF", "utf-16be"}};
    std::string_view bytes = *part.content;
    std::string charset = http::header_parameter(part.content_type, "charset").value_or("utf-8");
    for (const auto& [mark, name] : marks) {
        if (bytes.starts_with(mark)) {
            bytes.remove_prefix(mark.size());
            charset = name;
            break;
        }
    }
    return text::from_charset(std::string(bytes), charset);
}

Extracted<Upload> read_upload(std::string_view body, std::string_view boundary) {
    Upload upload;
    http::MultipartReader reader(body, boundary);
    while (true) {
        auto part = reader.next();
        if (!part) return std::unexpected(unreadable_part("multipart"));
        if (!*part) return upload;
        if ((*part)->name == "file") {
            if (!(*part)->content) return std::unexpected(unreadable_part("file"));
            if ((*part)->content->size() > fiches::max_fiche_bytes) {
                return std::unexpected(text_answer(Status::payload_too_large, "Fichier trop gros"));
            }
            upload.file = (*part)->content;
        } else if ((*part)->name == "title") {
            upload.title = (*part)->content ? std::optional(decode_text_part(**part)) : std::nullopt;
        }
    }
}

bool is_valid_fiche_id(std::string_view id) {
    return !id.empty() && id.size() <= max_id_size &&
           std::ranges::all_of(id, [](unsigned char c) { return text::is_ascii_alnum(c) || c == '-'; });
}

struct RequestedFiche {
    SignedInUser user;
    std::shared_ptr<const FicheMeta> fiche;
};

/// The caller and the sheet that the path names, or the answer that refuses the request.
Extracted<RequestedFiche> requested_fiche(const AppState& app, const Request& request) {
    auto user = session_from_request(app, request);
    if (!user) return std::unexpected(Status::unauthorized);
    const std::string& id = request.parameter("id");
    if (!is_valid_fiche_id(id)) return std::unexpected(Status::bad_request);
    auto fiche = fiches::load_fiche(app.cache, id);
    if (!fiche) return std::unexpected(Status::not_found);
    return RequestedFiche{std::move(*user), std::move(fiche)};
}

std::pair<std::string_view, std::string_view> download_type(std::string_view mime) {
    constexpr std::pair<std::string_view, std::string_view> known[] = {
        {"application/pdf", "pdf"}, {"image/png", "png"}, {"image/jpeg", "jpg"}, {"image/webp", "webp"}};
    const auto found = std::ranges::find(known, mime, &std::pair<std::string_view, std::string_view>::first);
    return found == std::end(known) ? std::pair{std::string_view("application/octet-stream"), std::string_view("bin")}
                                    : *found;
}

}  // namespace

Response upload_fiche(const AppState& app, Request& request) {
    const auto boundary = http::form_data_boundary(request.headers.get("content-type").value_or(""));
    if (!boundary) return text_answer(Status::bad_request, "Un corps multipart/form-data avec sa limite est attendu.");
    const auto user = session_from_request(app, request);
    if (!user) return Status::unauthorized;
    const auto code = catalogue::parse_ue_code(request.parameter("code"));
    if (!code) return text_answer(Status::bad_request, "Invalid UE code");
    const std::string& user_id = user->session->user_id;
    if (app.cache.incr_with_ttl(keys::fiche_uploads(user_id), upload_window) > uploads_per_window) {
        return text_answer(Status::too_many_requests, "Trop d'uploads aujourd'hui.");
    }

    // The body is held once: the file is read where it lies in it.
    const auto body = request.read_body();
    if (!body) return unreadable_part("multipart");
    const auto upload = read_upload(*body, *boundary);
    if (!upload) return upload.error();

    std::string title = upload->title ? fiches::clean_title(*upload->title) : "";
    if (title.empty()) return text_answer(Status::bad_request, "Titre manquant ou invalide");
    if (!upload->file) return text_answer(Status::bad_request, "Fichier manquant");

    const auto stored = fiches::store_fiche(app.cache, app.config.fiches_root, *code, user_id, std::move(title),
                                            *upload->file, app.clock.unix_seconds());
    if (stored) {
        // Bytes that somebody else shared first are answered as the listing shows them, which does not tell who.
        if (stored->uploader_id != user_id) return json_answer(fiches::list_entry(app.cache, *stored, user_id));
        return json_answer(*stored);
    }
    // The store answers again, or the other request lets go, within the same few seconds.
    if (stored.error().kind == fiches::StoreFailure::Kind::busy) return store_outage_answer(stored.error().message);
    return text_answer(Status::bad_request, stored.error().message);
}

Response list_fiches(const AppState& app, Request& request) {
    const auto user = session_from_request(app, request);
    if (!user) return Status::unauthorized;
    const auto code = catalogue::parse_ue_code(request.parameter("code"));
    if (!code) return text_answer(Status::bad_request, "Invalid UE code");
    return json_answer(fiches::fiches_for_ue(app.cache, *code, user->session->user_id));
}

Response download_fiche(const AppState& app, Request& request) {
    const auto found = requested_fiche(app, request);
    if (!found) return found.error();
    const FicheMeta& fiche = *found->fiche;

    auto bytes = fiches::read_fiche(app.config.fiches_root, fiche);
    if (!bytes) return Status::not_found;
    const auto [content_type, extension] = download_type(fiche.mime);
    return Response(Status::ok, content_type, std::move(*bytes))
        .with_header("content-disposition", fmt::format("inline; filename=\"{}.{}\"", fiche.id, extension))
        .with_header("cache-control", "private, max-age=86400");
}

Response delete_fiche(const AppState& app, Request& request) {
    const auto found = requested_fiche(app, request);
    if (!found) return found.error();
    const FicheMeta& fiche = *found->fiche;

    const std::string& user_id = found->user.session->user_id;
    if (fiche.uploader_id != user_id && !app.config.is_admin(user_id)) return Status::forbidden;
    fiches::remove_fiche(app.cache, app.config.fiches_root, fiche);
    return Status::no_content;
}

Response flag_fiche(const AppState& app, Request& request) {
    const auto found = requested_fiche(app, request);
    if (!found) return found.error();
    const FicheMeta& fiche = *found->fiche;
    return json_answer(FlagAnswer{fiches::add_fiche_flag(app.cache, fiche.id, found->user.session->user_id)});
}

}  // namespace kova::routes
