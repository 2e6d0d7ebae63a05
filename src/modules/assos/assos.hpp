#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "records/associations.hpp"
#include "records/requests.hpp"
#include "state/app_state.hpp"

/// The student associations that administrators register, and the events of their public calendars. Any thread may
/// call.
namespace kova::assos {

/// 2 to 32 characters among "a" to "z", "0" to "9" and "-". "all" names the index, so it is none.
[[nodiscard]] bool is_valid_slug(std::string_view slug);
/// "#" and six hexadecimal digits of either case.
[[nodiscard]] bool is_hex_color(std::string_view color);

/// Null when the association is not registered.
[[nodiscard]] std::shared_ptr<const Asso> get_asso(const Cache& cache, std::string_view slug);
/// Every registered association, by name whatever its case.
[[nodiscard]] std::vector<Asso> list_assos(const Cache& cache);

/// Registers an association or replaces it, keeping who registered it first and when. Fails with the message that
/// tells which field is refused.
[[nodiscard]] std::expected<Asso, std::string> save_asso(const Cache& cache, const AssoUpsertBody& body,
                                                         std::string_view admin_id, std::int64_t now);
/// Does nothing for a slug that is not registered. The slug must be valid.
void delete_asso(const Cache& cache, std::string_view slug);

/// The events of an active association, from the cache or from its calendar, which is kept for an hour. Empty when
/// the association is off or its calendar cannot be had, and that is not kept.
[[nodiscard]] std::vector<AssoEvent> fetch_asso_events(const AppState& app, std::string_view slug);
/// Those of every active association, in the order of their names.
[[nodiscard]] std::vector<AssoEvent> all_asso_events(const AppState& app);

}  // namespace kova::assos
