/*
 * Turns events into single lines of text for one process-wide sink. A write checks its level
 * against an atomic threshold, builds the line outside the lock, and takes the mutex only to call
 * the sink. Redirecting swaps threshold and sink under the same mutex, so the old sink is idle
 * once the swap returns.
 */
#include "platform/log.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>

#include "platform/text.hpp"

namespace kova::log {
namespace {

// Indexed by the value of `Level`, so the order must match the enumerators.
constexpr std::array<std::string_view, 4> level_names = {"DEBUG", "INFO", "WARN", "ERROR"};

Level level_from_environment() {
    const char* setting = std::getenv("KOVA_LOG");
    // "warn" becomes "WARN", found at index 2, which is `Level::warn`; an unset variable or an
    // unknown name gives info.
    const auto* found = std::ranges::find(level_names, text::ascii_upper(setting != nullptr ? setting : ""));
    return found == level_names.end() ? Level::info : static_cast<Level>(found - level_names.begin());
}

Sink standard_error() {
    // This sink does no locking of its own and relies on the mutex in `Destination`.
    spdlog::logger stream("kova", std::make_shared<spdlog::sinks::stderr_sink_st>());
    stream.set_pattern("%Y-%m-%dT%H:%M:%S.%eZ %v", spdlog::pattern_time_type::utc);
    return [stream](std::string_view line) mutable { stream.info(line); };
}

struct Destination {
    std::atomic<Level> lowest = level_from_environment();
    std::mutex mutex;
    Sink sink = standard_error();
};

Destination& destination() {
    static Destination instance;
    return instance;
}

/// Outside text must not be able to end the line and forge another.
void append_escaped(std::string& line, std::string_view value) {
    for (const char32_t c : text::Characters(value)) {
        if (text::is_control(c)) {
            fmt::format_to(std::back_inserter(line), "\\x{:02x}", static_cast<unsigned>(c));
        } else {
            text::append(line, c);
        }
    }
}

void append_value(std::string& line, std::string_view value) {
    line += '"';
    // Backslashes are doubled first, or those added before quotes would be doubled too. Control
    // characters come last, so the single backslash of their escapes stays single.
    append_escaped(line, text::replace_all(text::replace_all(value, "\\", "\\\\"), "\"", "\\\""));
    line += '"';
}

void append_value(std::string& line, auto value) {
    line += fmt::to_string(value);
}

}  // namespace

void Target::write(Level level, std::string_view message, Fields fields) const {
    Destination& output = destination();
    if (level < output.lowest) return;

    std::string line = fmt::format("{} {}: ", level_names.at(std::to_underlying(level)), name);
    append_escaped(line, message);
    for (const Field& field : fields) {
        line.append(" ").append(field.name).append("=");
        std::visit([&](auto value) { append_value(line, value); }, field.value);
    }
    // The mutex is not recursive, so a sink must not log an event itself or call `redirect`.
    const std::lock_guard lock(output.mutex);
    output.sink(line);
}

Output redirect(Output output) {
    Destination& current = destination();
    const std::lock_guard lock(current.mutex);
    return {current.lowest.exchange(output.lowest), std::exchange(current.sink, std::move(output.sink))};
}

}  // namespace kova::log
