#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "auth/signed_in_user.hpp"
#include "platform/json/value.hpp"
#include "state/app_state.hpp"
#include "support/manual_clock.hpp"

namespace kova {

/// A hold on tools/school, whose README tells what it does. One process serves the whole test program; each new hold
/// resets it.
class StandInSchool {
public:
    using SettingValues = std::map<std::string, std::string, std::less<>>;
    using TextMap = std::map<std::string, std::string>;

    struct Request {
        std::string host;
        std::string method;
        std::string path;
        TextMap query;
        /// Names are lower case.
        TextMap headers;
        std::string body;
        int connection = 0;
        double started_ms = 0;
        std::optional<double> ended_ms;
    };

    struct Fault {
        std::string host;
        std::string path;
        std::string body;
        std::string action;
        std::optional<int> status;
        std::optional<int> times;
    };

    struct Answer {
        std::string url;
        std::string method;
        int status = 200;
        TextMap headers;
        std::string body;
    };

    StandInSchool();

    /// Options that lead to this school, with `settings` besides.
    [[nodiscard]] AppOptions options(SettingValues settings = {}) const;
    /// The settings that turn its shared cache service on.
    [[nodiscard]] SettingValues shared_cache_settings() const;

    /// What it has received since the last reset, of which the host and path together hold `piece`, in any case.
    [[nodiscard]] std::vector<Request> requests(std::string_view piece = {}) const;
    /// Waits until there are `count` of those. Throws when they do not come.
    void await_requests(std::string_view piece, std::size_t count = 1) const;
    /// The greatest number of those that it was serving at one time.
    [[nodiscard]] std::ptrdiff_t most_in_flight(std::string_view piece) const;

    void fault(const Fault& fault) const;
    /// Also lets the requests that hang go on.
    void clear_faults() const;
    void publish(const Answer& answer) const;
    void reset() const;
    /// Any other request of the control address. Throws when it is refused.
    std::string control(std::string method, std::string_view path, const json::Value& body = {}) const;

private:
    class Process;

    const Process& process_;
};

/// Goes through the whole sign-in, with the login as its own password. Throws when that fails.
[[nodiscard]] SignedInUser sign_in_as(const AppState& app, const std::string& login);

/// A state that talks to the stand-in school. Use it as a value, or as a base of a fixture:
///
///     struct Weeks : testing::Test, SchoolApp<> { SignedInUser user = sign_in(); };
template <class ClockType = ManualClock>
struct SchoolApp {
    explicit SchoolApp(StandInSchool::SettingValues settings = {}) : app(clock, school.options(std::move(settings))) {}

    /// Resets the school afterwards, so that a test sees only its own requests.
    [[nodiscard]] SignedInUser sign_in(const std::string& login = "demo") const {
        SignedInUser user = sign_in_as(app, login);
        school.reset();
        return user;
    }

    StandInSchool school;
    ClockType clock;
    AppState app;
};

}  // namespace kova
