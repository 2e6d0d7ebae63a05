#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/grades/credit_table.hpp"
#include "records/session.hpp"
#include "state/app_state.hpp"

namespace kova::grades {

/// The credits of every one of `codes`, from the cheapest source that knows them: the student's hub results, the
/// shared cache, the built-in table, then the unit's course sheet in the portal's catalogue, else 3.
[[nodiscard]] CreditMap complete_credits(const AppState& app, const UserSession& session,
                                         std::span<const std::string> codes);

/// The credits of one unit from the cache, the built-in table or its course sheet, else 3. What a sheet says is kept
/// for everybody; so is the 3, but only when the portal answered every request and the session stayed alive.
[[nodiscard]] double ects_for_ue(const AppState& app, const std::string& cookie_header, std::string_view code);

}  // namespace kova::grades
