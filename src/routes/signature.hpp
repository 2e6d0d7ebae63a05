#pragma once

#include <optional>
#include <string_view>

#include "routes/handler.hpp"

namespace kova::routes {

/// What the student reads while the store that keeps the captures cannot be reached.
inline constexpr std::string_view signatures_unavailable_text =
    "Les signatures sont momentanément injoignables : rien n'a été modifié. Réessaie dans un instant.";

/// The signed-in user, when `KOVA_SIGNATURE_USERS` names them or holds "*".
[[nodiscard]] std::optional<SignedInUser> signature_session(const AppState& app, const Request& request);

/// `/api/signature`: lists the captures (GET), saves one (POST) or erases them all (DELETE).
[[nodiscard]] Response signature_api(const AppState& app, Request& request);
/// `/api/signature/{id}`: erases one capture (DELETE).
[[nodiscard]] Response delete_capture(const AppState& app, Request& request);
/// `/signature`: the page where the student draws, saves and erases their signature.
[[nodiscard]] Response signature_page(const AppState& app, Request& request);

}  // namespace kova::routes
