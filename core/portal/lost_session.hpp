#pragma once

#include <string_view>

// How the portal shows that it has dropped a session. It answers 200 all the same, so only the page can tell.
namespace kova {

[[nodiscard]] bool portal_session_lost(std::string_view body);
/// For the ASP.NET pages, which may also redirect to their error page.
[[nodiscard]] bool portal_session_lost_or_op_error(std::string_view body, std::string_view final_url);
/// For the classic ASP pages, which have an error page of their own.
[[nodiscard]] bool portal_session_lost_or_asp_error(std::string_view body, std::string_view final_url);

}  // namespace kova
