#pragma once

#include <chrono>
#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <variant>

/// Structured events, one line each on standard error. `KOVA_LOG` names the lowest level shown (INFO).
namespace kova::log {

enum class Level : std::uint8_t { debug, info, warn, error };

/// A named value of an event. It only refers to its text, and costs nothing when the event is not shown.
struct Field {
    Field(std::string_view name, std::string_view text) : name(name), value(text) {}
    Field(std::string_view name, std::same_as<bool> auto flag) : name(name), value(flag) {}
    Field(std::string_view name, std::signed_integral auto number) : name(name), value(std::int64_t{number}) {}
    template <std::unsigned_integral Number>
        requires(!std::same_as<Number, bool>)
    Field(std::string_view name, Number number) : name(name), value(std::uint64_t{number}) {}
    Field(std::string_view name, std::floating_point auto number) : name(name), value(double{number}) {}
    /// Shown as its count, so the name should tell the unit.
    template <class Rep, class Period>
    Field(std::string_view name, std::chrono::duration<Rep, Period> duration) : Field(name, duration.count()) {}

    std::string_view name;
    std::variant<std::string_view, bool, std::int64_t, std::uint64_t, double> value;
};

using Fields = std::initializer_list<Field>;

/// Where events come from. A source file declares its own:
///
///     constexpr log::Target logger{"kova::cache"};
///     logger.warn("cache: write failed", {{"error", reason}, {"bytes", size}});
struct Target {
    std::string_view name;

    void debug(std::string_view message, Fields fields = {}) const { write(Level::debug, message, fields); }
    void info(std::string_view message, Fields fields = {}) const { write(Level::info, message, fields); }
    void warn(std::string_view message, Fields fields = {}) const { write(Level::warn, message, fields); }
    void error(std::string_view message, Fields fields = {}) const { write(Level::error, message, fields); }
    void write(Level level, std::string_view message, Fields fields) const;
};

/// Takes lines such as `WARN kova::cache: cache: write failed error="timed out" bytes=12`, one call at a time.
using Sink = std::function<void(std::string_view line)>;

struct Output {
    Level lowest = Level::info;
    Sink sink;
};

/// Sends events to `output` from now on, and returns where they went before.
Output redirect(Output output);

}  // namespace kova::log
