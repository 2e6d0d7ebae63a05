#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "routes/handler.hpp"

/// The bookmarklet that brings the grades from the student's own browser, signed in to the portal.
namespace kova::routes {

Response sync_page(const AppState& app, Request& request);
/// Posted from the portal's page, with no cookie and no way to read the answer.
Response sync_ingest(const AppState& app, Request& request);
Response sync_grades(const AppState& app, Request& request);
/// The script that the bookmarklet loads into the portal's page.
Response sync_bookmarklet_script(const AppState& app, Request& request);

/// The browser's token, from its cookie, when it has the form of one.
[[nodiscard]] std::optional<std::string_view> sync_cookie(const Request& request);
/// Where the browser reaches this server: its Host, if that is a host and a port, else the public address, else the
/// listening one.
[[nodiscard]] std::string request_origin(const AppState& app, const Request& request);

}  // namespace kova::routes
