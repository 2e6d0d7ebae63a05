#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string_view>

#include "core/signature/deal.hpp"
#include "state/app_state.hpp"

/// A week's signature pictures for one student, drawn from their own stored captures only. Any thread may call.
namespace kova::signature {

/// Why a week gets no pictures, in the order in which signing finds out.
enum class SignError : std::uint8_t {
    /// `KOVA_SIGNATURE_USERS` does not name the student.
    not_allowed,
    /// The store could not be asked for the captures, which may well be there.
    store_unavailable,
    /// Nothing is stored, or what is stored cannot be opened.
    no_capture,
    /// This read dropped the last captures because they had lapsed.
    expired,
    /// The stored gesture cannot be modelled or varied.
    unreproducible,
    /// The week has no slot to sign.
    nothing_to_sign,
    /// Drawing failed in a way that the gesture does not explain.
    drawing_failed,
};

/// Whether `KOVA_SIGNATURE_USERS` names `user_id`, or holds "*". An empty list admits nobody.
[[nodiscard]] bool is_signature_user(const AppState& app, std::string_view user_id);

/// One picture for each of the first `lines` slots of the week of `week_key` (its Monday, "%Y%m%d"). The same
/// student, week and captures give the same bytes, whatever `lines`: fewer lines are the start of more. Blocks for as
/// long as the drawing takes, which uses every core.
[[nodiscard]] std::expected<SignedWeek, SignError> sign_week(const AppState& app, std::string_view user_id,
                                                             std::string_view week_key, std::size_t lines);

}  // namespace kova::signature
