#pragma once

#include <map>
#include <string>
#include <utility>

#include "state/app_state.hpp"
#include "support/manual_clock.hpp"

namespace kova {

/// Options from `settings` alone, whatever the environment holds.
inline AppOptions test_options(std::map<std::string, std::string, std::less<>> settings = {}) {
    const auto lookup = settings_from(std::move(settings));
    return {.config = Config::from_env(lookup), .school = School::from_env(lookup)};
}

/// A state on a clock of its own. Use it as a value, or as a base of a fixture:
///
///     const TestApp test(test_options({{"SESSION_TTL", "60"}}));
///     test.clock.advance(60s);
struct TestApp {
    explicit TestApp(AppOptions options = test_options(), WallTime start = std::chrono::system_clock::now())
        : clock(start), app(clock, std::move(options)) {}

    ManualClock clock;
    AppState app;
};

}  // namespace kova
