#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "auth/signed_in_user.hpp"
#include "state/app_state.hpp"

namespace kova::feeds {

/// Asks the hub where the feed of `username` is. The answer is not checked, and is empty when there is none.
[[nodiscard]] std::string discover_ical_location(const AppState& app, std::string_view username);

/// Keeps `address` as the student's feed, provided that it is on the school's domain and answers with a calendar.
/// Gives the number of its events, or a sentence that tells the student what is wrong.
[[nodiscard]] std::expected<std::size_t, std::string> set_feed(const AppState& app, const SignedInUser& user,
                                                               std::string_view address);

void forget_feed(const AppState& app, const SignedInUser& user);

}  // namespace kova::feeds
