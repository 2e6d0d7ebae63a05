/*
 * Turns a workbook into a PDF by posting it as a multipart form to the configured conversion
 * engine. The answer has to come with a success status, within the size limit, and look like a
 * whole PDF before it goes on to `stamp_letterhead`. Each way to fail is mapped to a
 * `PdfEngineError` kind, for which there is a French message.
 */
#include "modules/emargement/pdf_engine.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "core/emargement/workbook.hpp"
#include "modules/emargement/letterhead.hpp"
#include "platform/crypto.hpp"
#include "platform/http/status_text.hpp"
#include "platform/text.hpp"
#include "state/app_state.hpp"

namespace kova::emargement {
namespace {

constexpr std::string_view convert_path = "forms/libreoffice/convert";
constexpr std::string_view pdf_signature = "%PDF-";
// A PDF ends with this marker, followed at most by a line break; an answer cut short has lost it.
constexpr std::string_view pdf_end_marker = "%%EOF";
constexpr std::size_t pdf_tail_bytes = 1024;

struct Multipart {
    std::string content_type;
    std::string body;
};

Multipart workbook_form(std::string_view workbook) {
    // Random, because the workbook goes in unescaped and the boundary must not occur in its bytes.
    const std::string boundary = "kova-" + crypto::random_hex_token();
    std::string body = fmt::format(
        "--{}\r\nContent-Disposition: form-data; name=\"files\"; filename=\"feuille.xlsx\"\r\n"
        "Content-Type: {}\r\n\r\n",
        boundary, workbook_content_type);
    body.append(workbook);
    // The line break before the dashes belongs to the delimiter, not to the workbook; the two
    // dashes at the end close the form.
    body.append(fmt::format("\r\n--{}--\r\n", boundary));
    return {fmt::format("multipart/form-data; boundary={}", boundary), std::move(body)};
}

bool is_whole_pdf(std::string_view body) {
    // `min` keeps the offset in range: a body of 5000 bytes is searched from byte 3976, one of 300
    // bytes from its start.
    const std::string_view tail = body.substr(body.size() - std::min(body.size(), pdf_tail_bytes));
    return body.starts_with(pdf_signature) && tail.find(pdf_end_marker) != std::string_view::npos;
}

}  // namespace

std::string pdf_engine_error_message(const PdfEngineError& error) {
    switch (error.kind) {
        case PdfEngineError::Kind::not_configured: return "aucun moteur de conversion configuré";
        case PdfEngineError::Kind::unreachable: return "le moteur de conversion ne répond pas";
        case PdfEngineError::Kind::refused:
            return fmt::format("le moteur de conversion a refusé ({})", http::status_text(error.status));
        case PdfEngineError::Kind::not_pdf: return "le moteur n'a pas rendu un PDF";
        case PdfEngineError::Kind::too_large: return "le moteur a rendu un PDF trop lourd";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new kind lacks a message.
    return {};
}

std::expected<std::string, PdfEngineError> convert_to_pdf(const AppState& app, std::string_view workbook) {
    const std::string& base = app.config.sheet_engine_url;
    if (text::is_blank(base)) return std::unexpected(PdfEngineError{PdfEngineError::Kind::not_configured});

    Multipart form = workbook_form(workbook);
    // A base URL with a closing slash and one without give the same address. The size limit is the
    // one the stamping child sets for its input, so an accepted answer also fits there.
    http::Outgoing request{.method = "POST",
                           .url = fmt::format("{}/{}", text::trim_end(base, "/"), convert_path),
                           .body = std::move(form.body),
                           .max_body_bytes = max_engine_pdf_bytes};
    request.headers.set("content-type", std::move(form.content_type));
    if (!app.config.sheet_engine_token.empty())
        request.headers.set("authorization", "Bearer " + app.config.sheet_engine_token);

    auto reply = app.http.send(std::move(request));
    if (!reply) {
        // Tested before the status, so that an oversized answer is reported as such whatever
        // status came with it.
        if (reply.error().kind == http::Failure::Kind::too_large)
            return std::unexpected(PdfEngineError{PdfEngineError::Kind::too_large});
        // A failure can still carry a status. With 503 the engine has refused; with 200 the
        // exchange broke off later, which counts as unreachable.
        if (reply.error().status && (*reply.error().status < 200 || *reply.error().status > 299))
            return std::unexpected(PdfEngineError{PdfEngineError::Kind::refused, *reply.error().status});
        return std::unexpected(PdfEngineError{PdfEngineError::Kind::unreachable});
    }
    if (!reply->ok()) return std::unexpected(PdfEngineError{PdfEngineError::Kind::refused, reply->status});
    if (!is_whole_pdf(reply->body)) return std::unexpected(PdfEngineError{PdfEngineError::Kind::not_pdf});
    auto stamped = stamp_letterhead(std::move(reply->body));
    // Nothing comes back only for a document that stamping refused, which is reported as too
    // large. One that merely could not be stamped is returned as it came.
    if (!stamped) return std::unexpected(PdfEngineError{PdfEngineError::Kind::too_large});
    return std::move(*stamped);
}

}  // namespace kova::emargement
